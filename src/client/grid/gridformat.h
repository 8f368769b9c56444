// How a cell shows a stored value (numbers, dates, Formats): one rule for the grid, its
// footer and the document header, so that a field reads the same wherever
// it is shown.
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>

namespace qel::layout {
class CellInfo;
}

namespace qel::grid {

// The text of a stored value (not Null or Empty) in a cell: by the cell's
// Format when it has one (the scripts' Format function, a whole number under
// optional decimals "0.##" without a lone point; ignored when withFormat is
// false, as link cells do); a Format in braces (an edit mask)
// shows the value as it is. A Format's "." and "," are the decimal sign and
// group separator of the machine's regional settings (shared/regional.h).
// Without a Format: money (a Currency field or
// value) with two decimals and thousands separators, dates in the program's
// date pattern with the time when they have one (the zero date empty),
// other values as they are.
QString formattedValue(const layout::CellInfo& cell, const Variant& value, bool withFormat = true);

}  // namespace qel::grid
