// Rebuilding the current stock balances (DCurBalanceStore) from the stock
// rows: the server functions' work (their stock functions), above the data
// server; the programs install it at start
// (QELServFunctions::registerServerMethods). The connection's operation
// "Update_DCurBalance" and the repair's step UpdateStoreBalance run it.
#pragma once

#include "platform/object.h"

#include <QtCore/QString>

#include <cstdint>
#include <functional>

namespace qel::ds {

// Brings the balances of one article (field "IDGRArticle"), one store
// ("IDDRStore") or, with an empty field, all of them up to date through the
// connection.
using StoreBalanceUpdate = std::function<void(const ObjectPtr& connection, const QString& field, int32_t value)>;

// Installs it for the whole program (an empty one removes it).
void setStoreBalanceUpdate(StoreBalanceUpdate update);
// The one installed; empty when none is.
const StoreBalanceUpdate& storeBalanceUpdate();

}  // namespace qel::ds
