#include "client/search/searchinstall.h"

#include "client/search/quickfinddialog.h"

namespace qel::search {

void installSearch()
{
    installQuickFind();
}

}  // namespace qel::search
