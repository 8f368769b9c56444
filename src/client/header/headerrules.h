// The rules of the document header that need no widget: column widths from
// the layout's width text, label texts, which named style a cell is drawn
// with and what its Format asks of the display, the text a stored value
// shows by cell type, the default-data script of a record, which fields a
// new document by old copies, the criteria of look-up searches, value lists,
// and the header as an HTML table.
#pragma once

#include "client/grid/csvlist.h"
#include "client/header/fieldpacking.h"
#include "platform/variant.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <functional>
#include <optional>
#include <vector>

namespace qel::header {

// ---- column widths
// The leading number of a width entry: the first "," read as a decimal
// point; 0 when the entry does not begin with a number.
double widthEntryValue(const QString& entry);
// Width (twips) of grid column `column` (from 0) of `columns` from the
// layout's ColWidth text ("1;2;1"): its share of the available width less
// one pixel; 0 for a zero share or a zero sum; an empty text shares equally.
int columnWidthTwips(const QString& colWidth, int column, int columns, int availableTwips, int pixelTwips);
// The room a label needs beside its text (the cell's margins).
constexpr int LabelMarginPixels = 8;
// A value column keeps at least this width when label columns take room.
constexpr int MinValueColumnPixels = 40;
// Widens each column to the widest label it holds (labels[c], pixels with
// the margin; 0 for a column without labels) and takes the room from the
// columns without labels in proportion to their widths, none below
// MinValueColumnPixels (what they cannot give widens the header).
void fitLabelColumns(std::vector<int>& widths, const std::vector<int>& labels);

// ---- display
// A label's shown text: a blank, then the filled text trimmed.
QString labelText(const QString& filled);

// A path through a link ("Partner.Name"): a dot after the first character.
bool isLinkPath(const QString& expr);
// The named style of a cell: labels "NoText"; shown editable cells "Linked"
// (link kinds) or "Normal"; shown locked cells "Locked"; hidden cells
// "Hidden" in design or view-all-fields mode, else "NoText".
QString displayStyleOf(const layout::CellInfo& cell, bool designOrViewAll);
// Numbers are right-aligned: a Format with "#" or "0" that is no mask, "Fixed", or one naming "Number".
bool rightAligned(const QString& format);
// The Format shows a time of day (hours, minutes or seconds).
bool formatHasTime(const QString& format);
// A date cell takes the date picker button: a date field whose Format shows no time.
bool offersDatePicker(const layout::CellInfo& cell);
// The cell is edited by choosing from a value list (Yes/No, a Select cell with items).
bool hasValueList(const layout::CellInfo& cell);
// The text a stored value shows in a cell by its type, data type and
// Format (Yes/No texts, memo placeholder, value-list texts, dates in the
// program's pattern, numbers by Format). longText: set when a memo is too
// long to show.
QString shownValue(const layout::CellInfo& cell, const Variant& value, bool* longText = nullptr);

// ---- records
// One field of the head record as the record operations see it.
struct RecordField {
    QString name;
    int type = 0;            // data type (ds::LinkFieldType: a link)
    int32_t attributes = 0;  // link attributes
    QString idField;         // a reference link: the column holding the linked ID
    Variant value;           // a column's value; a link's ID value
};
// The Basic text that puts the record's values back: "With DocData" lines.
QString defaultDataScript(const std::vector<RecordField>& fields);
// A date as a script literal: #month/day/year h:mm:ss# (fixed time format).
QString scriptDateLiteral(double date);
// One field line of a default-data block: two tabs, .Field("name") = expression, CR LF
// (the header's and the rows' scripts).
QString defaultDataLine(const QString& name, const QString& expr);

// Whether a new document by old copies the field (plain fields and link IDs)
// of a head table; `old` reads a field of the old document.
struct NewByOldContext {
    QString table;
    bool creditNote = false;
    std::function<Variant(const QString&)> old;
};
bool copiedByOld(const NewByOldContext& context, const RecordField& field);

// ---- look-ups
// Operators of a find request.
namespace findop {
constexpr int Less = -1;
constexpr int LessEqual = -2;
constexpr int Equal = -3;
constexpr int GreaterEqual = -4;
constexpr int Greater = -5;
constexpr int Like = -6;
}  // namespace findop
// The criteria of a search in a look-up: field, operator, value as a
// literal with its apostrophes doubled; a like search escapes the
// pattern's wildcards and appends "*". The value never leaves its literal,
// whatever the database kind. nullopt: an unknown operator or a field that
// is no plain name.
std::optional<QString> findCriteria(const QString& field, int op, const QString& value);

// A value list: display text and stored value, sorted by text (case ignored).
struct ValueRow {
    QString text;
    Variant value;
};
// From a one-dimensional list (each element text and value) or a
// two-dimensional one (column 0 the text, the last column the value).
std::vector<ValueRow> valueList(const Variant& list);
// The first row (from `from`, forwards or backwards) whose text begins with
// the prefix (case ignored); -1 when none.
int findInValueList(const std::vector<ValueRow>& rows, const QString& prefix, int from = -1, bool backwards = false);

// Type-ahead in a CSV-list cell holding one value and what one key typed
// into it does: the grid's rules (client/grid/csvlist.h), shared.
using grid::TypeAheadKey;
using grid::typeAheadKey;
using grid::typesAhead;

// ---- the cell menu
// Items of a cell's context menu (the numbers name them in the menu).
namespace menuitem {
constexpr int Cut = 30;
constexpr int Copy = 40;
constexpr int Paste = 50;
constexpr int Delete = 60;
constexpr int Find = 100;
constexpr int Filter = 110;
constexpr int HideShow = 140;
constexpr int Describe = 160;
constexpr int FieldName = 999;
}  // namespace menuitem
// Which items a cell's menu enables. On the cell being edited the editing
// items follow the editor's selection and the clipboard; elsewhere only
// Copy (of a shown text), Find, Filter, Describe and, for a cell of a
// field group, Hide/show.
struct MenuContext {
    bool editedCell = false;     // the menu is on the cell whose editor has the focus
    bool selection = false;      // the editor has selected text
    bool clipboardText = false;
    bool cellText = false;       // the cell shows a text
    bool feature = false;        // the cell belongs to a field group
};
bool menuItemEnabled(int item, const MenuContext& context);

// ---- copy as HTML
struct HtmlCell {
    QString text;
    QColor back;          // invalid: no background attribute
    QColor fore;
};
// The cells as an HTML table: colours as #RRGGBB, texts escaped, an empty
// cell as &nbsp;.
QString headerHtml(const std::vector<std::vector<HtmlCell>>& rows);

// --- the designer ---------------------------------------------------------------------------------

// The text id of the word that names a cell type in the designer (0: none).
int typeWordOf(int type);
// The designer's name of the cell at a layout position (rows and columns
// counted from 1 in the text): its field (translated) or label, the type's
// word, the position; the position alone for an empty slot or a type without a word.
QString designerName(const layout::CellInfo* cell, int row, int col,
                     const std::function<QString(const QString&)>& translate);
// Where a cell moves one step (direction: 0 up, 1 right, 2 down, 3 left),
// passing over columns of width 0; nullopt when it cannot move.
std::optional<std::pair<int, int>> shiftTarget(int row, int col, int rows, const std::vector<int>& widths,
                                               int direction);

}  // namespace qel::header
