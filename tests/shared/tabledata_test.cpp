// The table-data format: header, cells and escapes, links, the text written
// back, and the errors a malformed file gives (with its name and line).
#include "shared/tabledata.h"

#include "platform/error.h"
#include "shared/uistrings.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using qel::TableData;

namespace {

// Parses the text under the fixed name t.qeldata, which is why the expected messages begin with
// it, and returns the description of the error. If parsing succeeds the result is a null text,
// which matches none of the messages, so a missing error fails the caller's check.
QString errorOf(const QString& text, const QString& folder = QString())
{
    try {
        TableData::parse(text, QStringLiteral("t.qeldata"), folder);
    } catch (const qel::Error& e) {
        EXPECT_EQ(e.number(), TableData::FormatError);
        return e.description();
    }
    return QString();
}

}  // namespace

TEST(TableData, HeaderColumnsRowsAndLinks)
{
    const TableData d = TableData::parse(QStringLiteral("# articles\r\n"
                                                        "table\tGRArticle\r\n"
                                                        "\r\n"
                                                        "key\tCode\r\n"
                                                        "mode\tkeep\r\n"
                                                        "columns\tCode\tName\tIDGRUnit>Code\tIDPartner>GRCompany.RegNo\r\n"
                                                        "A1\tHammer\tpcs\r\n"
                                                        "# a comment between rows\r\n"
                                                        "A2\tSaw\t\t123\r\n"),
                                         QStringLiteral("a.qeldata"));
    EXPECT_EQ(d.table, QStringLiteral("GRArticle"));
    EXPECT_EQ(d.key, QStringList{QStringLiteral("Code")});
    EXPECT_EQ(d.existing, qel::ExistingRows::Keep);
    ASSERT_EQ(d.columns.size(), 4u);
    // A plain name is no link. "IDGRUnit>Code" gives the column and the key to look up, and leaves
    // the table empty because none is named. "IDPartner>GRCompany.RegNo" names the table before
    // the dot.
    EXPECT_FALSE(d.columns[1].isLink());
    EXPECT_EQ(d.columns[2].name, QStringLiteral("IDGRUnit"));
    EXPECT_EQ(d.columns[2].linkKey, QStringLiteral("Code"));
    EXPECT_TRUE(d.columns[2].linkTable.isEmpty());
    EXPECT_EQ(d.columns[3].linkTable, QStringLiteral("GRCompany"));
    EXPECT_EQ(d.columns[3].linkKey, QStringLiteral("RegNo"));
    ASSERT_EQ(d.rows.size(), 2u);
    EXPECT_EQ(d.rows[0].line, 7);
    EXPECT_EQ(d.rows[1].line, 9);
    // Missing cells are no value, like empty ones.
    EXPECT_TRUE(d.rows[0].cells[3].isNull());
    EXPECT_TRUE(d.rows[1].cells[2].isNull());
    EXPECT_EQ(d.rows[1].cells[3], QStringLiteral("123"));
    // The name is looked up in any letter case and without its link part; -1 means there is no
    // such column.
    EXPECT_EQ(d.columnIndex(QStringLiteral("idgrunit")), 2);
    EXPECT_EQ(d.columnIndex(QStringLiteral("Cost")), -1);
}

// A column's texts in other languages: read beside its own, found by name
// and language, and written back as given.
TEST(TableData, ColumnsInOtherLanguages)
{
    const TableData d = TableData::parse(QStringLiteral("table\tGRUnit\nkey\tCode\n"
                                                        "columns\tCode\tName\tCode@fi\tName@et\tName@fi\n"
                                                        "pcs\tpiece\tkpl\ttükk\tkappale\n"
                                                        "kg\tkilogram\t\tkilogramm\n"),
                                         QStringLiteral("u.qeldata"));
    ASSERT_EQ(d.columns.size(), 5u);
    EXPECT_FALSE(d.columns[1].isVariant());
    EXPECT_EQ(d.columns[3].name, QStringLiteral("Name"));
    EXPECT_EQ(d.columns[3].language, QStringLiteral("et"));
    // Name, Name@et and Name@fi all bear the name "Name", so columnIndex must pass over those with
    // a language. They are reached through variantIndex.
    EXPECT_EQ(d.columnIndex(QStringLiteral("Name")), 1);
    EXPECT_EQ(d.variantIndex(QStringLiteral("name"), QStringLiteral("fi")), 4);
    EXPECT_EQ(d.variantIndex(QStringLiteral("Name"), QStringLiteral("lv")), -1);
    EXPECT_EQ(d.rows[1].cells[2], QString());
    // Text that was written once must be written the same way again after being read.
    EXPECT_EQ(TableData::parse(d.toText(), QStringLiteral("again")).toText(), d.toText());
    EXPECT_TRUE(d.toText().contains(QStringLiteral("columns\tCode\tName\tCode@fi\tName@et\tName@fi\n")));
}

TEST(TableData, CellsEscapesAndTheEmptyText)
{
    // The C++ literal doubles the backslashes, so the file itself holds \r, \n, \t and \\. A cell
    // of two quotes is the empty text, and \"" is how two real quotes are written. The escaped #
    // matters most in the last row, where a bare one at the start of the line would make it a
    // comment.
    const TableData d = TableData::parse(QStringLiteral("table\tQELForms\nkey\tQELIndex\ncolumns\tQELIndex\tScript\n"
                                                        "a\tline\\r\\nnext\\ttab \\\\ end\n"
                                                        "b\t\"\"\n"
                                                        "c\t\\\"\"\n"
                                                        "d\t\\#not a comment\n"
                                                        "e\t\\@file:x\n"
                                                        "\\#f\tx\n"),
                                         QStringLiteral("f.qeldata"));
    ASSERT_EQ(d.rows.size(), 6u);
    EXPECT_EQ(d.rows[0].cells[1], QStringLiteral("line\r\nnext\ttab \\ end"));
    EXPECT_TRUE(d.rows[1].cells[1].isEmpty());
    // isEmpty is true for a null text as well, so this second check is what tells an empty text
    // from a cell with no value.
    EXPECT_FALSE(d.rows[1].cells[1].isNull());
    EXPECT_EQ(d.rows[2].cells[1], QStringLiteral("\"\""));
    EXPECT_EQ(d.rows[3].cells[1], QStringLiteral("#not a comment"));
    EXPECT_EQ(d.rows[4].cells[1], QStringLiteral("@file:x"));
    EXPECT_EQ(d.rows[5].cells[0], QStringLiteral("#f"));

    // Written back it reads the same.
    const TableData again = TableData::parse(d.toText(), QStringLiteral("g.qeldata"));
    ASSERT_EQ(again.rows.size(), d.rows.size());
    for (std::size_t i = 0; i < d.rows.size(); ++i)
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(again.rows[i].cells[c], d.rows[i].cells[c]) << i << ":" << c;
            // QString treats a null and an empty text as equal, so the comparison above would not
            // notice if one had turned into the other.
            EXPECT_EQ(again.rows[i].cells[c].isNull(), d.rows[i].cells[c].isNull()) << i << ":" << c;
        }
    EXPECT_EQ(again.toText(), d.toText());
}

TEST(TableData, FormatErrorsNameTheFileAndLine)
{
    const QString head = QStringLiteral("table\tGRUnit\nkey\tCode\ncolumns\tCode\tName\n");
    const struct {
        QString text;
        QString message;
    } cases[] = {
        {QStringLiteral(""), QStringLiteral("The file t.qeldata: The header (table, key, columns) is missing.")},
        {QStringLiteral("# only a comment\n"),
         QStringLiteral("The file t.qeldata: The header (table, key, columns) is missing.")},
        {QStringLiteral("tabel\tGRUnit\n"),
         QStringLiteral("The file t.qeldata, line 1: A header line (table, key, mode or columns) is expected")},
        {QStringLiteral("table\tGR Unit\n"),
         QStringLiteral("The file t.qeldata, line 1: \"table\" needs one table name.")},
        {QStringLiteral("table\tGRUnit\ntable\tGRTax\n"),
         QStringLiteral("The file t.qeldata, line 2: \"table\" is given twice.")},
        {QStringLiteral("table\tGRUnit\ncolumns\tCode\n"),
         QStringLiteral("The file t.qeldata, line 2: \"key\" must come before \"columns\".")},
        {QStringLiteral("key\tCode\ncolumns\tCode\n"),
         QStringLiteral("The file t.qeldata, line 2: \"table\" must come before \"columns\".")},
        {QStringLiteral("table\tGRUnit\nkey\tCode\nmode\tmerge\n"),
         QStringLiteral("The file t.qeldata, line 3: \"mode\" is update or keep.")},
        {QStringLiteral("table\tGRUnit\nkey\tCode\ncolumns\tName\n"),
         QStringLiteral("The file t.qeldata, line 3: The key column Code is not among the columns.")},
        {QStringLiteral("table\tGRUnit\nkey\tCode\ncolumns\tCode\tcode\n"),
         QStringLiteral("The file t.qeldata, line 3: The column code is named twice.")},
        {QStringLiteral("table\tGRUnit\nkey\tCode\ncolumns\tCode\tIDX>\n"),
         QStringLiteral("The file t.qeldata, line 3: The link \"IDX>\" must name the key")},
        {QStringLiteral("table\tGRUnit\nkey\tCode\ncolumns\tCode\t1st\n"),
         QStringLiteral("The file t.qeldata, line 3: \"1st\" is not a column name.")},
        {head + QStringLiteral("pcs\tpiece\textra\n"),
         QStringLiteral("The file t.qeldata, line 4: The line has 3 cells, but the file has 2 columns (Name).")},
        {head + QStringLiteral("pcs\tpiece\nkg\tkilo\\xgram\n"),
         QStringLiteral("The file t.qeldata, line 5: The cell of the column Name holds an unknown escape")},
        {head + QStringLiteral("pcs\tends in a backslash\\\n"),
         QStringLiteral("The file t.qeldata, line 4: The cell of the column Name holds an unknown escape")},
        // texts in a language
        {QStringLiteral("table\tGRUnit\nkey\tCode\ncolumns\tCode\tName\tName@de\n"),
         QStringLiteral("The file t.qeldata, line 3: \"Name@de\" names no language of the program")},
        {QStringLiteral("table\tGRUnit\nkey\tCode\ncolumns\tCode\tName@et\n"),
         QStringLiteral("The file t.qeldata, line 3: Name@et needs the column Name")},
        {QStringLiteral("table\tGRArticle\nkey\tCode\ncolumns\tCode\tIDGRUnit>Code\tIDGRUnit@et\n"),
         QStringLiteral("The file t.qeldata, line 3: IDGRUnit@et needs the column IDGRUnit (its English text), which "
                        "is not a link.")},
        {QStringLiteral("table\tGRUnit\nkey\tCode\ncolumns\tCode\tName\tName@fi\tname@FI\n"),
         QStringLiteral("The file t.qeldata, line 3: The column name@FI is named twice.")},
    };
    // Only the beginning is compared, as some of the expected messages leave out their last part.
    for (const auto& c : cases)
        EXPECT_TRUE(errorOf(c.text).startsWith(c.message)) << c.text.toStdString() << "\n  gave: " << errorOf(c.text).toStdString();
}

TEST(TableData, FilesOfAFolderAndReferencedFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("forms"));
    // An ASSERT inside a lambda leaves only the lambda, not the test, and needs it to return
    // nothing. The file is closed when f goes out of scope, so the text is on disk before the
    // folder is read.
    auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // b is written before a, yet a must come first in the result, so the order is by file name and
    // not by time. The ending is recognised in any letter case, notes.txt is passed over, and the
    // file in the subfolder is not listed.
    write(QStringLiteral("b.qeldata"), "table\tGRUnit\nkey\tCode\ncolumns\tCode\npcs\n");
    write(QStringLiteral("a.QELData"), "\xEF\xBB\xBFtable\tGRTax\nkey\tCode\ncolumns\tCode\nSTD\n");
    write(QStringLiteral("notes.txt"), "not data");
    write(QStringLiteral("forms/x.bas"), "' layout\n");

    const std::vector<TableData> files = qel::readTableDataFolder(dir.path());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].table, QStringLiteral("GRTax"));   // byte order mark dropped
    EXPECT_EQ(files[1].table, QStringLiteral("GRUnit"));
    EXPECT_EQ(files[1].file, dir.filePath(QStringLiteral("b.qeldata")));

    // The path counts from the folder of the data file. The 4 is the line that refers to it and
    // serves only for the error messages.
    EXPECT_EQ(qel::readReferencedFile(files[0], 4, QStringLiteral("forms/x.bas")), QStringLiteral("' layout\n"));
    // The paths climb out directly, climb out after entering a subfolder, are absolute, or point
    // into the Qt resources. The absolute one names a file that does exist inside the folder and
    // is refused all the same, since only relative paths are accepted.
    for (const QString& outside : {QStringLiteral("../x.bas"), QStringLiteral("forms/../../x.bas"), dir.filePath(QStringLiteral("forms/x.bas")),
                                   QStringLiteral(":/templates/setup/QELForms.qeldata")}) {
        try {
            qel::readReferencedFile(files[0], 4, outside);
            ADD_FAILURE() << outside.toStdString() << " was read";
        } catch (const qel::Error& e) {
            EXPECT_TRUE(e.description().contains(QStringLiteral("a.QELData, line 4: The file")))
                << e.description().toStdString();
            EXPECT_TRUE(e.description().endsWith(QStringLiteral("lies outside the data file's folder.")))
                << e.description().toStdString();
        }
    }
    try {
        // This path stays inside the folder, so the message speaks of reading and not of the
        // place.
        qel::readReferencedFile(files[0], 4, QStringLiteral("forms/missing.bas"));
        ADD_FAILURE() << "a missing file was read";
    } catch (const qel::Error& e) {
        EXPECT_TRUE(
            e.description().endsWith(QStringLiteral("a.QELData, line 4: The file forms/missing.bas cannot be read.")))
            << e.description().toStdString();
    }
    try {
        // Nothing has been read yet, so the message gives the file without a line.
        TableData::read(dir.filePath(QStringLiteral("none.qeldata")));
        ADD_FAILURE() << "a missing data file was read";
    } catch (const qel::Error& e) {
        EXPECT_TRUE(e.description().endsWith(QStringLiteral("none.qeldata: The file cannot be read.")))
            << e.description().toStdString();
    }
}

// A malformed file is refused in the user's language, naming the file, the
// line and, where one is at fault, the column.
TEST(TableData, FormatErrorsAreToldInTheUsersLanguage)
{
    qel::UIStrings::InitUIStrings();
    const QString head = QStringLiteral("table\tGRUnit\nkey\tCode\ncolumns\tCode\tName\n");
    // Here the whole message is compared, not just its beginning. The Estonian one repeats the
    // faulty line with its tab, the Latvian one names the column Name and lists the known escapes,
    // and the Finnish one has no line number because the text is empty.
    const struct {
        int language;
        QString text;
        QString message;
    } cases[] = {
        {qel::lang::Estonian, QStringLiteral("tabel\tGRUnit\n"),
         QStringLiteral(
             "Fail t.qeldata, rida 1: Oodati päiserida (table, key, mode või columns), mitte „tabel\tGRUnit“.")},
        {qel::lang::Latvian, head + QStringLiteral("pcs\tpiece\nkg\tkilo\\xgram\n"),
         QStringLiteral("Fails t.qeldata, rinda 5: Kolonnas Name šūnā ir nezināma atsoļa virkne (\\t \\n \\r \\\\ \\# "
                        "\\@ \\\").")},
        {qel::lang::Finnish, QString(), QStringLiteral("Tiedosto t.qeldata: Otsikko (table, key, columns) puuttuu.")},
    };
    for (const auto& c : cases) {
        // The language must be chosen before errorOf, which parses the text and returns the
        // finished message in one call.
        qel::UIStrings::setUILanguage(c.language);
        EXPECT_EQ(errorOf(c.text), c.message) << c.text.toStdString();
    }
}
