// The forms of the template: layouts and form rows from the description in
// data/templates/source/forms.txt and the captions of captions.tsv.
#include "templategen.h"
#include "source.h"

#include "components/dataserver/core/schema.h"
#include "components/layout/layout.h"
#include "shared/tabledata.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QTextStream>

#include <algorithm>
#include <stdexcept>

namespace templategen {

using namespace qel;
using namespace qel::layout;

// Turns a line-based description of forms and a table of captions in four languages into the
// template's setup files: one layout file per form, a table of the forms and a table of translated
// names. readForms and readCaptions parse the two sources, and FormWriter checks each form against
// the built-in schema and builds its layout objects. writeForms drives the whole run, so the
// sources are parsed in full before the first file is written. Errors in the sources go through
// fail, which throws with file and line, so code after a failed check can rely on what was
// checked.
void fail(const QString& file, int line, const QString& what)
{
    throw std::runtime_error(QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(what).toStdString());
}

// Reads the whole file as UTF-8 or throws. The file is opened without text mode, so a carriage
// return before a line feed stays in the text on platforms that don't translate it; the parsers
// get rid of it by trimming their lines or cells.
QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("%1: cannot be read").arg(path).toStdString());
    return QString::fromUtf8(f.readAll());
}

// Keys are stored case-folded, so each lookup must fold its key too, as captionOf and writeForms
// do. A key that comes twice keeps the captions of its last line, since insert replaces the
// earlier entry.
QHash<QString, Captions> readCaptions(const QString& path)
{
    QHash<QString, Captions> out;
    const QStringList lines = readText(path).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // The untrimmed line is split, because trimming would swallow a trailing tab. A line with
        // a key, three captions and a final tab thus gives five cells and is reported as having an
        // empty caption, not as having too few cells.
        const QStringList cells = lines[i].split(QLatin1Char('\t'));
        // The cells are the key, then English, Estonian, Latvian and Finnish, the same order as in
        // the name lines of a form.
        if (cells.size() != 5)
            fail(path, i + 1, QStringLiteral("a key and four captions are expected"));
        for (const QString& c : cells)
            if (c.trimmed().isEmpty())
                fail(path, i + 1, QStringLiteral("an empty caption"));
        out.insert(cells[0].trimmed().toCaseFolded(), {cells[1].trimmed(), cells[2].trimmed(), cells[3].trimmed(), cells[4].trimmed()});
    }
    return out;
}

namespace {

// Reads one "field" or "column" line already split at spaces: word 0 is the kind of line, word 1
// the field, and the rest are options in free order. As the split is at spaces, no option value
// can hold one. The field itself is checked against the schema later, in valueCell, which uses the
// line number kept here.
CellSpec parseCell(const QStringList& words, const QString& file, int line)
{
    CellSpec c;
    c.line = line;
    // value() gives an empty string when the word is absent, so a bare "field" reaches the check
    // below instead of reading past the list.
    c.field = words.value(1);
    if (c.field.isEmpty())
        fail(file, line, QStringLiteral("a field is expected"));
    for (int i = 2; i < words.size(); ++i) {
        const QString& w = words[i];
        // An unknown word is an error, so a misspelt option stops the run. A width that is no
        // number becomes 0, which valueCell treats as no width given.
        if (w == QLatin1String("ro"))
            c.readOnly = true;
        else if (w == QLatin1String("req"))
            c.required = true;
        else if (w.startsWith(QLatin1String("w=")))
            c.width = w.mid(2).toInt();
        else if (w.startsWith(QLatin1String("fmt=")))
            c.format = w.mid(4);
        else if (w.startsWith(QLatin1String("valid=")))
            c.valid = w.mid(6);
        else if (w.startsWith(QLatin1String("caption=")))
            c.caption = w.mid(8);
        else
            fail(file, line, QStringLiteral("unknown option %1").arg(w));
    }
    return c;
}

// A line keeps its number from the description, counted from 1, because its place in the expanded
// list no longer tells where it stands in the file.
struct SourceLine {
    int number = 0;
    QString text;   // trimmed
};

// The description's lines with the shared blocks ("block <name>" ... "end")
// taken out and written in where a form says "use <name>".
std::vector<SourceLine> expandBlocks(const QString& path)
{
    // The first pass sorts the lines into blocks and the rest, and the second puts the blocks in.
    // A form may therefore use a block that is defined further down.
    const QStringList lines = readText(path).split(QLatin1Char('\n'));
    QHash<QString, std::vector<SourceLine>> blocks;
    std::vector<SourceLine> rest;
    // The block being filled, or null outside one. It points into the hash, which an insertion
    // could move, but a new block is refused while one is open, so nothing is inserted during its
    // use.
    std::vector<SourceLine>* block = nullptr;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words[0] == QLatin1String("block")) {
            if (block)
                fail(path, i + 1, QStringLiteral("\"end\" is missing before this block"));
            if (words.size() != 2)
                fail(path, i + 1, QStringLiteral("a block is named by one word"));
            if (blocks.contains(words[1]))
                fail(path, i + 1, QStringLiteral("the block %1 is defined twice").arg(words[1]));
            // operator[] creates the entry, so even a block without lines is known and using it
            // adds nothing.
            block = &blocks[words[1]];
        } else if (block && words[0] == QLatin1String("end")) {
            // Only an "end" inside a block is consumed here. One outside a block goes to the rest
            // and closes a form in readForms.
            block = nullptr;
        } else if (block) {
            // Blocks can't be nested through "use", so one pass of insertion is enough and no
            // block can contain itself.
            if (words[0] == QLatin1String("form") || words[0] == QLatin1String("use"))
                fail(path, i + 1, QStringLiteral("a block holds lines of a form only"));
            block->push_back({i + 1, line});
        } else {
            rest.push_back({i + 1, line});
        }
    }
    if (block)
        fail(path, lines.size(), QStringLiteral("\"end\" of a block is missing"));
    std::vector<SourceLine> out;
    for (const SourceLine& l : rest) {
        // The comparison includes the space, so a bare "use" isn't expanded and ends up in
        // readForms, which rejects it.
        if (!l.text.startsWith(QLatin1String("use "))) {
            out.push_back(l);
            continue;
        }
        const QString name = l.text.mid(4).trimmed();
        auto it = blocks.constFind(name);
        if (it == blocks.constEnd())
            fail(path, l.number, QStringLiteral("no block %1").arg(name));
        // The inserted lines keep the numbers they have in the block, so an error in one points at
        // the block and not at the form that uses it.
        out.insert(out.end(), it->begin(), it->end());
    }
    return out;
}

}  // namespace

// Reads the expanded lines with two pieces of state: the open form and whether its row sheets have
// begun. The syntax and the kind of form are checked here; whether types, fields, links and
// captions exist is left to FormWriter.
std::vector<FormSpec> readForms(const QString& path)
{
    std::vector<FormSpec> out;
    const std::vector<SourceLine> lines = expandBlocks(path);
    // Points at the last element of out and is null between forms. A new form is refused while one
    // is open, so emplace_back, which may move the elements, never runs while this pointer is in
    // use.
    FormSpec* form = nullptr;
    bool inSheet = false;
    for (const SourceLine& source : lines) {
        const int lineNo = source.number;
        const QString& line = source.text;
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString& word = words[0];
        if (word == QLatin1String("form")) {
            if (form)
                fail(path, lineNo, QStringLiteral("\"end\" is missing before this form"));
            out.emplace_back();
            form = &out.back();
            form->line = lineNo;
            form->type = words.value(1);
            form->list = words.value(2) == QLatin1String("list");
            form->multi = words.value(2) == QLatin1String("multisheet");
            if (!form->list && !form->multi && words.value(2) != QLatin1String("document"))
                fail(path, lineNo, QStringLiteral("list, document or multisheet is expected"));
            form->index = words.value(3);
            for (int w = 4; w < words.size(); ++w) {
                if (words[w].startsWith(QLatin1String("w=")))
                    form->width = words[w].mid(2).toInt();
                else if (words[w].startsWith(QLatin1String("h=")))
                    form->height = words[w].mid(2).toInt();
                else
                    fail(path, lineNo, QStringLiteral("unknown option %1").arg(words[w]));
            }
            // Without this reset, the columns and fields of a form after one with row sheets would
            // still be treated as belonging to a sheet.
            inSheet = false;
            continue;
        }
        if (!form)
            fail(path, lineNo, QStringLiteral("\"form\" is expected"));
        if (word == QLatin1String("end")) {
            form = nullptr;
            continue;
        }
        if (word == QLatin1String("name") || word == QLatin1String("typename")) {
            // The names may contain spaces, so they are cut from the line itself, after the
            // keyword and one separator, and not taken from the split words.
            const QStringList names = line.mid(word.size() + 1).split(QLatin1Char('|'));
            if (names.size() != 4)
                fail(path, lineNo, QStringLiteral("four names (English|Estonian|Latvian|Finnish) are expected"));
            (word == QLatin1String("name") ? form->name : form->typeName) = {names[0].trimmed(), names[1].trimmed(),
                                                                             names[2].trimmed(), names[3].trimmed()};
        } else if (word == QLatin1String("link")) {
            form->link = words.value(1);
        } else if (word == QLatin1String("editable")) {
            form->editable = true;
        } else if (word == QLatin1String("view")) {
            form->view = true;
        } else if (word == QLatin1String("script")) {
            form->script = words.value(1);
        } else if (word == QLatin1String("sheet")) {
            if (!form->multi)
                fail(path, lineNo, QStringLiteral("sheets belong to a multisheet form"));
            if (words.size() != 3 || !words[2].startsWith(QLatin1String("caption=")))
                fail(path, lineNo, QStringLiteral("a sheet is \"sheet <form index> caption=<key>\""));
            // The form index is stored unchecked, because the document form it names may come
            // later in the file; cardLayout looks it up once the list is complete. The cut at 8
            // drops "caption=".
            form->cardSheets.push_back({words[1], words[2].mid(8), lineNo});
        } else if (form->multi) {
            // This check comes after the lines shared by the kinds of form, so a multisheet form
            // gets this message for "column", "field", "row" and "rows".
            fail(path, lineNo, QStringLiteral("a multisheet form holds its name and sheets only"));
        } else if (word == QLatin1String("column")) {
            // Once a "rows" line has come, columns go to the latest sheet until the form ends. A
            // list never gets there, as "rows" is refused for it.
            if (inSheet)
                form->sheets.back().columns.push_back(parseCell(words, path, lineNo));
            else if (form->list)
                form->columns.push_back(parseCell(words, path, lineNo));
            else
                fail(path, lineNo, QStringLiteral("a document's columns belong to a row sheet (rows)"));
        } else if (word == QLatin1String("field")) {
            if (form->list || inSheet)
                fail(path, lineNo, QStringLiteral("fields belong to a document's header"));
            // Fields fill the header two to a row, the most that the four columns made in layout
            // can hold. Fields A, B and C give the rows A B and C; with a "row" line after A they
            // give A and B C.
            if (form->rows.empty() || form->rows.back().size() == 2)
                form->rows.emplace_back();
            form->rows.back().push_back(parseCell(words, path, lineNo));
        } else if (word == QLatin1String("row")) {
            // The next field goes into this empty row. Two "row" lines in succession leave one row
            // empty, which shows as a gap in the header.
            form->rows.emplace_back();
        } else if (word == QLatin1String("rows")) {
            if (form->list)
                fail(path, lineNo, QStringLiteral("a list has no row sheets"));
            // The words are the name of the rows link in the schema and the caption key; the
            // columns come from the lines that follow.
            form->sheets.push_back({words.value(1), words.value(2), {}});
            inSheet = true;
        } else {
            fail(path, lineNo, QStringLiteral("unknown line \"%1\"").arg(word));
        }
    }
    if (form)
        fail(path, lines.empty() ? 0 : lines.back().number, QStringLiteral("\"end\" is missing"));
    return out;
}

namespace {

// The header's share in percent of a document window of the height (twips)
// that shows its rows of fields: a header row takes about 22 pixels, the
// window's title, frame and sheet tabs about 70.
int headerShare(int headerRows, int heightTwips)
{
    constexpr int RowPixels = 22;
    constexpr int HeaderMargin = 8;
    constexpr int WindowExtra = 70;
    // 15 twips make one pixel at 96 dots per inch. The lower bound of 1 keeps the division below
    // valid for a window no higher than its frame.
    const int room = std::max(1, heightTwips / 15 - WindowExtra);
    // Adding room - 1 rounds the share up, so the last header row isn't cut. Five rows in 9000
    // twips need 118 of 530 pixels, and (11800 + 529) / 530 gives 23 percent.
    const int share = (100 * (headerRows * RowPixels + HeaderMargin) + room - 1) / room;
    // The limits leave a short header at least 15 percent and keep a long one from taking more
    // than 60, so the row sheets retain some room.
    return std::clamp(share, 15, 60);
}

// Builds the layout objects of the forms from their specs. Its methods are const and write no
// files; an error in a spec is thrown through fail with the line it came from.
class FormWriter {
public:
    FormWriter(const QHash<QString, Captions>& captions, const QString& sourceFile)
        : m_captions(captions), m_file(sourceFile), m_schema(ds::Schema::builtIn())
    {
    }

    // Returns a reference into the caption hash, valid as long as that hash lives and isn't
    // changed. A missing caption stops the run, so no cell or sheet is made without its text in
    // all four languages.
    const Captions& captionOf(const QString& key, int line) const
    {
        auto it = m_captions.constFind(key.toCaseFolded());
        if (it == m_captions.constEnd())
            fail(m_file, line, QStringLiteral("no caption for %1 in captions.tsv").arg(key));
        return *it;
    }

    // The base text is Estonian, the program's first language, as the form
    // and navigator names are; each language has its own text too.
    static void setLang(LayoutObject& o, int slot, const Captions& c)
    {
        o.setLangText(slot, 0, c.et);
        o.setLangText(slot, 3, c.en);
        o.setLangText(slot, 4, c.et);
        o.setLangText(slot, 6, c.lv);
        o.setLangText(slot, 8, c.fi);
    }

    // The value cell of a field of the table.
    std::shared_ptr<CellInfo> valueCell(const ds::Table& table, const CellSpec& cellDef, bool editable) const
    {
        auto cell = CellInfo::make();
        cell->setSlot(CellInfo::Expr, Variant(cellDef.field));
        // The number of dots decides the case: none is a column of the table, one is a column
        // reached through a link, and more are a path of links.
        const qsizetype dot = cellDef.field.indexOf(QLatin1Char('.'));
        int type = 1;
        QString format = cellDef.format;
        if (dot > 0 && cellDef.field.count(QLatin1Char('.')) > 1) {
            // A path through several links ("NextDoc.GRDocType.Name"): a
            // value read through them, shown, never typed into.
            const ds::Table* at = &table;
            const QStringList steps = cellDef.field.split(QLatin1Char('.'));
            // The last step is the column to show, so the loop stops before it. For
            // "NextDoc.GRDocType.Name" it follows IDNextDoc to its table, then IDGRDocType from
            // there, and Name is looked up in the table reached.
            for (int i = 0; i + 1 < steps.size(); ++i) {
                const ds::Column* key = at->column(QStringLiteral("ID") + steps[i]);
                if (!key || key->references.isEmpty())
                    fail(m_file, cellDef.line, QStringLiteral("%1 has no link %2").arg(at->name, steps[i]));
                at = m_schema->table(key->references);
                if (!at)
                    fail(m_file, cellDef.line, QStringLiteral("%1 is no table").arg(key->references));
            }
            if (!at->column(steps.last()))
                fail(m_file, cellDef.line, QStringLiteral("%1 has no column %2").arg(at->name, steps.last()));
            // Overrides what the caller asked for, so such a cell stays read-only even in an
            // editable form.
            editable = false;
        } else if (dot > 0) {
            // With "Partner.Name" the key column is IDPartner, which must reference a table that
            // has the column Name.
            const QString link = cellDef.field.left(dot);
            const QString shown = cellDef.field.mid(dot + 1);
            const ds::Column* key = table.column(QStringLiteral("ID") + link);
            if (!key || key->references.isEmpty())
                fail(m_file, cellDef.line, QStringLiteral("%1 has no link %2").arg(table.name, link));
            const ds::Table* target = m_schema->table(key->references);
            if (!target || !target->column(shown))
                fail(m_file, cellDef.line, QStringLiteral("%1 has no column %2").arg(key->references, shown));
            type = 6;
            // The names come from the schema entries found, not from the spelling in the
            // description.
            cell->setSlot(CellInfo::ListShowTable, Variant(target->name));
            cell->setSlot(CellInfo::ListShowField, Variant(target->column(shown)->name));
        } else {
            const ds::Column* c = table.column(cellDef.field);
            if (!c)
                fail(m_file, cellDef.line, QStringLiteral("%1 has no column %2").arg(table.name, cellDef.field));
            switch (c->type) {
            case ds::ColumnType::Boolean: type = 2; break;
            case ds::ColumnType::Memo: type = 10; break;
            // A currency column with a companion named with "Base" at the end, such as Sum with
            // SumBase, gets type 12; without one it keeps type 1. Both get two decimals unless the
            // description gives a format. A currency column shown through a link doesn't come this
            // way and gets no default format.
            case ds::ColumnType::Currency:
                if (table.column(cellDef.field + QStringLiteral("Base")))
                    type = 12;
                if (format.isEmpty())
                    format = QStringLiteral("0.00");
                break;
            default: break;
            }
        }
        cell->setSlot(CellInfo::Type, Variant(type));
        // Without a caption option the whole field text is the key, so "Partner.Name" needs a
        // caption under exactly that dotted name, apart from case.
        setLang(*cell, CellInfo::Caption, captionOf(cellDef.caption.isEmpty() ? cellDef.field : cellDef.caption, cellDef.line));
        if (cellDef.width > 0)
            cell->setSlot(CellInfo::Width, Variant(cellDef.width));
        if (!format.isEmpty())
            cell->setSlot(CellInfo::Format, Variant(format));
        // "ro" can only take editing away; it can't open a cell in a locked form or on a path
        // through several links.
        cell->setSlot(CellInfo::Editable, Variant(editable && !cellDef.readOnly));
        if (cellDef.required)
            cell->setSlot(CellInfo::Required, Variant(true));
        if (!cellDef.valid.isEmpty())
            cell->setSlot(CellInfo::Valid, Variant(cellDef.valid));
        return cell;
    }

    // The label's text goes into the expression slot, as it is the content of the cell. Its key is
    // chosen as in valueCell, so the label and the value cell beside it carry the same caption.
    std::shared_ptr<CellInfo> labelCell(const CellSpec& cellDef) const
    {
        auto cell = CellInfo::make();
        cell->setSlot(CellInfo::Type, Variant(0));
        setLang(*cell, CellInfo::Expr, captionOf(cellDef.caption.isEmpty() ? cellDef.field : cellDef.caption, cellDef.line));
        cell->setSlot(CellInfo::Editable, Variant(false));
        return cell;
    }

    // The sheets of a multi-sheet form, each laid out by its document form
    // (found by its index when the sheet is first shown), over the card's
    // own record.
    std::shared_ptr<MDInfo> cardLayout(const FormSpec& f, const std::vector<FormSpec>& forms) const
    {
        if (f.cardSheets.empty())
            fail(m_file, f.line, QStringLiteral("a multisheet form needs its sheets"));
        // The bounds are the first and last index, both included, so the check for an empty list
        // above also keeps the upper bound from becoming -1.
        Variant sheets = newArray1(0, int(f.cardSheets.size()) - 1);
        for (int i = 0; i < int(f.cardSheets.size()); ++i) {
            const CardSheetEntry& entry = f.cardSheets[std::size_t(i)];
            // The index must match exactly, including case, and the form found must be a document
            // form of the same type, since the sheets show the card's own record. Lists and other
            // multisheet forms don't qualify.
            const auto form = std::find_if(forms.begin(), forms.end(), [&](const FormSpec& o) {
                return o.index == entry.form && !o.list && !o.multi && o.type == f.type;
            });
            if (form == forms.end())
                fail(m_file, entry.line, QStringLiteral("%1 is no document form of %2").arg(entry.form, f.type));
            auto sheet = SheetInfo::make();
            setLang(*sheet, SheetInfo::SCaption, captionOf(entry.caption, entry.line));
            sheet->link()->setSlot(LinkInfo::FormIndex, Variant(entry.form));
            sheets.mutableArray().at(i) = Variant(ObjectPtr(sheet));
        }
        auto md = MDInfo::make();
        md->setSheets(sheets);
        return md;
    }

    // Builds a list as one row of cells and returns early. A document gets a header grid of labels
    // and values, and below it one browser for each row sheet, if it has any. Fields are checked
    // against the table behind the object type, which several types may share.
    std::shared_ptr<DSInfo> layout(const FormSpec& f) const
    {
        const ds::ObjectType* type = m_schema->type(f.type);
        const ds::Table* table = type ? m_schema->table(type->table) : nullptr;
        if (!table)
            fail(m_file, f.line, QStringLiteral("%1 is no table").arg(f.type));
        auto ds = DSInfo::make();
        if (f.list) {
            Variant cells = newArray1(0, int(f.columns.size()) - 1);
            for (int i = 0; i < int(f.columns.size()); ++i)
                cells.mutableArray().at(i) = Variant(ObjectPtr(valueCell(*table, f.columns[std::size_t(i)], f.editable)));
            ds->setCellArray(cells);
            // A list is locked unless its form says "editable", whereas a document is open unless
            // it says "view".
            ds->setSlot(DSInfo::Locked, Variant(!f.editable));
            ds->setSlot(DSInfo::Alternate, Variant(true));
            if (!f.link.isEmpty())
                ds->setSlot(DSInfo::LinkQELIndex, Variant(f.link));
            return ds;
        }
        const int rows = int(f.rows.size());
        // A header row has four columns: label, value, label, value. Field p of a row takes
        // columns 2p and 2p + 1, so the second field goes to 2 and 3, and a row with one field
        // leaves those two unfilled.
        Variant cells = newArray2(0, rows - 1, 0, 3);
        for (int r = 0; r < rows; ++r)
            for (int p = 0; p < int(f.rows[std::size_t(r)].size()); ++p) {
                const CellSpec& cellDef = f.rows[std::size_t(r)][std::size_t(p)];
                cells.mutableArray().at({r, 2 * p}) = Variant(ObjectPtr(labelCell(cellDef)));
                cells.mutableArray().at({r, 2 * p + 1}) = Variant(ObjectPtr(valueCell(*table, cellDef, !f.view)));
            }
        ds->setSlot(DSInfo::Rows, Variant(rows));
        ds->setSlot(DSInfo::Cols, Variant(4));
        ds->setSlot(DSInfo::ColWidth, Variant(QStringLiteral("2;3;2;3")));
        ds->setCellArray(cells);
        if (f.view)
            ds->setSlot(DSInfo::Locked, Variant(true));
        // This must agree with the sheets set at the end: the browser part is switched on only if
        // the form has row sheets.
        ds->setSlot(DSInfo::Browser, Variant(!f.sheets.empty()));
        // The header's share of the window's height: room for its rows.
        if (!f.sheets.empty() && f.height > 0)
            ds->setSlot(DSInfo::BHeight, Variant(headerShare(rows, f.height)));
        // The form script starts new documents and rows.
        if (!f.script.isEmpty())
            ds->setSlot(DSInfo::OnAddNew, Variant(QStringLiteral("NewDocument")));
        if (f.sheets.empty())
            return ds;
        Variant sheets = newArray1(0, int(f.sheets.size()) - 1);
        for (int s = 0; s < int(f.sheets.size()); ++s) {
            const SheetSpec& cellDef = f.sheets[std::size_t(s)];
            const ds::RowsLink* link = nullptr;
            // The description may spell the link in another case; the slots below get the name as
            // the schema has it.
            for (const ds::RowsLink& l : table->rows)
                if (l.name.compare(cellDef.link, Qt::CaseInsensitive) == 0)
                    link = &l;
            if (!link)
                fail(m_file, f.line, QStringLiteral("%1 has no rows %2").arg(table->name, cellDef.link));
            const ds::Table* rowsTable = m_schema->table(link->table);
            auto sheet = BrowInfo::make();
            // A sheet carries no line number of its own here, so errors in its link or caption are
            // reported at the line of the form.
            setLang(*sheet, BrowInfo::Caption, captionOf(cellDef.caption, f.line));
            sheet->setSlot(BrowInfo::Expr, Variant(link->name));
            sheet->setSlot(BrowInfo::SheetName, Variant(link->name));
            if (!f.script.isEmpty())
                sheet->setSlot(BrowInfo::OnAddNew, Variant(QStringLiteral("NewRow")));
            if (f.view)
                sheet->setSlot(BrowInfo::Locked, Variant(true));
            // Rows are ordered by SortNo if their table has it, else by ChangeDate. With neither
            // column the order is left unset.
            if (rowsTable->column(QStringLiteral("SortNo")))
                sheet->setSlot(BrowInfo::Order, Variant(QStringLiteral("SortNo")));
            else if (rowsTable->column(QStringLiteral("ChangeDate")))
                sheet->setSlot(BrowInfo::Order, Variant(QStringLiteral("ChangeDate")));
            Variant cols = newArray1(0, int(cellDef.columns.size()) - 1);
            // The columns of a sheet are looked up in the table of the rows, not in that of the
            // document, so their links start from there.
            for (int i = 0; i < int(cellDef.columns.size()); ++i)
                cols.mutableArray().at(i) =
                    Variant(ObjectPtr(valueCell(*rowsTable, cellDef.columns[std::size_t(i)], !f.view)));
            sheet->setCellArray(cols);
            sheets.mutableArray().at(s) = Variant(ObjectPtr(sheet));
        }
        ds->setBrowArray(sheets);
        return ds;
    }

private:
    // Held by reference, so the caller's hash must outlive the writer; the file name is a copy.
    const QHash<QString, Captions>& m_captions;
    QString m_file;
    ds::SchemaPtr m_schema;
};

}  // namespace

// Replaces an existing file as a whole and doesn't create folders, so the folder must exist before
// the call.
void writeText(const QString& path, const QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(QStringLiteral("%1: cannot be written").arg(path).toStdString());
    f.write(text.toUtf8());
}

// Writes the layouts and the table of forms first, then collects the rows of the language table in
// passes: columns and links, menu functions, object types, other tables and finally options. Sets
// of case-folded names carry over between the passes to hold back names already dealt with. An
// exception leaves the files written up to then in place.
void writeForms(const QString& sourceDir, const QString& setupDir)
{
    registerLayoutClasses();
    const QString formsFile = sourceDir + QStringLiteral("/forms.txt");
    const QHash<QString, Captions> captions = readCaptions(sourceDir + QStringLiteral("/captions.tsv"));
    // All forms are read before the first is written, because a multisheet form refers to document
    // forms that may come after it.
    const std::vector<FormSpec> forms = readForms(formsFile);
    const FormWriter writer(captions, formsFile);
    QDir().mkpath(setupDir + QStringLiteral("/forms"));

    TableData rows;
    rows.table = QStringLiteral("QELForms");
    rows.key = {QStringLiteral("QELIndex")};
    // The cells of each row below are added by position, so a change to this list needs the same
    // change there. The script columns per language follow at the end, in the order of
    // scriptLanguages().
    for (const char* c : {"QELIndex", "QelID", "Type", "Name", "Name_ENG", "Name_LAT", "Name_FIN", "Width", "Height",
                          "Layout", "Script"})
        rows.columns.push_back({QLatin1String(c), QString(), QString(), 0});
    // The form script in the template's other languages: its comments
    // translated (scriptLanguages).
    for (const QString& language : scriptLanguages())
        rows.columns.push_back({QStringLiteral("Script"), QString(), QString(), language, 0});
    QSet<QString> scripts;
    QSet<QString> indexes;
    for (const FormSpec& f : forms) {
        // The index also names the layout file, so indexes that differ only in case are refused;
        // on a file system that ignores case, one file would overwrite the other.
        if (indexes.contains(f.index.toCaseFolded()))
            fail(formsFile, f.line, QStringLiteral("the form index %1 is used twice").arg(f.index));
        indexes.insert(f.index.toCaseFolded());
        const std::shared_ptr<LayoutObject> layout =
            f.multi ? std::shared_ptr<LayoutObject>(writer.cardLayout(f, forms)) : writer.layout(f);
        const LayoutWindow window = f.list ? LayoutWindow::List : f.multi ? LayoutWindow::MultiDoc : LayoutWindow::Sheet;
        const QString kind = f.list    ? QStringLiteral("list form")
                             : f.multi ? QStringLiteral("multi-sheet form")
                                       : QStringLiteral("document form");
        // The three values are filled in by one call of arg, so a percent sign with a digit inside
        // a form's name isn't taken for a place to fill.
        const QString head = QStringLiteral("' %1: the %2 of %3 (written by tools/templategen from "
                                            "data/templates/source/forms.txt)\n")
                                 .arg(f.name.en, kind, f.type);
        writeText(setupDir + QStringLiteral("/forms/") + f.index + QStringLiteral(".bas"),
                  regenerateLayoutSection(head, window, *layout));
        TableRow r;
        // Layout and script are given as "@file:" references relative to the setup folder, not as
        // text. A form without a script gets an empty cell.
        r.cells << f.index << f.type << QString::number(f.list ? 1 : f.multi ? 4 : 2) << f.name.et << f.name.en << f.name.lv
                << f.name.fi << QString::number(f.width) << QString::number(f.height)
                << QStringLiteral("@file:forms/") + f.index + QStringLiteral(".bas")
                << (f.script.isEmpty() ? QString() : QStringLiteral("@file:scripts/") + f.script + QStringLiteral(".bas"));
        // The empty cells are needed too: each row must have one cell per language column, or its
        // cells would no longer match the columns.
        for (const QString& language : scriptLanguages())
            r.cells << (f.script.isEmpty() ? QString()
                                           : QStringLiteral("@file:scripts/%1.%2.bas").arg(f.script, language));
        if (!f.script.isEmpty())
            scripts.insert(f.script);
        rows.rows.push_back(r);
    }
    // Runs after the loop, when the set holds the script of every form; a script shared by several
    // forms is in it once.
    writeScriptLanguages(sourceDir + QStringLiteral("/script-comments.tsv"), setupDir + QStringLiteral("/scripts"),
                         scripts);
    writeText(setupDir + QStringLiteral("/QELForms.qeldata"),
              QStringLiteral("# The forms of the template, written by tools/templategen from\n"
                             "# data/templates/source/forms.txt: Name is the Estonian name, the others\n"
                             "# per language; Type 1 list, 2 document, 4 multi-sheet; Script@et, @lv and\n"
                             "# @fi are the form script with its comments in that language.\n")
                  + rows.toText());

    // The identifier translations of the plain columns the captions name,
    // and of the links ("Partner" of IDPartner): a field picker shows a link
    // by its name.
    const ds::SchemaPtr schema = ds::Schema::builtIn();
    QSet<QString> columns;
    QSet<QString> links;
    for (const ds::Table& t : schema->tables())
        for (const ds::Column& c : t.columns) {
            columns.insert(c.name.toCaseFolded());
            // The link's name is the key column without its "ID", so IDPartner gives "partner". An
            // "ID" column that references nothing is no link and gives no name.
            if (!c.references.isEmpty() && c.name.startsWith(QLatin1String("ID"), Qt::CaseInsensitive))
                links.insert(c.name.mid(2).toCaseFolded());
        }
    // A link named as its table ("GRCurrency") keeps the table's caption below.
    for (const ds::Table& t : schema->tables())
        links.remove(t.name.toCaseFolded());
    // Object types are taken out as well, since several of them can share a table and their names
    // then differ from the table's.
    for (const ds::ObjectType& t : schema->types())
        links.remove(t.name.toCaseFolded());
    TableData lang;
    lang.table = QStringLiteral("QELLanguage");
    lang.key = {QStringLiteral("Name")};
    for (const char* c : {"Name", "ENG", "EST", "LAT", "FIN"})
        lang.columns.push_back({QLatin1String(c), QString(), QString(), 0});
    // The names as captions.tsv spells them, in its order.
    const QStringList lines = readText(sourceDir + QStringLiteral("/captions.tsv")).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString key = line.section(QLatin1Char('\t'), 0, 0).trimmed();
        // Captions that name neither a column nor a link are passed over here. They may still
        // serve the later passes, or only the layouts.
        if (!columns.contains(key.toCaseFolded()) && !links.contains(key.toCaseFolded()))
            continue;
        // The hash is const, so this lookup can't add an entry.
        const Captions& c = captions[key.toCaseFolded()];
        TableRow r;
        r.cells << key << c.en << c.et << c.lv << c.fi;
        lang.rows.push_back(r);
    }
    // The server functions the menus offer (showinmenu in the schema) under
    // their captions: the Document menu shows these, never the raw names.
    QSet<QString> functions;
    for (const ds::ObjectType& t : schema->types())
        for (const ds::FunctionInfo& f : t.functions) {
            // Several types may offer the same function; the first one met writes the row, and the
            // later ones are skipped.
            if (f.showInMenu == 0 || functions.contains(f.name.toCaseFolded()))
                continue;
            functions.insert(f.name.toCaseFolded());
            const auto caption = captions.constFind(f.name.toCaseFolded());
            if (caption == captions.constEnd())
                fail(sourceDir + QStringLiteral("/captions.tsv"), 0,
                     QStringLiteral("no caption for the menu function %1 of %2").arg(f.name, t.name));
            TableRow r;
            r.cells << f.name << caption->en << caption->et << caption->lv << caption->fi;
            lang.rows.push_back(r);
        }
    // The object types under the names of their lists: the status bar and
    // the messages that name a table show these.
    QSet<QString> types;
    // The first suitable form of a type, in the order of the description, gives the name. A
    // document form counts only if it has a "typename" line.
    for (const FormSpec& f : forms) {
        const bool named = !f.typeName.en.isEmpty();
        // A type named like a column is left out, because the first pass has already written that
        // name if it has a caption.
        if ((!f.list && !named) || types.contains(f.type.toCaseFolded()) || columns.contains(f.type.toCaseFolded()))
            continue;
        types.insert(f.type.toCaseFolded());
        // An explicit type name goes before the form's own name, for lists too.
        const Captions& c = named ? f.typeName : f.name;
        TableRow r;
        r.cells << f.type << c.en << c.et << c.lv << c.fi;
        lang.rows.push_back(r);
    }
    // The tables captions.tsv names that no list names (registers without a
    // list form, rows, balances, statements): the rights tree and the tables
    // page show these, never the names split into English words.
    // The document kinds (object types over a shared table) the same way.
    QStringList tableNames;
    for (const ds::Table& t : schema->tables())
        tableNames << t.name;
    for (const ds::ObjectType& t : schema->types())
        tableNames << t.name;
    for (const QString& name : std::as_const(tableNames)) {
        const QString key = name.toCaseFolded();
        const auto caption = captions.constFind(key);
        if (caption == captions.constEnd() || types.contains(key) || columns.contains(key))
            continue;
        // Tables come before object types in the list, so a type with the same name as its table
        // adds no second row.
        types.insert(key);
        TableRow r;
        r.cells << name << caption->en << caption->et << caption->lv << caption->fi;
        lang.rows.push_back(r);
    }
    // The categories and names of the option definitions: the options
    // dialog shows these, never the names split into words.
    QSet<QString> named;
    // Built from the rows themselves, so it covers the names from all the passes above. An option
    // named like a column or a table uses the row already there.
    for (const TableRow& r : lang.rows)
        named.insert(r.cells.first().toCaseFolded());
    const QString optionsFile = setupDir + QStringLiteral("/QELOptionList.qeldata");
    // This file is input: it must already be in the setup folder when writeForms is called, or the
    // options can't be named.
    const qel::TableData options = qel::TableData::read(optionsFile);
    const int categoryColumn = options.columnIndex(QStringLiteral("Category"));
    const int nameColumn = options.columnIndex(QStringLiteral("Name"));
    if (categoryColumn < 0 || nameColumn < 0)
        fail(optionsFile, 0, QStringLiteral("no Category or Name column"));
    for (const TableRow& option : options.rows)
        for (const int column : {categoryColumn, nameColumn}) {
            // A row with too few cells gives an empty key, which is skipped like an empty cell.
            const QString key = option.cells.value(column).trimmed();
            if (key.isEmpty() || named.contains(key.toCaseFolded()))
                continue;
            // A category usually repeats over many options; noting it here makes the first option
            // write the row and the others pass.
            named.insert(key.toCaseFolded());
            const auto caption = captions.constFind(key.toCaseFolded());
            if (caption == captions.constEnd())
                fail(sourceDir + QStringLiteral("/captions.tsv"), 0,
                     QStringLiteral("no caption for the option name %1").arg(key));
            TableRow r;
            r.cells << key << caption->en << caption->et << caption->lv << caption->fi;
            lang.rows.push_back(r);
        }
    writeText(setupDir + QStringLiteral("/QELLanguage.qeldata"),
              QStringLiteral("# Field names in the user's language, written by tools/templategen from\n"
                             "# data/templates/source/captions.tsv, the captions of the server\n"
                             "# functions the menus offer, the object types named as their lists\n"
                             "# in source/forms.txt, then the option categories and names of\n"
                             "# QELOptionList.qeldata.\n")
                  + lang.toText());
}

}  // namespace templategen
