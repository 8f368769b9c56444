// Filter by selection: the condition that keeps the rows whose field matches
// the value under the caret of a cell (the whole value, its selected
// beginning, end or middle, an empty value, the selected rows), in the
// suite's SQL. Every text that comes from the cell or the data is written
// as a quoted literal (apostrophes doubled), its LIKE wildcards taken
// literally; numbers and dates are read first and written as numbers and
// date literals, and a text that is no number (date) in a number (date)
// column gives a message instead of a condition.
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>

#include <memory>
#include <vector>

namespace qel::layout {
class ValueItems;
}

namespace qel::grid {

struct FilterInput {
    QString qualifier;            // written before the field with a "." ("" none)
    bool rowFilter = false;       // for the grid's own row filter
    bool exclude = false;         // the rows that do not match
    QString field;                // the column's field expression
    int dataType = 0;             // of the field (for a path: of the linked field; 0 unknown)
    int cellType = 0;             // the designed cell type
    QString onDisplay;            // the column's display script
    QString objectType;           // the grid's data type (system lists)
    Variant stored;               // the stored value in the current row (display-script and structure cells)
    std::shared_ptr<const layout::ValueItems> items;   // a select cell's list
    QString linkKeyField;         // the row's key field of a link path
    QString value;                // the cell's text
    QString selected;             // the selected part of it
    int selStart = 0;             // where the selection starts (0-based)
    int dbKind = 1;
    std::vector<int32_t> selectedIds;   // rows selected in a list window (then the condition is on ID)
};

struct FilterResult {
    QString condition;   // "" when none can be made
    QString error;       // the text that does not fit, said in the user's language
    bool refused = false;
};

FilterResult filterBySelection(const FilterInput& in);

// The condition a row filter of a column narrows to, whole: the rows of the
// condition, or with exclude those not of it.
QString wrapFilter(const QString& condition, bool exclude);

}  // namespace qel::grid
