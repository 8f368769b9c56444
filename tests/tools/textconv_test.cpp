// The converter from the text list to the text table: every item form, the
// language table, the manual rows, keeping hand-made translations, and the
// table format it writes.
#include "textconv/textlist.h"

#include "shared/uistrings.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>

namespace qel::textconv {

// Checks the converter from text lists in Markdown to the tab-separated text table, from single
// lines up to whole command runs. Small documents go through a reader (readDocument or
// readAdminDocument) into items and translated rows, and convert or convertAdmin merges these with
// the hand-written rows and an earlier output. The result is checked as rows, errors and notes.
// Further tests take the table format through writing and reading, and the last group runs the
// command line on files in a temporary folder, where a second run must keep what translators
// added.
void PrintTo(TextForm f, std::ostream* os)
{
    // Indexed by the enum's value, so the names must stand in the order in which TextForm declares
    // its forms. The function stays outside the unnamed namespace because gtest finds it through
    // the namespace of TextForm, and that lookup does not go into an unnamed namespace inside it.
    static const char* const names[] = {"Quoted", "Empty", "Described", "Malformed"};
    *os << names[int(f)];
}

namespace {

// A small document in the shape of the real text list: prose, a nested list
// that is no text item, the language table and the list of items.
const char* const kDocument = R"md(# Texts

Some prose. A nested list that is not part of the texts:
- Errors:
   - 0: "Unexpected error".

| id | English | Estonian | Latvian |
|---|---|---|---|
| 2 | "Yes" | "Jah" | "Jā" |
| 5 | "&Cancel" | "Ka&tkesta" | empty |
| 7 | empty | " sisu" | " Dzēst" |
| 9 | "Done" line break "Read: %1" | "Valmis" line break "Loetud: %1" | "Gatavs" line break "Nolasīts: %1" |

English texts by id:

- 2: "Yes"
- 5: "&Cancel"
- 6: "Filter "%1" already exists, overwrite?"
- 7: empty
- 9: "Done" line break "Read: %1"
- 12: "Deleting form" directly followed by " and its options." and " Delete anyway?"
- 13: the name of the outside service in single quotes, followed by " payment defaults" (menu caption)
- 14: " (deleted)"

- A closing remark that is no item.
)md";

// Row 13 is the item that kDocument describes in words instead of quoting, so its English has to
// come from here. The two tabs at the end leave Latvian and Finnish empty.
const char* const kManual =
    "# hand-written rows\nid\ten\tet\tlv\tfi\n13\t'Service' payment defaults\tTeenuse maksehäired\t\t\n";

// Serves for hand-written rows and for earlier output alike. A table that does not read is a
// non-fatal failure, so the caller goes on with whatever rows were filled in.
RowMap table(const char* tsv)
{
    RowMap rows;
    QString error;
    EXPECT_TRUE(readTable(QByteArray(tsv), &rows, &error)) << error.toStdString();
    return rows;
}

// A match anywhere in a message is enough, so the tests quote the part that matters and leave the
// rest of the wording free.
bool anyContains(const QStringList& list, const QString& part)
{
    for (const QString& s : list)
        if (s.contains(part))
            return true;
    return false;
}

// The texts a converted row must hold ("" for none; no Finnish unless given).
struct RowTexts {
    int id;
    const char* en;
    const char* et;
    const char* lv;
    const char* fi = "";
};

// Checks the rows listed and ignores further ones, so callers compare the number of rows
// themselves. The assertion on the count guards the at() after it; when it fails it leaves this
// helper but not the calling test.
void expectRows(const Result& r, std::initializer_list<RowTexts> expected)
{
    for (const RowTexts& e : expected) {
        SCOPED_TRACE(e.id);
        ASSERT_EQ(r.rows.count(e.id), 1u);
        const Row& row = r.rows.at(e.id);
        EXPECT_EQ(row.en(), QString::fromUtf8(e.en));
        EXPECT_EQ(row.et(), QString::fromUtf8(e.et));
        EXPECT_EQ(row.lv(), QString::fromUtf8(e.lv));
        // Index 5 is the Finnish text. Finnish is read by its index here, while the other three
        // have accessors.
        EXPECT_EQ(row.texts[5], QString::fromUtf8(e.fi));
    }
}

// ---- item lines ---------------------------------------------------------

struct ItemCase {
    const char* name;
    const char* line;
    int id;   // 0: not an item
    TextForm form;
    const char* text;
};

// The suite is instantiated without a name generator, so its tests are numbered and the case's
// name shows up only through this printer, as the parameter's value.
void PrintTo(const ItemCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextConvItemTest : public ::testing::TestWithParam<ItemCase> {};

// A line that is no item must give no value at all, while an item whose text cannot be converted
// must still come back with its id, its form and a problem to report. The text is therefore
// compared for converted items alone.
TEST_P(TextConvItemTest, ParsesItemLine)
{
    const ItemCase& c = GetParam();
    const std::optional<ListItem> item = parseItemLine(QString::fromUtf8(c.line), 1);
    if (c.id == 0) {
        EXPECT_FALSE(item.has_value());
        return;
    }
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->id, c.id);
    EXPECT_EQ(item->english.form, c.form);
    if (item->english.converted())
        EXPECT_EQ(item->english.text.toStdString(), c.text);
    else
        EXPECT_FALSE(item->english.problem.isEmpty());
}

// A text runs from its first quote to the last one that closes it, so quotes inside need no
// escaping: three quotes in a row give the text of one quote, while a single quote cannot both
// open and close. Of the joinings, "line break" gives CR LF, "carriage return alone" gives CR, and
// "directly followed by" gives nothing. For example, "a." (carriage return alone) "b" and "c"
// becomes a., CR, b, CR, c, since "and" repeats the joining before it.
INSTANTIATE_TEST_SUITE_P(
    Forms, TextConvItemTest,
    ::testing::Values(
        ItemCase{"simple", "- 2: \"Yes\"", 2, TextForm::Quoted, "Yes"},
        ItemCase{"cr_at_line_end", "- 2: \"Yes\"\r", 2, TextForm::Quoted, "Yes"},
        ItemCase{"inner_quotes", "- 167: \"Filter \"%1\" already exists, overwrite?\"", 167, TextForm::Quoted,
                 "Filter \"%1\" already exists, overwrite?"},
        ItemCase{"ends_in_inner_quote", "- 589: \"Can not open document \"%1\"\"", 589, TextForm::Quoted,
                 "Can not open document \"%1\""},
        ItemCase{"leading_blank", "- 826: \" (deleted)\"", 826, TextForm::Quoted, " (deleted)"},
        ItemCase{"trailing_blank", "- 842: \"Description for field: \"", 842, TextForm::Quoted,
                 "Description for field: "},
        ItemCase{"empty_quotes", "- 20: \"\"", 20, TextForm::Quoted, ""},
        ItemCase{"lone_quote", "- 21: \"\"\"", 21, TextForm::Quoted, "\""},
        ItemCase{"line_breaks",
                 "- 572: \"Import finished\" line break \"Imported: %1\" line break \"Not imported: %2\"", 572,
                 TextForm::Quoted, "Import finished\r\nImported: %1\r\nNot imported: %2"},
        ItemCase{"directly_followed_and",
                 "- 381: \"Deleting form\" directly followed by \" and user options.\" and \" Delete anyway?\"", 381,
                 TextForm::Quoted, "Deleting form and user options. Delete anyway?"},
        ItemCase{"directly_followed_and_2",
                 "- 382: \"for this report \" directly followed by \"(copies).\" and \" Delete?\"", 382,
                 TextForm::Quoted, "for this report (copies). Delete?"},
        // "and" repeats whichever joining came before it.
        ItemCase{"and_after_line_break", "- 22: \"a\" line break \"b\" and \"c\"", 22, TextForm::Quoted, "a\r\nb\r\nc"},
        // Before any joining, quoted words around "and" belong to one text.
        ItemCase{"and_without_joining", "- 23: \"Say \"yes\" and \"no\"\"", 23, TextForm::Quoted,
                 "Say \"yes\" and \"no\""},
        // The joinings of the administration list, in parentheses.
        ItemCase{"paren_line_break", "- 24: \"a\" (line break) \"b\"", 24, TextForm::Quoted, "a\r\nb"},
        ItemCase{"carriage_return_alone", "- 25: \"a.\" (carriage return alone) \"b\" and \"c\"", 25,
                 TextForm::Quoted, "a.\rb\rc"},
        ItemCase{"empty_word", "- 232: empty", 232, TextForm::Empty, ""},
        ItemCase{"described_in_words",
                 "- 253: the name of the service in single quotes, followed by \" payment defaults\" (menu caption)",
                 253, TextForm::Described, ""},
        ItemCase{"unterminated", "- 30: \"unterminated", 30, TextForm::Malformed, ""},
        ItemCase{"dangling_line_break", "- 31: \"a\" line break", 31, TextForm::Malformed, ""},
        ItemCase{"trailing_remark", "- 32: \"a\" (menu caption)", 32, TextForm::Malformed, ""},
        ItemCase{"single_quote_char", "- 33: \"", 33, TextForm::Malformed, ""},
        ItemCase{"no_text", "- 34:", 34, TextForm::Malformed, ""},
        ItemCase{"nested_item", "   - 0: \"Unexpected error\".", 0, TextForm::Malformed, ""},
        ItemCase{"prose_item", "- The Estonian texts of the other rows.", 0, TextForm::Malformed, ""},
        ItemCase{"prose_line", "Text 2: \"Yes\"", 0, TextForm::Malformed, ""},
        ItemCase{"table_line", "| 2 | \"Yes\" |", 0, TextForm::Malformed, ""}));

// ---- the document and the conversion ------------------------------------

TEST(TextConvTest, ReadsListAndLanguageTable)
{
    const Document doc = readDocument(QString::fromUtf8(kDocument));
    EXPECT_TRUE(doc.errors.isEmpty()) << doc.errors.join(QLatin1Char('\n')).toStdString();
    std::vector<int> ids;
    for (const ListItem& i : doc.items)
        ids.push_back(i.id);
    // The indented "- 0:" and the closing remark are missing here: an item starts at the line's
    // beginning with a dash, a number and a colon.
    EXPECT_EQ(ids, (std::vector<int>{2, 5, 6, 7, 9, 12, 13, 14}));
    ASSERT_EQ(doc.rows.size(), 4u);
    // Rows keep the order of the language table, so index 1 is id 5, index 2 is id 7 and index 3
    // is id 9. The bare word empty is a form of its own, distinct from text in quotes.
    EXPECT_EQ(doc.rows[1].latvian.form, TextForm::Empty);
    EXPECT_EQ(doc.rows[2].english.form, TextForm::Empty);
    EXPECT_EQ(doc.rows[3].estonian.text, QStringLiteral("Valmis\r\nLoetud: %1"));
}

TEST(TextConvTest, ConvertsWithManualRows)
{
    const Result r = convert(readDocument(QString::fromUtf8(kDocument)), table(kManual));
    ASSERT_TRUE(r.ok()) << r.errors.join(QLatin1Char('\n')).toStdString();
    // One row for each item of the list. Id 7 counts too, although its English is empty, because
    // its translations still need a row.
    ASSERT_EQ(r.rows.size(), 8u);

    expectRows(r, {
        {2, "Yes", "Jah", "Jā"},
        {5, "&Cancel", "Ka&tkesta", ""},   // "empty" cell: no Latvian text
        {6, "Filter \"%1\" already exists, overwrite?", "", ""},
        {7, "", " sisu", " Dzēst"},
        {9, "Done\r\nRead: %1", "Valmis\r\nLoetud: %1", "Gatavs\r\nNolasīts: %1"},
        {12, "Deleting form and its options. Delete anyway?", "", ""},
        {13, "'Service' payment defaults", "Teenuse maksehäired", ""},
        {14, " (deleted)", "", ""},
    });
    // Using a hand-written row leaves a note, so the person running the converter sees which texts
    // did not come from the document.
    EXPECT_TRUE(anyContains(r.notes, QStringLiteral("id 13:")));
}

TEST(TextConvTest, DescribedItemWithoutManualRowFails)
{
    const Result r = convert(readDocument(QString::fromUtf8(kDocument)));
    EXPECT_FALSE(r.ok());
    ASSERT_EQ(r.errors.size(), 1);
    // Lines are counted from 1 with blank lines and prose included; a line added to kDocument
    // above item 13 changes this number.
    EXPECT_TRUE(r.errors[0].startsWith(QStringLiteral("id 13 (line 22):"))) << r.errors[0].toStdString();
}

TEST(TextConvTest, ReportsBrokenDocuments)
{
    struct Case {
        const char* document;
        const char* error;
    };
    const Case cases[] = {
        {"- 5: \"A\"\n- 5: \"B\"\n", "id 5: listed twice (lines 1 and 2)"},
        {"- 7: \"A\" (note)\n", "id 7 (line 1): the text does not end"},
        {"| id | English | Estonian | Latvian |\n|---|---|---|---|\n| 2 | \"Yes\" | \"Jah\" | \"Jā\" |\n- 2: \"Ja\"\n",
         "id 2: the English text of the language table (line 3) differs from the list (line 4)"},
        {"| id | English | Estonian | Latvian |\n|---|---|---|---|\n| 9 | \"A\" | \"B\" | \"C\" |\n- 2: \"Yes\"\n",
         "id 9 (line 3): in the language table but not in the list"},
        {"| id | English | Estonian | Latvian |\n|---|---|---|---|\n| 2 | \"Yes\" | \"Jah\" |\n- 2: \"Yes\"\n",
         "line 3: a row of the language table has 3 cells instead of 4"},
        {"| id | English | Estonian | Latvian |\n|---|---|---|---|\n| 2 | \"Yes\" | as in English | empty |\n- 2: "
         "\"Yes\"\n",
         "id 2 (line 3): Estonian text of the language table: text described in words"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        const Result r = convert(readDocument(QString::fromUtf8(c.document)));
        EXPECT_FALSE(r.ok());
        // The expected error must be among those reported; others beside it do not fail the case.
        EXPECT_TRUE(anyContains(r.errors, QString::fromUtf8(c.error)))
            << r.errors.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(TextConvTest, KeepsTranslationsOfEarlierOutput)
{
    // An earlier output fills what the document and the hand-written rows leave open, and gives
    // way where the document has a text. So id 2 takes Jah from the document over Jaa but keeps
    // its Finnish, id 6 takes the new English and keeps its Estonian, and id 99 is dropped because
    // the list no longer has it.
    const RowMap previous = table(
        "id\ten\tet\tlv\tfi\n"
        "2\tYes\tJaa\t\tKyllä\n"   // the table's Estonian wins, the Finnish stays
        "6\tOld English\tFilter on olemas\t\t\n"
        "14\t (deleted)\t\t\t\n"
        "99\tGone\tKadunud\t\t\n");
    const Result r = convert(readDocument(QString::fromUtf8(kDocument)), table(kManual), previous);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.rows.at(2).et(), QStringLiteral("Jah"));
    EXPECT_EQ(r.rows.at(2).texts[5], QString::fromUtf8("Kyllä"));
    EXPECT_EQ(r.rows.at(6).en(), QStringLiteral("Filter \"%1\" already exists, overwrite?"));
    EXPECT_EQ(r.rows.at(6).et(), QStringLiteral("Filter on olemas"));
    EXPECT_EQ(r.rows.count(99), 0u);
    EXPECT_TRUE(anyContains(r.notes, QStringLiteral("id 2: the Estonian text of the existing output was replaced")));
    // The Estonian of id 6 was made for the old English. It is kept, and the note tells the
    // translator to look at it again.
    EXPECT_TRUE(anyContains(r.notes, QStringLiteral("id 6: the English text changed")));
    EXPECT_TRUE(anyContains(r.notes, QStringLiteral("id 99: no longer in the list")));
}

// ---- the table format ---------------------------------------------------

TEST(TextConvTest, EscapeRoundTrip)
{
    // The two texts with literal backslashes show that the backslash itself is escaped: without
    // that, a backslash followed by n would come back as a line feed.
    const char* const texts[] = {
        "plain",
        "",
        "tab\there",
        "line\r\nbreak",
        "lone\nfeed",
        "back\\slash",
        "literal \\n and \\t",
        "ends with \\",
        "  blanks kept  ",
        "Jā, Läti keel, Nē",
    };
    for (const char* t : texts) {
        const QString text = QString::fromUtf8(t);
        SCOPED_TRACE(t);
        const QString escaped = TextTable::escape(text);
        // A raw tab would split the field and a raw CR or LF would split the row, so none may be
        // left after escaping.
        EXPECT_FALSE(escaped.contains(QLatin1Char('\t')) || escaped.contains(QLatin1Char('\n'))
                     || escaped.contains(QLatin1Char('\r')));
        // The flag starts with the value opposite to the one expected, here and in the loop below,
        // so the test fails if unescape leaves it untouched.
        bool ok = false;
        EXPECT_EQ(TextTable::unescape(escaped, &ok), text);
        EXPECT_TRUE(ok);
    }
    // An unknown escape letter, and a backslash with nothing after it.
    for (const char* bad : {"a\\qb", "ends\\"}) {
        bool ok = true;
        TextTable::unescape(QString::fromUtf8(bad), &ok);
        EXPECT_FALSE(ok) << bad;
    }
}

TEST(TextConvTest, WrittenTableReadsBack)
{
    RowMap rows;
    const char* const texts[] = {"tab\there", "Import\r\nImported: %1", "back\\slash \\n", " lead", "trail ", ""};
    // Ids run from 2 in the order of the texts: the text with CR LF gets id 3, " lead" gets 5 and
    // the empty one gets 7. The lookups at the end of the test rely on these numbers.
    int id = 2;
    for (const char* t : texts) {
        Row r;
        r.id = id;
        r.en() = QString::fromUtf8(t);
        r.et() = QString::fromUtf8(t) + QStringLiteral(" (et)");
        rows[id++] = r;
    }
    // Index 2 is the Russian text. The header expected below has en, et, lv and fi first and ru
    // after them, so a single filled cell is enough to add the column.
    rows[3].texts[2] = QStringLiteral("Russian");   // adds the ru column

    const QByteArray data = writeTable(rows);
    EXPECT_TRUE(data.startsWith("# Generated by qel_textconv"));
    EXPECT_TRUE(data.contains("\nid\ten\tet\tlv\tfi\tru\n"));

    RowMap back;
    QString error;
    ASSERT_TRUE(readTable(data, &back, &error)) << error.toStdString();
    ASSERT_EQ(back.size(), rows.size());
    // All six language texts are compared, including the empty ones, so a reader that filled gaps
    // from another language would fail here.
    for (const auto& [i, row] : rows)
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(back.at(i).texts[c], row.texts[c]) << i << " " << c;

    // The lookup table reads the same file; it fills missing languages from English.
    TextTable lookup;
    ASSERT_TRUE(lookup.parse(data, &error)) << error.toStdString();
    EXPECT_EQ(lookup.cell(lang::English, 2), QStringLiteral("tab\there"));
    EXPECT_EQ(lookup.cell(lang::Estonian, 3), QStringLiteral("Import\r\nImported: %1 (et)"));
    // No Latvian was written for id 5, so the lookup answers with the English, its leading blank
    // kept. readTable must not do this, since the converter would then take English for a
    // translation.
    EXPECT_EQ(lookup.cell(lang::Latvian, 5), QStringLiteral(" lead"));
}

TEST(TextConvTest, ReadTableKeepsEmptyCellsAndRejectsRepeats)
{
    // The input opens with a UTF-8 byte order mark and ends its lines with CR LF. Neither may
    // become part of the first column's name or of the last cell.
    const RowMap rows = table("\xEF\xBB\xBFid\ten\tet\r\n4\tOK\t\r\n");
    ASSERT_EQ(rows.count(4), 1u);
    EXPECT_EQ(rows.at(4).en(), QStringLiteral("OK"));
    EXPECT_TRUE(rows.at(4).et().isEmpty());   // no fallback: translators see what is missing

    struct Case {
        const char* data;
        const char* error;
    };
    const Case cases[] = {
        {"id\ten\n4\tA\n4\tB\n", "line 3: id 4 given twice"},
        {"id\ten\ten\n", "line 1: language column \"en\" given twice"},
        {"# c\nid\ten\tzz\n", "line 2: unknown language column"},
        {"id\ten\n4\tA\tB\n", "line 2: 3 fields instead of 2"},
        {"id\ten\n4\tA\\x\n", "line 2: bad escape"},
        {"id\ten\n-4\tA\n", "line 2: bad id"},
        {"", "line 1: no header"},
    };
    for (const Case& c : cases) {
        RowMap r;
        QString error;
        EXPECT_FALSE(readTable(QByteArray(c.data), &r, &error)) << c.data;
        // The start of the message is fixed, with the line number first; the reader may add detail
        // after it.
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << c.data << " -> " << error.toStdString();
    }
}

// ---- the administration list ----------------------------------------------

// A small document in the shape of the administration list: the paragraph of
// rows, the translated rows right after it, and a later list that mentions
// ids but is no part of the texts.
const char* const kAdminDocument = R"md(# Administration texts

Ids in use: 1 to 469 with gaps; a text may hold "%s" (for example 84 "User %s already exists").

1 "Yes"; 4 "Cancel"; 7 "Open"; 18 "Cancel"; 34 "QEL Administrator %s%s"; 46 " Logon ..."; 84 "User %s already exists"; 188 "Numbers will change. Continue?"; 209 "Enter fiscal year" (line break) "begin and end dates!"; 272 "Error saving options." (carriage return alone) "Previous values restored."; 460 "Field name consists non alphanumeric characters!"; 469 "No fields to import".

Translated rows (id, English / Estonian):
- 4 "Cancel" / "Tagasi" (back) and 18 "Cancel" / "Katkesta" (abort);
- 7 "Open" / "&Ava"; 46 " Logon ..." / " QEL 6.6 ...";
- 188 "Numbers will change. Continue?" / "Numbrid muutuvad." (line break) "Kas jätkata?";
- 460 "Field name consists non alphanumeric characters!": the Estonian text names the ranges a-z and 0-9,
  each in double quotes.

**Edge cases**

- 84 "User %s already exists" / "Something else" must not be read: this list is no part of the texts.
)md";

// Row 34 adds an Estonian text the document does not give, and row 460 supplies the one it merely
// describes. Their English must equal the document's, because a differing one is an error.
const char* const kAdminManual =
    "id\ten\tet\tlv\tfi\n"
    "34\tQEL Administrator %s%s\tQEL administraator %s%s\t\t\n"
    "460\tField name consists non alphanumeric characters!\tVäljanimes tohib olla \"a-z\" ja \"0-9\"!\t\t\n";

// One row expected from the paragraph. The text is compared only when the row converts, so
// unconvertible rows carry an empty one.
struct Expected {
    int id;
    TextForm form;
    const char* text;
};

struct ParagraphCase {
    const char* name;
    const char* paragraph;
    std::vector<Expected> rows;
    const char* error;   // part of the single expected error, or nullptr
};

// Rows are split at semicolons outside the quotes, and a full stop after the last row is dropped.
// A piece without a usable id cannot be told from a continuation of the row before, so that row is
// given up with it: 1 "Yes"; "No"; 3 "OK" yields one error and row 3 alone. A remark after a text
// is different: its row stays, marked malformed, without an error at this stage, and the
// conversion reports it later.
TEST(TextConvAdminTest, SplitsParagraphOfRows)
{
    const ParagraphCase cases[] = {
        {"plain_with_full_stop", "1 \"Yes\"; 2 \"No\"; 3 \"OK\".",
         {{1, TextForm::Quoted, "Yes"}, {2, TextForm::Quoted, "No"}, {3, TextForm::Quoted, "OK"}}, nullptr},
        {"no_full_stop", "1 \"Yes\"; 2 \"No\"", {{1, TextForm::Quoted, "Yes"}, {2, TextForm::Quoted, "No"}}, nullptr},
        {"blanks_and_dots", "46 \" Logon ...\"; 56 \"Import data from \"; 66 \" (limited)\"; 8 \"Open SQL...\".",
         {{46, TextForm::Quoted, " Logon ..."},
          {56, TextForm::Quoted, "Import data from "},
          {66, TextForm::Quoted, " (limited)"},
          {8, TextForm::Quoted, "Open SQL..."}},
         nullptr},
        {"joinings",
         "209 \"Enter fiscal year\" (line break) \"begin and end dates!\"; 272 \"Error.\" (carriage return alone) "
         "\"Restored.\"; 383 \"a\" (line break) \"b\" (line break) \"c\".",
         {{209, TextForm::Quoted, "Enter fiscal year\r\nbegin and end dates!"},
          {272, TextForm::Quoted, "Error.\rRestored."},
          {383, TextForm::Quoted, "a\r\nb\r\nc"}},
         nullptr},
        // Quotes, semicolons and digits inside a text do not end its row.
        {"inside_text", "219 \"User '%s'; 3 rows\"; 47 \"#ERROR#\"; 34 \"Admin %s%s\".",
         {{219, TextForm::Quoted, "User '%s'; 3 rows"},
          {47, TextForm::Quoted, "#ERROR#"},
          {34, TextForm::Quoted, "Admin %s%s"}},
         nullptr},
        // A remark after a text leaves that row unconvertible, not its neighbours.
        {"remark_after_text", "1 \"Yes\"; 2 \"No\" (caption); 3 \"OK\".",
         {{1, TextForm::Quoted, "Yes"}, {2, TextForm::Malformed, ""}, {3, TextForm::Quoted, "OK"}}, nullptr},
        {"missing_id", "1 \"Yes\"; \"No\"; 3 \"OK\".", {{3, TextForm::Quoted, "OK"}}, "id 1: the text holds a further"},
        {"mistyped_id", "1 \"Yes\"; 2 \"No\"; x3 \"OK\".", {{1, TextForm::Quoted, "Yes"}},
         "id 2: the text holds a further"},
        {"piece_without_id", "\"Yes\"; 2 \"No\".", {{2, TextForm::Quoted, "No"}}, "a row without an id"},
    };
    for (const ParagraphCase& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList errors;
        // The paragraph is a single line of the document, so the number passed in, 7, must appear
        // on every item and in the error.
        const std::vector<ListItem> items = parseRowsParagraph(QString::fromUtf8(c.paragraph), 7, &errors);
        // Fatal on purpose: the loop indexes both vectors by the same counter.
        ASSERT_EQ(items.size(), c.rows.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].id, c.rows[i].id);
            EXPECT_EQ(items[i].line, 7);
            EXPECT_EQ(items[i].english.form, c.rows[i].form);
            if (items[i].english.converted()) {
                EXPECT_EQ(items[i].english.text, QString::fromUtf8(c.rows[i].text));
            }
        }
        if (c.error) {
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].startsWith(QStringLiteral("line 7: ")) && errors[0].contains(QLatin1String(c.error)))
                << errors[0].toStdString();
        } else {
            EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        }
    }
}

// One translated row expected from a bullet. The English is compared as text, the Estonian by its
// form first and by its text only when it converts.
struct BulletRow {
    int id;
    const char* english;
    TextForm estonianForm;
    const char* estonian;
};

struct BulletCase {
    const char* name;
    const char* bullet;
    std::vector<BulletRow> rows;
    bool error;
};

// A bullet holds pairs of English and Estonian parted by a slash, and the pairs are separated by a
// semicolon or by "and". Remarks in parentheses after a pair are dropped, and an "and" inside them
// separates nothing, while parentheses inside quotes belong to the text. Words without parentheses
// after the Estonian make that text malformed but keep the row. A missing slash loses the row with
// an error: of ids 9 and 10 in the last case, 10 is left.
TEST(TextConvAdminTest, SplitsBulletOfTranslatedRows)
{
    const BulletCase cases[] = {
        {"remarks_and_and", "- 4 \"Cancel\" / \"Tagasi\" (back) and 18 \"Cancel\" / \"Katkesta\" (abort);",
         {{4, "Cancel", TextForm::Quoted, "Tagasi"}, {18, "Cancel", TextForm::Quoted, "Katkesta"}}, false},
        {"semicolons_keys_dots",
         "- 7 \"Open\" / \"&Ava\"; 8 \"Open SQL...\" / \"Ava S&QL...\"; 200 \"Processing...\" / \"QEL...\".",
         {{7, "Open", TextForm::Quoted, "&Ava"},
          {8, "Open SQL...", TextForm::Quoted, "Ava S&QL..."},
          {200, "Processing...", TextForm::Quoted, "QEL..."}},
         false},
        {"parentheses_in_text_and_blanks",
         "- 392 \"QEL internal (zip)\" / \"&QEL koopia (zip)\"; 46 \" Logon ...\" / \" QEL 6.6 ...\";",
         {{392, "QEL internal (zip)", TextForm::Quoted, "&QEL koopia (zip)"},
          {46, " Logon ...", TextForm::Quoted, " QEL 6.6 ..."}},
         false},
        {"line_break_and_remark",
         "- 188 \"Continue?\" / \"Uued numbrid.\" (line break) \"Kas jätkata?\" (asks first); 246 \"Begin:\" / "
         "\"Algus:\" (the year not yet closed)",
         {{188, "Continue?", TextForm::Quoted, "Uued numbrid.\r\nKas jätkata?"},
          {246, "Begin:", TextForm::Quoted, "Algus:"}},
         false},
        // "and" inside a remark or a description joins no rows.
        {"and_in_remark", "- 5 \"A\" / \"B\" (this and that); 6 \"C\" / \"D\"",
         {{5, "A", TextForm::Quoted, "B"}, {6, "C", TextForm::Quoted, "D"}}, false},
        {"described", "- 460 \"Bad name!\": the Estonian text names the ranges a-z and 0-9, each in double quotes.",
         {{460, "Bad name!", TextForm::Described, ""}}, false},
        {"remark_without_parentheses", "- 9 \"Open\" / \"Ava\" meaning open", {{9, "Open", TextForm::Malformed, ""}},
         false},
        {"no_pair", "- 9 \"Open\" \"Ava\"; 10 \"New\" / \"Uus\"", {{10, "New", TextForm::Quoted, "Uus"}}, true},
    };
    for (const BulletCase& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList errors;
        const std::vector<TableRow> rows = parseTranslationBullet(QString::fromUtf8(c.bullet), 3, &errors);
        EXPECT_EQ(!errors.isEmpty(), c.error) << errors.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(rows.size(), c.rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].id, c.rows[i].id);
            EXPECT_EQ(rows[i].english.text, QString::fromUtf8(c.rows[i].english));
            EXPECT_EQ(rows[i].estonian.form, c.rows[i].estonianForm);
            if (rows[i].estonian.converted()) {
                EXPECT_EQ(rows[i].estonian.text, QString::fromUtf8(c.rows[i].estonian));
            }
            // Bullets give Estonian alone, so the Latvian must be marked empty rather than left in
            // some other form.
            EXPECT_EQ(rows[i].latvian.form, TextForm::Empty);
        }
    }
}

TEST(TextConvAdminTest, ReadsRowsAndTheBulletsRightAfterThem)
{
    const Document doc = readAdminDocument(QString::fromUtf8(kAdminDocument));
    EXPECT_TRUE(doc.errors.isEmpty()) << doc.errors.join(QLatin1Char('\n')).toStdString();
    std::vector<int> ids;
    for (const ListItem& i : doc.items)
        ids.push_back(i.id);
    // The earlier line about ids in use also holds a number with a quoted text, 84, but it is
    // prose and must not be taken for the paragraph of rows.
    EXPECT_EQ(ids, (std::vector<int>{1, 4, 7, 18, 34, 46, 84, 188, 209, 272, 460, 469}));
    std::vector<int> translated;
    for (const TableRow& r : doc.rows)
        translated.push_back(r.id);
    // The order is that of the bullets, not of the ids: 18 follows 4 because both stand in the
    // first bullet, and 7 comes after them.
    EXPECT_EQ(translated, (std::vector<int>{4, 18, 7, 46, 188, 460}));   // not 84 of the later list
    ASSERT_FALSE(doc.rows.empty());
    EXPECT_EQ(doc.rows[0].line, 8);

    // Two paragraphs of rows would leave it open which one holds the texts, so the second is an
    // error that names the line of the first.
    const QString twice = QString::fromUtf8(kAdminDocument) + QStringLiteral("\n5 \"A\"; 6 \"B\".\n");
    const Document bad = readAdminDocument(twice);
    ASSERT_EQ(bad.errors.size(), 1);
    EXPECT_TRUE(bad.errors[0].contains(QStringLiteral("a second paragraph of rows (the first begins at line 5)")))
        << bad.errors[0].toStdString();
}

TEST(TextConvAdminTest, ConvertsWithManualTextsAndKeepsTranslations)
{
    // For a translation the document comes first and the earlier output fills the gaps. Id 4
    // therefore changes from Loobu to Tagasi but keeps its Latvian and Finnish, and id 1, which no
    // bullet translates, keeps all three.
    const RowMap previous = table(
        "id\ten\tet\tlv\tfi\n"
        "1\tYes\tJah\tJā\tKyllä\n"
        "4\tCancel\tLoobu\tAtpakaļ\tTakaisin\n"   // the document's Estonian wins
        "460\tField name consists non alphanumeric characters!\t\tLauka nosaukumā ...\tKentän nimessä ...\n");
    const Result r = convertAdmin(readAdminDocument(QString::fromUtf8(kAdminDocument)), table(kAdminManual), previous);
    ASSERT_TRUE(r.ok()) << r.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(r.rows.size(), 12u);

    // Ids 4 and 18 have the same English and different Estonian, so texts must be matched by id
    // and never by their English. Row 460 draws on all three sources: English from the document,
    // Estonian from the hand-written rows, Latvian and Finnish from the earlier output.
    expectRows(r, {
        {1, "Yes", "Jah", "Jā", "Kyllä"},
        {4, "Cancel", "Tagasi", "Atpakaļ", "Takaisin"},
        {18, "Cancel", "Katkesta", "", ""},
        {34, "QEL Administrator %s%s", "QEL administraator %s%s", "", ""},
        {188, "Numbers will change. Continue?", "Numbrid muutuvad.\r\nKas jätkata?", "", ""},
        {272, "Error saving options.\rPrevious values restored.", "", "", ""},
        {460, "Field name consists non alphanumeric characters!", "Väljanimes tohib olla \"a-z\" ja \"0-9\"!",
         "Lauka nosaukumā ...", "Kentän nimessä ..."},
    });
    EXPECT_TRUE(anyContains(r.notes, QStringLiteral("id 460: Estonian text taken from the manual file")));
    EXPECT_TRUE(anyContains(r.notes, QStringLiteral("id 4: the Estonian text of the existing output was replaced")));
}

TEST(TextConvAdminTest, ReportsWhatCannotBeConverted)
{
    struct Case {
        const char* name;
        const char* document;
        const char* manual;
        const char* error;
    };
    const char* const header = "id\ten\tet\tlv\tfi\n";
    // A hand-written text that contradicts the document is an error, unlike one in the earlier
    // output, which is replaced with a note. English texts are compared exactly: "Cancel " with a
    // trailing blank does not match "Cancel". The last id allowed is 469, so 470 is refused
    // although its row reads well.
    const Case cases[] = {
        {"described_without_manual", kAdminDocument, "",
         "id 460 (line 11): Estonian text of the translated rows: text described in words"},
        {"manual_english_stale", kAdminDocument, "460\tField name has bad characters!\tVäli\t\t\n",
         "id 460: the English text of the manual file differs from the list"},
        {"manual_disagrees_with_document", kAdminDocument,
         "460\t\tVäli\t\t\n4\tCancel\tLoobu\t\t\n", "id 4: the Estonian text of the manual file differs"},
        {"beyond_last_id", "1 \"Yes\"; 470 \"No\".\n", "", "id 470 (line 1): beyond the last id 469"},
        {"english_differs", "1 \"Yes\"; 4 \"Cancel\".\n- 4 \"Cancel \" / \"Tagasi\"\n", "",
         "id 4: the English text of the language table (line 2) differs from the list (line 1)"},
        {"translated_row_not_listed", "1 \"Yes\"; 4 \"Cancel\".\n- 5 \"Save\" / \"Salvesta\"\n", "",
         "id 5 (line 2): in the language table but not in the list"},
        {"unconvertible_row", "1 \"Yes\"; 2 \"No\" (caption); 3 \"OK\".\n", "",
         "id 2 (line 1): the text does not end with a closing double quote"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The joined string is a temporary; it lives until the whole statement ends, so the
        // pointer given to table() stays valid while the rows are read.
        const Result r = convertAdmin(readAdminDocument(QString::fromUtf8(c.document)),
                                      table((std::string(header) + c.manual).c_str()));
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(anyContains(r.errors, QString::fromUtf8(c.error)))
            << r.errors.join(QLatin1Char('\n')).toStdString();
    }
}

// ---- the command line ---------------------------------------------------

class TextConvRunTest : public ::testing::Test {
protected:
    // A command run needs real files, so each test starts with the list and the hand-written rows
    // in a folder of its own, which goes away with the fixture.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        write(QStringLiteral("list.md"), kDocument);
        write(QStringLiteral("manual.tsv"), kManual);
    }
    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    // Replaces a file that is already there. The file is closed when f goes out of scope, so the
    // data is complete on disk before the converter opens it.
    void write(const QString& name, const QByteArray& data)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // Calls the converter's entry point inside the test process. The texts of the previous run are
    // cleared first, so a check on m_out or m_err concerns the latest run. The qualified name is
    // needed because this method hides the function of the same name.
    int run(const QStringList& args)
    {
        m_out.clear();
        m_err.clear();
        QTextStream out(&m_out);
        QTextStream err(&m_err);
        return textconv::run(args, out, err);
    }

    QTemporaryDir m_dir;
    QString m_out;
    QString m_err;
};

TEST_F(TextConvRunTest, FailsNamingTheIdWithoutManualFile)
{
    EXPECT_EQ(run({path(QStringLiteral("list.md")), path(QStringLiteral("out.tsv"))}), 1);
    EXPECT_TRUE(m_err.contains(QStringLiteral("id 13"))) << m_err.toStdString();
    // A failed conversion must not leave a partial table that a later run would take for earlier
    // output.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("out.tsv"))));
}

TEST_F(TextConvRunTest, WritesTableAndKeepsHandEditsOnRerun)
{
    const QStringList args = {path(QStringLiteral("list.md")), path(QStringLiteral("out.tsv")),
                              QStringLiteral("--manual"), path(QStringLiteral("manual.tsv"))};
    ASSERT_EQ(run(args), 0) << m_err.toStdString();
    // The gaps between the ids of kDocument, 2, 5, 6, 7, 9, 12, 13 and 14, with neighbours joined
    // into ranges. Id 1 lies before the first row and is not named.
    EXPECT_TRUE(m_out.contains(QStringLiteral("ids without a row: 3-4, 8, 10-11")));

    QFile f(path(QStringLiteral("out.tsv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray data = f.readAll();
    f.close();
    TextTable lookup;
    QString error;
    ASSERT_TRUE(lookup.parse(data, &error)) << error.toStdString();
    EXPECT_EQ(lookup.rows().size(), 8u);

    // A translator fills in a Finnish text; converting again keeps it.
    data.replace("14\t (deleted)\t\t\t\n", "14\t (deleted)\t\t\t (poistettu)\n");
    write(QStringLiteral("out.tsv"), data);
    // The same arguments again: the output file of the first run is now also an input, from which
    // the Finnish text is taken.
    ASSERT_EQ(run(args), 0) << m_err.toStdString();
    ASSERT_TRUE(lookup.loadFile(path(QStringLiteral("out.tsv")), &error)) << error.toStdString();
    EXPECT_EQ(lookup.cell(lang::Finnish, 14), QStringLiteral(" (poistettu)"));
}

TEST_F(TextConvRunTest, RejectsBadUsageAndUnreadableOutput)
{
    // Exit code 2 means wrong arguments, here a missing output name and an unknown option. Code 1
    // means that the arguments were fine but the work failed, as with an input file that does not
    // exist.
    EXPECT_EQ(run({path(QStringLiteral("list.md"))}), 2);
    EXPECT_EQ(run({path(QStringLiteral("list.md")), path(QStringLiteral("out.tsv")), QStringLiteral("--bogus")}), 2);
    EXPECT_EQ(run({path(QStringLiteral("missing.md")), path(QStringLiteral("out.tsv"))}), 1);

    // An existing output that does not read is not overwritten.
    write(QStringLiteral("out.tsv"), "not a table\n");
    // The hand-written rows are passed so that item 13 converts; the unreadable output is then the
    // one reason left for failing. Overwriting it could destroy translations that a small slip had
    // made unreadable.
    EXPECT_EQ(run({path(QStringLiteral("list.md")), path(QStringLiteral("out.tsv")), QStringLiteral("--manual"),
                   path(QStringLiteral("manual.tsv"))}),
              1);
    QFile f(path(QStringLiteral("out.tsv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("not a table\n"));
}

TEST_F(TextConvRunTest, AdminModeWritesTableAndKeepsTranslationsOnRerun)
{
    write(QStringLiteral("admin.md"), kAdminDocument);
    write(QStringLiteral("admin-manual.tsv"), kAdminManual);
    const QStringList args = {QStringLiteral("--admin"), path(QStringLiteral("admin.md")),
                              path(QStringLiteral("admin.tsv")), QStringLiteral("--manual"),
                              path(QStringLiteral("admin-manual.tsv"))};
    ASSERT_EQ(run(args), 0) << m_err.toStdString();
    EXPECT_TRUE(m_out.contains(QStringLiteral("12 rows written"))) << m_out.toStdString();

    // Translators fill in texts; converting again keeps them and the given Estonian.
    QFile f(path(QStringLiteral("admin.tsv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray data = f.readAll();
    f.close();
    // Checked before replacing, because replace() does nothing when the text is not found and the
    // edit would silently be missing.
    ASSERT_TRUE(data.contains("\n4\tCancel\tTagasi\t\t\n"));
    data.replace("\n4\tCancel\tTagasi\t\t\n", "\n4\tCancel\tTagasi\tAtpakaļ\tTakaisin\n");
    data.replace("\n1\tYes\t\t\t\n", "\n1\tYes\tJah\tJā\tKyllä\n");
    write(QStringLiteral("admin.tsv"), data);
    ASSERT_EQ(run(args), 0) << m_err.toStdString();

    // This table is made for the administration list, whose last id differs from the one the
    // default constructor assumes in the tests above.
    TextTable lookup(AdminLastId);
    QString error;
    ASSERT_TRUE(lookup.loadFile(path(QStringLiteral("admin.tsv")), &error)) << error.toStdString();
    EXPECT_EQ(lookup.cell(lang::Latvian, 4), QString::fromUtf8("Atpakaļ"));
    EXPECT_EQ(lookup.cell(lang::Finnish, 4), QStringLiteral("Takaisin"));
    EXPECT_EQ(lookup.cell(lang::Estonian, 1), QStringLiteral("Jah"));
    // No source gives an Estonian text for 272, so the lookup falls back to the English, the lone
    // carriage return included.
    EXPECT_EQ(lookup.cell(lang::Estonian, 272), QStringLiteral("Error saving options.\rPrevious values restored."));
    EXPECT_EQ(lookup.cell(lang::Estonian, 460), QString::fromUtf8("Väljanimes tohib olla \"a-z\" ja \"0-9\"!"));

    // The client form finds no items in the administration list.
    EXPECT_EQ(run({path(QStringLiteral("admin.md")), path(QStringLiteral("other.tsv"))}), 1);
    EXPECT_EQ(run({QStringLiteral("--admin"), path(QStringLiteral("list.md")), path(QStringLiteral("other.tsv"))}), 1);
    EXPECT_TRUE(m_err.contains(QStringLiteral("no paragraph of rows"))) << m_err.toStdString();
}

}  // namespace
}  // namespace qel::textconv
