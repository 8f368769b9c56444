// Stock quantity and cost of articles. The stock of an article in a store
// is the stored balance of the days before the store's fixed date
// (DBalanceStore) plus the stock rows (DDStoreDRow) from that date on:
// rows receiving into the store add, rows sending from it subtract; service
// articles (ArticleType "S") do not count; pending rows (DealState "P")
// count only where reserved stock is asked for. The same rows give the
// cost of the stock (the rows' Cost, summed exactly) and its average.
// Quantities and costs of many articles come from one statement.
#pragma once

#include "platform/object.h"


#include <cstdint>
#include <vector>

namespace qel::QELServFunctions {

// What the stock of articles is asked for.
struct StockQuery {
    std::vector<int32_t> articles;   // empty: every article with stock rows
    int32_t store = 0;               // 0: all stores together
    int32_t leaveOutRow = 0;         // a stock row not to count (0: none)
    int32_t leaveOutDocument = 0;    // a document whose rows do not count (0: none)
    bool byStore = false;            // one line per article and store
};

// The stock of one article (in one store when asked by store).
struct StockLine {
    int32_t article = 0;
    int32_t store = 0;
    double quantity = 0;       // rows that are not pending
    double pending = 0;        // pending rows (DealState "P")
    Currency cost{0};          // cost of `quantity`, exact
    // The average cost of a unit (cost / quantity, 4 decimals; 0 without stock).
    Currency averageCost() const;
};

// The stock lines of the query, in one statement through the data server.
std::vector<StockLine> StockList(const ObjectPtr& connection, const StockQuery& query);

// The quantity of an article in stock, in a store or all stores (0), not
// counting a stock row (0: none); with reserved, pending rows count too. A
// kit (its components in GRArtCompletionRow) gives the number of whole kits
// the components allow: each component's stock divided by its quantity per
// kit (0 counting as 1), the smallest of them; a component without stock
// gives 0. Any error gives 0.
double StockQuantity(const ObjectPtr& connection, int32_t article, int32_t store, int32_t leaveOutRow, bool withReserved,
                     bool kit);

// The cost of an article, Empty when the article does not exist:
//   - a service ("S", or the given type): its own Cost;
//   - with a store, a price-list article (type "P..."): its price in the
//     store's list ("PC": the store's kit list) on the document's date
//     (today without a document), 0 without one;
//   - with running cost (option CostCounting/RunningCost): the average
//     cost of its stock, in the store when costs are kept by store (option
//     CostCounting/CostByStore), leaving out the rows of the document;
//   - else the store's stored cost (DCurBalanceStore) when costs are kept
//     by store, or the article's Cost.
// articleType "X" reads the type from the article. The options are read
// once per connection and again after reset.
Variant ArticleCost(const ObjectPtr& connection, int32_t article, int32_t store, int32_t document, bool reset,
                    const QString& articleType = QStringLiteral("X"));

// Stores the stock rows dated from `fromDay` (included) to `toDay`
// (excluded) as daily balances (DBalanceStore: one row per article, store
// and day; the rows of those days before replaced). Used by the period
// closing of the area Store.
void ComputeStoreBalance(const ObjectPtr& connection, double fromDay, double toDay);

// Brings the current balances (DCurBalanceStore: quantity, pending
// quantity, cost amount and average cost per article and store) up to date
// for the rows of one article ("IDGRArticle") or one store ("IDDRStore"),
// or for all when the field is empty.
void UpdateCurrentBalance(const ObjectPtr& connection, const QString& field, int32_t value);

}  // namespace qel::QELServFunctions
