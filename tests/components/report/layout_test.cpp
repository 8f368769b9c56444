// The layout over fixed records: pages and their headers and footers, page
// n of m, groups with totals, new page and keep together, top-N, and the
// faults of formulas named by their element.
#include "report_fixture.h"

#include "components/report/picture_files.h"
#include "components/report/report_errors.h"
#include "components/report/report_layout.h"
#include "components/report/report_painter.h"
#include "components/report/report_run.h"

#include "support/error_of.h"
#include "support/qstring_print.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <sys/stat.h>

namespace rep = qel::report;
using qel::Variant;
using rep::BandKind;
using reptest::band;
using reptest::field;
using reptest::formula;
using reptest::pageNofM;
using reptest::text;

namespace {

// Invoices with rows: (invoice number, partner, row amount) per record.
rep::ReportRecords invoiceRows(const std::vector<std::tuple<int, const char*, double>>& rows)
{
    // The values of each record follow the order of these names, so a change here needs the same
    // change in the add call below.
    rep::ReportRecords r({QStringLiteral("DocNo"), QStringLiteral("Partner.Name"), QStringLiteral("SDInvoiceRow.Amount")});
    for (const auto& [no, partner, amount] : rows)
        r.add({Variant(no), Variant(QString::fromUtf8(partner)), Variant(amount)});
    return r;
}

// A4 with 10 mm margins: 277 mm between them.
rep::ReportDefinition invoiceReport()
{
    // Many tests start from this report and change it by position: bands[0] is the page header,
    // bands[2] the detail band and groups[0] the invoice group. Faults are expected as "band 3
    // element 2" too, so inserting or reordering bands here shifts what those tests touch and
    // expect.
    rep::ReportDefinition d;
    d.source.type = QStringLiteral("SDInvoice");
    d.page.marginTop = d.page.marginBottom = d.page.marginLeft = d.page.marginRight = 10;
    d.groups = {{QStringLiteral("{DocNo}"), false, false, 0}};
    // Page header and footer take 17 of the 277 mm, which leaves 260 mm. An invoice of n rows
    // fills 10 + 5n + 10 mm, and the tests on page breaks are worked out from these heights. The
    // same Sum gives the invoice's total in the group footer and the total of all in the report
    // footer: the band it stands in decides what it adds up.
    d.bands = {
        band(BandKind::PageHeader, 10, {text(QStringLiteral("Sales"), 0, 50)}),
        band(BandKind::GroupHeader, 10, {formula(QStringLiteral("\"Invoice \" & {DocNo}"), 0, 50)}),
        band(BandKind::Detail, 5, {field(QStringLiteral("SDInvoiceRow.Amount"), 0, 30)}),
        band(BandKind::GroupFooter, 10,
             {formula(QStringLiteral("\"Total \" & Format(Sum({SDInvoiceRow.Amount}), \"0.00\") & \" in \" & Count() & "
                                     "\" rows\""),
                      0, 80)}),
        band(BandKind::ReportFooter, 10,
             {formula(QStringLiteral("\"Grand \" & Format(Sum({SDInvoiceRow.Amount}), \"0.00\")"), 0, 80)}),
        band(BandKind::PageFooter, 7, {pageNofM(150, 40, QStringLiteral("Page %1 of %2"))}),
    };
    return d;
}

rep::ReportDocument lay(const rep::ReportDefinition& d, const rep::ReportRecords& r,
                        const rep::ParameterValues& p = {})
{
    // Compiles and lays out in one call, so a fault of either step leaves from here. No language
    // is given, so the texts print as the definition spells them.
    return rep::layoutReport(rep::CompiledReport(d), r, p);
}

// Every text of every page, pages joined by " | ".
QString allTexts(const rep::ReportDocument& doc)
{
    // Texts are joined in the order of the page's items, so comparing the result checks order as
    // well as content. A comma inside a text would look like two texts here.
    QStringList pages;
    for (int i = 0; i < doc.pageCount(); ++i)
        pages << doc.texts(i).join(QLatin1Char(','));
    return pages.join(QStringLiteral(" | "));
}

}  // namespace

TEST(ReportLayout, GroupsWithTheirTotalsAndPageNumbers)
{
    // The totals follow from the rows: 10 + 2.5 = 12.50 for invoice 1, 7.00 for invoice 2, 1 + 1 =
    // 2.00 for invoice 3, together 21.50. Row amounts have no pattern and print as 10 and 2.5.
    const rep::ReportDocument doc =
        lay(invoiceReport(), invoiceRows({{1, "A", 10}, {1, "A", 2.5}, {2, "B", 7}, {3, "C", 1}, {3, "C", 1}}));
    EXPECT_EQ(allTexts(doc), QStringLiteral("Sales,Invoice 1,10,2.5,Total 12.50 in 2 rows,Invoice 2,7,Total 7.00 in 1 "
                                            "rows,Invoice 3,1,1,Total 2.00 in 2 rows,Grand 21.50,Page 1 of 1"));
    EXPECT_DOUBLE_EQ(doc.pageSize.width(), 210);
    // The page footer sits at the bottom margin, the bands one below the other from the top margin.
    const rep::DisplayPage& page = doc.pages[0];
    // The footer is the last item of the page and sits at 297 - 10 - 7 = 280 mm however little the
    // page holds. The bands start at the margin of 10 mm: the page header takes 10 to 20, the
    // group header 20 to 30, and the rows follow every 5 mm. Element positions are relative to the
    // margin, so x = 0 lands at 10 mm.
    EXPECT_DOUBLE_EQ(page.items.back().rect.top(), 297 - 10 - 7);
    EXPECT_DOUBLE_EQ(page.items[0].rect.top(), 10);
    EXPECT_DOUBLE_EQ(page.items[1].rect.top(), 20);
    EXPECT_DOUBLE_EQ(page.items[2].rect.top(), 30);
    EXPECT_DOUBLE_EQ(page.items[3].rect.top(), 35);
    EXPECT_DOUBLE_EQ(page.items[0].rect.left(), 10);
}

// A run in a language prints the report's texts as its entries spell them in
// that language: texts, the page-count pattern, formats, quoted formula texts,
// Translate of a value (spelt in any of the entry's languages) and the title;
// amounts in words in the run's words where they have them, else in English.
// A text no entry holds, and a language no entry has, print as written.
TEST(ReportLayout, ARunPrintsTheReportsTextsInItsLanguage)
{
    rep::ReportDefinition d;
    d.title = QStringLiteral("Invoices");
    d.source.type = QStringLiteral("SDInvoice");
    d.bands = {
        band(BandKind::Detail, 5,
             {text(QStringLiteral("Sales"), 0, 20), text(QStringLiteral("Unknown"), 20, 20),
              formula(QStringLiteral("\"Invoice \" & {DocNo} & \" \" & Translate({Partner.Name})"), 40, 60),
              field(QStringLiteral("Day"), 100, 20), formula(QStringLiteral("AmountInWords(21, \"EUR\")"), 120, 80)}),
        band(BandKind::PageFooter, 7, {pageNofM(150, 40, QStringLiteral("Page %1 of %2"))}),
    };
    // Element 3 is the Day field. Its pattern is also the key of an entry below, so the date
    // changes its form with the language.
    d.bands[0].elements[3].format = QStringLiteral("yyyy-MM-dd");
    // An empty string stands for a language the entry lacks. It is left out instead of stored, so
    // that the run falls back to the text as written and does not print nothing.
    const auto entry = [](const char* en, const char* et, const char* lv, const char* fi) {
        rep::ReportTextEntry e;
        for (const auto& [language, text] : {std::pair{"en", en}, {"et", et}, {"lv", lv}, {"fi", fi}})
            if (*text)
                e.insert(QLatin1String(language), QString::fromUtf8(text));
        return e;
    };
    // A quoted text within a formula is matched whole, so "Invoice " needs its trailing space in
    // the key. "Sales" has no Finnish text and the page pattern no Latvian one, which gives both
    // languages a fallback to show; "Unknown" has no entry at all.
    d.texts = {entry("Invoices", "Arved", "Rēķini", "Laskut"), entry("Sales", "Müük", "Pārdošana", ""),
               entry("Invoice ", "Arve ", "Rēķins ", "Lasku "), entry("Page %1 of %2", "Lehekülg %1 / %2", "", "Sivu %1 / %2"),
               entry("yyyy-MM-dd", "dd.MM.yyyy", "dd.MM.yyyy", "d.M.yyyy"), entry("Buyer", "Ostja", "Pircējs", "Ostaja")};
    rep::ReportRecords records({QStringLiteral("DocNo"), QStringLiteral("Partner.Name"), QStringLiteral("Day")});
    // The value spelt in Estonian, as a database built in Estonian holds it.
    records.add({Variant(7), Variant(QStringLiteral("Ostja")), Variant::fromDate(46000)});
    struct Case {
        const char* language;
        const char* texts;
        const char* title;
    };
    // Translate finds the stored "Ostja" through its Estonian spelling and gives "Buyer" in
    // English and "Pircējs" in Latvian. With an empty language nothing is translated and it stays
    // "Ostja". Finnish has no words for amounts here, so that text is English while the rest of
    // the line is Finnish.
    const Case cases[] = {
        {"en", "Sales,Unknown,Invoice 7 Buyer,2025-12-09,Twenty-one EUR and 00/100,Page 1 of 1", "Invoices"},
        {"et", "Müük,Unknown,Arve 7 Ostja,09.12.2025,Kakskümmend üks EUR ja 00/100,Lehekülg 1 / 1", "Arved"},
        {"lv", "Pārdošana,Unknown,Rēķins 7 Pircējs,09.12.2025,Divdesmit viens EUR un 00/100,Page 1 of 1", "Rēķini"},
        {"fi", "Sales,Unknown,Lasku 7 Ostaja,9.12.2025,Twenty-one EUR and 00/100,Sivu 1 / 1", "Laskut"},
        {"", "Sales,Unknown,Invoice 7 Ostja,2025-12-09,Twenty-one EUR and 00/100,Page 1 of 1", "Invoices"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The language takes effect on compiling: the title is already translated before any page
        // is laid out. The same definition is compiled again for the next language, so it must
        // keep its texts as written.
        const rep::CompiledReport compiled(d, QLatin1String(c.language));
        EXPECT_EQ(compiled.definition().title, QString::fromUtf8(c.title));
        const rep::ReportDocument doc = rep::layoutReport(compiled, records, {});
        EXPECT_EQ(doc.texts(0).join(QLatin1Char(',')), QString::fromUtf8(c.texts));
    }
}

TEST(ReportLayout, ARunOverManyPagesCarriesEveryRecordOnceWithPageNOfM)
{
    // 277 mm: header 10, footer 7 -> 260 mm of 5 mm rows: 52 per page, less the group bands.
    std::vector<std::tuple<int, const char*, double>> rows;
    // The amounts are the numbers 0 to 199 in order, so a lost, doubled or misplaced row shows at
    // once. Their sum is 199 * 200 / 2 = 19900, the grand total expected at the end.
    for (int i = 0; i < 200; ++i)
        rows.emplace_back(1, "A", i);
    const rep::ReportDocument doc = lay(invoiceReport(), invoiceRows(rows));
    // The rows alone need 200 * 5 = 1000 mm, more than three pages of 260 mm can hold.
    ASSERT_GT(doc.pageCount(), 3);
    QStringList amounts;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const QStringList t = doc.texts(p);
        EXPECT_EQ(t.first(), QStringLiteral("Sales")) << p;
        EXPECT_EQ(t.last(), QStringLiteral("Page %1 of %2").arg(p + 1).arg(doc.pageCount()));
        // No item may reach below the bottom margin; the 1e-9 allows for rounding in the added
        // heights. The amounts are picked out by their width, since the detail field is the one
        // element of invoiceReport that is 30 mm wide. Another element of that width would get
        // mixed in.
        for (const rep::DisplayItem& i : doc.pages[std::size_t(p)].items) {
            EXPECT_LE(i.rect.bottom(), 297 - 10 + 1e-9);
            if (i.rect.width() == 30)
                amounts << i.text;
        }
    }
    // An assertion that ends the test, because the loop below indexes up to 199.
    ASSERT_EQ(amounts.size(), 200);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(amounts[i], QString::number(i));
    EXPECT_TRUE(doc.texts(doc.pageCount() - 1).contains(QStringLiteral("Grand 19900.00")));
}

TEST(ReportLayout, NewPageKeepTogetherAndTopN)
{
    struct Case {
        const char* name;
        bool newPage;
        bool keepTogether;
        int topN;
        int rowsOfFirst;   // the second invoice has 10 rows
        const char* pagesOfInvoices;   // the page each group header lands on
    };
    // With keep together and room enough the invoices need 30, 70 and 25 mm, 125 of the 260, so
    // none moves. In the keep together case above it, the second and third need 70 + 25 = 95 mm
    // and share page 2.
    const Case cases[] = {
        // The first invoice (10 + 46 * 5 + 10 mm) leaves 10 of 260 mm: the second group's header
        // fits there, its rows go on, the third group starts on page 2.
        {"plain", false, false, 0, 46, "1,1,2"},
        {"new page", true, false, 0, 2, "1,2,3"},
        // The second group (10 + 50 + 10 mm) does not fit in the 20 mm left: it moves to page 2.
        {"keep together", false, true, 0, 46, "1,2,2"},
        {"keep together, room enough", false, true, 0, 2, "1,1,1"},
        {"top 2", false, false, 2, 2, "1,1"},
    };
    for (const Case& c : cases) {
        // A fresh definition per case, so that the options of one case do not carry over to the
        // next.
        rep::ReportDefinition d = invoiceReport();
        d.groups[0].newPage = c.newPage;
        d.groups[0].keepTogether = c.keepTogether;
        d.groups[0].topN = c.topN;
        std::vector<std::tuple<int, const char*, double>> rows;
        for (int i = 0; i < c.rowsOfFirst; ++i)
            rows.emplace_back(1, "A", 1);
        for (int i = 0; i < 10; ++i)
            rows.emplace_back(2, "B", 2);
        rows.emplace_back(3, "C", 3);
        const rep::ReportDocument doc = lay(d, invoiceRows(rows));
        QStringList pages;
        // Notes the page of every group header. An invoice that runs on to the next page must add
        // no second entry: in the plain case the second one spans two pages and still counts once,
        // so "1,1,2" also shows that its header is not repeated.
        for (int p = 0; p < doc.pageCount(); ++p)
            for (const QString& t : doc.texts(p))
                if (t.startsWith(QLatin1String("Invoice ")))
                    pages << QString::number(p + 1);
        EXPECT_EQ(pages.join(QLatin1Char(',')), QString::fromUtf8(c.pagesOfInvoices)) << c.name;
        // Top-N does not pick the largest sums: invoice 3 adds up to 3, more than the 2 of invoice
        // 1, and is still the one left out. What remains is 2 * 1 + 10 * 2 = 22.
        if (c.topN == 2) {
            EXPECT_FALSE(allTexts(doc).contains(QStringLiteral("Invoice 3")));
            // The grand total is that of the groups shown.
            EXPECT_TRUE(allTexts(doc).contains(QStringLiteral("Grand 22.00"))) << allTexts(doc).toStdString();
        }
    }
}

TEST(ReportLayout, TheFirstGroupOfNewPageGroupsStaysBelowTheReportHeader)
{
    rep::ReportDefinition d = invoiceReport();
    // A page break before the very first group would leave the cover alone on page 1 and give
    // three pages. The break must come between groups, so two are expected.
    d.groups[0].newPage = true;
    // The band is appended after the footers and still prints right below the page header: its
    // kind decides the place, not its position in the list.
    d.bands.push_back(band(BandKind::ReportHeader, 20, {text(QStringLiteral("Cover"), 0, 50)}));
    const rep::ReportDocument doc = lay(d, invoiceRows({{1, "A", 1}, {2, "B", 2}}));
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_EQ(doc.texts(0).mid(0, 3), (QStringList{QStringLiteral("Sales"), QStringLiteral("Cover"), QStringLiteral("Invoice 1")}));
    EXPECT_EQ(doc.texts(1).mid(0, 2), (QStringList{QStringLiteral("Sales"), QStringLiteral("Invoice 2")}));
}

TEST(ReportLayout, PageTotalsAndNestedGroupTotals)
{
    rep::ReportDefinition d = invoiceReport();
    // Group 0 is the partner and group 1 the invoice within it. The last argument of band ties a
    // header or footer to one of them, and the same index names a group in Sum and Count.
    d.groups = {{QStringLiteral("{Partner.Name}"), false, false, 0}, {QStringLiteral("{DocNo}"), false, false, 0}};
    // Count(0) stands in a header, so the group's total must be known before its rows are printed.
    // In the invoice footer a plain Sum means that invoice and Sum(..., 0) its partner: "1: 3 of
    // 7" is 1 + 2 out of 1 + 2 + 4. The detail band prints nothing, yet its rows count. In the
    // page footer Sum covers the rows of the page, here all five, 31.
    d.bands = {
        band(BandKind::GroupHeader, 5, {formula(QStringLiteral("{Partner.Name} & \" has \" & Count(0)"), 0, 50)}, 0),
        band(BandKind::Detail, 5, {}),
        band(BandKind::GroupFooter, 5,
             {formula(QStringLiteral("{DocNo} & \": \" & Sum({SDInvoiceRow.Amount}) & \" of \" & Sum({SDInvoiceRow.Amount}, 0)"),
                      0, 80)},
             1),
        band(BandKind::PageFooter, 7, {formula(QStringLiteral("\"page sum \" & Sum({SDInvoiceRow.Amount})"), 0, 80)}),
    };
    const rep::ReportDocument doc =
        lay(d, invoiceRows({{1, "A", 1}, {1, "A", 2}, {2, "A", 4}, {3, "B", 8}, {3, "B", 16}}));
    EXPECT_EQ(allTexts(doc), QStringLiteral("A has 3,1: 3 of 7,2: 4 of 7,B has 2,3: 24 of 24,page sum 31"));
}

TEST(ReportLayout, NoRecordsStillGiveOnePage)
{
    // Without records there is no group and no detail, but the report and page bands still print.
    // Count and Sum must then give 0, not null, or the texts would read " invoices" and "Grand ".
    rep::ReportDefinition d = invoiceReport();
    d.bands.push_back(band(BandKind::ReportHeader, 5, {formula(QStringLiteral("Count() & \" invoices\""), 0, 40)}));
    const rep::ReportDocument doc = lay(d, invoiceRows({}));
    EXPECT_EQ(allTexts(doc), QStringLiteral("Sales,0 invoices,Grand 0.00,Page 1 of 1"));
}

TEST(ReportLayout, ParametersAndTheirDefaults)
{
    rep::ReportDefinition d = invoiceReport();
    // The source below returns just the amount, so the group key {DocNo} would find no field.
    d.groups.clear();
    // Defaults are written as text and converted by the parameter's type: "0.2" has to multiply as
    // a number and "2026-02-01" has to be formatted as a date.
    d.parameters = {{QStringLiteral("Rate"), {}, rep::ParameterType::Number, QStringLiteral("0.2"), {}},
                    {QStringLiteral("Title"), {}, rep::ParameterType::Text, QStringLiteral("Sales"), {}},
                    {QStringLiteral("Since"), {}, rep::ParameterType::Date, QStringLiteral("2026-02-01"), {}}};
    d.bands = {band(BandKind::Detail, 5,
                    {formula(QStringLiteral("{?Title} & \" \" & {SDInvoiceRow.Amount} * {?Rate} & \" \" & "
                                            "Format({?Since}, \"dd.MM.yyyy\")"),
                             0, 80)})};
    // Stands in for the database. It checks that the run asks for the paths its formulas use and
    // nothing more, then answers with one record whose single value matches the single path.
    class Fixed : public rep::ReportDataSource {
    public:
        rep::ReportRecords read(const rep::ReportDefinition&, const QStringList& paths, const rep::ReportRequest&) override
        {
            EXPECT_EQ(paths, (QStringList{QStringLiteral("SDInvoiceRow.Amount")}));
            rep::ReportRecords r(paths);
            r.add({Variant(10)});
            return r;
        }
    } source;
    rep::ReportRequest request;
    // Given in lower case for a parameter declared as "Title", so names must match regardless of
    // case. The given value replaces the default "Sales", while Rate and Since keep theirs: 10 *
    // 0.2 prints as 2.
    request.parameters.insert(QStringLiteral("title"), Variant(QStringLiteral("Given")));
    const rep::ReportDocument doc = rep::runReport(rep::CompiledReport(d), source, request);
    EXPECT_EQ(allTexts(doc), QStringLiteral("Given 2 01.02.2026"));

    // The request is empty this time, so the default is needed, and "many" is no number. The fault
    // counts against the definition, not the formula that reads it.
    d.parameters[0].defaultValue = QStringLiteral("many");
    EXPECT_EQ(qeltest::errorOf([&] { rep::runReport(rep::CompiledReport(d), source, {}); }), rep::err::BadDefinition);
}

TEST(ReportLayout, FormulaFaultsNameTheirElement)
{
    rep::ReportDefinition d = invoiceReport();
    // Bands and elements are counted from 1 in messages. The detail band is bands[2] and already
    // has one element, which makes this one "band 3 element 2". An incomplete formula must fail on
    // compiling, before there are any records.
    d.bands[2].elements.push_back(formula(QStringLiteral("{DocNo} +"), 40, 20));
    try {
        rep::CompiledReport c(d);
        ADD_FAILURE() << "a broken formula was taken";
    } catch (const qel::Error& e) {
        EXPECT_EQ(e.number(), rep::err::BadFormula);
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("band 3 element 2: "))) << e.description().toStdString();
    }
    d = invoiceReport();
    // This one parses, and fails when the partner "A" is multiplied. The place must be named in
    // the same way as for a fault of parsing. The definition is built anew first, since the broken
    // element is still in the old one.
    d.bands[2].elements.push_back(formula(QStringLiteral("{Partner.Name} * 2"), 40, 20));
    try {
        lay(d, invoiceRows({{1, "A", 1}}));
        ADD_FAILURE() << "a failing formula gave a page";
    } catch (const qel::Error& e) {
        EXPECT_EQ(e.number(), rep::err::BadFormula);
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("band 3 element 2: "))) << e.description().toStdString();
    }
    d = invoiceReport();
    d.groups[0].key = QStringLiteral("{Nowhere}");
    EXPECT_EQ(qeltest::errorOf([&] { lay(d, invoiceRows({{1, "A", 1}})); }), rep::err::NoSuchField);
}

TEST(ReportLayout, PathsAndParametersOfTheWholeReport)
{
    rep::ReportDefinition d = invoiceReport();
    // The page header is searched before the group key {DocNo}, so its spelling "docno" is the one
    // listed. {?Who} is listed too, although the definition declares no such parameter.
    d.bands[0].elements.push_back(formula(QStringLiteral("{?Who} & {docno}"), 0, 10));
    const rep::CompiledReport c(d);
    // The first spelling of a path is kept; the others are the same path.
    EXPECT_EQ(c.paths(), (QStringList{QStringLiteral("docno"), QStringLiteral("SDInvoiceRow.Amount")}));
    EXPECT_EQ(c.parameters(), QStringList{QStringLiteral("Who")});
}

namespace {

// A detail band of 10 mm: a partner name that can grow with a text below it,
// the amount suppressed when zero and the name again suppressed when empty,
// both framed.
rep::ReportDefinition growingReport()
{
    rep::ReportDefinition d;
    d.source.type = QStringLiteral("SDInvoice");
    d.page.marginTop = d.page.marginBottom = d.page.marginLeft = d.page.marginRight = 10;
    rep::ReportElement name = field(QStringLiteral("Partner.Name"), 0, 20);
    // Of the two elements showing the partner's name, this one alone may grow; the other keeps its
    // height even with a long name.
    name.canGrow = true;
    rep::ReportElement amount = field(QStringLiteral("SDInvoiceRow.Amount"), 100, 20);
    amount.suppressIfZero = true;
    amount.border = 0.2;
    rep::ReportElement again = field(QStringLiteral("Partner.Name"), 150, 40);
    again.suppressIfEmpty = true;
    again.border = 0.2;
    rep::ReportElement below = text(QStringLiteral("below"), 0, 20);
    below.y = 5;
    // The elements are listed in the order their texts are expected on the page: name, below,
    // amount, name again.
    d.bands = {band(BandKind::Detail, 10, {name, below, amount, again})};
    return d;
}

// Finds the nth text item with exactly this text, counted from 0. nth is lowered on matches alone,
// because && stops before it for other items. The result is nullptr if there are too few matches,
// and otherwise points into the page, so the document must outlive it.
const rep::DisplayItem* itemWith(const rep::DisplayPage& page, const QString& text, int nth = 0)
{
    for (const rep::DisplayItem& i : page.items)
        if (i.kind == rep::DisplayItem::Kind::Text && i.text == text && nth-- == 0)
            return &i;
    return nullptr;
}

}  // namespace

TEST(ReportLayout, AGrowingTextPushesWhatFollowsDownAndSuppressedValuesLeaveNothing)
{
    const QString longName = QStringLiteral("Alpha Beta Gamma Delta Epsilon Zeta Eta Theta Iota Kappa");
    // The bytes of toUtf8 last until the end of this statement; invoiceRows copies them into a
    // QString before that, so the pointer does not outlive them.
    const rep::ReportDocument doc =
        lay(growingReport(), invoiceRows({{1, longName.toUtf8().constData(), 0}, {2, "", 5}, {3, "Ox", 7}}));
    ASSERT_EQ(doc.pageCount(), 1);
    // Record 1 without its zero amount, record 2 without its empty second name.
    EXPECT_EQ(doc.texts(0), (QStringList{longName, QStringLiteral("below"), longName, QString(), QStringLiteral("below"),
                                         QStringLiteral("5"), QStringLiteral("Ox"), QStringLiteral("below"),
                                         QStringLiteral("7"), QStringLiteral("Ox")}));
    const rep::DisplayPage& page = doc.pages[0];
    const rep::DisplayItem* grown = itemWith(page, longName);
    ASSERT_TRUE(grown);
    // The wanted height is measured with the item's own font and width instead of being written as
    // a number, because it depends on the fonts of the machine.
    const double height = rep::wrappedTextHeight(longName, grown->font, 20);
    ASSERT_GT(height, 10.0);   // three lines at least
    EXPECT_TRUE(grown->wrap);
    EXPECT_EQ(grown->rect, QRectF(10, 10, 20, height));
    // The text below moved down by the growth; the next record starts below the grown band.
    EXPECT_EQ(itemWith(page, QStringLiteral("below"), 0)->rect, QRectF(10, 10 + height, 20, 5));
    // The first band starts at 10 and is 10 mm high, plus the growth of a text that was 5 mm high.
    // With a height of 15 mm, the text below would start at 25 and the next record at 10 + 10 + 10
    // = 30.
    const double second = 10 + 10 + (height - 5);
    EXPECT_EQ(itemWith(page, QStringLiteral("5"))->rect.top(), second);
    EXPECT_EQ(itemWith(page, QStringLiteral("below"), 1)->rect, QRectF(10, second + 5, 20, 5));
    // A short text keeps its height; elements beside a grown one stay where they were.
    EXPECT_EQ(itemWith(page, QStringLiteral("Ox"))->rect, QRectF(10, second + 10, 20, 5));
    EXPECT_EQ(itemWith(page, longName, 1)->rect, QRectF(160, 10, 40, 5));
    // Only the printed framed values have a frame.
    QStringList framed;
    for (const rep::DisplayItem& i : page.items)
        if (i.border > 0)
            framed << i.text;
    EXPECT_EQ(framed, (QStringList{longName, QStringLiteral("5"), QStringLiteral("7"), QStringLiteral("Ox")}));
}

TEST(ReportLayout, ABandThatGrowsPastThePageEndGoesToTheNextPage)
{
    // A5: 190 mm between the margins hold 19 bands of 10 mm.
    rep::ReportDefinition d = growingReport();
    d.page.paper = QStringLiteral("A5");
    struct Case {
        const char* last;   // the name of the 19th record
        int pages;
    };
    const Case cases[] = {{"Ox", 1}, {"Alpha Beta Gamma Delta Epsilon Zeta Eta Theta Iota Kappa", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        // Eighteen short records fill 180 of the 190 mm, so the last one has exactly 10 mm left. A
        // short name must still fit there without an early page break; a long one grows the band
        // beyond that, and the whole band moves.
        std::vector<std::tuple<int, const char*, double>> rows(18, {1, "Ox", 1});
        rows.emplace_back(2, c.last, 2);
        const rep::ReportDocument doc = lay(d, invoiceRows(rows));
        ASSERT_EQ(doc.pageCount(), c.pages);
        const rep::DisplayPage& last = doc.pages.back();
        // The 18 records before it show "Ox" twice each, as items 0 to 35, so item 36 is the first
        // name of the last record. The long name occurs in the last record alone, hence 0.
        const rep::DisplayItem* name = itemWith(last, QString::fromUtf8(c.last), c.pages == 1 ? 36 : 0);   // two per record
        ASSERT_TRUE(name);
        EXPECT_EQ(name->rect.top(), c.pages == 1 ? 10 + 18 * 10 : 10);
    }
}

TEST(ReportLayout, PrintDateAndUserNameAreThoseOfTheRun)
{
    rep::ReportDefinition d;
    d.source.type = QStringLiteral("SDInvoice");
    // The date is shown in two ways: as text built by Format inside the formula, and as a plain
    // value to which the element's own pattern applies.
    d.bands = {band(BandKind::ReportFooter, 10,
                    {formula(QStringLiteral("Format(PrintDate, \"dd.MM.yyyy\") & \" \" & UserName"), 0, 80),
                     formula(QStringLiteral("PrintDate"), 100, 40, QStringLiteral("yyyy-MM-dd"))})};
    const rep::ReportDocument doc = rep::layoutReport(rep::CompiledReport(d), invoiceRows({{1, "A", 1}}), {},
                                                      rep::PrintInfo{QDate(2026, 3, 4), QStringLiteral("clerk")});
    EXPECT_EQ(doc.texts(0), (QStringList{QStringLiteral("04.03.2026 clerk"), QStringLiteral("2026-03-04")}));
}

namespace {

// For a picture element the text holds the file's name, which is later looked up in the print
// info's folders.
rep::ReportElement picture(const QString& file)
{
    rep::ReportElement e;
    e.kind = rep::ElementKind::Picture;
    e.text = file;
    e.width = 30;
    e.height = 10;
    return e;
}

// A report of one picture laid out with pictures from one folder.
rep::ReportDocument withPicture(const QString& file, const QString& folder)
{
    rep::ReportDefinition d;
    d.source.type = QStringLiteral("SDInvoice");
    // The picture is the only element of the only band, so the test can take it as the first item
    // of the page.
    d.bands = {band(BandKind::ReportHeader, 10, {picture(file)})};
    rep::PrintInfo print;
    print.pictureFolders = {folder};
    return rep::layoutReport(rep::CompiledReport(d), invoiceRows({{1, "A", 1}}), {}, print);
}

}  // namespace

// Report files from outside name their pictures: only pictures in regular
// files below the report's folders are read, once; a path out of them, a
// pipe, a folder, a file too large or no picture at all is refused naming
// the element, and a pipe does not hang the run.
TEST(ReportLayout, PicturesComeOnlyFromRegularFilesInTheReportsFolders)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The report's folder lies one level below the temporary one, so that outside.png really
    // exists beside it. A refused "../outside.png" is then refused for its path and not for being
    // missing.
    const QString folder = root.filePath(QStringLiteral("report"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/dir.png")));
    QImage red(4, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(folder + QStringLiteral("/logo.png")));
    ASSERT_TRUE(red.save(folder + QStringLiteral("/sub/small.png")));
    ASSERT_TRUE(red.save(root.filePath(QStringLiteral("outside.png"))));
    // Two links that differ in their target: this one leads out of the folder and must be refused,
    // the next stays inside and must be read. The target decides, not the fact of being a link.
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("outside.png")), folder + QStringLiteral("/link.png")));
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/logo.png"), folder + QStringLiteral("/inside-link.png")));
    // Opening a pipe for reading blocks until something writes to it, and nothing here does. The
    // kind of file must therefore be checked without waiting on an open, or the test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe.png")).constData(), 0600), 0);
    {
        // The block closes both files before any report reads them. big.png is one byte over the
        // limit and holds no picture either, so its message also shows that the size is checked
        // before the content.
        QFile notes(folder + QStringLiteral("/notes.png"));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("not a picture");
        QFile big(folder + QStringLiteral("/big.png"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(rep::kMaxPictureBytes + 1));
    }
    struct Case {
        const char* file;
        const char* says;   // nullptr: laid out; "" : nothing to show, no fault
    };
    // A missing picture is no fault and leaves an item with an empty image. "sub/../logo.png"
    // would end at an existing picture inside the folder, yet any step upwards in the path is
    // refused.
    const Case cases[] = {
        {"logo.png", nullptr},
        {"sub/small.png", nullptr},
        {"inside-link.png", nullptr},
        {"missing.png", ""},
        {"/etc/passwd", "relative to the report's folder"},
        {"~/logo.png", "relative to the report's folder"},
        {"../outside.png", "must not leave the report's folder"},
        {"sub/../logo.png", "must not leave the report's folder"},
        {"link.png", "leads out of the report's folder"},
        {"pipe.png", "is no regular file"},
        {"dir.png", "is no regular file"},
        {"big.png", "is larger than 16 MB"},
        {"notes.png", "holds no picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            const rep::ReportDocument doc = withPicture(QString::fromUtf8(c.file), folder);
            // Getting here is right for the rows with nullptr or "" alone; those with a message
            // should have thrown. After this line says != nullptr therefore means the missing
            // picture, whose image must be null.
            ASSERT_TRUE(!c.says || !*c.says) << "taken";
            ASSERT_EQ(doc.pages.size(), 1u);
            const rep::DisplayItem& item = doc.pages[0].items.at(0);
            EXPECT_EQ(item.kind, rep::DisplayItem::Kind::Picture);
            EXPECT_EQ(item.image.isNull(), c.says != nullptr);
            if (!c.says) {
                EXPECT_EQ(item.image.size(), QSize(4, 2));
            }
        } catch (const qel::Error& e) {
            // The reverse check: a fault is right just for rows that carry a message, so a refused
            // logo.png or missing.png ends the test here with the reason.
            ASSERT_TRUE(c.says && *c.says) << e.description().toStdString();
            EXPECT_EQ(e.number(), rep::err::BadDefinition);
            EXPECT_TRUE(e.description().startsWith(QStringLiteral("band 1 element 1: the picture")))
                << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.says))) << e.description().toStdString();
        }
    }
}

// A text no page could hold and a run of more pages than allowed end the
// run with a fault saying so, before the text is measured or the pages
// fill the memory; a long text within the limit grows as before.
TEST(ReportLayout, HugeTextsAndTooManyPagesAreRefused)
{
    rep::ReportDefinition d;
    d.source.type = QStringLiteral("SDInvoice");
    rep::ReportElement name = field(QStringLiteral("Partner.Name"), 0, 60);
    name.canGrow = true;
    d.bands = {band(BandKind::Detail, 5, {name})};
    // The piece has 13 characters, so a million of them give the 13000000 that the message must
    // state.
    const QString huge = QStringLiteral("growing text ").repeated(1000000);   // 13 million characters
    rep::ReportRecords records({QStringLiteral("DocNo"), QStringLiteral("Partner.Name"), QStringLiteral("SDInvoiceRow.Amount")});
    records.add({Variant(1), Variant(huge), Variant(1.0)});
    try {
        lay(d, records);
        ADD_FAILURE() << "a text of 13 million characters was laid out";
    } catch (const qel::Error& e) {
        EXPECT_EQ(e.number(), rep::err::TooLarge);
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("band 1 element 1: the text has 13000000 characters")))
            << e.description().toStdString();
    }
    // The limit also holds for a fixed text written in the definition, not just for a growing
    // field filled from a record.
    d.bands[0].elements[0] = text(huge, 0, 60);
    EXPECT_EQ(qeltest::errorOf([&] { lay(d, invoiceRows({{1, "A", 1}})); }), rep::err::TooLarge);

    // 2000 times 5 characters make 10000, well within the limit. The growing field is put back in
    // place of the fixed text, and the run has to get through without a fault.
    rep::ReportRecords longer({QStringLiteral("DocNo"), QStringLiteral("Partner.Name"), QStringLiteral("SDInvoiceRow.Amount")});
    longer.add({Variant(1), Variant(QStringLiteral("word ").repeated(2000)), Variant(1.0)});
    d.bands[0].elements[0] = name;
    EXPECT_GT(lay(d, longer).pageCount(), 0);

    // One page per invoice: three invoices with room for two pages.
    rep::ReportDefinition pages = invoiceReport();
    pages.groups[0].newPage = true;
    rep::PrintInfo print;
    print.maxPages = 2;
    try {
        rep::layoutReport(rep::CompiledReport(pages), invoiceRows({{1, "A", 1}, {2, "B", 2}, {3, "C", 3}}), {}, print);
        ADD_FAILURE() << "a third page was laid out";
    } catch (const qel::Error& e) {
        EXPECT_EQ(e.number(), rep::err::TooLarge);
        EXPECT_TRUE(e.description().contains(QStringLiteral("more than 2 pages"))) << e.description().toStdString();
    }
    // The limit is inclusive: three pages pass with maxPages 3, while the same three were refused
    // with 2.
    print.maxPages = 3;
    EXPECT_EQ(rep::layoutReport(rep::CompiledReport(pages), invoiceRows({{1, "A", 1}, {2, "B", 2}, {3, "C", 3}}), {}, print)
                  .pageCount(),
              3);
}
