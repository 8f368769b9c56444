/*
 * Connects the search dialogs to the client: quick find installs itself, and two entry functions
 * are assigned, each replacing what its hook held.
 */
#include "client/search/searchinstall.h"

#include "client/document/dochooks.h"
#include "client/grid/advsearch.h"
#include "client/search/advsearchdialog.h"
#include "client/search/orderdialog.h"
#include "client/search/quickfinddialog.h"

namespace qel::search {

void installSearch()
{
    installQuickFind();
    documentHooks().orderDialog = runOrderDialog;
    grid::advancedSearchDialog() = runAdvancedSearch;
}

}  // namespace qel::search
