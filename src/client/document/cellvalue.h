// Values typed into cells (the grid's columns, the document header's cells,
// the input box): the kinds of cells and field data types the controls work
// with, the check whether a value fits a cell (UIGlobal.ValidateCellValue),
// the conversion of typed text into the value stored for the field's data
// type, and the arithmetic a number cell accepts in place of a number.
//
// Text typed into a cell is never run as a script: a number cell takes a
// plain arithmetic expression (numbers, + - * /, parentheses), evaluated
// here; anything else that does not fit is an error the cell shows.
#pragma once

#include "components/layout/cellinfo.h"
#include "platform/variant.h"

#include <QtCore/QString>

#include <optional>

namespace qel {

// Kinds of cells (a cell's Type, and TempCType, the kind in effect).
namespace celltype {
constexpr int Label = 0;        // a text cell (shown as 1 in grid columns)
constexpr int Data = 1;
constexpr int YesNo = 2;
constexpr int Expression = 3;   // value of a display script
constexpr int Link = 4;         // ID chosen in a link form (cell button)
constexpr int CsvList = 5;      // list of chosen IDs or texts
constexpr int LinkCombo = 6;    // value list from a table (drop-down)
constexpr int LinkDrop = 7;     // link drop-down (not offered by the designer)
constexpr int Select = 8;       // fixed value list
constexpr int Checkbox = 9;
constexpr int Memo = 10;
constexpr int Structure = 11;   // translated identifier (field-path picker)
constexpr int Currency = 12;
constexpr int MultiLink = 14;   // button only: typing never edits
constexpr int FileName = 15;
constexpr int RefCurrency = 18;
constexpr int Address = 19;     // internet address
constexpr int LinkTable = 20;   // N-N link: a row of a link table
constexpr int FolderName = 22;
}  // namespace celltype

// Data types of a field (a cell's DataType): the record cache's type codes.
namespace datatype {
constexpr int Unknown = 0;
constexpr int Boolean = 1;
constexpr int Byte = 2;
constexpr int Integer = 3;
constexpr int Long = 4;
constexpr int Currency = 5;
constexpr int Single = 6;
constexpr int Double = 7;
constexpr int Date = 8;
constexpr int Text = 10;
constexpr int Memo = 12;
constexpr int BigInt = 16;
constexpr int Char = 18;
constexpr int Numeric = 19;
constexpr int Decimal = 20;
constexpr int Float = 21;
constexpr int Time = 22;
constexpr int TimeStamp = 23;

bool isText(int type);       // 10, 12, 18
bool isDate(int type);       // 8, 22, 23
bool isWhole(int type);      // 2, 3, 4, 16
bool isNumber(int type);     // whole numbers, currency, floating point and decimals
}  // namespace datatype

namespace cellvalue {

// The longest text a text field of unknown size takes.
constexpr int DefaultTextLimit = 127;

// Why a typed text does not fit (the message the cell shows).
enum class Misfit {
    None,
    Number,       // a number is expected
    WholeNumber,  // a whole number is expected
    Date,         // a date in the program's pattern is expected
    TooLong,      // longer than the field
    YesNo,        // Yes or No is expected
    Range,        // out of the field's range
};

// The conversion of a typed text: the value to store, or why it does not fit.
struct Typed {
    Variant value;
    Misfit misfit = Misfit::None;
    bool ok() const { return misfit == Misfit::None; }
};

// The empty date masks "-  -", ".  ." and "/  /" (trimmed text).
bool isEmptyDateMask(const QString& trimmed);

// The typed text as the value stored in a field of the data type: a text
// empty after trimming (and an empty date mask) is Null; texts as typed (CR LF
// turned into blanks and trimmed for text fields) and no longer than
// maxLength (0: no limit); Yes/No by the current language's "Yes" and "No"
// or True/False/numbers; whole numbers only for whole-number fields; dates
// in the program's date pattern with an optional time. Other types: the text.
Typed convertTyped(int dataType, const QString& text, int maxLength = 0);

// The arithmetic of a number cell: numbers ("." or a single "," as the
// decimal separator), + - * /, unary signs and parentheses, blanks between.
// nullopt for anything else, a division by zero or a result that is no
// finite number.
std::optional<double> evaluateArithmetic(const QString& text);

// The typed text of a cell as stored: converted by the cell's data type; for
// a number cell a text that is no number but an arithmetic expression gives
// the expression's value.
Typed typedForCell(const layout::CellInfo& cell, const QString& text);

// Whether the cell checks its own values: a cell with both a display and a
// validation script, or a cell with a value list.
bool checksOwnValues(const layout::CellInfo& cell);

// Whether the cell's field holds values of a table's list (ListShowTable):
// the cell shows their texts from that table, and filters and orders by
// its field would compare the stored values, not the texts. A cell whose
// Expr is a path through links ("Partner.Name") shows the linked field
// itself, whatever list table it names.
bool showsTableList(const layout::CellInfo& cell);

// Whether a value fits a field of the data type, its size (0: the default
// limit) and Format: a value empty after trimming always does, otherwise it
// must convert to the data type (a date may be a time of day alone). A date
// typed with no Format or the Format "Date" must hold the separator twice.
bool fitsDataType(int dataType, int maxLength, const QString& format, const Variant& value);

// UIGlobal.ValidateCellValue: whether a value may be stored in the cell.
// True at once for a cell that checks its own values, otherwise the value
// must fit the cell's data type, size and Format.
bool ValidateCellValue(const layout::CellInfo& cell, const Variant& value);

// The message of a misfit in the current language.
QString misfitText(Misfit misfit, const layout::CellInfo* cell = nullptr);

}  // namespace cellvalue
}  // namespace qel
