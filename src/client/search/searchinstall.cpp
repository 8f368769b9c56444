#include "client/search/searchinstall.h"

#include "client/grid/advsearch.h"
#include "client/search/advsearchdialog.h"

namespace qel::search {

void installSearch()
{
    grid::advancedSearchDialog() = runAdvancedSearch;
}

}  // namespace qel::search
