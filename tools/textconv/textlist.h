// Conversion of the text list (a markdown document) into the tab-separated
// text table read by TextTable.
//
// The document holds
//   - a list of items "- <id>: <text>", one per id, giving the English text;
//   - optionally tables headed "| id | English | Estonian | Latvian |" giving
//     the Estonian and Latvian texts of a few ids.
// A text is written as one or more quoted pieces: each piece is what stands
// between its outermost double quotes (inner quotes and leading or trailing
// blanks belong to the text). Pieces are joined by "line break" or
// "(line break)" (carriage return and line feed), "(carriage return alone)"
// (a carriage return without line feed) or "directly followed by" (nothing
// between); a further "and" repeats the previous joining. The word "empty"
// stands for an empty text. An item that describes its text in words cannot be
// converted; its row comes from a hand-written file in the table format.
//
// The administration program's texts come in a second form (--admin):
//   - one paragraph of rows "1 "Yes"; 2 "No"; ...; 469 "No fields to import".",
//     giving the English texts;
//   - in the block right after it, bullets of translated rows
//     "- 4 "Cancel" / "Tagasi" (back) and 18 "Cancel" / "Katkesta" (abort);"
//     giving English / Estonian, several per bullet separated by ";" or "and",
//     each optionally followed by a remark in parentheses that is not part of
//     the text. A row written "<id> "<English>": <words>" describes its
//     Estonian in words; that text comes from the manual file.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

#include <map>
#include <optional>
#include <vector>

class QTextStream;

namespace qel::textconv {

enum class TextForm {
    Quoted,      // one or more quoted pieces
    Empty,       // the word "empty"
    Described,   // the text is described in words, not quoted
    Malformed,   // begins like a quoted text but does not parse
};

struct ItemText {
    TextForm form = TextForm::Malformed;
    QString text;      // Quoted and Empty: the text
    QString problem;   // Described and Malformed: why it cannot be converted

    bool converted() const { return form == TextForm::Quoted || form == TextForm::Empty; }
};

// Parses the text part of an item or a table cell.
ItemText parseItemText(QStringView written);

struct ListItem {
    int id = 0;
    int line = 0;   // 1-based line in the document
    ItemText english;
};

// One line of the document; nullopt when it is not a top-level "- <id>:" item.
std::optional<ListItem> parseItemLine(QStringView line, int lineNo = 0);

struct TableRow {
    int id = 0;
    int line = 0;
    ItemText english;
    ItemText estonian;
    ItemText latvian;
};

struct Document {
    std::vector<ListItem> items;   // document order
    std::vector<TableRow> rows;    // rows of the language tables, document order
    QStringList errors;            // malformed table lines ("line N: ...")
};

Document readDocument(const QString& markdown);

// A row of the table format with its cells as written (no fallback to English).
struct Row {
    int id = 0;
    QString texts[6];   // index = language code - 3 (en, et, ru, lv, lt, fi)

    QString& en() { return texts[0]; }
    QString& et() { return texts[1]; }
    QString& lv() { return texts[3]; }
    const QString& en() const { return texts[0]; }
    const QString& et() const { return texts[1]; }
    const QString& lv() const { return texts[3]; }
};
using RowMap = std::map<int, Row>;

// Reads the table format keeping empty cells empty. Returns false with
// "line N: ..." on a malformed file or a repeated id.
bool readTable(const QByteArray& data, RowMap* rows, QString* error);
// Writes the table format: a comment, the header (en, et, lv, fi, plus ru and
// lt when some row fills them) and one row per id in id order.
QByteArray writeTable(const RowMap& rows);

struct Result {
    RowMap rows;
    QStringList notes;    // information for the person running the converter
    QStringList errors;   // the output must not be written when not empty

    bool ok() const { return errors.isEmpty(); }
};

// Builds the rows: English from the list, Estonian and Latvian from the
// tables, rows of unconvertible items from `manual`. Cells that the document
// leaves empty keep their text from `previous` (an earlier output edited by
// hand), so that converting again does not lose translations.
Result convert(const Document& document, const RowMap& manual = {}, const RowMap& previous = {});

// ---- the administration program's texts ----

// The highest id of the administration table.
constexpr int AdminLastId = 469;

// The rows of a paragraph "<id> <text>; <id> <text>; ... <id> <text>." in
// paragraph order. A piece that does not begin with an id is reported in
// `errors` ("line N: ...").
std::vector<ListItem> parseRowsParagraph(QStringView paragraph, int lineNo, QStringList* errors);

// The translated rows of one bullet "- <id> <English> / <Estonian> (remark);
// <id> ..." in bullet order; the Latvian text of each is Empty. An entry
// "<id> <English>: <words>" gives an Estonian text of the form Described.
// Entries that do not parse are reported in `errors`.
std::vector<TableRow> parseTranslationBullet(QStringView bullet, int lineNo, QStringList* errors);

// Finds the paragraph of rows (exactly one) and the bullets of translated rows
// in the block that follows it.
Document readAdminDocument(const QString& markdown);

// Builds the rows of the administration table as convert() does, with ids
// limited to 1..AdminLastId. The manual file may also give texts for rows the
// list quotes: their English must equal the list's, and their Estonian,
// Latvian and Finnish texts fill what the translated rows leave empty or
// describe in words (a text the document quotes differently is an error).
Result convertAdmin(const Document& document, const RowMap& manual = {}, const RowMap& previous = {});

// The command line: [--admin] <input.md> <output.tsv> [--manual <manual.tsv>];
// --admin reads the administration program's form.
// Returns the process exit code: 0 done, 1 conversion failed, 2 bad usage.
int run(const QStringList& arguments, QTextStream& out, QTextStream& err);

}  // namespace qel::textconv
