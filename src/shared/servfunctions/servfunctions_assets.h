// The state of a capital asset on a date from its document rows (CADocRow):
// cost, remaining depreciable cost, rate, quantity, the depreciation of the
// month that holds the date, and the last receipt or movement row. Straight-
// line monthly depreciation: the month's depreciation is the cost at the
// month's start x the yearly rate / 1200, rounded to cents, never more than
// what remains to depreciate.
#pragma once

#include "platform/object.h"

#include <cstdint>
#include <optional>

namespace qel::QELServFunctions {

struct AssetState {
    Currency basicCost{0};
    Currency basicCostRef{0};
    Currency remaining{0};        // depreciable cost not yet depreciated
    Currency remainingRef{0};
    double rate = 0;              // yearly depreciation rate in percent
    Currency monthDepreciation{0};
    Currency monthDepreciationRef{0};
    double quantity = 0;
    int32_t lastRow = 0;          // the last receipt or movement row
};

// The asset's state on the date (0: the date of `row`), counting the rows
// before it; with a row ID, rows of the same date count only when their ID
// is lower than the row's. The rows are replayed month by month from the
// last depreciation run before the date (CDAmortizing rows), at the
// earliest from the beginning of the accounting year two years back; an
// asset of a database that never ran depreciation replays from its first
// row. A row with DepreciationBegin "C" depreciates from its own month,
// others from the next. The months that ended before the date are taken off
// the remaining cost; monthDepreciation is that of the month holding the
// date. nullopt without a connection, an asset or a date, and on errors.
std::optional<AssetState> CapitalAssetState(const ObjectPtr& connection, int32_t asset, int32_t row, const Variant& date);

}  // namespace qel::QELServFunctions
