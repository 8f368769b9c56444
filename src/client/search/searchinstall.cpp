#include "client/search/searchinstall.h"

#include "client/search/quickfinddialog.h"
#include "client/document/dochooks.h"
#include "client/search/orderdialog.h"

namespace qel::search {

void installSearch()
{
    installQuickFind();
    documentHooks().orderDialog = runOrderDialog;
}

}  // namespace qel::search
