/*
 * Turns the captions of a DSInfo into a table of texts and writes an edited table back. targetsOf
 * walks the layout in one fixed order, and both export and import rely on that walk, so rows are
 * matched by position and then verified by their first four texts. compareRows does that check for
 * the import and for merging two tables, before anything is written. captionTableFile and
 * readCaptionTableFile carry the same rows to and from tab-separated text and know nothing of
 * layouts.
 */
#include "components/layout/layoutstrings.h"

#include "components/layout/cellinfo.h"
#include "components/layout/sheetinfo.h"

namespace qel::layout {

namespace {

const QString kList = QStringLiteral("Loend");
const QString kHeader = QStringLiteral("P\u00e4is");
const QString kRows = QStringLiteral("Read");

// The caption languages in the order of the table's columns 4 to 9.
constexpr int kColumnLanguage[6] = {0, 4, 3, 5, 6, 8};

// Also decides which translations export leaves empty, so a text differing from its reference only
// in case, such as "KOOD" against "Kood", is not written out.
bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// One cell the table has a row for.
struct Target {
    // Shared with the layout, not a copy: setLangText through this pointer changes the layout
    // itself.
    std::shared_ptr<CellInfo> cell;
    int slot = CellInfo::Caption;  // Caption, or Expr for a header label
    QString section, owner, key, field;

    // The text of a language as stored (no fall-back to the base text).
    QString textIn(int language) const { return trimmedLabel(cell->langText(slot, language)); }
    // The text the cell shows in a language.
    QString shownIn(int language) const { return trimmedLabel(cell->langTextFor(slot, language)); }
    // Header labels may be padded with blanks for placement; the table carries them without the
    // padding, while captions pass unchanged.
    QString trimmedLabel(const QString& t) const { return slot == CellInfo::Expr ? t.trimmed() : t; }
};

bool leftOut(const QString& shown)
{
    return shown.startsWith(u'[');
}

// The cells of a one-dimensional array up to the first element that is not a cell.
std::vector<std::shared_ptr<CellInfo>> cellRun(const Variant& array)
{
    std::vector<std::shared_ptr<CellInfo>> out;
    if (array.kind() != Variant::Kind::Array || array.array().dimensions() != 1)
        return out;
    for (int32_t i = array.array().lbound(); i <= array.array().ubound(); ++i) {
        auto c = std::dynamic_pointer_cast<CellInfo>(arrayObject(array, i));
        // Stops rather than skips, so cells behind a gap get no rows.
        if (!c)
            break;
        out.push_back(std::move(c));
    }
    return out;
}

// The key is the place in the run counted from 1, whatever the array's lower bound, and a left-out
// cell still uses up its number: captions "A", "[x]", "B" give the keys 1 and 3.
void addRun(std::vector<Target>& out, const Variant& array, const QString& section, const QString& owner)
{
    const auto cells = cellRun(array);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (leftOut(cells[i]->caption()))
            continue;
        out.push_back(Target{cells[i], CellInfo::Caption, section, owner, QString::number(i + 1),
                             cells[i]->text(CellInfo::Expr)});
    }
}

// The cells of a DSInfo in the table's order.
std::vector<Target> targetsOf(const DSInfo& ds, const QString& objectType)
{
    std::vector<Target> out;
    const Variant& cells = ds.cellArray();
    // Two dimensions mean that the cell array holds the header grid, and the list columns then
    // come from listCells; otherwise the array itself is the list and there are no further
    // sections.
    const bool sheet = cells.kind() == Variant::Kind::Array && cells.array().dimensions() == 2;
    addRun(out, sheet ? ds.listCells() : cells, kList, objectType);
    if (!sheet)
        return out;
    const VariantArray& header = cells.array();
    for (int32_t r = header.lbound(1); r <= header.ubound(1); ++r)
        for (int32_t c = header.lbound(2); c <= header.ubound(2); ++c) {
            auto cell = ds.cell(r, c);
            if (!cell || cell->type() != 0)
                continue;
            // Unlike the keys of a run, row and column are the array's own indexes, so they follow
            // its bounds.
            Target t{cell, CellInfo::Expr, kHeader, objectType, QStringLiteral("%1,%2").arg(r).arg(c), QString()};
            // Tested on the text shown in the cell's own language, which may be the base text when
            // that language has none.
            if (!leftOut(t.shownIn(cell->language())))
                out.push_back(std::move(t));
        }
    const Variant& sheets = ds.browArray();
    if (sheets.kind() != Variant::Kind::Array || sheets.array().dimensions() != 1)
        return out;
    for (int32_t i = sheets.array().lbound(); i <= sheets.array().ubound(); ++i) {
        auto rowSheet = std::dynamic_pointer_cast<BrowInfo>(arrayObject(sheets, i));
        if (!rowSheet)
            break;
        const QString name = rowSheet->text(BrowInfo::SheetName);
        // A sheet without a name gives no rows, but the walk goes on to the next sheet.
        if (!name.isEmpty())
            addRun(out, rowSheet->cellArray(), kRows, name);
    }
    return out;
}

QString describe(const QStringList& row)
{
    return QStringList(row.mid(0, 4)).join(QStringLiteral(" / "));
}

// The first row of `table` that does not name the same cell as `keys` (the
// first four texts of each row), or a result without a reason.
CaptionMismatch compareRows(const std::vector<QStringList>& keys, const CaptionTable& table)
{
    // Each entry of keys must have four texts. Row numbers count from 1, and the checks run in row
    // order, so the first mismatch wins even if the table also has the wrong length.
    CaptionMismatch m;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        m.row = int(i) + 1;
        m.expected = describe(keys[i]);
        if (i >= table.size()) {
            m.reason = CaptionMismatch::MissingRow;
            return m;
        }
        const QStringList& row = table[i];
        if (row.size() != CaptionColumns) {
            m.reason = CaptionMismatch::BadRow;
            return m;
        }
        m.found = describe(row);
        for (int c = 0; c < 4; ++c)
            if (!same(row[c], keys[i][c])) {
                m.reason = CaptionMismatch::Differs;
                return m;
            }
    }
    // Reached only when every key matched, so the first surplus row follows directly: with 3 keys
    // and 5 rows, row 4 is reported.
    if (table.size() > keys.size()) {
        m.row = int(keys.size()) + 1;
        m.expected.clear();
        m.found = describe(table[keys.size()]);
        m.reason = CaptionMismatch::ExtraRow;
        return m;
    }
    // A fresh result, because m still holds the last row compared.
    return CaptionMismatch{};
}

std::vector<QStringList> keysOf(const std::vector<Target>& targets)
{
    std::vector<QStringList> keys;
    keys.reserve(targets.size());
    for (const Target& t : targets)
        keys.push_back({t.section, t.owner, t.key, t.field});
    return keys;
}

const DSInfo* asSheetLayout(const LayoutObject& o)
{
    return dynamic_cast<const DSInfo*>(&o);
}

}  // namespace

CaptionTable exportLayoutStrings(const LayoutObject& layout, const QString& objectType)
{
    CaptionTable table;
    const DSInfo* ds = asSheetLayout(layout);
    if (!ds)
        return table;
    for (const Target& t : targetsOf(*ds, objectType)) {
        const QString base = t.textIn(0);
        // Includes the fall-back to the base text. With base "Kood" and no English, a Russian
        // "Kood" is exported empty; with English "Code" it is kept.
        const QString english = t.shownIn(3);
        auto unlessSame = [](const QString& text, const QString& other) { return same(text, other) ? QString() : text; };
        QStringList row{t.section, t.owner, t.key, t.field, base};
        row << unlessSame(t.textIn(4), base) << unlessSame(t.textIn(3), base) << unlessSame(t.textIn(5), english)
            << unlessSame(t.textIn(6), english) << unlessSame(t.textIn(8), english)
            << QString::number(table.size() + 1);
        table.push_back(row);
    }
    return table;
}

CaptionMismatch importLayoutStrings(LayoutObject& layout, const QString& objectType, const CaptionTable& table)
{
    const DSInfo* ds = asSheetLayout(layout);
    if (!ds) {
        CaptionMismatch m;
        m.reason = CaptionMismatch::NotSheetLayout;
        return m;
    }
    // Collected once, before any write: the captions decide which cells are left out, so walking
    // again after a change could shift the rows.
    const std::vector<Target> targets = targetsOf(*ds, objectType);
    const std::vector<QStringList> keys = keysOf(targets);
    const CaptionMismatch m = compareRows(keys, table);
    if (!m.ok())
        return m;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const Target& t = targets[i];
        const QStringList& row = table[i];
        // The base text is written even when empty; only the language columns treat empty as
        // "leave alone".
        t.cell->setLangText(t.slot, 0, row[4]);
        // Column 6 gives index 2 and so language 3. Lithuanian (7) has no column and is never
        // touched here.
        for (int c = 5; c <= 9; ++c)
            if (!row[c].isEmpty())
                t.cell->setLangText(t.slot, kColumnLanguage[c - 4], row[c]);
    }
    return m;
}

// Rows of target must already be full, as compareRows measures only those of edited. Empty texts
// are copied too, clearing what target had, and the row number in column 10 stays target's own.
CaptionMismatch mergeLanguageColumns(CaptionTable& target, const CaptionTable& edited)
{
    std::vector<QStringList> keys;
    keys.reserve(target.size());
    for (const QStringList& row : target)
        keys.push_back(row.mid(0, 4));
    const CaptionMismatch m = compareRows(keys, edited);
    if (!m.ok())
        return m;
    for (std::size_t i = 0; i < target.size(); ++i)
        for (int c = 4; c <= 9; ++c)
            target[i][c] = edited[i][c];
    return m;
}

// ------------------------------------------------------------------ the file

namespace {

// Must keep CaptionColumns names, since the reader counts the cells of the header row like those
// of any other.
const QStringList kHeaderRow{QStringLiteral("Section"), QStringLiteral("Form or sheet"), QStringLiteral("Key"),
                             QStringLiteral("Field"), QStringLiteral("Base text"), QStringLiteral("Estonian"),
                             QStringLiteral("English"), QStringLiteral("Russian"), QStringLiteral("Latvian"),
                             QStringLiteral("Finnish"), QStringLiteral("Row")};

QString fileCell(const QString& text)
{
    const bool special = text.contains(u'\t') || text.contains(u'\r') || text.contains(u'\n') ||
                         text.contains(u'"') || (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    if (!special)
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair is added, otherwise the enclosing quotes
    // would be doubled as well.
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

}  // namespace

QByteArray captionTableFile(const CaptionTable& table)
{
    QString text;
    auto line = [&text](const QStringList& cells) {
        for (int c = 0; c < cells.size(); ++c) {
            if (c > 0)
                text += u'\t';
            text += fileCell(cells[c]);
        }
        text += QStringLiteral("\r\n");
    };
    line(kHeaderRow);
    for (const QStringList& row : table)
        line(row);
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// The first record that is not blank is taken as the header: its cell count is checked, its names
// are not. After a failure the table is empty, and errorLine may be null.
bool readCaptionTableFile(const QByteArray& data, CaptionTable* table, int* errorLine)
{
    table->clear();
    QString text = QString::fromUtf8(data);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    int line = 1;
    // Where the current record began; it falls behind line when a quoted cell spans several lines,
    // and a wrong cell count is reported at this line.
    int recordLine = 1;
    bool first = true;
    QStringList record;
    QString cell;
    auto fail = [&](int at) {
        table->clear();
        if (errorLine)
            *errorLine = at;
        return false;
    };
    auto endRecord = [&]() {
        record << cell;
        cell.clear();
        // An empty line is a record of one empty cell. It is skipped without an error and does not
        // count as the header.
        const bool blank = record.size() == 1 && record.front().isEmpty();
        if (!blank) {
            if (record.size() != CaptionColumns)
                return false;
            if (!first)
                table->push_back(record);
            first = false;
        }
        record.clear();
        return true;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text[i];
        // A quote opens a quoted cell only while the cell is empty; later ones are ordinary
        // characters, so 5" stays as it is.
        if (ch == u'"' && cell.isEmpty()) {
            // A quoted cell: up to the lone quote, doubled quotes are one.
            const int opened = line;
            // Steps over the opening quote and leaves i on the closing one, which the outer loop
            // then passes. Tabs and line breaks in between belong to the cell.
            for (++i;; ++i) {
                if (i >= n)
                    return fail(opened);
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        cell += u'"';
                        ++i;
                        continue;
                    }
                    break;
                }
                if (text[i] == u'\n')
                    ++line;
                cell += text[i];
            }
            continue;
        }
        if (ch == u'\t') {
            record << cell;
            cell.clear();
        } else if (ch == u'\r' || ch == u'\n') {
            // CR LF is taken as one break, so the line is not counted twice.
            if (ch == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            if (!endRecord())
                return fail(recordLine);
            ++line;
            recordLine = line;
        } else {
            cell += ch;
        }
    }
    // Ends a last line that has no line break; a filled record with an empty cell means the text
    // stopped right after a TAB.
    if (!cell.isEmpty() || !record.isEmpty())
        if (!endRecord())
            return fail(recordLine);
    return true;
}

}  // namespace qel::layout
