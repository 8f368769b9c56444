// The ".qelfields" definition files: what the writer puts down byte for
// byte, what the reader takes from new and old files, and where a file that
// is not usable goes wrong.
#include "admin/tables/field_file.h"
#include "components/dataserver/core/field_types.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace qel::admin::tables {
namespace {

// Opened without the Text flag, so carriage returns reach the caller as they are on disk and a
// byte comparison means something. A failed open is only an EXPECT: the test is marked failed, but
// it runs on with an empty array.
QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(QEL_TESTS_SOURCE_DIR "/admin/fields/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// The tables behind the "two-tables.qelfields" fixture, built anew on each call so that a test may
// change its copy. Values and order must match that file byte for byte, and the tests also address
// tables and fields by position, so a change here needs the fixture changed as well.
std::vector<FileTable> sampleTables()
{
    // The field values run in the order name, type code, size, index, caption, link, newByOld.
    FileTable articles{QStringLiteral("Articles"), {}};
    // The caption mixes a letter outside ASCII with an ampersand, angle brackets and quotes, so
    // one field exercises both the encoding and the escaping of an attribute value.
    articles.fields.push_back({QStringLiteral("U_Color"), 10, 30, true,
        QStringLiteral("V\u00e4rv & <tone> \"x\""), {}, false});
    // A link's caption and a user field's link are never written.
    articles.fields.push_back({QStringLiteral("I_Agent"), 4, 0, false, QStringLiteral("ignored"),
        QStringLiteral(" Staff "), true});
    articles.fields.push_back({QStringLiteral("U_Weight"), 7, 0, false, {}, QStringLiteral("ignored"), true});
    FileTable invoice{QStringLiteral("Invoice"), {}};
    // The line break inside the caption has to survive the round trip: expectSameField compares
    // the caption read back with this one, line feed included.
    invoice.fields.push_back({QStringLiteral("U_Note"), 12, 0, false, QStringLiteral("Line one\nline two"), {}, true});
    invoice.fields.push_back({QStringLiteral("U_Stamp"), 23, 0, false, {}, {}, false});
    // A table without fields is written but not read back, so three tables go in and two come out.
    return {articles, invoice, FileTable{QStringLiteral("Empty"), {}}};
}

// Compares a field with what remains of it after a write and a read. For a link the caption must
// come back empty and the link trimmed, so " Staff " is expected as "Staff"; for a user field the
// caption must be kept and the link come back empty.
void expectSameField(const FileField& want, const FileField& got, bool link)
{
    EXPECT_EQ(want.name, got.name);
    EXPECT_EQ(want.typeCode, got.typeCode) << want.name.toStdString();
    EXPECT_EQ(want.size, got.size) << want.name.toStdString();
    EXPECT_EQ(want.index, got.index) << want.name.toStdString();
    EXPECT_EQ(link ? QString() : want.caption, got.caption) << want.name.toStdString();
    EXPECT_EQ(link ? want.link.trimmed() : QString(), got.link) << want.name.toStdString();
    EXPECT_EQ(want.newByOld, got.newByOld) << want.name.toStdString();
}

TEST(FieldFile, WritesTheFixtureByteForByteAndReadsItBack)
{
    const QByteArray expected = fixture("two-tables.qelfields");
    const QByteArray written = FieldFile::write(sampleTables());
    EXPECT_EQ(expected, written) << written.toStdString();
    EXPECT_FALSE(written.contains("\n\n"));
    // Equal counts mean that no line feed stands without its carriage return. This covers the
    // break in U_Note's caption too: written as a bare line feed it would raise the first count
    // only.
    EXPECT_EQ(written.count('\n'), written.count("\r\n"));

    const FieldFile::ReadResult back = FieldFile::read(written);
    ASSERT_TRUE(back.ok) << back.line;
    // The empty table element is passed over.
    const std::vector<FileTable> want = sampleTables();
    // Fatal on purpose, because the loop below indexes both lists up to this size.
    ASSERT_EQ(2u, back.tables.size());
    for (size_t t = 0; t < 2; ++t) {
        EXPECT_EQ(want[t].name, back.tables[t].name);
        ASSERT_EQ(want[t].fields.size(), back.tables[t].fields.size());
        // Whether a field counts as a link is decided here by its name starting with "I_", not by
        // its link text: U_Weight has a link text and must still lose it.
        for (size_t i = 0; i < want[t].fields.size(); ++i)
            expectSameField(want[t].fields[i], back.tables[t].fields[i],
                want[t].fields[i].name.startsWith(QLatin1String("I_")));
    }
    // Read again and written again: the same bytes.
    std::vector<FileTable> again = back.tables;
    // The reader dropped the empty table, so it has to be put back before the bytes can match the
    // fixture again.
    again.push_back(FileTable{QStringLiteral("Empty"), {}});
    again[0].fields[1].caption.clear();
    again[0].fields[2].link.clear();
    EXPECT_EQ(expected, FieldFile::write(again));
}

TEST(FieldFile, TypeNamesByCodeAndCodesByName)
{
    // Several codes share one name, so writing loses the exact code: 3, 4 and 16 all become
    // "dbInteger", which reads back as 4. A code without a name, such as 15 or 99, is written as
    // its decimal digits and loses nothing.
    const struct {
        int code;
        const char* name;
    } written[] = {{1, "dbBoolean"}, {2, "dbBoolean"}, {3, "dbInteger"}, {4, "dbInteger"}, {16, "dbInteger"},
        {5, "dbCurrency"}, {6, "dbFloat"}, {7, "dbFloat"}, {19, "dbFloat"}, {20, "dbFloat"}, {21, "dbFloat"},
        {8, "dbDate"}, {22, "dbDate"}, {10, "dbText"}, {18, "dbText"}, {12, "dbMemo"}, {15, "15"}, {23, "23"},
        {9, "9"}, {99, "99"}};
    for (const auto& c : written)
        EXPECT_EQ(QLatin1String(c.name), ds::fieldTypeFileText(c.code)) << c.code;

    // The way back ignores case and takes digits as the code itself. An unknown name is not an
    // error but becomes 10, the text type; that includes plausible ones such as "dbLong" and
    // "dbDouble".
    const struct {
        const char* name;
        int code;
    } made[] = {{"dbBoolean", 1}, {"DBINTEGER", 4}, {"dbCurrency", 5}, {"dbfloat", 7}, {"dbDate", 8},
        {"dbText", 10}, {"dbMemo", 12}, {"15", 15}, {"dbLong", 10}, {"dbDouble", 10}, {"Colour", 10}, {"", 10}};
    for (const auto& c : made)
        EXPECT_EQ(c.code, ds::fieldTypeFromFileText(QLatin1String(c.name))) << c.name;
}

// Wraps one field in a complete file, with the attributes spliced in as they are, so the caller
// must pass them already escaped. The mixed case of QELFields, Table and FIELD is deliberate
// input: the reader has to accept element names in any case.
QByteArray oneField(const QByteArray& attributes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<QELFields>\r\n <Table name=\"T\">\r\n  <FIELD "
           + attributes + "/>\r\n </Table>\r\n</QELFields>\r\n";
}

TEST(FieldFile, ReadsEachAttributeAsTheWriterMeantIt)
{
    // A text size of 30 is kept, while 0 and 500 both become 127, as does the missing size of the
    // unknown type "Colour". Types other than text get 0. An index counts only for "plain" in any
    // case, so "unique" gives false. A missing NewByOld means true, but one that is present must
    // say "true" in any case: "yes" gives false.
    const struct {
        const char* attributes;
        int code;
        int size;
        bool index;
        bool newByOld;
        const char* caption;
        const char* link;
    } cases[] = {
        {"name=\"U_A\" type=\"dbText\" size=\"30\"", 10, 30, false, true, "", ""},
        {"name=\"U_A\" type=\"dbText\" size=\"0\"", 10, 127, false, true, "", ""},
        {"name=\"U_A\" type=\"dbText\" size=\"500\"", 10, 127, false, true, "", ""},
        {"name=\"U_A\" type=\"Colour\"", 10, 127, false, true, "", ""},
        {"name=\"U_A\" type=\"dbFloat\" index=\"PLAIN\"", 7, 0, true, true, "", ""},
        {"name=\"U_A\" type=\"15\" index=\"unique\"", 15, 0, false, true, "", ""},
        {"name=\"U_A\" type=\"dbMemo\" NewByOld=\"TRUE\" caption=\"C\"", 12, 0, false, true, "C", ""},
        {"name=\"U_A\" type=\"dbMemo\" NewByOld=\"yes\"", 12, 0, false, false, "", ""},
        {"name=\"I_A\" type=\"dbInteger\" link=\"Staff\" NewByOld=\"false\"", 4, 0, false, false, "", "Staff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        // Each case is parsed as a file of its own, so nothing carries over from the case before.
        const FieldFile::ReadResult r = FieldFile::read(oneField(c.attributes));
        ASSERT_TRUE(r.ok) << r.line;
        ASSERT_EQ(1u, r.tables.size());
        EXPECT_EQ(QStringLiteral("T"), r.tables[0].name);
        ASSERT_EQ(1u, r.tables[0].fields.size());
        const FileField& f = r.tables[0].fields[0];
        EXPECT_EQ(c.code, f.typeCode);
        EXPECT_EQ(c.size, f.size);
        EXPECT_EQ(c.index, f.index);
        EXPECT_EQ(c.newByOld, f.newByOld);
        EXPECT_EQ(QString::fromUtf8(c.caption), f.caption);
        EXPECT_EQ(QString::fromUtf8(c.link), f.link);
    }
}

TEST(FieldFile, ReadsOldFilesDeclaredIso88591)
{
    // The letters outside ASCII are single bytes here, as the declaration says; read as UTF-8 they
    // would be malformed. A hex escape swallows every hex digit after it, so "\xe4rv" works only
    // because r is not one.
    const QByteArray old = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<qelfields>\r\n <table name=\"Articles\">\r\n"
                           "  <field name=\"U_V\xe4rv\" type=\"dbText\" size=\"20\" caption=\"S\xfc\xdf & \xe4\xf6\" "
                           "NewByOld=\"False\"/>\r\n </table>\r\n</qelfields>\r\n";
    // The raw ampersand is not well-formed: the line of the field.
    const FieldFile::ReadResult bad = FieldFile::read(old);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(4, bad.line);

    QByteArray good = old;
    // Only the ampersand changes, so the success that follows shows that it alone made the first
    // read fail, not the encoding or the lower-case element names.
    good.replace(" & ", " &amp; ");
    const FieldFile::ReadResult r = FieldFile::read(good);
    ASSERT_TRUE(r.ok) << r.line;
    ASSERT_EQ(1u, r.tables.size());
    ASSERT_EQ(1u, r.tables[0].fields.size());
    EXPECT_EQ(QStringLiteral("U_V\u00e4rv"), r.tables[0].fields[0].name);
    EXPECT_EQ(QStringLiteral("S\u00fc\u00df & \u00e4\u00f6"), r.tables[0].fields[0].caption);
    EXPECT_EQ(20, r.tables[0].fields[0].size);
    EXPECT_FALSE(r.tables[0].fields[0].newByOld);
    // Written again it is UTF-8.
    EXPECT_TRUE(FieldFile::write(r.tables).contains("caption=\"S\xc3\xbc\xc3\x9f &amp; \xc3\xa4\xc3\xb6\""));
}

TEST(FieldFile, FilesThatAreNotUsableNameTheirLine)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    const struct {
        const char* what;
        QByteArray body;
        int line;
    } cases[] = {
        {"not XML", "just text\r\n", 2},
        {"declaration alone", "", 2},
        {"tags crossed", "<qelfields>\r\n <table name=\"T\">\r\n  <field name=\"U_A\" type=\"dbMemo\">\r\n </table>\r\n</qelfields>\r\n", 5},
        {"another root", "<fields>\r\n <table name=\"T\">\r\n  <field name=\"U_A\" type=\"dbMemo\"/>\r\n </table>\r\n</fields>\r\n", 2},
        {"root without children", "<qelfields>\r\n</qelfields>\r\n", 3},
        {"no table with a child", "<qelfields>\r\n <table name=\"T\"/>\r\n <other>\r\n </other>\r\n</qelfields>\r\n", 6},
        {"table without name", "<qelfields>\r\n <table id=\"T\">\r\n  <field name=\"U_A\" type=\"dbMemo\"/>\r\n </table>\r\n</qelfields>\r\n", 3},
        {"field without type", "<qelfields>\r\n <table name=\"T\">\r\n  <field name=\"U_A\" caption=\"C\"/>\r\n </table>\r\n</qelfields>\r\n", 4},
        {"field name spelt Name", "<qelfields>\r\n <table name=\"T\">\r\n  <field Name=\"U_A\" type=\"dbMemo\"/>\r\n </table>\r\n</qelfields>\r\n", 4},
        {"text without size", "<qelfields>\r\n <table name=\"T\">\r\n  <field name=\"U_A\" type=\"dbtext\"/>\r\n </table>\r\n</qelfields>\r\n", 4},
        {"size not a number", "<qelfields>\r\n <table name=\"T\">\r\n  <field name=\"U_A\" type=\"dbText\" size=\"ten\"/>\r\n </table>\r\n</qelfields>\r\n", 4},
        {"size past Integer", "<qelfields>\r\n <table name=\"T\">\r\n\r\n  <field name=\"U_A\" type=\"dbText\" size=\"40000\"/>\r\n </table>\r\n</qelfields>\r\n", 5},
        {"text among tables", "<qelfields>\r\n stray\r\n <table name=\"T\">\r\n  <field name=\"U_A\" type=\"dbMemo\"/>\r\n </table>\r\n</qelfields>\r\n", 3},
        {"text among fields", "<qelfields>\r\n <table name=\"T\">\r\n  <field name=\"U_A\" type=\"dbMemo\"/>\r\n\r\n  loose\r\n </table>\r\n</qelfields>\r\n", 6},
        {"comment among fields", "<qelfields>\r\n <table name=\"T\">\r\n  <!-- c -->\r\n  <field name=\"U_A\" type=\"dbMemo\"/>\r\n </table>\r\n</qelfields>\r\n", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FieldFile::ReadResult r = FieldFile::read(head + c.body);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.tables.empty());
        EXPECT_EQ(c.line, r.line);
    }
}

TEST(FieldFile, NothingLeftWhenTheDatabaseHasEveryField)
{
    const QByteArray file = "<qelfields>\r\n <table name=\"A\">\r\n  <field name=\"U_Old\" type=\"dbMemo\"/>\r\n"
                            "  <field name=\"U_New\" type=\"dbMemo\"/>\r\n </table>\r\n <table name=\"B\">\r\n"
                            "  <field name=\"U_Old\" type=\"dbMemo\"/>\r\n </table>\r\n <table name=\"C\">\r\n"
                            "  <note text=\"no field\"/>\r\n  <field name=\"U_X\"/>\r\n </table>\r\n</qelfields>\r\n";
    // Stands in for the database and ignores the table, so U_Old exists everywhere and U_New
    // nowhere.
    const auto hasOld = [](const QString&, const QString& field) {
        return field.compare(QLatin1String("u_old"), Qt::CaseInsensitive) == 0;
    };
    FieldFile::ReadResult r = FieldFile::read(file);
    ASSERT_TRUE(r.ok) << r.line;
    // Reading keeps table C although no field comes out of it; dropping such tables is left to
    // removeExisting.
    ASSERT_EQ(3u, r.tables.size());
    EXPECT_TRUE(r.tables[2].fields.empty());  // elements that are not fields are passed over
    // Works on the list in place. A loses U_Old and keeps U_New, B loses its only field and goes
    // with it, and C goes because it had none to begin with.
    FieldFile::removeExisting(r.tables, hasOld);
    ASSERT_EQ(1u, r.tables.size());
    EXPECT_EQ(QStringLiteral("A"), r.tables[0].name);
    ASSERT_EQ(1u, r.tables[0].fields.size());
    EXPECT_EQ(QStringLiteral("U_New"), r.tables[0].fields[0].name);

    // Written from a database and read back into it: nothing to import.
    FieldFile::ReadResult same = FieldFile::read(FieldFile::write(sampleTables()));
    ASSERT_TRUE(same.ok);
    // With every field reported as present, both tables that were read must disappear.
    FieldFile::removeExisting(same.tables, [](const QString&, const QString&) { return true; });
    EXPECT_TRUE(same.tables.empty());
}

}  // namespace
}  // namespace qel::admin::tables
