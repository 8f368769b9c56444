// The current stock balances (DCurBalanceStore) made again from a
// database's own stock rows, in the live database or in the archive, inside
// the link's transaction: per article and store the quantity, the pending
// quantity (rows of pending deals), the cost amount and the average cost,
// counting the stored daily balances (DBalanceStore) before the store's
// closing date and the stock rows from it on, as the server functions'
// UpdateCurrentBalance does. Each database keeps its own: the archive's
// older documents are not the live database's.
#pragma once

namespace qel::ds::archive {
class Link;
}

namespace qel::admin::archive {

enum class Side { Live, Archive };

// Replaces every row of the side's DCurBalanceStore; nothing when the side
// lacks the stock tables.
void rebuildStoreBalances(ds::archive::Link& link, Side side);

}  // namespace qel::admin::archive
