/*
 * Holds the one balance update of the process in a function-local static, built on first use
 * whatever the order of static initialisation.
 */
#include "components/dataserver/core/store_balance.h"

#include <utility>

namespace qel::ds {

namespace {

StoreBalanceUpdate& installedUpdate()
{
    static StoreBalanceUpdate update;
    return update;
}

}  // namespace

void setStoreBalanceUpdate(StoreBalanceUpdate update)
{
    installedUpdate() = std::move(update);
}

const StoreBalanceUpdate& storeBalanceUpdate()
{
    return installedUpdate();
}

}  // namespace qel::ds
