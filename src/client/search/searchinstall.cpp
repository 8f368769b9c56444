#include "client/search/searchinstall.h"

#include "client/document/dochooks.h"
#include "client/search/orderdialog.h"

namespace qel::search {

void installSearch()
{
    documentHooks().orderDialog = runOrderDialog;
}

}  // namespace qel::search
