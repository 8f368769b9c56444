// The form-definition file writer: its text against golden files (both
// styles, an empty form index, Null texts, quotes, form references found,
// unknown and oddly spelt, final line breaks), and the text run in the Basic
// engine against a stand-in for the forms table, which shows what an import
// gives back.
#include "client/document/formfile.h"

#include "formfile_standin.h"

#include "components/basic/engine.h"
#include "platform/error.h"
#include "support/error_of.h"
#include "support/qstring_print.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>

#include <map>

using namespace qel;
using namespace qel::formfile;

namespace {

using formfiletest::FormsStandIn;
using formfiletest::Row;
using formfiletest::runFile;

// The columns of the forms table (the ones the writer reads and the table
// has); a row of a case holds a value for some of them.
const QStringList kTableColumns = {
    QStringLiteral("ID"),       QStringLiteral("Name"),      QStringLiteral("Name_ENG"), QStringLiteral("Name_RUS"),
    QStringLiteral("Name_LAT"), QStringLiteral("Name_LIT"),  QStringLiteral("Name_FIN"), QStringLiteral("QelID"),
    QStringLiteral("Type"),     QStringLiteral("QELIndex"),  QStringLiteral("Code"),     QStringLiteral("DXCode"),
    QStringLiteral("HelpID"),   QStringLiteral("Comments"),  QStringLiteral("Layout"),   QStringLiteral("Script"),
    QStringLiteral("sys_flags"), QStringLiteral("xLeft"),    QStringLiteral("xTop"),     QStringLiteral("Width"),
    QStringLiteral("Height"),
};

// The forms the writer's list holds besides the row: ID -> form index.
const QHash<int32_t, QString> kSourceIndexes = {
    {17, QStringLiteral("IDX17")},
    {18, QStringLiteral("Bob's \"best\"")},
};

FormRow rowOf(const Row& values, const QStringList& columns = kTableColumns)
{
    FormRow row;
    row.field = [values, columns](const QString& column) -> std::optional<Variant> {
        if (!columns.contains(column, Qt::CaseInsensitive))
            return std::nullopt;
        for (const auto& [name, value] : values) {
            if (name.compare(column, Qt::CaseInsensitive) == 0)
                return value;
        }
        return Variant::null();
    };
    row.indexOfForm = [](int32_t id) -> std::optional<QString> {
        if (kSourceIndexes.contains(id))
            return kSourceIndexes.value(id);
        return std::nullopt;
    };
    return row;
}

// A full form: a form index with an apostrophe, texts with double quotes,
// Null translations, text columns ending with and without a line break, a
// lone LF and a TAB inside a line, and layout references of every kind.
Row invoiceRow()
{
    return Row{
        {QStringLiteral("ID"), Variant(40)},
        {QStringLiteral("Name"), Variant("Invoice")},
        {QStringLiteral("Name_ENG"), Variant("Say \"hi\"")},
        {QStringLiteral("Name_RUS"), Variant::null()},
        {QStringLiteral("Name_LAT"), Variant("R\u0113\u0137ins")},
        {QStringLiteral("Name_LIT"), Variant("")},
        {QStringLiteral("Name_FIN"), Variant("Lasku")},
        {QStringLiteral("QelID"), Variant("SDInvoice")},
        {QStringLiteral("Type"), Variant(2)},
        {QStringLiteral("QELIndex"), Variant("O'Brien")},
        {QStringLiteral("Code"), Variant("INV")},
        {QStringLiteral("DXCode"), Variant("DX'40")},
        {QStringLiteral("HelpID"), Variant(0)},
        {QStringLiteral("Comments"), Variant("a\r\nb\r\n")},
        {QStringLiteral("Layout"), Variant("With DS\r\n\t.IDLinkForm = 17\r\n\t.idlinkform=99\r\n"
                                           "  .LIDQELFORMS  =  18\r\n\t.Caption = \"x.IDLinkForm\"\r\nEnd With")},
        {QStringLiteral("Script"), Variant("Sub A()\r\n\tMsgBox \"x\tz\"\r\nEnd Sub\nrest")},
        {QStringLiteral("sys_flags"), Variant(3)},
        {QStringLiteral("xLeft"), Variant(120)},
        {QStringLiteral("xTop"), Variant(-15)},
        {QStringLiteral("Width"), Variant(9000)},
        {QStringLiteral("Height"), Variant::null()},
    };
}

// A form without a form index, with IDFirst (a column the table may have).
Row plainRow()
{
    return Row{
        {QStringLiteral("ID"), Variant(41)},
        {QStringLiteral("Name"), Variant("Plain")},
        {QStringLiteral("Name_ENG"), Variant::null()},
        {QStringLiteral("QelID"), Variant("GRArticle")},
        {QStringLiteral("Type"), Variant(1)},
        {QStringLiteral("QELIndex"), Variant::null()},
        {QStringLiteral("DXCode"), Variant("DX41")},
        {QStringLiteral("Comments"), Variant::null()},
        {QStringLiteral("Layout"), Variant("")},
        {QStringLiteral("IDFirst"), Variant(17)},
    };
}

QString goldenPath(const QString& name)
{
    return QStringLiteral(QEL_FORMFILE_GOLDEN_DIR "/") + name;
}

// Compares the text with the golden file byte for byte (UTF-8, CR LF). On a
// difference the text is left beside the test program as name.actual.
void expectGolden(const QString& text, const QString& name)
{
    QFile golden(goldenPath(name));
    EXPECT_TRUE(golden.open(QIODevice::ReadOnly)) << name.toStdString();
    const QByteArray expected = golden.readAll();
    const QByteArray actual = text.toUtf8();
    if (actual != expected) {
        QFile out(QDir::current().filePath(name + QStringLiteral(".actual")));
        if (out.open(QIODevice::WriteOnly))
            out.write(actual);
    }
    EXPECT_EQ(QString::fromUtf8(actual), QString::fromUtf8(expected)) << name.toStdString();
}

TEST(FormFileText, GoldenFiles)
{
    QStringList withIDFirst = kTableColumns;
    withIDFirst << QStringLiteral("IDFirst");
    const struct {
        const char* golden;
        Row row;
        QStringList columns;
        Style style;
    } cases[] = {
        {"invoice-linelist.qfm", invoiceRow(), kTableColumns, Style::LineList},
        {"invoice-array.qfm", invoiceRow(), kTableColumns, Style::Array},
        {"plain-linelist.qfm", plainRow(), withIDFirst, Style::LineList},
    };
    for (const auto& c : cases)
        expectGolden(formFileText(rowOf(c.row, c.columns), c.style), QString::fromLatin1(c.golden));
}

TEST(FormFileText, EveryLineEndsWithCrLfAndIsIndentedByTabs)
{
    for (Style style : {Style::LineList, Style::Array}) {
        const QString text = formFileText(rowOf(invoiceRow()), style);
        ASSERT_TRUE(text.endsWith(QLatin1String("\r\n\r\n")));
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        for (const QString& line : lines) {
            EXPECT_FALSE(line.contains(u'\r') || line.contains(u'\n')) << line.toStdString();
            // Only the array form's loop line begins with blanks.
            if (line.startsWith(u' ')) {
                EXPECT_TRUE(style == Style::Array && line.startsWith(QLatin1String("    Get"))) << line.toStdString();
            }
        }
    }
}

TEST(FormFileText, IDFirstWithoutItsFormGivesNoLookUp)
{
    Row row = plainRow();
    row[QStringLiteral("IDFirst")] = Variant(5);   // not in the list
    QStringList columns = kTableColumns;
    columns << QStringLiteral("IDFirst");
    const QString text = formFileText(rowOf(row, columns), Style::LineList);
    EXPECT_FALSE(text.contains(QLatin1String("If .Find(\"QELIndex")));
    EXPECT_TRUE(text.contains(QLatin1String("\t.Field(\"IDFirst\") = lQELIndexID\r\n")));
    // Without the column there is no IDFirst line at all.
    EXPECT_FALSE(formFileText(rowOf(plainRow()), Style::LineList).contains(QLatin1String("IDFirst")));
}

// A form index without a DXCode: no look-up of an empty DXCode, which would
// take over any form that has none.
TEST(FormFileText, NoEmptyDXCodeLookUp)
{
    Row row = invoiceRow();
    row[QStringLiteral("DXCode")] = Variant::null();
    const QString text = formFileText(rowOf(row), Style::LineList);
    EXPECT_TRUE(text.contains(QLatin1String("\tIf Not .Find(\" QELIndex = 'O''Brien'\") Then\r\n\t\t.AddNew\r\n"
                                            "\t\t.Field(\"QELIndex\") = \"O'Brien\"\r\n\tEnd If\r\n")));
    EXPECT_FALSE(text.contains(QLatin1String("DXCode = ")));
    // Run into a target with a form without DXCode: that form stays as it was.
    auto forms = std::make_shared<FormsStandIn>();
    forms->rows.push_back(Row{{QStringLiteral("ID"), Variant(3)}, {QStringLiteral("DXCode"), Variant("")}});
    ASSERT_EQ(runFile(text, forms), QString());
    ASSERT_EQ(forms->rows.size(), 2u);
    EXPECT_EQ(forms->rows[0].size(), 2u);
}

TEST(FormFileText, BadValuesRaiseTypeMismatch)
{
    Row badLayout = invoiceRow();
    badLayout[QStringLiteral("Layout")] = Variant("\t.IDLinkForm = seventeen\r\n");
    EXPECT_EQ(qeltest::errorOf([&] { formFileText(rowOf(badLayout), Style::LineList); }), err::TypeMismatch);
    Row badNumber = invoiceRow();
    badNumber[QStringLiteral("Width")] = Variant("wide");
    EXPECT_EQ(qeltest::errorOf([&] { formFileText(rowOf(badNumber), Style::Array); }), err::TypeMismatch);
}

TEST(FormFileText, BasicTextAndLines)
{
    const struct {
        const char* text;
        const char* expr;
    } exprs[] = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"a\tb", "\"a\tb\""},
        {"a\nb", "\"a\" & Chr(10) & \"b\""},
        {"\rx\r", "Chr(13) & \"x\" & Chr(13)"},
        {"\n", "Chr(10)"},
    };
    for (const auto& c : exprs)
        EXPECT_EQ(basicText(QString::fromUtf8(c.text)), QString::fromUtf8(c.expr)) << c.text;

    const struct {
        const char* text;
        QStringList lines;
        QStringList array;
    } splits[] = {
        {"a\r\nb", {"a", "b"}, {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b", ""}, {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}, {"a", "", "b"}},
        {"a\rb\nc", {"a\rb\nc"}, {"a\rb\nc"}},
        {"\r\n", {"", ""}, {""}},
    };
    for (const auto& c : splits) {
        EXPECT_EQ(textLines(QString::fromUtf8(c.text)), c.lines) << c.text;
        EXPECT_EQ(arrayLines(QString::fromUtf8(c.text)), c.array) << c.text;
    }
}

TEST(FormFileNames, CleanNamesAndTheirAnalysis)
{
    EXPECT_EQ(fileNameFor(QStringLiteral("Invoice"), QStringLiteral("SD12"), QStringLiteral("SDInvoice")),
              QStringLiteral("Invoice~SD12~SDInvoice.qfm"));
    EXPECT_EQ(fileNameFor(QStringLiteral("a~b/c\\d:e\tf\ng"), QStringLiteral("x~y"), QStringLiteral("T")),
              QStringLiteral("a_b_c_d_e_f_g~x_y~T.qfm"));
    // A cleaned name always analyses into its index and type.
    const NameParts back = analyseFileName(fileNameFor(QStringLiteral("A~B"), QStringLiteral("I:1"), QStringLiteral("T")));
    EXPECT_EQ(back.formIndex, QStringLiteral("I_1"));
    EXPECT_EQ(back.objectType, QStringLiteral("T"));

    const struct {
        const char* name;
        const char* index;
        const char* type;
    } names[] = {
        {"Invoice~IDX01~TYPE7.qfm", "IDX01", "TYPE7"},
        {"Invoice(IDX01)TYPE7.qfm", "IDX01", "TYPE7"},
        {"Invoice~IDX01~TYPE7.QFM", "IDX01", "TYPE7"},
        {"Invoice~IDX01~TYPE7", "IDX01", "TYPE7"},
        {"Invoice~~T.qfm", "", "T"},
        {"Invoice~IDX01.qfm", "", ""},
        {"Invoice.qfm", "", ""},
        {"Inv(oice.qfm", "", ""},
    };
    for (const auto& c : names) {
        const NameParts p = analyseFileName(QString::fromUtf8(c.name));
        EXPECT_EQ(p.formIndex, QString::fromUtf8(c.index)) << c.name;
        EXPECT_EQ(p.objectType, QString::fromUtf8(c.type)) << c.name;
    }

    EXPECT_EQ(lastPathPart(QStringLiteral("/home/u/f/Invoice~1~T.qfm")), QStringLiteral("Invoice~1~T.qfm"));
    EXPECT_EQ(lastPathPart(QStringLiteral("C:\\f\\a.qfm")), QStringLiteral("a.qfm"));
    EXPECT_EQ(lastPathPart(QStringLiteral("/home/u/f/")), QStringLiteral("f"));
    EXPECT_EQ(lastPathPart(QStringLiteral("a.qfm")), QStringLiteral("a.qfm"));
}

// ---------------------------------------------------------------- running the text

// The target database knows two of the referenced forms under other IDs.
std::shared_ptr<FormsStandIn> targetForms()
{
    auto forms = std::make_shared<FormsStandIn>();
    forms->rows.push_back(Row{{QStringLiteral("ID"), Variant(7)}, {QStringLiteral("QELIndex"), Variant("IDX17")}});
    forms->rows.push_back(
        Row{{QStringLiteral("ID"), Variant(8)}, {QStringLiteral("QELIndex"), Variant("Bob's \"best\"")}});
    return forms;
}

TEST(FormFileRun, LineListGivesEveryColumnBackExactly)
{
    auto forms = targetForms();
    ASSERT_EQ(runFile(formFileText(rowOf(invoiceRow()), Style::LineList), forms), QString());
    ASSERT_EQ(forms->rows.size(), 3u);
    const Row& added = forms->rows.back();
    const Row source = invoiceRow();
    for (const char* column : {"Name_ENG", "Name_LAT", "Name_LIT", "Name_FIN", "QELIndex", "Code", "DXCode", "Type",
                               "HelpID", "Comments", "Script", "xLeft", "xTop", "Width"}) {
        const QString c = QString::fromLatin1(column);
        EXPECT_EQ(added.at(c).toText(), source.at(c).toText()) << column;
    }
    EXPECT_TRUE(added.at(QStringLiteral("Name_RUS")).isNull());
    EXPECT_TRUE(added.at(QStringLiteral("Height")).isNull());
    EXPECT_EQ(added.at(QStringLiteral("Sys_Flags")).toLong(), 3);
    EXPECT_EQ(added.at(QStringLiteral("Name")).toText(), QStringLiteral("Caption from the name"));
    EXPECT_EQ(added.at(QStringLiteral("QELID")).toText(), QStringLiteral("SDInvoice"));
    // Columns the table lacks come back empty; the layout's references carry
    // the target's IDs (an unknown form 0), every other line as it was.
    EXPECT_EQ(added.at(QStringLiteral("UserScript")).toText(), QString());
    EXPECT_EQ(added.at(QStringLiteral("ObjectID")).toLong(), 0);
    EXPECT_EQ(added.at(QStringLiteral("Layout")).toText(),
              QStringLiteral("With DS\r\n\t.IDLinkForm = 7\r\n\t.IDLinkForm = 0\r\n  .lIDQELForms = 8\r\n"
                             "\t.Caption = \"x.IDLinkForm\"\r\nEnd With"));

    // A second run finds the row by its form index and adds nothing.
    ASSERT_EQ(runFile(formFileText(rowOf(invoiceRow()), Style::LineList), forms), QString());
    EXPECT_EQ(forms->rows.size(), 3u);
    EXPECT_EQ(forms->updates, 2);
}

TEST(FormFileRun, IdentityBlockFindsByIndexThenDXCode)
{
    // A target row with the DXCode but no form index is taken over.
    auto byCode = targetForms();
    byCode->rows.push_back(Row{{QStringLiteral("ID"), Variant(9)}, {QStringLiteral("DXCode"), Variant("DX'40")}});
    ASSERT_EQ(runFile(formFileText(rowOf(invoiceRow()), Style::Array), byCode), QString());
    ASSERT_EQ(byCode->rows.size(), 3u);
    EXPECT_EQ(byCode->rows.back().at(QStringLiteral("QELIndex")).toText(), QStringLiteral("O'Brien"));

    // A form without an index: matched by DXCode alone; IDFirst resolved.
    auto plain = targetForms();
    QStringList columns = kTableColumns;
    columns << QStringLiteral("IDFirst");
    ASSERT_EQ(runFile(formFileText(rowOf(plainRow(), columns), Style::LineList), plain), QString());
    ASSERT_EQ(plain->rows.size(), 3u);
    EXPECT_EQ(plain->rows.back().at(QStringLiteral("DXCode")).toText(), QStringLiteral("DX41"));
    EXPECT_EQ(plain->rows.back().at(QStringLiteral("IDFirst")).toLong(), 7);
    EXPECT_EQ(plain->rows.back().at(QStringLiteral("Layout")).toText(), QString());
    ASSERT_EQ(runFile(formFileText(rowOf(plainRow(), columns), Style::LineList), plain), QString());
    EXPECT_EQ(plain->rows.size(), 3u);
}

TEST(FormFileRun, ArrayFormEndsEveryLineWithALineBreak)
{
    auto forms = targetForms();
    ASSERT_EQ(runFile(formFileText(rowOf(invoiceRow()), Style::Array), forms), QString());
    const Row& added = forms->rows.back();
    // The array form's extra last element adds one more line break; a
    // reader of the file drops it.
    EXPECT_EQ(added.at(QStringLiteral("Comments")).toText(), QStringLiteral("a\r\nb\r\n\r\n"));
    EXPECT_EQ(added.at(QStringLiteral("Script")).toText(),
              QStringLiteral("Sub A()\r\n\tMsgBox \"x\tz\"\r\nEnd Sub\nrest\r\n\r\n"));
    EXPECT_EQ(added.at(QStringLiteral("Layout")).toText(),
              QStringLiteral("With DS\r\n\t.IDLinkForm = 7\r\n\t.IDLinkForm = 0\r\n  .lIDQELForms = 8\r\n"
                             "\t.Caption = \"x.IDLinkForm\"\r\nEnd With\r\n\r\n"));
}


}  // namespace
