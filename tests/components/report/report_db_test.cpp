// Invoice printouts read from a database through the data server, written to
// PDF and read back with pdftotext: one group per invoice on its own page,
// every row with its article, totals and VAT as the database sums them,
// page n of m; the caller's selection and IDs; the user's rights and row
// filter. On SQLite and PostgreSQL.
#include "report_fixture.h"

#include "../dataserver/ds_fixture.h"

#include "components/dataserver/core/rights.h"
#include "components/report/database_source.h"
#include "components/report/report_errors.h"
#include "components/report/report_painter.h"
#include "components/report/report_run.h"

#include "support/error_of.h"
#include "support/qstring_print.h"

#include <QtCore/QRegularExpression>

namespace rep = qel::report;
using qel::Variant;
using rep::BandKind;
using reptest::band;
using reptest::field;
using reptest::formula;

namespace {

// The report most tests here run. Their searches rely on its wording ("Invoice ", "Row ", "Total
// ", "Page n of m"), so a changed text must be changed there too.
rep::ReportDefinition invoicePrintout()
{
    rep::ReportDefinition d;
    d.title = QStringLiteral("Invoices");
    // Main table and its order, then row table and its order. The expected sequence of invoices
    // and of rows 1 to 70 rests on the two sort fields.
    d.source = {QStringLiteral("SDInvoice"), QStringLiteral("DocNo"), QStringLiteral("SDInvoiceRow"),
                QStringLiteral("SortNo")};
    // Grouping by ID gives each invoice its own header and footer, and makes Sum and Count in the
    // footer cover the rows of that one invoice.
    d.groups = {{QStringLiteral("{ID}"), true, false, 0}};
    d.bands = {
        band(BandKind::PageHeader, 12, {reptest::text(QStringLiteral("INVOICE"), 0, 60, 8)}),
        band(BandKind::GroupHeader, 14,
             {formula(QStringLiteral("\"Invoice \" & {DocNo}"), 0, 60), field(QStringLiteral("Partner.Name"), 70, 80),
              formula(QStringLiteral("Format({DocDate}, \"dd.MM.yyyy\")"), 150, 30)}),
        band(BandKind::Detail, 5,
             {formula(QStringLiteral("\"Row \" & {SDInvoiceRow.SortNo} & \" \" & {SDInvoiceRow.GRArticle.Name}"), 0, 80),
              formula(QStringLiteral("{SDInvoiceRow.Amount}"), 100, 30, QStringLiteral("0.00")),
              formula(QStringLiteral("{SDInvoiceRow.VatAmount}"), 140, 30, QStringLiteral("0.00"))}),
        band(BandKind::GroupFooter, 12,
             {formula(QStringLiteral("\"Total \" & Format(Sum({SDInvoiceRow.Amount}), \"0.00\") & \" VAT \" & "
                                     "Format(Sum({SDInvoiceRow.VatAmount}), \"0.00\") & \" rows \" & Count()"),
                      0, 150)}),
        band(BandKind::PageFooter, 8, {reptest::pageNofM(130, 50, QStringLiteral("Page %1 of %2"))}),
    };
    return d;
}

}  // namespace

// Adds companies, articles and three invoices to the clerk fixture as the administrator. Tests
// then print as one of the two users and search the text of the PDF.
class ReportDb : public dstest::ClerkTest {
protected:
    void SetUp() override
    {
        ClerkTest::SetUp();
        // A skip or fatal failure in the base class only leaves the base SetUp, so it has to be
        // checked here before the administrator's connection is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        auto c = admin->Connection();
        auto company = [&](const QString& name) {
            return c->insertRow(QStringLiteral("GRCompany"), {QStringLiteral("Code"), QStringLiteral("Name")},
                                {Variant(name.left(3)), Variant(name)});
        };
        // Names with letters outside ASCII take the whole way from the database through the report
        // into the PDF text.
        const int32_t apple = company(QStringLiteral("Õun OÜ"));
        const int32_t berg = company(QStringLiteral("Bergström AB"));
        std::vector<int32_t> articles;
        for (const char* name : {"Apples", "Pears", "Plums"})
            articles.push_back(c->insertRow(QStringLiteral("GRArticle"), {QStringLiteral("Code"), QStringLiteral("Name")},
                                            {Variant(QLatin1String(name).left(2)), Variant(QLatin1String(name))}));
        // Inserts one invoice whose row r has r times the price as its amount, and notes its ID.
        // The IDs are kept in the order of the calls, so ids[0] belongs to INV-1.
        auto invoice = [&](const char* no, int32_t partner, int rows, double price) {
            // Date 46100 counts days from 30.12.1899 and is the 19.03.2026 that the first test
            // looks for.
            const int32_t id = c->insertRow(
                QStringLiteral("SDInvoice"), {QStringLiteral("DocNo"), QStringLiteral("IDPartner"), QStringLiteral("DocDate")},
                {Variant(QLatin1String(no)), Variant(int(partner)), Variant::fromDate(46100)});
            for (int r = 1; r <= rows; ++r) {
                // Currency holds ten-thousandths. VAT is 22 percent rounded to whole cents: 10.25
                // * 22 is 225.5, rounded to 226 cents, times 100 gives 22600, or 2.26. With 4.51
                // for the second row, INV-1 comes to 30.75 and VAT 6.77.
                const double amount = price * r;
                c->insertRow(QStringLiteral("SDInvoiceRow"),
                             {QStringLiteral("IDSDInvoice"), QStringLiteral("SortNo"), QStringLiteral("IDGRArticle"),
                              QStringLiteral("Quantity"), QStringLiteral("Amount"), QStringLiteral("VatAmount")},
                             {Variant(int(id)), Variant(r), Variant(int(articles[std::size_t(r % 3)])), Variant(r),
                              Variant(qel::Currency{qint64(amount * 10000)}),
                              Variant(qel::Currency{qint64(std::round(amount * 22) * 100)})});
            }
            ids.push_back(id);
        };
        invoice("INV-1", apple, 2, 10.25);
        invoice("INV-2", berg, 3, 7);
        // 70 rows at a band height of 5 take 350, which the first test expects to spread over two
        // pages.
        invoice("INV-3", apple, 70, 1.5);   // more rows than a page holds
    }

    // The PDF of a run as the user (the admin or the clerk).
    QString print(const qel::ds::ServerPtr& as, const rep::ReportRequest& request = {},
                  const rep::ReportDefinition& d = invoicePrintout())
    {
        // Catalog and rows both use the connection of the given user, so that user's rights and
        // row filters decide what the report can read. An error raised on the way reaches the
        // caller.
        rep::ConnectionCatalog catalog(as->Connection());
        rep::ConnectionRows rows(as->Connection());
        rep::DatabaseSource source(catalog, rows);
        const rep::ReportDocument doc = rep::runReport(rep::CompiledReport(d), source, request);
        // The running number gives each print its own file, also when a test prints several times.
        const QString pdf = path(QStringLiteral("run%1.pdf").arg(++m_runs));
        rep::writePdf(doc, pdf);
        return pdf;
    }

    // "Total <sum> VAT <sum> rows <n>" of an invoice as the database sums it.
    QString totalLine(int32_t invoice) const
    {
        // Asks the database directly, past the report's own Sum and Count, so the two results are
        // reached independently. The single result row comes back as three values joined by
        // colons.
        const QString rows = dstest::rawRows(
            db, QStringLiteral("SELECT SUM(Amount), SUM(VatAmount), COUNT(*) FROM SDInvoiceRow WHERE IDSDInvoice = %1")
                    .arg(invoice));
        const QStringList parts = rows.split(QLatin1Char(':'));
        // Formatting both sums with two decimals matches the "0.00" in the report's footer,
        // however the backend writes its numbers. INV-1 gives "Total 30.75 VAT 6.77 rows 2".
        return QStringLiteral("Total %1 VAT %2 rows %3")
            .arg(parts[0].toDouble(), 0, 'f', 2)
            .arg(parts[1].toDouble(), 0, 'f', 2)
            .arg(parts[2]);
    }

    std::vector<int32_t> ids;
    int m_runs = 0;
};
DS_ON_BOTH_BACKENDS(ReportDb);

// Four pages are due: one each for INV-1 and INV-2 and two for INV-3.
TEST_P(ReportDb, InvoicesPrintOneGroupPerInvoiceWithTheDatabasesTotals)
{
    const QString pdf = print(admin);
    ASSERT_EQ(reptest::pdfPages(pdf), 4);
    const QString p1 = reptest::pdfPageText(pdf, 1), p2 = reptest::pdfPageText(pdf, 2);
    const QString p3 = reptest::pdfPageText(pdf, 3), p4 = reptest::pdfPageText(pdf, 4);
    EXPECT_TRUE(p1.contains(QStringLiteral("Invoice INV-1"))) << p1.toStdString();
    EXPECT_TRUE(p1.contains(QStringLiteral("Õun OÜ")));
    EXPECT_TRUE(p1.contains(QStringLiteral("19.03.2026")));
    EXPECT_TRUE(p1.contains(QStringLiteral("Row 1 Pears")));
    EXPECT_TRUE(p1.contains(QStringLiteral("Row 2 Plums")));
    // The amount of row 2, 10.25 * 2, with the trailing zero that the format asks for.
    EXPECT_TRUE(p1.contains(QStringLiteral("20.50")));
    EXPECT_TRUE(p1.contains(totalLine(ids[0]))) << totalLine(ids[0]).toStdString() << "\n" << p1.toStdString();
    // The next invoice must not begin on the page where the first one ends.
    EXPECT_FALSE(p1.contains(QStringLiteral("INV-2")));
    EXPECT_TRUE(p2.contains(QStringLiteral("Invoice INV-2")));
    EXPECT_TRUE(p2.contains(QStringLiteral("Bergström AB")));
    EXPECT_TRUE(p2.contains(totalLine(ids[1]))) << p2.toStdString();
    EXPECT_TRUE(p3.contains(QStringLiteral("Invoice INV-3")));
    // The group footer follows the last row, so the first page of INV-3 must not have a total yet.
    EXPECT_FALSE(p3.contains(QStringLiteral("Total ")));
    EXPECT_TRUE(p4.contains(totalLine(ids[2]))) << p4.toStdString();
    const QString pages[] = {p1, p2, p3, p4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(pages[i].contains(QStringLiteral("INVOICE")));
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Page %1 of 4").arg(i + 1))) << pages[i].toStdString();
    }
    // Every row of INV-3 once, in its order, across the two pages.
    const QRegularExpression row(QStringLiteral("Row (\\d+) "));
    // Numbers are gathered page by page. The footer's "rows 70" does not match the pattern, which
    // wants a capital R and the number between blanks.
    QList<int> seen;
    for (const QString& page : {p3, p4})
        for (auto it = row.globalMatch(page); it.hasNext();)
            seen << it.next().captured(1).toInt();
    // Has to stop the test on a wrong count, since the loop below indexes 70 entries.
    ASSERT_EQ(seen.size(), 70);
    for (int i = 0; i < 70; ++i)
        EXPECT_EQ(seen[i], i + 1);
}

TEST_P(ReportDb, TheCallersSelectionAndIdsChooseTheInvoices)
{
    struct Case {
        const char* name;
        rep::ReportRequest request;
        QStringList want;
    };
    // IDs alone, without a selection text, pick the first two invoices.
    rep::ReportRequest byIds;
    byIds.ids = std::vector<int32_t>{ids[0], ids[1]};
    rep::ReportRequest byText;
    // One half of the condition goes through the partner to a joined table, the other uses the
    // invoice's own field. Each finds one invoice.
    byText.selection = QStringLiteral("{SDInvoice.Partner.Name} = 'Bergström AB' OR {SDInvoice.DocNo} = 'INV-1'");
    rep::ReportRequest byInText;
    // The selection may also be written as plain SQL with a backquoted column, here with the ID of
    // INV-2 filled in.
    byInText.selection = QStringLiteral("SDInvoice.`ID` IN (%1)").arg(ids[1]);
    rep::ReportRequest none;
    // An empty list means no invoices. It differs from a list that was not set, with which the
    // default request prints all three.
    none.ids = std::vector<int32_t>{};
    rep::ReportRequest injected;
    injected.selection = QStringLiteral("{SDInvoice.DocNo} = {?No}");
    // The value contains quotes and must be compared as one whole text, which no DocNo equals.
    // Were it pasted into the condition, '1'='1' would hold for every row and all invoices would
    // print.
    injected.parameters.insert(QStringLiteral("no"), Variant(QStringLiteral("INV-1' OR '1'='1")));
    const Case cases[] = {
        {"ids", byIds, {QStringLiteral("INV-1"), QStringLiteral("INV-2")}},
        {"selection", byText, {QStringLiteral("INV-1"), QStringLiteral("INV-2")}},
        {"IN text", byInText, {QStringLiteral("INV-2")}},
        {"no ids", none, {}},
        {"quoted parameter", injected, {}},
    };
    for (const Case& c : cases) {
        const QString text = reptest::pdfText(print(admin, c.request));
        QStringList got;
        // The group header carries this text, so each printed invoice is found by its number, in
        // print order. An empty report yields an empty list.
        for (auto it = QRegularExpression(QStringLiteral("Invoice (INV-\\d)")).globalMatch(text); it.hasNext();)
            got << it.next().captured(1);
        EXPECT_EQ(got, c.want) << c.name;
    }
}

// Rights are granted step by step, and the same print is tried again in between to show which
// grant was still lacking.
TEST_P(ReportDb, TheUsersRightsAndRowFilterHold)
{
    using qel::ds::right::Read;
    // No read right on the invoices: nothing is read.
    EXPECT_EQ(qeltest::errorOf([&] { print(clerk); }), dserr::PermissionDenied);

    // The filter belongs to the right itself, with # standing for the invoice table, so the clerk
    // loses INV-2 although the request selects nothing.
    grant(clerkId, QStringLiteral("DOCUMENT"), QStringLiteral("SDInvoice"), Read, QStringLiteral("#.DocNo <> 'INV-2'"));
    grant(clerkId, QStringLiteral("REGISTER"), QStringLiteral("GRArticle"), Read);
    // The partners are not granted: the join to them is refused.
    EXPECT_EQ(qeltest::errorOf([&] { print(clerk); }), dserr::PermissionDenied);
    grant(clerkId, QStringLiteral("REGISTER"), QStringLiteral("GRCompany"), Read);
    const QString text = reptest::pdfText(print(clerk));
    EXPECT_TRUE(text.contains(QStringLiteral("Invoice INV-1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Invoice INV-3")));
    EXPECT_FALSE(text.contains(QStringLiteral("INV-2")));
    // One page for INV-1 and two for INV-3: the page total counts only what the clerk may see. The
    // invoice rows needed no grant of their own.
    EXPECT_TRUE(text.contains(QStringLiteral("Page 3 of 3")));

    // A secret column is no field, for an administrator too.
    rep::ReportDefinition secret = invoicePrintout();
    // Band 1 is the group header in invoicePrintout(), so the order of the bands there matters
    // here.
    secret.bands[1].elements.push_back(field(QStringLiteral("QELUser.PasswordHash"), 0, 10));
    EXPECT_EQ(qeltest::errorOf([&] { print(admin, {}, secret); }), rep::err::NoSuchField);
}

// The cash voucher goes in between two bank vouchers and must not be printed with them.
TEST_P(ReportDb, ATypeOfASharedTablePrintsItsOwnRows)
{
    auto c = admin->Connection();
    c->insertRow(QStringLiteral("VDBank"), {QStringLiteral("DocNo")}, {Variant(QStringLiteral("B-1"))});
    c->insertRow(QStringLiteral("VDCash"), {QStringLiteral("DocNo")}, {Variant(QStringLiteral("K-1"))});
    c->insertRow(QStringLiteral("VDBank"), {QStringLiteral("DocNo")}, {Variant(QStringLiteral("B-2"))});
    rep::ReportDefinition d;
    // No row table is given, so the detail band prints once per voucher. The descending order is
    // the reverse of the insert order, which shows that the sorting is applied.
    d.source = {QStringLiteral("VDBank"), QStringLiteral("DocNo DESC"), {}, {}};
    d.bands = {band(BandKind::Detail, 5, {formula(QStringLiteral("\"Voucher \" & {DocNo}"), 0, 60)})};
    const QString text = reptest::pdfText(print(admin, {}, d));
    QStringList got;
    // The pattern takes any voucher number, so a K-1 that slipped in would show up in the list.
    for (auto it = QRegularExpression(QStringLiteral("Voucher (\\S+)")).globalMatch(text); it.hasNext();)
        got << it.next().captured(1);
    EXPECT_EQ(got, (QStringList{QStringLiteral("B-2"), QStringLiteral("B-1")}));
}
