// The template's reports on the demo database: every one reads with the
// engine's reader and prints, as the administrator and as the clerk (whose
// rights they run under), a printout for every document type and a list for
// every register; the invoice printout shows what the database holds; the
// builder takes a column of bytes from a file.
#include "template_fixture.h"

#include "../../components/report/report_fixture.h"
#include "support/error_of.h"
#include "support/pdf_text.h"

#include "components/dataserver/core/schema.h"
#include "components/report/amount_words.h"
#include "components/report/database_source.h"
#include "components/report/definition_json.h"
#include "components/report/report_layout.h"
#include "components/report/report_painter.h"
#include "components/report/report_run.h"
#include "components/report/report_texts.h"
#include "shared/tabledata.h"
#include "shared/templatebuild.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QSet>

namespace {

using namespace qel;
namespace rep = qel::report;
using tmpltest::TemplateTest;

// One row of GRReport. The code names the report and its PDF, the type is compared with the source
// type inside the definition, and the bytes are the definition as stored, not yet parsed.
struct StoredReport {
    QString code;
    QString type;
    QByteArray bytes;
};

// The reports as the user reads them through the server.
std::vector<StoredReport> storedReports(ds::QELConnect& c)
{
    ds::ReadRequest r;
    r.source = QStringLiteral("GRReport");
    // The order of these fields is a contract with the loop below, which reads the row by
    // position: 0 is the code, 1 the type, 2 the definition.
    r.fields = {QStringLiteral("Code"), QStringLiteral("QELType"), QStringLiteral("RepDescription")};
    r.order = QStringLiteral("Code");
    std::vector<StoredReport> out;
    // A null definition becomes an empty byte array instead of being skipped, so its row still
    // reaches the caller and counts among the reports.
    for (const auto& row : c.readRows(r).rows)
        out.push_back({row[0].toText(), row[1].toText(), row[2].isNull() ? QByteArray() : row[2].toBytes()});
    return out;
}

// The first IDs of a type the user reads.
std::vector<int32_t> firstIds(ds::QELConnect& c, const QString& type, int count)
{
    ds::ReadRequest r;
    r.source = type;
    r.fields = {QStringLiteral("ID")};
    // Sorting by ID makes the limit pick the same documents on each run, lowest first. The caller
    // relies on it when it takes the front of the list as the document printed first.
    r.order = QStringLiteral("ID");
    r.limit = count;
    std::vector<int32_t> out;
    for (const auto& row : c.readRows(r).rows)
        out.push_back(row[0].toLongOr(0));
    return out;
}

// Parses the definition, compiles it for the language and runs it over the given connection. The
// catalog and the rows both use that one connection, so the report sees what its user may see.
// Without ids no selection is passed on, which is how the registers are listed; with ids only
// those documents are asked for. The helpers live only for this call, while the document is
// returned by value.
rep::ReportDocument run(const std::shared_ptr<ds::QELConnect>& c, const QByteArray& bytes,
                        std::optional<std::vector<int32_t>> ids, const QString& language = QString())
{
    const rep::CompiledReport report(rep::readDefinition(bytes), language);
    rep::ConnectionCatalog catalog(c);
    rep::ConnectionRows rows(c);
    rep::DatabaseSource source(catalog, rows);
    rep::ReportRequest request;
    request.ids = std::move(ids);
    return rep::runReport(report, source, request);
}

QString money(double x)
{
    return QLocale::c().toString(x, 'f', 2);
}

// "#,##0.00" as the printouts write amounts.
QString grouped(double x)
{
    QLocale l = QLocale::c();
    // The C locale starts with the option that omits group separators. Setting the default options
    // drops it, so 1234.5 becomes "1,234.50".
    l.setNumberOptions(QLocale::DefaultNumberOptions);
    return l.toString(x, 'f', 2);
}

// The shared body is a void member so that it can use the fatal ASSERT macros and the fixture's
// database helpers and folder. A fatal failure leaves only that member, not the test that called
// it.
class TemplateReports : public TemplateTest {
protected:
    // Every stored report reads and prints as the user: a printout for
    // every document type, a list for every register. One test per user,
    // so each stays short on a busy machine.
    void printEveryReportAs(const QString& db, const char* user);
};

// Runs the stored reports through the user's own connection and checks the PDFs against figures
// read by SQL from the same database. Along the way it gathers the types it met, and at the end
// compares them with the types that ought to have a report.
void TemplateReports::printEveryReportAs(const QString& db, const char* user)
{
    const ds::SchemaPtr schema = ds::Schema::builtIn();
    // The expected lists come from the schema's Register flag, so a register newly added to the
    // schema makes this test fail until it has a report.
    QSet<QString> registers;
    for (const ds::Table& t : schema->tables())
        if (t.has(ds::tableflag::Register))
            registers.insert(t.name);
    // The expected printouts come from the data, not the schema: the distinct document names in
    // GRDocType.
    QSet<QString> documentTypes;
    for (const rawdb::Row& row : rows(db, QStringLiteral("SELECT DISTINCT DocName FROM GRDocType")))
        documentTypes.insert(row[0].toString());
    // The fixed count keeps the comparison at the end meaningful, since an empty or shortened
    // GRDocType would lower the expectation unnoticed. It must change together with the document
    // types.
    ASSERT_EQ(documentTypes.size(), 11);

    {
        SCOPED_TRACE(user);
        const ds::ServerPtr server = connect(db, QString::fromLatin1(user));
        ASSERT_TRUE(server);
        const std::shared_ptr<ds::QELConnect> c = server->Connection();
        const std::vector<StoredReport> reports = storedReports(*c);
        // The types met, split into printouts and lists. They are sets, so two reports on one type
        // count once.
        QSet<QString> printed, listed;
        for (const StoredReport& r : reports) {
            SCOPED_TRACE(r.code.toStdString());
            // The stored type alone decides the kind: a type found in GRDocType is a printout,
            // anything else is taken for a list. It is recorded before the report runs, so a
            // report that fails below is not also counted as missing.
            const bool printout = documentTypes.contains(r.type);
            (printout ? printed : listed).insert(r.type);
            // Declared outside the macro because the title is needed further down. The type inside
            // the definition must agree with the row's type, as the latter chooses the documents
            // and the table to count.
            rep::ReportDefinition def;
            ASSERT_NO_THROW(def = rep::readDefinition(r.bytes));
            EXPECT_EQ(def.source.type, r.type);
            // A printout of a few documents; a list of the whole register.
            std::optional<std::vector<int32_t>> ids;
            if (printout) {
                ids = firstIds(*c, r.type, 2);
                // Fatal, because the front of this list is read below when the document number is
                // looked up.
                ASSERT_FALSE(ids->empty()) << "the demo has documents of every type";
            }
            rep::ReportDocument doc;
            // A report that fails to run is noted with its error text and passed over, so the
            // remaining reports are still tried in the same run.
            try {
                doc = run(c, r.bytes, ids);
            } catch (const Error& e) {
                ADD_FAILURE() << e.description().toStdString();
                continue;
            }
            ASSERT_GE(doc.pageCount(), 1);
            const QString pdf = m_dir.filePath(QStringLiteral("%1-%2.pdf").arg(QLatin1String(user), r.code));
            rep::writePdf(doc, pdf);
            // The PDF must have as many pages as the layout counted. Only then do the page numbers
            // used below point at real pages; they start at 1.
            ASSERT_EQ(reptest::pdfPages(pdf), doc.pageCount());
            const int last = doc.pageCount();
            EXPECT_TRUE(reptest::pdfPageText(pdf, last)
                            .contains(QStringLiteral("Page %1 of %2").arg(last).arg(last)));
            const QString first = reptest::pdfPageText(pdf, 1);
            if (printout) {
                // The first page must carry the number of the first document asked for, so this
                // also checks that the printout starts with it.
                const QString docNo = value(db, QStringLiteral("SELECT DocNo FROM GDocument WHERE ID = %1").arg(ids->front()));
                EXPECT_TRUE(first.contains(docNo)) << docNo.toStdString();
            } else {
                EXPECT_TRUE(first.contains(def.title)) << def.title.toStdString();
                // The count is taken by SQL on the database, while the list was read through the
                // user's connection. Equal numbers therefore mean that the user's list left out no
                // row of the register.
                const QString records = QStringLiteral("Records: %1").arg(value(db, QStringLiteral("SELECT COUNT(*) FROM ") + r.type));
                EXPECT_TRUE(reptest::pdfPageText(pdf, last).contains(records)) << records.toStdString();
            }
        }
        // Set equality works both ways: it fails for a type without a report, and also for a
        // report on a type that is neither a document nor a register.
        EXPECT_EQ(printed, documentTypes);
        EXPECT_EQ(listed, registers);
    }
}

TEST_P(TemplateReports, EveryReportReadsAndPrintsForTheAdministrator)
{
    printEveryReportAs(demoCopy(), "Admin");
}

TEST_P(TemplateReports, EveryReportReadsAndPrintsForTheClerk)
{
    const QString db = demoCopy();
    printEveryReportAs(db, "Clerk");
    // Reports: all users read, change, add and print; the clerk reads and prints.
    const ds::ServerPtr admin = connect(db);
    const int32_t clerk = value(db, QStringLiteral("SELECT ID FROM QELUser WHERE Name = 'Clerk'")).toInt();
    // The mask asks for five rights, 158 in sum. User 0 stands for the rights all users have and
    // gets 142, which is 158 without 16; the clerk gets 130, which is 2 + 128.
    constexpr int32_t kAll = 2 | 4 | 8 | 16 | 128;
    EXPECT_EQ(admin->Connection()->ObjectRights(0, QStringLiteral("REPORT"), QString(), 0, kAll), 142);
    EXPECT_EQ(admin->Connection()->ObjectRights(clerk, QStringLiteral("REPORT"), QString(), 0, kAll), 130);
}

// Prints three invoices into one PDF, cuts the PDF back into invoices by their numbers, and
// compares each part with its rows, its VAT and its totals read by SQL.
TEST_P(TemplateReports, InvoicePrintoutShowsTheDatabasesRowsVatAndTotals)
{
    const QString db = demoCopy();
    const ds::ServerPtr server = connect(db, QStringLiteral("Clerk"));
    ASSERT_TRUE(server);
    // The three invoices with the most rows.
    std::vector<int32_t> ids;
    // The longest invoices are the likeliest to run over a page, which the page search below has
    // to cope with. The ID settles ties, so the choice stays the same between runs.
    for (const rawdb::Row& row :
         rows(db, QStringLiteral("SELECT IDSDInvoice FROM SDInvoiceRow GROUP BY IDSDInvoice "
                                 "ORDER BY COUNT(*) DESC, IDSDInvoice LIMIT 3")))
        ids.push_back(row[0].toInt());
    ASSERT_EQ(ids.size(), 3u);
    const std::vector<StoredReport> reports = storedReports(*server->Connection());
    const auto invoice = std::find_if(reports.begin(), reports.end(),
                                      [](const StoredReport& r) { return r.code == QLatin1String("SDInvoice"); });
    ASSERT_NE(invoice, reports.end());
    const rep::ReportDocument doc = run(server->Connection(), invoice->bytes, ids);
    const QString pdf = m_dir.filePath(QStringLiteral("invoices.pdf"));
    rep::writePdf(doc, pdf);
    const int pages = reptest::pdfPages(pdf);
    // At least one page for each of the three invoices, since the search below tells invoices
    // apart by whole pages.
    ASSERT_GE(pages, 3);
    std::vector<QString> texts;
    // Page numbers run through the whole PDF and do not start again with each invoice. The pages
    // count from 1, but their texts are stored from index 0.
    for (int p = 1; p <= pages; ++p) {
        texts.push_back(reptest::pdfPageText(pdf, p));
        EXPECT_TRUE(texts.back().contains(QStringLiteral("Page %1 of %2").arg(p).arg(pages))) << p;
    }
    const std::vector<qeltest::PdfWord> allWords = qeltest::pdfWords(pdf);
    for (int32_t id : ids) {
        SCOPED_TRACE(id);
        // Left joins keep the document's row even when its currency or partner is missing, and
        // at(0) throws if the document itself is not there.
        const rawdb::Row head =
            rows(db, QStringLiteral("SELECT g.DocNo, g.TotalAmount, c.Code, p.Name FROM GDocument g "
                                    "LEFT JOIN GRCurrency c ON c.ID = g.IDGRCurrency "
                                    "LEFT JOIN GRCompany p ON p.ID = g.IDPartner WHERE g.ID = %1").arg(id))
                .at(0);
        const QString docNo = head[0].toString();
        // The invoice's pages: from the one with its number to the next invoice's.
        QString text;
        QSet<int> invoicePages;
        bool in = false;
        // A page with the number switches the collecting on; a later page that has a "Partner"
        // caption but not this number belongs to the next invoice and ends it. A page with neither
        // is a continuation and is kept. For pages "A", continuation, "B", invoice A gets indexes
        // 0 and 1. The leading space keeps the number from matching the tail of a longer word.
        for (int p = 0; p < int(texts.size()); ++p) {
            const QString& page = texts[std::size_t(p)];
            if (page.contains(QStringLiteral(" ") + docNo))
                in = true;
            else if (in && page.contains(QStringLiteral("Partner")))
                break;
            if (in) {
                text += page;
                invoicePages.insert(p);
            }
        }
        std::vector<qeltest::PdfWord> words;
        // Keeps only the words on this invoice's pages, so a name printed on another invoice
        // cannot satisfy the checks. Both sides number the pages from 0.
        std::copy_if(allWords.begin(), allWords.end(), std::back_inserter(words),
                     [&](const qeltest::PdfWord& w) { return invoicePages.contains(w.page); });
        ASSERT_FALSE(text.isEmpty()) << docNo.toStdString();
        // Line breaks and runs of spaces become single spaces, so that a caption and its amount
        // can be searched for as one string.
        text = text.simplified();
        EXPECT_TRUE(text.contains(head[3].toString()));
        double net = 0, vat = 0;
        for (const rawdb::Row& row :
             rows(db, QStringLiteral("SELECT a.Name, r.Amount, r.VatAmount FROM SDInvoiceRow r "
                                     "JOIN GRArticle a ON a.ID = r.IDGRArticle WHERE r.IDSDInvoice = %1").arg(id))) {
            // An article name may wrap in its column, so it is looked for among the words of the
            // PDF and not as one unbroken piece of text. An amount is short enough for a plain
            // search.
            EXPECT_TRUE(qeltest::foundWhole(words, row[0].toString())) << row[0].toString().toStdString();
            EXPECT_TRUE(text.contains(grouped(row[1].toDouble()))) << money(row[1].toDouble()).toStdString();
            net += row[1].toDouble();
            vat += row[2].toDouble();
        }
        const double total = head[1].toDouble();
        // Net and VAT are summed here from the rows, while the total comes from the document's
        // head, so the printout is held against both sources.
        EXPECT_TRUE(text.contains(QStringLiteral("Total without VAT ") + grouped(net))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("VAT ") + grouped(vat)));
        EXPECT_TRUE(text.contains(QStringLiteral("Total %1 %2").arg(head[2].toString(), grouped(total))));
        // Compared in whole cents, because sums of doubles drift: 0.1 + 0.2 is not exactly 0.3,
        // but both are 30 cents.
        EXPECT_EQ(tmpltest::cents(net + vat), tmpltest::cents(total));
        EXPECT_TRUE(qeltest::foundWhole(words, rep::amountInWords(total, head[2].toString(), QStringLiteral("en"))));
    }
}

// Whether two stretches [a0, a1] and [b0, b1] lie apart by at least the gap.
bool apart(double a0, double a1, double b0, double b1, double gap)
{
    // Holds in either order of the two stretches. With a gap of 1.5, [10, 20] and [21.5, 30] are
    // apart, while [10, 20] and [21, 30] are not.
    return a1 + gap <= b0 || b1 + gap <= a0;
}

// The invoice prints every text whole in each language of the program: its
// captions, its title and the values of its longest article name and
// payment term are found in the PDF's words (wrapped in their column where
// they grow); no text on a page is wider or taller than its place (where it
// would be cut) or reaches past the right margin, and texts side by side keep
// a gap between them, as the preview shows them too.
TEST_P(TemplateReports, InvoicePrintsEveryTextWholeInEveryLanguage)
{
    const QString db = demoCopy();
    // The invoice with the article of the longest name, given the payment
    // term of the longest name.
    const int32_t id = rows(db, QStringLiteral("SELECT r.IDSDInvoice FROM SDInvoiceRow r JOIN GRArticle a ON "
                                               "a.ID = r.IDGRArticle ORDER BY length(a.Name) DESC, r.IDSDInvoice LIMIT 1"))
                           .at(0)[0]
                           .toInt();
    const rawdb::Row term = rows(db, QStringLiteral("SELECT ID, Name FROM GRTermPayment ORDER BY length(Name) DESC, ID LIMIT 1")).at(0);
    const QString setTerm =
        QStringLiteral("UPDATE SDInvoice SET IDGRTermPayment = %1 WHERE ID = %2").arg(term[0].toInt()).arg(id);
    // Written straight into the database before the clerk connects, so the report reads the
    // invoice with its new term.
    rows(db, setTerm);
    const ds::ServerPtr server = connect(db, QStringLiteral("Clerk"));
    ASSERT_TRUE(server);
    const rawdb::Row head = rows(db, QStringLiteral("SELECT g.DocNo, g.TotalAmount, c.Code, p.Name, t.Name FROM GDocument g "
                                                    "LEFT JOIN GRCurrency c ON c.ID = g.IDGRCurrency "
                                                    "LEFT JOIN GRCompany p ON p.ID = g.IDPartner "
                                                    "LEFT JOIN GRDocType t ON t.ID = g.IDGRDocType WHERE g.ID = %1").arg(id))
                                .at(0);
    // Names from the data are the same in each language, so they are gathered once; the captions,
    // title and amount in words are added per language below.
    std::vector<QString> values{head[3].toString(), term[1].toString()};
    for (const rawdb::Row& row : rows(db, QStringLiteral("SELECT a.Name FROM SDInvoiceRow r JOIN GRArticle a ON "
                                                         "a.ID = r.IDGRArticle WHERE r.IDSDInvoice = %1").arg(id)))
        values.push_back(row[0].toString());
    const std::vector<StoredReport> reports = storedReports(*server->Connection());
    const auto invoice = std::find_if(reports.begin(), reports.end(),
                                      [](const StoredReport& r) { return r.code == QLatin1String("SDInvoice"); });
    ASSERT_NE(invoice, reports.end());
    const rep::ReportDefinition definition = rep::readDefinition(invoice->bytes);
    for (const char* code : {"en", "et", "lv", "fi"}) {
        const QString language = QLatin1String(code);
        SCOPED_TRACE(language.toStdString());
        // Compiled here only to learn the captions in this language. The printing itself goes
        // through run(), which reads and compiles the same bytes again.
        const rep::CompiledReport compiled(definition, language);
        const rep::ReportTexts texts(definition.texts, language);
        std::vector<QString> expected = values;
        for (const rep::ReportBand& band : compiled.definition().bands)
            for (const rep::ReportElement& e : band.elements)
                if (e.kind == rep::ElementKind::Text)
                    expected.push_back(e.text);
        expected.push_back(texts(head[4].toString()) + QLatin1Char(' ') + head[0].toString());
        // The language for the words is asked of amountWordsLanguage and not assumed to be the
        // program's own code.
        expected.push_back(rep::amountInWords(head[1].toDouble(), head[2].toString(), rep::amountWordsLanguage(language)));
        const rep::ReportDocument doc = run(server->Connection(), invoice->bytes, std::vector<int32_t>{id}, language);
        const QString pdf = m_dir.filePath(language + QStringLiteral(".pdf"));
        rep::writePdf(doc, pdf);
        const std::vector<qeltest::PdfWord> words = qeltest::pdfWords(pdf);
        for (const QString& text : expected)
            EXPECT_TRUE(qeltest::foundWhole(words, text)) << text.toStdString();
        // The rightmost position a text's place may reach, measured in the same units as the
        // items' rectangles.
        const double right = doc.pageSize.width() - definition.page.marginRight;
        for (const rep::DisplayPage& page : doc.pages) {
            // Each text with the horizontal stretch it really covers. The pointers lead into this
            // page's items, so the page must not change while they are in use.
            std::vector<std::pair<const rep::DisplayItem*, std::pair<double, double>>> drawn;
            for (const rep::DisplayItem& item : page.items) {
                if (item.kind != rep::DisplayItem::Kind::Text || item.text.isEmpty())
                    continue;
                const double width = rep::textWidth(item.text, item.font);
                // A wrapped text has to fit in height, and each of its words must fit the width
                // alone, as breaking at spaces cannot make a single word narrower. An unwrapped
                // text must fit on one line. The 0.01 absorbs rounding.
                if (item.wrap) {
                    EXPECT_LE(rep::wrappedTextHeight(item.text, item.font, item.rect.width()), item.rect.height() + 0.01)
                        << item.text.toStdString();
                    for (const QString& word : item.text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                        EXPECT_LE(rep::textWidth(word, item.font), item.rect.width() + 0.01) << word.toStdString();
                } else
                    EXPECT_LE(width, item.rect.width() + 0.01) << item.text.toStdString();
                EXPECT_LE(item.rect.right(), right + 0.01) << item.text.toStdString();
                // A wrapped text's one-line width can exceed its column, so it is capped there. In
                // a place from 100 to 200, a text 30 wide covers 100 to 130 aligned left, 135 to
                // 165 centred and 170 to 200 aligned right.
                const double w = std::min(width, item.rect.width());
                const double x0 = item.align == rep::Align::Right    ? item.rect.right() - w
                                  : item.align == rep::Align::Center ? item.rect.center().x() - w / 2
                                                                     : item.rect.left();
                drawn.push_back({&item, {x0, x0 + w}});
            }
            for (std::size_t a = 0; a < drawn.size(); ++a)
                for (std::size_t b = a + 1; b < drawn.size(); ++b) {
                    const QRectF& ra = drawn[a].first->rect;
                    const QRectF& rb = drawn[b].first->rect;
                    // Texts one above the other need no gap at the side. Rectangles that merely
                    // touch, or overlap by no more than 0.01, count as separate lines.
                    if (ra.bottom() <= rb.top() + 0.01 || rb.bottom() <= ra.top() + 0.01)
                        continue;
                    EXPECT_TRUE(apart(drawn[a].second.first, drawn[a].second.second, drawn[b].second.first,
                                      drawn[b].second.second, 1.5))
                        << drawn[a].first->text.toStdString() << " / " << drawn[b].first->text.toStdString();
                }
        }
    }
}

// A column of bytes takes a file's bytes as they are; a plain cell in it is
// refused with the file and the line.
TEST_P(TemplateReports, BinaryColumnsTakeTheBytesOfAFile)
{
    const QString db = demoCopy();
    const ds::ServerPtr server = connect(db);
    ASSERT_TRUE(server);
    // The length is given because the zero byte would otherwise end the string: 23 characters of
    // JSON and 5 further bytes make 28. The zero, the bytes that are not valid UTF-8 and the line
    // end would show a detour through text.
    const QByteArray bytes("{\"format\":\"qel-report\"}\x00\xff\xfe\r\n", 28);
    QDir(m_dir.path()).mkpath(QStringLiteral("reports"));
    QFile f(m_dir.filePath(QStringLiteral("reports/x.qelreport")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const auto file = [&](const QString& cell) {
        return TableData::parse(QStringLiteral("table\tGRReport\nkey\tCode\ncolumns\tCode\tRepDescription\nZZ\t") + cell
                                    + QStringLiteral("\n"),
                                QStringLiteral("GRReport.qeldata"), m_dir.path());
    };
    applyTableData(*server, {file(QStringLiteral("@file:reports/x.qelreport"))});
    ds::ReadRequest r;
    r.source = QStringLiteral("GRReport");
    r.fields = {QStringLiteral("RepDescription")};
    r.filter = QStringLiteral("Code = 'ZZ'");
    const auto read = server->Connection()->readRows(r);
    ASSERT_EQ(read.rows.size(), 1u);
    EXPECT_EQ(read.rows[0][0].toBytes(), bytes);

    try {
        applyTableData(*server, {file(QStringLiteral("plain text"))});
        ADD_FAILURE() << "a plain cell in a column of bytes";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), TemplateDataError);
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("The file GRReport.qeldata, line 4: "))) << e.description().toStdString();
    }
    // A path that climbs out of the folder must end in FormatError. Parsing happens inside the
    // lambda too, so the error is caught whether parsing or applying raises it.
    EXPECT_EQ(qeltest::errorOf([&] { applyTableData(*server, {file(QStringLiteral("@file:../x.qelreport"))}); }),
              TableData::FormatError);
}

// Two files of one table with other columns (the rights all users have and
// those of one user): the second finds the row the first wrote by the key
// and writes only its own columns into it.
TEST_P(TemplateReports, TwoFilesOfOneTableGiveTheirOwnColumns)
{
    const QString db = demoCopy();
    const ds::ServerPtr server = connect(db);
    ASSERT_TRUE(server);
    // Both files share the table and the key and differ only in what follows "columns".
    const QString head = QStringLiteral("table\tQELUrights\nkey\tIDQELUser,Category,ObjectName\ncolumns\t");
    const TableData audits = TableData::parse(head + QStringLiteral("IDQELUser\tCategory\tObjectName\tAuditing\n"
                                                                    "0\tXTEST\t\"\"\t28\n"),
                                              QStringLiteral("a.qeldata"));
    // The header "IDQELUser>QELUser.Name" lets the cells name the user, and the ID is looked up
    // from the name, so the file does not depend on IDs.
    const TableData rights = TableData::parse(head + QStringLiteral("IDQELUser>QELUser.Name\tCategory\tObjectName\tGranted\tDenied\n"
                                                                    "Clerk\tXTEST\t\"\"\t130\t12\n"
                                                                    "Admin\tXTEST\t\"\"\t2\t0\n"),
                                              QStringLiteral("b.qeldata"));
    const TemplateCounts counts = applyTableData(*server, {audits, rights});
    // The keys differ in the user (0, Clerk and Admin), which makes three new rows. Applying both
    // files again finds them by key with equal values, so nothing is inserted or updated.
    EXPECT_EQ(counts.inserted, 3);
    const TemplateCounts again = applyTableData(*server, {audits, rights});
    EXPECT_EQ(again.inserted, 0);
    EXPECT_EQ(again.updated, 0);
    EXPECT_EQ(value(db, QStringLiteral("SELECT Auditing FROM QELUrights WHERE Category = 'XTEST' AND IDQELUser = 0")),
              QStringLiteral("28"));
    EXPECT_EQ(value(db, QStringLiteral("SELECT R.Granted FROM QELUrights R, QELUser U WHERE R.Category = 'XTEST' "
                                       "AND R.IDQELUser = U.ID AND U.Name = 'Clerk'")),
              QStringLiteral("130"));
}

// Parameterized tests run only once they are instantiated; without this line none of the tests
// above would run.
TEMPLATE_ON_BOTH(TemplateReports);

}  // namespace
