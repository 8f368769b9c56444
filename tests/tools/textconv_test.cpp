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

void PrintTo(TextForm f, std::ostream* os)
{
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

const char* const kManual =
    "# hand-written rows\nid\ten\tet\tlv\tfi\n13\t'Service' payment defaults\tTeenuse maksehäired\t\t\n";

RowMap table(const char* tsv)
{
    RowMap rows;
    QString error;
    EXPECT_TRUE(readTable(QByteArray(tsv), &rows, &error)) << error.toStdString();
    return rows;
}

bool anyContains(const QStringList& list, const QString& part)
{
    for (const QString& s : list)
        if (s.contains(part))
            return true;
    return false;
}

// ---- item lines ---------------------------------------------------------

struct ItemCase {
    const char* name;
    const char* line;
    int id;   // 0: not an item
    TextForm form;
    const char* text;
};

void PrintTo(const ItemCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextConvItemTest : public ::testing::TestWithParam<ItemCase> {};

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
        ItemCase{"paren_words_unknown", "- 26: \"a\" (new line) \"b\"", 26, TextForm::Quoted, "a\" (new line) \"b"},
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
    EXPECT_EQ(ids, (std::vector<int>{2, 5, 6, 7, 9, 12, 13, 14}));
    ASSERT_EQ(doc.rows.size(), 4u);
    EXPECT_EQ(doc.rows[1].latvian.form, TextForm::Empty);
    EXPECT_EQ(doc.rows[2].english.form, TextForm::Empty);
    EXPECT_EQ(doc.rows[3].estonian.text, QStringLiteral("Valmis\r\nLoetud: %1"));
}

TEST(TextConvTest, ConvertsWithManualRows)
{
    const Result r = convert(readDocument(QString::fromUtf8(kDocument)), table(kManual));
    ASSERT_TRUE(r.ok()) << r.errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(r.rows.size(), 8u);

    struct Expect {
        int id;
        const char* en;
        const char* et;
        const char* lv;
    };
    const Expect expected[] = {
        {2, "Yes", "Jah", "Jā"},
        {5, "&Cancel", "Ka&tkesta", ""},   // "empty" cell: no Latvian text
        {6, "Filter \"%1\" already exists, overwrite?", "", ""},
        {7, "", " sisu", " Dzēst"},
        {9, "Done\r\nRead: %1", "Valmis\r\nLoetud: %1", "Gatavs\r\nNolasīts: %1"},
        {12, "Deleting form and its options. Delete anyway?", "", ""},
        {13, "'Service' payment defaults", "Teenuse maksehäired", ""},
        {14, " (deleted)", "", ""},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.id);
        ASSERT_EQ(r.rows.count(e.id), 1u);
        const Row& row = r.rows.at(e.id);
        EXPECT_EQ(row.en(), QString::fromUtf8(e.en));
        EXPECT_EQ(row.et(), QString::fromUtf8(e.et));
        EXPECT_EQ(row.lv(), QString::fromUtf8(e.lv));
        EXPECT_TRUE(row.texts[5].isEmpty());   // Finnish
    }
    EXPECT_TRUE(anyContains(r.notes, QStringLiteral("id 13:")));
}

TEST(TextConvTest, DescribedItemWithoutManualRowFails)
{
    const Result r = convert(readDocument(QString::fromUtf8(kDocument)));
    EXPECT_FALSE(r.ok());
    ASSERT_EQ(r.errors.size(), 1);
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
        EXPECT_TRUE(anyContains(r.errors, QString::fromUtf8(c.error)))
            << r.errors.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(TextConvTest, KeepsTranslationsOfEarlierOutput)
{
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
    EXPECT_TRUE(anyContains(r.notes, QStringLiteral("id 6: the English text changed")));
    EXPECT_TRUE(anyContains(r.notes, QStringLiteral("id 99: no longer in the list")));
}

// ---- the table format ---------------------------------------------------

TEST(TextConvTest, EscapeRoundTrip)
{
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
        EXPECT_FALSE(escaped.contains(QLatin1Char('\t')) || escaped.contains(QLatin1Char('\n'))
                     || escaped.contains(QLatin1Char('\r')));
        bool ok = false;
        EXPECT_EQ(TextTable::unescape(escaped, &ok), text);
        EXPECT_TRUE(ok);
    }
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
    int id = 2;
    for (const char* t : texts) {
        Row r;
        r.id = id;
        r.en() = QString::fromUtf8(t);
        r.et() = QString::fromUtf8(t) + QStringLiteral(" (et)");
        rows[id++] = r;
    }
    rows[3].texts[2] = QStringLiteral("Russian");   // adds the ru column

    const QByteArray data = writeTable(rows);
    EXPECT_TRUE(data.startsWith("# Generated by qel_textconv"));
    EXPECT_TRUE(data.contains("\nid\ten\tet\tlv\tfi\tru\n"));

    RowMap back;
    QString error;
    ASSERT_TRUE(readTable(data, &back, &error)) << error.toStdString();
    ASSERT_EQ(back.size(), rows.size());
    for (const auto& [i, row] : rows)
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(back.at(i).texts[c], row.texts[c]) << i << " " << c;

    // The lookup table reads the same file; it fills missing languages from English.
    TextTable lookup;
    ASSERT_TRUE(lookup.parse(data, &error)) << error.toStdString();
    EXPECT_EQ(lookup.cell(lang::English, 2), QStringLiteral("tab\there"));
    EXPECT_EQ(lookup.cell(lang::Estonian, 3), QStringLiteral("Import\r\nImported: %1 (et)"));
    EXPECT_EQ(lookup.cell(lang::Latvian, 5), QStringLiteral(" lead"));
}

TEST(TextConvTest, ReadTableKeepsEmptyCellsAndRejectsRepeats)
{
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
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << c.data << " -> " << error.toStdString();
    }
}

// ---- the command line ---------------------------------------------------

class TextConvRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        write(QStringLiteral("list.md"), kDocument);
        write(QStringLiteral("manual.tsv"), kManual);
    }
    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    void write(const QString& name, const QByteArray& data)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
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
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("out.tsv"))));
}

TEST_F(TextConvRunTest, WritesTableAndKeepsHandEditsOnRerun)
{
    const QStringList args = {path(QStringLiteral("list.md")), path(QStringLiteral("out.tsv")),
                              QStringLiteral("--manual"), path(QStringLiteral("manual.tsv"))};
    ASSERT_EQ(run(args), 0) << m_err.toStdString();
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
    ASSERT_EQ(run(args), 0) << m_err.toStdString();
    ASSERT_TRUE(lookup.loadFile(path(QStringLiteral("out.tsv")), &error)) << error.toStdString();
    EXPECT_EQ(lookup.cell(lang::Finnish, 14), QStringLiteral(" (poistettu)"));
}

TEST_F(TextConvRunTest, RejectsBadUsageAndUnreadableOutput)
{
    EXPECT_EQ(run({path(QStringLiteral("list.md"))}), 2);
    EXPECT_EQ(run({path(QStringLiteral("list.md")), path(QStringLiteral("out.tsv")), QStringLiteral("--bogus")}), 2);
    EXPECT_EQ(run({path(QStringLiteral("missing.md")), path(QStringLiteral("out.tsv"))}), 1);

    // An existing output that does not read is not overwritten.
    write(QStringLiteral("out.tsv"), "not a table\n");
    EXPECT_EQ(run({path(QStringLiteral("list.md")), path(QStringLiteral("out.tsv")), QStringLiteral("--manual"),
                   path(QStringLiteral("manual.tsv"))}),
              1);
    QFile f(path(QStringLiteral("out.tsv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("not a table\n"));
}

}  // namespace
}  // namespace qel::textconv
