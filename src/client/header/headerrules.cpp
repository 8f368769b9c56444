/*
 * Holds the header's decisions as free functions: column widths, how a cell looks and what text it
 * shows, which fields a new document takes over, search criteria, menu states, HTML export and the
 * designer's names and moves. Each works from its arguments and keeps no state between calls, so
 * the callers own the cells, rows and records. Shown numbers, dates and texts go through the
 * grid's formatter, which keeps a field alike in header and grid. Field and table names are
 * compared without regard to case.
 */
#include "client/header/headerrules.h"

#include "client/document/cellstyles.h"
#include "client/document/cellvalue.h"
#include "client/grid/gridformat.h"
#include "client/header/headerconst.h"
#include "components/basic/builtins.h"
#include "components/layout/cellformat.h"
#include "components/layout/linkinfo.h"
#include "platform/error.h"
#include "shared/datetyping.h"
#include "shared/keys.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>

namespace qel::header {

using layout::CellInfo;
using layout::isMaskFormat;

// ---------------------------------------------------------------- widths

double widthEntryValue(const QString& entry)
{
    // Only the leading number counts and a decimal comma is accepted: "2,5cm" gives 2.5, while
    // "cm" gives 0.
    QString e = entry.trimmed();
    const int comma = e.indexOf(QLatin1Char(','));
    if (comma >= 0)
        e[comma] = QLatin1Char('.');
    static const QRegularExpression leading(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)"));
    const QRegularExpressionMatch m = leading.match(e);
    return m.hasMatch() ? m.captured(0).toDouble() : 0.0;
}

// The entries are shares of the available width, not absolute sizes. For "1;2;1" with 3 columns,
// 8000 twips and 15 twips a pixel, column 1 gets 2 / 4 * 8000 - 15 = 3985. The pixel taken off
// each column leaves it that much narrower than its share.
int columnWidthTwips(const QString& colWidth, int column, int columns, int availableTwips, int pixelTwips)
{
    if (columns <= 0)
        return 0;
    if (colWidth.isEmpty())
        return availableTwips / columns - pixelTwips;
    const QStringList entries = colWidth.split(QLatin1Char(';'));
    double sum = 0;
    // Entries beyond the column count are left out of the sum, or the shown columns would not fill
    // the width.
    for (int i = 0; i < entries.size() && i < columns; ++i)
        sum += widthEntryValue(entries[i]);
    const double value = column < entries.size() ? widthEntryValue(entries[column]) : 0.0;
    // A zero or missing entry gives width 0, and returning here also avoids a division by a zero
    // sum.
    if (sum == 0 || value == 0)
        return 0;
    return int(std::lround(value / sum * availableTwips)) - pixelTwips;
}

// Widens label columns to their text and takes the pixels from value columns in proportion to what
// each has above MinValueColumnPixels. Say a label column of 50 needs 75 and one value column has
// 100 to spare: the deficit is 25, the share 0.25, and the value column gives up 25.
void fitLabelColumns(std::vector<int>& widths, const std::vector<int>& labels)
{
    int deficit = 0;
    int values = 0;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        const int label = c < labels.size() ? labels[c] : 0;
        if (label > 0) {
            deficit += std::max(0, label - widths[c]);
            widths[c] = std::max(widths[c], label);
        } else {
            values += std::max(0, widths[c] - MinValueColumnPixels);
        }
    }
    if (deficit == 0 || values == 0)
        return;
    // Capped at 1, so a value column can shrink to the minimum but not below it; the total then
    // grows when the labels need more.
    const double share = std::min(1.0, double(deficit) / double(values));
    // Rounding up takes at least the deficit when there is room, at the cost of a few pixels over
    // with several value columns.
    for (std::size_t c = 0; c < widths.size(); ++c)
        if ((c >= labels.size() || labels[c] == 0) && widths[c] > MinValueColumnPixels)
            widths[c] -= int(std::ceil((widths[c] - MinValueColumnPixels) * share));
}

// ---------------------------------------------------------------- display

bool isLinkPath(const QString& expr)
{
    // The search starts at the second character, so a leading dot does not make a path:
    // "GRCurrency.Name" is one, ".Name" is not.
    return expr.indexOf(QLatin1Char('.'), 1) > 0;
}

QString labelText(const QString& filled)
{
    return QLatin1Char(' ') + filled.trimmed();
}

// The order of the tests is the precedence: hidden beats all, and a link cell that is not editable
// shows as locked, not as linked.
QString displayStyleOf(const CellInfo& cell, bool designOrViewAll)
{
    if (!cell.visible())
        return QString::fromLatin1(designOrViewAll ? cellstyle::Hidden : cellstyle::NoText);
    const int kind = cell.editKind();
    if (kind == celltype::Label)
        return QString::fromLatin1(cellstyle::NoText);
    if (!cell.editable())
        return QString::fromLatin1(cellstyle::Locked);
    if (kind == celltype::Link || kind == celltype::LinkCombo || kind == celltype::MultiLink)
        return QString::fromLatin1(cellstyle::Linked);
    return QString::fromLatin1(cellstyle::Normal);
}

bool rightAligned(const QString& format)
{
    // Masks are ruled out first, because a 0 or # inside one would otherwise push text to the
    // right.
    if (isMaskFormat(format))
        return false;
    return format.contains(QLatin1Char('#')) || format.contains(QLatin1Char('0'))
           || format.compare(QLatin1String("Fixed"), Qt::CaseInsensitive) == 0
           || format.contains(QLatin1String("Number"), Qt::CaseInsensitive);
}

// Looks for hours, minutes as N and seconds. M is left out because it stands for the month:
// "dd.mm.yyyy" has no time, "dd.mm.yyyy hh:nn" has one.
bool formatHasTime(const QString& format)
{
    static const char* const parts[] = {"HH", "SS", "NN", "H:", ":N", "N:", ":S"};
    for (const char* p : parts)
        if (format.contains(QLatin1String(p), Qt::CaseInsensitive))
            return true;
    return false;
}

bool offersDatePicker(const CellInfo& cell)
{
    return cell.dataType() == datatype::Date && !formatHasTime(cell.format());
}

// A Select cell without items has nothing to drop down, so it does not count.
bool hasValueList(const CellInfo& cell)
{
    const int kind = cell.editKind();
    return kind == celltype::YesNo || (kind == celltype::Select && cell.listItems() && cell.listItems()->count() > 0);
}

namespace {

// Numbers, dates and formatted texts as the grid shows them (one rule for a
// field wherever it is shown); an empty number reads 0.
QString numberText(const CellInfo& cell, const Variant& value)
{
    return grid::formattedValue(cell, value.isNull() || value.isEmpty() ? Variant(0) : value);
}

QString dateText(const CellInfo& cell, const Variant& value)
{
    // A text value of no length is caught as well, so the formatter is not asked to show it as a
    // date.
    if (value.isNull() || value.isEmpty() || (value.kind() == Variant::Kind::String && value.toText().isEmpty()))
        return QString();
    return grid::formattedValue(cell, value);
}

QString plainText(const CellInfo& cell, const Variant& value)
{
    if (value.isNull() || value.isEmpty())
        return QString();
    return grid::formattedValue(cell, value);
}

}  // namespace

// Turns a stored value into display text by cell type; types not listed show nothing. longText is
// written only for Memo cells, so the caller must set it beforehand.
QString shownValue(const CellInfo& cell, const Variant& stored, bool* longText)
{
    const int type = cell.type();
    const Variant& value = stored;
    switch (type) {
    case celltype::Data:
    case celltype::Select:
    case celltype::Memo:
    case celltype::Currency:
    case celltype::FileName:
    case celltype::RefCurrency:
    case celltype::Address:
    case celltype::FolderName: {
        if (type == celltype::Memo) {
            // A memo over the limit shows a notice instead of its text, and the flag tells the
            // caller that the shown text is not the value.
            const bool tooLong = !value.isNull() && value.toText().size() > MaxShownMemo;
            if (longText)
                *longText = tooLong;
            if (tooLong)
                return UIStrings::GetUIString(textid::LongText);
        }
        if (type == celltype::Select)
            if (const auto items = cell.listItems(); items && items->count() > 0) {
                // A value the list does not know falls through to the normal formatting, so it
                // stays visible.
                const Variant t = items->textOf(value);
                if (!t.isEmpty())
                    return t.toText();
            }
        const int dt = cell.dataType();
        if (dt == datatype::Long || dt == datatype::Currency || dt == datatype::Double)
            return numberText(cell, value);
        if (dt == datatype::Date)
            return dateText(cell, value);
        return plainText(cell, value);
    }
    case celltype::YesNo:
    case celltype::Checkbox:
        // Null reads as No; a value that is neither boolean nor numeric is shown as its own text.
        if (value.isNull())
            return UIStrings::GetUIString(textid::No);
        if (value.kind() == Variant::Kind::Boolean || value.isNumeric())
            return UIStrings::GetUIString(value.isTrue() ? textid::Yes : textid::No);
        return value.toText();
    case celltype::CsvList:
    case celltype::Structure:
    case celltype::Link:
    case celltype::LinkCombo:
    case kind::OwnList:
        return value.isNull() || value.isEmpty() ? QString() : value.toText();
    default:
        return QString();
    }
}

// ---------------------------------------------------------------- records

namespace {

bool inList(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isLinkField(const RecordField& f)
{
    return f.type == ds::LinkFieldType;
}

// The order and invoice links of documents are never carried over.
bool isDocumentLink(const QString& idField)
{
    return inList(idField, {"IDSDOrder", "IDSDInvoice", "IDPDOrder", "IDPDInvoice"});
}

}  // namespace

// Month comes first, as Basic reads date literals whatever the locale: 7 March 2024, 9:05 becomes
// #3/7/2024 9:05:00#.
QString scriptDateLiteral(double date)
{
    const QDateTime dt = qel::dateTimeFromDate(date);
    const QDate d = dt.date();
    const QTime t = dt.time();
    return QStringLiteral("#%1/%2/%3 %4:%5:%6#")
        .arg(d.month())
        .arg(d.day())
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(t.hour())
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'));
}

// The name is quoted here but expr goes in as it stands, so the caller must pass a finished Basic
// expression.
QString defaultDataLine(const QString& name, const QString& expr)
{
    return QStringLiteral("\t\t.Field(") + text::QuoteString(name) + QStringLiteral(") = ") + expr + QStringLiteral("\r\n");
}

// Builds a With block that assigns the record's values as defaults. A boolean field Closed holding
// False still gives a line, while zero numbers, zero dates and empty texts are dropped. Without
// any line the result is empty, so no bare With block is produced.
QString defaultDataScript(const std::vector<RecordField>& fields)
{
    QStringList lines;
    const auto line = [&lines](const QString& name, const QString& value) { lines << defaultDataLine(name, value); };
    for (const RecordField& f : fields) {
        if (isLinkField(f)) {
            // A link qualifies by the 0x4000 attribute; GRArticle also does with 0x1000.
            const bool written = (f.attributes & 0x4000) || (f.name.compare(QLatin1String("GRArticle"), Qt::CaseInsensitive) == 0
                                                             && (f.attributes & 0x1000));
            const int32_t id = f.value.isNumeric() ? f.value.toLongOr(0) : 0;
            // A link is written through its ID field, since the link field itself holds no value
            // to assign in a script; an ID of 0 means nothing is linked.
            if (written && id != 0 && !f.idField.isEmpty() && !isDocumentLink(f.idField))
                line(f.idField, QString::number(id));
            continue;
        }
        // Plain ID fields are left out because links already wrote theirs above; the named fields
        // belong to the single document.
        if (f.name.startsWith(QLatin1String("ID"), Qt::CaseInsensitive)
            || inList(f.name, {"DOCNO", "REFERENCENO", "APPROXDIFFERENCE", "ISCERTIFIED", "DXCODE", "QELUser"}))
            continue;
        const Variant& v = f.value;
        if (f.type == datatype::Boolean) {
            line(f.name, v.isTrue() ? QStringLiteral("True") : QStringLiteral("False"));
        } else if (datatype::isNumber(f.type)) {
            if (!v.isNull() && !v.isEmpty() && v.toDouble() != 0)
                line(f.name, text::CommaToPoint(v.toText()));
        } else if (datatype::isDate(f.type)) {
            if (!v.isNull() && !v.isEmpty() && v.toDate() != 0)
                line(f.name, scriptDateLiteral(v.toDate()));
        } else if (datatype::isText(f.type)) {
            if (!v.isNull() && !v.isEmpty() && !v.toText().isEmpty())
                line(f.name, text::TextToBasicExpr(v.toText()));
        }
    }
    if (lines.isEmpty())
        return QString();
    return QStringLiteral("\tWith DocData\r\n") + lines.join(QString()) + QStringLiteral("\tEnd With\r\n");
}

// Decides for one field whether a new document made from an old one takes its value. The table
// decides the special cases, and a missing c.old reads as empty values.
bool copiedByOld(const NewByOldContext& c, const RecordField& f)
{
    const bool groupA = inList(c.table, {"PDOrder", "PDReceiptD", "PDInvoice", "VDCash", "VDBank"});
    const bool groupB = inList(c.table, {"SDInvoice", "SDOrder", "PDInvoice", "PDOrder", "SDConsignmD", "PDReceiptD"});
    const auto old = [&c](const char* name) { return c.old ? c.old(QString::fromLatin1(name)) : Variant(); };
    if (isLinkField(f))
        return (f.attributes & 0x4000) && !f.idField.isEmpty() && !isDocumentLink(f.idField);
    // The exchange rates are held back here because ExchangeRates::takeForCopy supplies them after
    // the copy.
    if (f.name.startsWith(QLatin1String("ID"), Qt::CaseInsensitive)
        || inList(f.name, {"DOCNO", "DOCGUID", "QELINDEX", "DXCODE", "EXPORTCODE", "ISCERTIFIED", "APPROXDIFFERENCE",
                           "DocState", "EXCHANGERATE", "EXCHANGERATEREF"}))
        return false;
    if (f.name.compare(QLatin1String("REFERENCENO"), Qt::CaseInsensitive) == 0) {
        if (!groupA)
            return false;
        // For bank and cash documents the reference number is copied only when the old one is not
        // outgoing.
        if (inList(c.table, {"VDBank", "VDCash"}))
            return !old("ISOUTGO").isTrue();
        return true;
    }
    if (groupB) {
        if (f.name.compare(QLatin1String("PromptDate"), Qt::CaseInsensitive) == 0)
            return false;
        // The penalty percent goes along only with a payment term; an old document whose
        // IDGRTermPayment is 0 leaves it behind.
        if (f.name.compare(QLatin1String("PenaltyPercent"), Qt::CaseInsensitive) == 0)
            return old("IDGRTermPayment").toLongOr(0) != 0;
    }
    return true;
}

// ---------------------------------------------------------------- look-ups

std::optional<QString> findCriteria(const QString& field, int op, const QString& value)
{
    // The field name enters the criteria unquoted, so only identifiers joined by dots are
    // accepted; "Name" and "GRCountry.Name" match, "Name 1" gives nullopt.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)*$"));
    if (!name.match(field).hasMatch())
        return std::nullopt;
    QString oper;
    switch (op) {
    case findop::Like: oper = QStringLiteral(" Like "); break;
    case findop::Equal: oper = QStringLiteral("="); break;
    case findop::GreaterEqual: oper = QStringLiteral(">="); break;
    case findop::Greater: oper = QStringLiteral(">"); break;
    case findop::LessEqual: oper = QStringLiteral("<="); break;
    case findop::Less: oper = QStringLiteral("<"); break;
    default: return std::nullopt;
    }
    // The value is escaped before the star is added, so a star typed by the user is matched
    // literally and only the last one is a wildcard: Ab searches for Ab*.
    const QString literal = op == findop::Like ? text::SQLQuote(text::EscapeLikePattern(value) + QLatin1Char('*'))
                                               : text::SQLQuote(value);
    return field + oper + literal;
}

// Makes sorted rows from a script's array. With one dimension the element is both text and value;
// with two, the first column is the text and the last the value. Anything but an array gives no
// rows.
std::vector<ValueRow> valueList(const Variant& list)
{
    std::vector<ValueRow> rows;
    if (!list.isArray() || list.kind() != Variant::Kind::Array)
        return rows;
    const VariantArray& a = list.array();
    try {
        if (a.dimensions() == 1) {
            // The array's own bounds are used, since a Basic array need not start at 0.
            for (int32_t i = a.lbound(1); i <= a.ubound(1); ++i)
                rows.push_back({a.at(i).toText(), a.at(i)});
        } else if (a.dimensions() == 2) {
            const int32_t last = a.ubound(2);
            for (int32_t i = a.lbound(1); i <= a.ubound(1); ++i)
                rows.push_back({a.at({i, a.lbound(2)}).toText(), a.at({i, last})});
        }
    } catch (const Error&) {
        qel::reportIgnoredError();
        // what was read stays
    }
    // The sort is stable, so texts that differ only in case keep the array's order.
    std::stable_sort(rows.begin(), rows.end(), [](const ValueRow& x, const ValueRow& y) {
        return x.text.compare(y.text, Qt::CaseInsensitive) < 0;
    });
    return rows;
}

// The row at from is tested first, so a caller wanting the next match passes the row after the
// current one. A negative from starts at the end the search comes from; an empty prefix matches
// the first row tested.
int findInValueList(const std::vector<ValueRow>& rows, const QString& prefix, int from, bool backwards)
{
    const int n = int(rows.size());
    int i = from < 0 ? (backwards ? n - 1 : 0) : from;
    for (; i >= 0 && i < n; i += backwards ? -1 : 1)
        if (rows[std::size_t(i)].text.startsWith(prefix, Qt::CaseInsensitive))
            return i;
    return -1;
}

// ---------------------------------------------------------------- the cell menu

bool menuItemEnabled(int item, const MenuContext& c)
{
    switch (item) {
    case menuitem::Cut:
    case menuitem::Delete:
        return c.editedCell && c.selection;
    case menuitem::Copy:
        // While a cell is edited, Copy needs a selection; otherwise the whole shown text is
        // copied, so it must not be empty.
        return c.editedCell ? c.selection : c.cellText;
    case menuitem::Paste:
        return c.editedCell && c.clipboardText;
    case menuitem::Find:
    case menuitem::Filter:
    case menuitem::Describe:
        return true;
    case menuitem::HideShow:
        return c.feature;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- HTML

QString headerHtml(const std::vector<std::vector<HtmlCell>>& rows)
{
    const QString crlf = QStringLiteral("\r\n");
    QString out = QStringLiteral("<table>") + crlf;
    for (const auto& row : rows) {
        QString tr = QStringLiteral("<tr>") + crlf;
        for (const HtmlCell& c : row) {
            const QString back = c.back.isValid()
                                     ? QStringLiteral(" bgcolor=\"%1\"").arg(cellstyle::htmlColor(c.back))
                                     : QString();
            // An empty cell gets a non-breaking space so that it still takes up room; other text
            // is escaped, so a "<" is shown and not read as a tag.
            const QString text = c.text.isEmpty() ? QStringLiteral("&nbsp;") : c.text.toHtmlEscaped();
            const QColor fore = c.fore.isValid() ? c.fore : QColor(Qt::black);
            tr += QStringLiteral("<td") + back + QStringLiteral(" NOWRAP><font color=\"")
                  + cellstyle::htmlColor(fore) + QStringLiteral("\">") + text + QStringLiteral("</font></td>") + crlf;
        }
        tr += crlf + QStringLiteral("</tr>");
        out += crlf + tr;
    }
    out += crlf + QStringLiteral("</table>");
    return out;
}

// --- the designer ---------------------------------------------------------------------------------

int typeWordOf(int type)
{
    struct Word {
        int type;
        int textId;
    };
    static constexpr Word words[] = {
        {celltype::Label, 37},       {celltype::Data, 14},       {celltype::YesNo, 38},
        {celltype::Expression, 69},  {celltype::Link, 33},       {celltype::CsvList, 35},
        {celltype::LinkCombo, 42},   {celltype::Select, 36},     {celltype::Memo, 47},
        {celltype::Structure, 46},   {celltype::Currency, 15},   {celltype::FileName, 48},
        {celltype::RefCurrency, 16}, {celltype::Address, 50},    {celltype::FolderName, 49},
    };
    for (const Word& w : words)
        if (w.type == type)
            return w.textId;
    // 0 means the type has no word, which designerName takes as the sign to show the position
    // alone.
    return 0;
}

QString designerName(const layout::CellInfo* cell, int row, int col,
                     const std::function<QString(const QString&)>& translate)
{
    // Rows and columns count from 0 in the code and from 1 for the user: row 1, column 2 shows as
    // (r:2, v:3).
    const QString position = QStringLiteral(" (r:%1, v:%2)").arg(row + 1).arg(col + 1);
    if (!cell)
        return position;
    const int type = cell->type();
    const int word = typeWordOf(type);
    if (word == 0)
        return position;
    // Labels and expressions hold free text, not field names, so they are not translated; without
    // a translate function nothing is.
    const bool asStored = type == celltype::Label || type == celltype::Expression || !translate;
    const QString expr = asStored ? cell->expr() : translate(cell->expr());
    return expr + QStringLiteral(" (") + UIStrings::GetUIString(word).toLower() + QLatin1Char(')') + position;
}

// Directions run clockwise from 0 for up: 1 right, 2 down, 3 left. Nullopt means a start outside
// the grid, an unknown direction or no place to go.
std::optional<std::pair<int, int>> shiftTarget(int row, int col, int rows, const std::vector<int>& widths,
                                               int direction)
{
    const int cols = int(widths.size());
    if (row < 0 || col < 0 || row >= rows || col >= cols)
        return std::nullopt;
    switch (direction) {
    case 0:
        return row > 0 ? std::optional(std::pair(row - 1, col)) : std::nullopt;
    case 2:
        return row + 1 < rows ? std::optional(std::pair(row + 1, col)) : std::nullopt;
    case 1:
        // Columns of width 0 are not visible and are passed over: with widths 100, 0, 80, a move
        // right from column 0 lands on column 2.
        for (int c = col + 1; c < cols; ++c)
            if (widths[std::size_t(c)] > 0)
                return std::pair(row, c);
        return std::nullopt;
    case 3:
        for (int c = col - 1; c >= 0; --c)
            if (widths[std::size_t(c)] > 0)
                return std::pair(row, c);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

}  // namespace qel::header
