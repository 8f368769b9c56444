// The caption table of a layout over the template's own forms (the articles
// list, the purchase invoice with its header and rows): export, import,
// refusal of a table that does not match, and the file round trip.
#include "layout_run.h"

#include <QtCore/QFile>

#include <functional>

using namespace layouttest;

namespace {

// The comma operator calls registerLayoutClasses() for its effect and yields true, so the classes
// are registered during static initialisation, before a test runs a template's script.
const bool kStringsClassesRegistered = (registerLayoutClasses(), true);

// Builds a layout by running the form's own script, so the tests depend on the template files in
// the source tree. The final cast is unchecked: window must be one whose run leaves a DSInfo, as
// List and Sheet do here.
std::shared_ptr<DSInfo> templateLayout(const QString& form, LayoutWindow window)
{
    QFile f(QStringLiteral(QEL_TESTS_SOURCE_DIR "/../data/templates/setup/forms/%1.bas").arg(form));
    // EXPECT is used because gtest's ASSERT macros need a function returning void. A file that
    // does not open is recorded as a failure and the run goes on with empty text.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << form.toStdString();
    const RunResult r = runLayout(QString::fromUtf8(f.readAll()), window);
    EXPECT_TRUE(ranWell(r)) << form.toStdString();
    return std::static_pointer_cast<DSInfo>(r.layout);
}

// Each call reads and runs the template again, so a test may change its layout without affecting
// another one. The same holds for invoice().
std::shared_ptr<DSInfo> articles()
{
    return templateLayout(QStringLiteral("QELGRArticleList"), LayoutWindow::List);
}

std::shared_ptr<DSInfo> invoice()
{
    return templateLayout(QStringLiteral("QELPDInvoiceDoc"), LayoutWindow::Sheet);
}

// Folds only neighbouring rows of the same section. A section that came back later would be listed
// twice, so comparing the result also proves that each section's rows stand together.
QStringList sections(const CaptionTable& t)
{
    QStringList out;
    for (const QStringList& row : t)
        if (out.isEmpty() || out.back() != row[0])
            out << row[0];
    return out;
}

// Counts from index 0 up to the first place that holds no CellInfo, so cells behind a gap are not
// counted.
int cellRunLength(const Variant& cells)
{
    int n = 0;
    while (std::dynamic_pointer_cast<CellInfo>(arrayObject(cells, n)))
        ++n;
    return n;
}

// Puts a whole row into one readable literal. The columns are section, form or sheet, key, field,
// base text, Estonian, English, Russian, Latvian, Finnish and row number, at indexes 0 to 10.
QString joined(const QStringList& row)
{
    return row.join(u'|');
}

}  // namespace

TEST(LayoutStrings, ListExportsItsColumnsWithLanguagesEqualToTheBaseLeftEmpty)
{
    const auto ds = articles();
    const CaptionTable t = exportLayoutStrings(*ds, QStringLiteral("GRArticle"));
    ASSERT_EQ(t.size(), std::size_t(cellRunLength(ds->cellArray())));
    EXPECT_EQ(sections(t), QStringList{QStringLiteral("Loend")});
    // Estonian equals the base text: empty; Russian has no text: empty.
    EXPECT_EQ(joined(t[0]), QStringLiteral("Loend|GRArticle|1|Code|Kood||Code||Kods|Koodi|1"));
    // Row numbers count from 1 while cells count from 0, so row i describes cell i. This holds
    // because no column of the article list is skipped, as the size check above makes sure.
    for (std::size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i].size(), CaptionColumns);
        EXPECT_EQ(t[i][10], QString::number(i + 1));
        EXPECT_EQ(t[i][3], ds->cell(int32_t(i))->text(CellInfo::Expr));
    }
}

TEST(LayoutStrings, SheetExportsHeaderLabelsThenRowSheetColumns)
{
    const auto ds = invoice();
    const CaptionTable t = exportLayoutStrings(*ds, QStringLiteral("PDInvoice"));
    EXPECT_EQ(sections(t), (QStringList{QStringLiteral("P\u00e4is"), QStringLiteral("Read")}));
    // Labels only (Type 0), by their place; value cells carry no row.
    EXPECT_EQ(joined(t[0]), QStringLiteral("P\u00e4is|PDInvoice|0,0||Number||||Numurs|Numero|1"));
    // The key 0,2 is the pair of arguments cell() takes for this label. The row number still
    // follows on as 2, because the place between the labels gives no row.
    EXPECT_EQ(joined(t[1]), QStringLiteral("P\u00e4is|PDInvoice|0,2||Kuup\u00e4ev||Date||Datums|P\u00e4iv\u00e4m\u00e4\u00e4r\u00e4|2"));
    int rows = 0;
    for (const QStringList& row : t)
        if (row[0] == QLatin1String("Read")) {
            // Rows of the row sheet carry the sheet's name, not the form's, in the second column.
            EXPECT_EQ(row[1], QStringLiteral("PDInvoiceRow"));
            ++rows;
        }
    auto sheet = std::dynamic_pointer_cast<BrowInfo>(arrayObject(ds->browArray(), 0));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(rows, sheet->columnCount());
    // A multi-sheet layout has no table.
    EXPECT_TRUE(exportLayoutStrings(*MDInfo::make(), QStringLiteral("PDInvoice")).empty());
}

TEST(LayoutStrings, CaptionsStartingWithABracketAreNeitherExportedNorMatched)
{
    auto ds = articles();
    ds->cell(1)->setCaption(QStringLiteral("[hidden]"));
    const CaptionTable t = exportLayoutStrings(*ds, QStringLiteral("GRArticle"));
    ASSERT_GE(t.size(), std::size_t(2));
    // Keys count from 1, so the columns at indexes 0, 1 and 2 have keys 1, 2 and 3. With index 1
    // left out, the second table row has key 3.
    EXPECT_EQ(t[1][2], QStringLiteral("3"));  // the second column is skipped, keys keep their places
    CaptionTable edited = t;
    edited[1][8] = QStringLiteral("Vien\u012bba");
    // Import has to skip the same cells as export, or the rows would shift: the edited second row
    // must reach cell(2) and leave the bracketed cell(1) alone.
    ASSERT_TRUE(importLayoutStrings(*ds, QStringLiteral("GRArticle"), edited).ok());
    EXPECT_EQ(ds->cell(1)->caption(), QStringLiteral("[hidden]"));
    // Language numbers are not table columns: Latvian is column 8 in the table and language 6 in
    // the cell.
    EXPECT_EQ(ds->cell(2)->langText(CellInfo::Caption, 6), QStringLiteral("Vien\u012bba"));

    auto sheet = invoice();
    // Spaces before the bracket do not count, so this label is left out as well.
    sheet->cell(0, 2)->setExpr(QStringLiteral("  [Kuup\u00e4ev]"));
    const CaptionTable s = exportLayoutStrings(*sheet, QStringLiteral("PDInvoice"));
    for (const QStringList& row : s)
        EXPECT_NE(row[2], QStringLiteral("0,2"));
}

TEST(LayoutStrings, ImportWritesEveryLanguageColumnAndEmptyColumnsKeepTheLanguage)
{
    auto ds = invoice();
    CaptionTable t = exportLayoutStrings(*ds, QStringLiteral("PDInvoice"));
    std::size_t rowSheetRow = 0;
    // Stops at the first row of the row sheet, which the invoice is known to have, so that one
    // edit goes to a header label and one to a column caption.
    while (t[rowSheetRow][0] != QLatin1String("Read"))
        ++rowSheetRow;
    t[1][4] = QStringLiteral("Kuup\u00e4ev\tkell");   // base
    t[1][7] = QStringLiteral("\u0414\u0430\u0442\u0430");  // Russian, new
    t[1][8] = QString();                               // Latvian: unchanged
    t[rowSheetRow][6] = QStringLiteral("Item\r\nline");
    // Tabs and line breaks inside a text must reach the cells unchanged, which is why the edits
    // above contain them.
    const CaptionMismatch m = importLayoutStrings(*ds, QStringLiteral("PDInvoice"), t);
    ASSERT_TRUE(m.ok()) << m.row;
    const auto label = ds->cell(0, 2);
    EXPECT_EQ(label->langText(CellInfo::Expr, 0), QStringLiteral("Kuup\u00e4ev\tkell"));
    EXPECT_EQ(label->langText(CellInfo::Expr, 5), QStringLiteral("\u0414\u0430\u0442\u0430"));
    // The emptied column left the old text in place. An empty cell cannot be used to clear a
    // language.
    EXPECT_EQ(label->langText(CellInfo::Expr, 6), QStringLiteral("Datums"));
    EXPECT_EQ(label->langText(CellInfo::Expr, 3), QStringLiteral("Date"));
    auto sheet = std::dynamic_pointer_cast<BrowInfo>(arrayObject(ds->browArray(), 0));
    EXPECT_EQ(sheet->cell(0)->langText(CellInfo::Caption, 3), QStringLiteral("Item\r\nline"));
    // Exported again, the table is what was imported (up to the emptied Latvian).
    t[1][8] = QStringLiteral("Datums");
    t[1][5] = QStringLiteral("Kuup\u00e4ev");  // no longer equal to the base text
    EXPECT_EQ(exportLayoutStrings(*ds, QStringLiteral("PDInvoice")), t);
}

TEST(LayoutStrings, ATableThatDoesNotMatchChangesNothingAndNamesTheFirstDifferingRow)
{
    const auto original = invoice();
    const CaptionTable good = exportLayoutStrings(*original, QStringLiteral("PDInvoice"));
    ASSERT_GE(good.size(), std::size_t(4));
    // The row is counted from 1, as in the table's last column. For a missing or extra row it is
    // the first place where one table has a row and the other has none.
    struct Case {
        const char* what;
        std::function<void(CaptionTable&)> change;
        QString objectType;
        CaptionMismatch::Reason reason;
        int row;
    };
    const std::vector<Case> cases = {
        {"other key", [](CaptionTable& t) { t[2][2] = QStringLiteral("9,9"); }, QStringLiteral("PDInvoice"),
         CaptionMismatch::Differs, 3},
        {"rows swapped", [](CaptionTable& t) { std::swap(t[0], t[1]); }, QStringLiteral("PDInvoice"),
         CaptionMismatch::Differs, 1},
        {"other field", [](CaptionTable& t) { t.back()[3] = QStringLiteral("Other"); }, QStringLiteral("PDInvoice"),
         CaptionMismatch::Differs, int(good.size())},
        {"fewer rows", [](CaptionTable& t) { t.pop_back(); }, QStringLiteral("PDInvoice"),
         CaptionMismatch::MissingRow, int(good.size())},
        {"a row more", [](CaptionTable& t) { t.push_back(t.back()); }, QStringLiteral("PDInvoice"),
         CaptionMismatch::ExtraRow, int(good.size()) + 1},
        {"short row", [](CaptionTable& t) { t[1].removeLast(); }, QStringLiteral("PDInvoice"),
         CaptionMismatch::BadRow, 2},
        {"other form", [](CaptionTable&) {}, QStringLiteral("SDInvoice"), CaptionMismatch::Differs, 1},
    };
    for (const Case& c : cases) {
        auto ds = invoice();
        CaptionTable t = good;
        // Every base text is changed first, so an import that wrote some rows before noticing the
        // mismatch would show up in the layoutEquals() check below. The case's own change comes
        // after this.
        for (QStringList& row : t)
            row[4] = QStringLiteral("changed");
        c.change(t);
        const CaptionMismatch m = importLayoutStrings(*ds, c.objectType, t);
        EXPECT_EQ(m.reason, c.reason) << c.what;
        EXPECT_EQ(m.row, c.row) << c.what;
        QString difference;
        EXPECT_TRUE(layoutEquals(Variant(ds), Variant(original), &difference))
            << c.what << ": " << difference.toStdString();
    }
    // The case of letters does not matter.
    CaptionTable upper = good;
    // Field names in upper case and the form name in lower case must both still match their rows.
    for (QStringList& row : upper)
        row[3] = row[3].toUpper();
    auto ds = invoice();
    EXPECT_TRUE(importLayoutStrings(*ds, QStringLiteral("pdinvoice"), upper).ok());
    EXPECT_EQ(importLayoutStrings(*MDInfo::make(), QStringLiteral("PDInvoice"), good).reason,
              CaptionMismatch::NotSheetLayout);
}

TEST(LayoutStrings, TablesMergeOnlyTheirLanguageColumns)
{
    const CaptionTable base = exportLayoutStrings(*articles(), QStringLiteral("GRArticle"));
    CaptionTable edited = base;
    edited[0][8] = QStringLiteral("Kods2");
    // The row number is neither compared nor copied: the merge succeeds in spite of 77, and the
    // target keeps its 1.
    edited[0][10] = QStringLiteral("77");
    CaptionTable target = base;
    ASSERT_TRUE(mergeLanguageColumns(target, edited).ok());
    EXPECT_EQ(target[0][8], QStringLiteral("Kods2"));
    EXPECT_EQ(target[0][10], QStringLiteral("1"));
    // A changed key makes the second row differ, so the merge is refused with row 2 and the target
    // stays exactly as it was.
    edited[1][2] = QStringLiteral("x");
    const CaptionTable before = target;
    const CaptionMismatch m = mergeLanguageColumns(target, edited);
    EXPECT_EQ(m.row, 2);
    EXPECT_EQ(target, before);
}

TEST(LayoutStrings, TheFileRoundTripsByteForByte)
{
    CaptionTable t = exportLayoutStrings(*invoice(), QStringLiteral("PDInvoice"));
    // These cells cover what the file format must protect: a tab, CR LF, a lone LF, quotes, outer
    // spaces and letters outside ASCII.
    t[0][4] = QStringLiteral("Tab\there");
    t[0][6] = QStringLiteral("Two\r\nlines");
    t[1][6] = QStringLiteral("Lone\nfeed and \"quotes\"");
    t[1][8] = QStringLiteral(" padded ");
    t[2][9] = QStringLiteral("\u0160\u0101ds \u00f6\u00e4 \u0416");
    const QByteArray file = captionTableFile(t);
    // The file starts with the three bytes of the UTF-8 mark, directly followed by the header
    // line. Cells are separated by tabs and lines end with CR LF.
    ASSERT_TRUE(file.startsWith("\xEF\xBB\xBFSection\tForm or sheet\tKey\tField\tBase text\tEstonian\tEnglish\t"
                                "Russian\tLatvian\tFinnish\tRow\r\n"));
    // A cell with a tab, a line break, a quote or outer spaces is put in quotes, and quotes inside
    // it are doubled.
    EXPECT_TRUE(file.contains("\"Tab\there\""));
    EXPECT_TRUE(file.contains("\"Lone\nfeed and \"\"quotes\"\"\""));
    EXPECT_TRUE(file.contains("\" padded \""));
    CaptionTable read;
    int errorLine = 0;
    ASSERT_TRUE(readCaptionTableFile(file, &read, &errorLine)) << errorLine;
    EXPECT_EQ(read, t);
    EXPECT_EQ(captionTableFile(read), file);

    // A spreadsheet may drop the mark and write LF line ends.
    QByteArray plain = file.mid(3);
    // Only the header line matches, so the file now mixes LF and CR LF line ends. Reading into the
    // same table again must replace its rows, not add to them.
    plain.replace("Row\r\n", "Row\n");
    ASSERT_TRUE(readCaptionTableFile(plain, &read, &errorLine));
    EXPECT_EQ(read, t);
}

TEST(LayoutStrings, ABrokenFileNamesItsLine)
{
    const CaptionTable t = exportLayoutStrings(*articles(), QStringLiteral("GRArticle"));
    const struct {
        const char* what;
        QByteArray from, to;
        int line;
    } cases[] = {
        {"a cell fewer", "\t1\r\n", "1\r\n", 2},
        {"quote not closed", "Loend\tGRArticle\t3", "Loend\tGRArticle\t\"3", 4},
    };
    for (const auto& c : cases) {
        QByteArray file = captionTableFile(t);
        const qsizetype at = file.indexOf(c.from);
        ASSERT_GE(at, 0) << c.what;
        file.replace(at, c.from.size(), c.to);
        // Starts with an old row to prove that a failed read empties the table instead of leaving
        // earlier content in it.
        CaptionTable read{{QStringLiteral("old")}};
        int errorLine = 0;
        EXPECT_FALSE(readCaptionTableFile(file, &read, &errorLine)) << c.what;
        EXPECT_EQ(errorLine, c.line) << c.what;
        EXPECT_TRUE(read.empty()) << c.what;
    }
}
