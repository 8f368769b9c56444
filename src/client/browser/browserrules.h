// Rules of the rows browser that need no widget: the key names of the sheet
// data objects, the split position, the filter path of a sheet, the fields a
// new document by old copies, the amounts it rescales, and the lines of the
// rows' default-data script.
#pragma once

#include "components/dataserver/cache/record_cache.h"
#include "components/layout/cellinfo.h"
#include "platform/variant.h"

#include <QtCore/QString>

#include <memory>
#include <optional>
#include <vector>

namespace qel {

// Display modes of the rows browser (DispMode, the layout's BrowMode).
namespace dispmode {
constexpr int Tabs = 0;         // a tab strip, one grid shown at a time
constexpr int Single = 1;       // grid 1 alone
constexpr int Stacked = 2;      // grids 1 and 2, one above the other
constexpr int SideBySide = 3;   // grids 1 and 2 side by side
// The two-grid modes.
constexpr bool isSplit(int mode)
{
    return mode == Stacked || mode == SideBySide;
}
}  // namespace dispmode

}  // namespace qel

namespace qel::browser {

// Texts of the rows browser (client-texts.tsv).
namespace textid {
constexpr int CannotDeleteLastTab = 99;
constexpr int NewSheet = 160;             // "(New)"
constexpr int NewDataByOld = 546;
constexpr int NewAmountByOld = 547;
constexpr int NewAmountByQuantity = 548;
constexpr int NewAmount = 549;
constexpr int NewCreditByOld = 550;
constexpr int TotalQuantityNull = 601;
constexpr int RowWithoutLink = 1862;      // "Row %1: fill in "%2" or delete the row."
}  // namespace textid

// The layout id and the column of the default sheet a layout without sheets gets.
constexpr int32_t DefaultSheetLoid = 77;
// The layout id of the second sheet a split display makes.
constexpr int32_t SplitSheetLoid = 7;
// Positions of a new sheet array (0 .. 20).
constexpr int SheetSlots = 21;
// Rows a report form's sheet reads at most unless the user's option says otherwise.
constexpr int32_t DefaultMaxLinkedRecords = 500;
// Property groups of the layout-property interface the browser binds to the designer.
constexpr int16_t DesignerGroups = 22;   // column, sheet and list (2 | 4 | 16)
// Directions of ShiftPropOB.
namespace shift {
constexpr int32_t TowardsEnd = 1;
constexpr int32_t TowardsStart = 3;
}  // namespace shift

// Case-insensitive equality of two names.
bool sameName(const QString& a, const QString& b);

// The key name of a sheet's data object: "" without Expr, Expr followed by the
// position when the sheet has a filter (a cache of its own), else Expr.
QString sheetKeyName(const QString& expr, const QString& filter, int position);
// A key name that marks rows reached through a dotted link or a master sheet.
bool isDeepLink(const QString& keyName, const QString& master);
// Rows a script fills (an Expr holding "@").
bool isScriptRows(const QString& expr);

// The split position (percent) of the two-grid modes from the layout's
// FixedCols: kept when strictly between 5 and 95, else 50.
int splitPosition(int fixedCols);

// The field path a sheet's filter by selection starts with: prefix "."
// Master "." Expr, empty parts left out; nullopt for a detail sheet without Expr.
std::optional<QString> filterPath(const QString& prefix, const QString& master, const QString& expr);

// An order that numbers the rows by SortNo ("SORTNO*", any case).
bool ordersBySortNo(const QString& order);

// The column that makes a row (an invoice row's article): the first editable
// cell that shows a linked record's field ("Link.Field"); null when none.
std::shared_ptr<layout::CellInfo> mainLinkCell(const std::vector<std::shared_ptr<layout::CellInfo>>& cells);
// A value a row has not been given: Empty, Null, a blank text, the number 0.
bool blankValue(const Variant& value);

// Whether a plain field of a row is copied into a new document by old
// (keys, numbers and document identity are not).
bool copiedByOld(const QString& fieldName);
// Whether a row's reference key field is copied by old.
bool keyCopiedByOld(const QString& keyField);

// Whether a value field goes into the rows' default-data script (keys, numbers
// and the rounding difference never do).
bool writtenAsDefault(const QString& fieldName);
// Whether a link key field goes into the rows' default-data script.
bool keyWrittenAsDefault(const QString& keyField);

// The kinds of value a default-data line writes.
enum class ValueKind { Number, Text, Date, YesNo, Other };
// The script expression of a row's value, or nullopt when the value is not
// set (0, "", the empty date 30.12.1899, False, Null): numbers with a decimal
// point, texts as one script expression (a text of several lines stays one
// expression that the script engine reads), dates as "#m/d/yyyy h:mm:ss#".
std::optional<QString> defaultValueExpr(ValueKind kind, const Variant& value);

// A numbered property of a cache's field (15 number, 16 text, 17 date, 20 copied by old).
Variant fieldProp(const ds::CachePtr& cache, const QString& field, int number);

// The rescaled share of a row: total * part / whole (whole not 0).
double rescaled(double total, double part, double whole);
// A value as stored in a currency field (four decimal places).
Variant asCurrency(double value);

}  // namespace qel::browser
