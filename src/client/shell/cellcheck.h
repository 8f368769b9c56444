// What the grid and the header ask when the user types into a cell:
// whether the typed value fits the cell's field type (UIGlobal.
// ValidateCellValue), and the next free code after a typed one
// (UIGlobal.NextFreeCode). Both fail quietly: a value that does not convert
// is refused, a code that cannot be proposed is "".
#pragma once

#include "components/layout/cellinfo.h"
#include "platform/variant.h"

#include <QtCore/QString>

namespace qel {

// Field types (the numbers of the field descriptions).
namespace fieldtype {
constexpr int Boolean = 1;
constexpr int Byte = 2;
constexpr int Integer = 3;
constexpr int Long = 4;
constexpr int Currency = 5;
constexpr int Single = 6;
constexpr int Double = 7;
constexpr int Date = 8;
constexpr int Binary = 9;
constexpr int Text = 10;
constexpr int LongBinary = 11;
constexpr int Memo = 12;
constexpr int Char = 18;
constexpr int Numeric = 19;
constexpr int Decimal = 20;
constexpr int Float = 21;
constexpr int Time = 22;
}  // namespace fieldtype

class UIGlobalCells {
public:
    // A text cell without a size takes fewer than this many characters.
    static constexpr int DefaultTextSize = 128;

    // True when the typed value fits the cell: cells with scripts that show
    // and check their values, look-up cells, empty values and cells without
    // a type always do. Integer and Long cells get the converted value.
    static bool ValidateCellValue(layout::CellInfo& cell, Variant& value);
    // The same test on a field type, its text size and format.
    static bool validValue(int fieldType, int textSize, const QString& format, Variant& value);

    // The smallest number above the typed code's trailing digits that no code
    // of the table with the same prefix uses, as prefix and number with the
    // typed number's digits at least ("A0012", A0013 used -> "A0014"). ""
    // for a code without trailing digits, an unknown table or field, or on
    // any failure. On the first session's server, with the user's rights.
    static QString NextFreeCode(const QString& code, const QString& table, const QString& field);
};

}  // namespace qel
