// What the grid and the header ask when the user types into a cell:
// whether the typed value fits the cell's field type (UIGlobal.
// ValidateCellValue), and the next free code after a typed one
// (UIGlobal.NextFreeCode). Both fail quietly: a value that does not convert
// is refused, a code that cannot be proposed is "".
#pragma once

#include "client/document/cellvalue.h"
#include "components/layout/cellinfo.h"
#include "platform/variant.h"

#include <QtCore/QString>

namespace qel {

class UIGlobalCells {
public:
    // True when the typed value fits the cell (cellvalue::ValidateCellValue):
    // cells with scripts that show and check their values, look-up cells,
    // empty values and cells without a type always do. Integer and Long
    // cells get the converted value.
    static bool ValidateCellValue(layout::CellInfo& cell, Variant& value);
    // The same test on a field type (datatype::), its text size and format.
    static bool validValue(int fieldType, int textSize, const QString& format, Variant& value);

    // The smallest number above the typed code's trailing digits that no code
    // of the table with the same prefix uses, as prefix and number with the
    // typed number's digits at least ("A0012", A0013 used -> "A0014"). ""
    // for a code without trailing digits, an unknown table or field, or on
    // any failure. On the first session's server, with the user's rights.
    static QString NextFreeCode(const QString& code, const QString& table, const QString& field);
};

}  // namespace qel
