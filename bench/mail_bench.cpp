// Mass mail of 100 invoices to a local SMTP sink through the client (the
// print operation's mode 4: the function processor under its window, the
// mail options dialog confirmed, per invoice its recipient read, the subject
// filled from the invoice, its report exported as a PDF in a private folder,
// the message composed and sent over libcurl in a worker thread, the tally)
// against the same PDFs exported by the report engine and a message of the
// same parts sent with one plain libcurl call each. Both sides send to the
// same sink (tests/support/smtp-sink, plain SMTP on 127.0.0.1), so the
// sink's own time is on both. SQLite: the mail does not depend on the kind
// of database.
#include "measure.h"

#include "client/data/dataglobals.h"
#include "client/data/datamap.h"
#include "client/data/sdobject.h"
#include "client/data/sessions.h"
#include "client/document/docobject.h"
#include "client/document/document.h"
#include "client/document/forminfo.h"
#include "client/output/dataprint.h"
#include "client/output/documentreports.h"
#include "client/output/mailoptionsdialog.h"
#include "client/output/mailsettings.h"
#include "client/output/massmail.h"
#include "client/output/outputinstall.h"
#include "components/dataserver/access/users.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "components/report/database_source.h"
#include "components/report/definition_json.h"
#include "components/report/report_painter.h"
#include "components/report/report_run.h"
#include "shared/progress.h"
#include "support/smtp_sink.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <curl/curl.h>

using namespace qel;
using namespace qel::output;
namespace rep = qel::report;

namespace {

// One pass of either side mails this many. The benchmark names and the measure's title in main
// spell out 100, so they change together with it.
constexpr int kInvoices = 100;
// Invoices go round the partners by i % kPartners, so each partner gets 10 of the 100; plainSide
// works out the addresses by the same rule.
constexpr int kPartners = 10;

// The pointers are filled by main in the order the setup needs and released there by hand while
// the QApplication still exists.
QTemporaryDir* g_dir = nullptr;
qeltest::SmtpSink* g_sink = nullptr;
DataGlobalsPtr g_admin;
DocObjectPtr g_doc;
int32_t g_reportId = 0;
// Row ids in the order of insertion: entry i is the invoice numbered i + 1. plainSide relies on
// this to pair an id with its recipient and subject.
std::vector<int32_t> g_invoices;

// One line per invoice: its number and total.
QByteArray invoiceReport()
{
    // Both sides print from this one definition: prepareDatabase stores it in the report's row,
    // and plainSide compiles it directly. A change here therefore reaches both and keeps the ratio
    // comparable.
    rep::ReportDefinition d;
    d.title = QStringLiteral("Invoice");
    d.source.type = QStringLiteral("SDInvoice");
    d.source.order = QStringLiteral("DocNo");
    rep::ReportElement number;
    number.kind = rep::ElementKind::Field;
    number.text = QStringLiteral("DocNo");
    number.width = 60;
    number.height = 6;
    // The copy keeps kind, width and height, so just the field, its place and its format are set.
    // The number ends at 60 and the total starts at 70, which leaves a gap of 10.
    rep::ReportElement total = number;
    total.text = QStringLiteral("TotalAmount");
    total.x = 70;
    total.format = QStringLiteral("0.00");
    d.bands = {{rep::BandKind::Detail, 0, 8, {number, total}}};
    return rep::writeDefinition(d);
}

// The sink must be listening before this runs, because its port is written into the mail settings.
void prepareDatabase()
{
    const QString db = g_dir->path() + QStringLiteral("/bench.sqlite");
    g_admin = QELDataGlobals::create();
    // Logon returns 0 on success. Anything else ends the program here, since every later step
    // needs the session.
    if (g_admin->Logon(db, QStringLiteral("Admin"), QStringLiteral("secret"), ds::dbkind::SQLite,
                       logonopt::CreateStructure | logonopt::ConnectFlag) != 0)
        qFatal("%s", qPrintable(g_admin->ErrorDescription()));
    Sessions::publish(g_admin);
    const auto c = g_admin->QELConnect();

    MailServerSettings server;
    server.host = QStringLiteral("127.0.0.1");
    server.port = QString::number(g_sink->port());
    server.security = mail::Security::None;
    server.fromMail = QStringLiteral("sales@firma.ee");
    server.fromName = QStringLiteral("Firma");
    writeMailServer(*c, g_admin->UserID(), server);

    std::vector<int32_t> partners;
    for (int i = 0; i < kPartners; ++i)
        partners.push_back(c->insertRow(QStringLiteral("GRCompany"),
                                        {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("E_Mail")},
                                        {Variant(QStringLiteral("P%1").arg(i)), Variant(QStringLiteral("Partner %1").arg(i)),
                                         Variant(QStringLiteral("arved%1@partner.ee").arg(i))}));
    // For i = 0 this gives INV-0001, the first partner and 12.5; for i = 99 it gives INV-0100, the
    // tenth partner and 1250.
    for (int i = 0; i < kInvoices; ++i)
        g_invoices.push_back(c->insertRow(QStringLiteral("SDInvoice"),
                                          {QStringLiteral("DocNo"), QStringLiteral("IDPartner"), QStringLiteral("TotalAmount")},
                                          {Variant(QStringLiteral("INV-%1").arg(i + 1, 4, 10, QLatin1Char('0'))),
                                           Variant(partners[std::size_t(i % kPartners)]), Variant(12.5 * (i + 1))}));
    // The insert yields the id that massMailSide passes in its request; the definition is then
    // written to that row.
    g_reportId = c->insertRow(QStringLiteral("GRReport"),
                              {QStringLiteral("Name"), QStringLiteral("QELType"), QStringLiteral("DontShow")},
                              {Variant(QStringLiteral("Invoice")), Variant(QStringLiteral("SDInvoice")), Variant(false)});
    c->updateRow(QStringLiteral("GRReport"), g_reportId, {QStringLiteral("RepDescription")}, {Variant(invoiceReport())});
    // The subject is filled per invoice.
    c->Execute(QStringLiteral("DELETE FROM QELMOption WHERE Category LIKE 'Mailing.%'"), 0);
}

// Runs after prepareDatabase, because the rows loaded here are the invoices inserted there and the
// server comes from g_admin.
void prepareDocument()
{
    g_doc = QELDocObject::create();
    g_doc->setServerID(g_admin->serverID());
    SDObjectPtr data = SDObject::create();
    data->Init(QStringLiteral("SDInvoice"), g_admin->Server(), g_admin->serverID());
    // The numbers are padded to four digits, so sorting them as text gives the numeric order:
    // INV-0099 comes before INV-0100.
    data->Load(QStringLiteral("DocNo"), QString(), true);
    g_doc->setDataOB(data);
    g_doc->setFInfo(FormInfo::create());
}

// The list's 100 invoices selected and "Send to e-mail" confirmed as it comes.
void massMailSide(benchmark::State& state)
{
    // Taken once for all passes; finding the rows and collecting their bookmarks is repeated in
    // each pass and counts in its time.
    const ds::CachePtr cache = g_doc->DataOB()->Data();
    for (auto _ : state) {
        std::vector<Variant> rows;
        for (int32_t id : g_invoices) {
            // Find has to come before Bookmark, which is read for the row the cache then stands
            // on.
            cache->Find(QStringLiteral("ID=") + QString::number(id), 0);
            rows.push_back(cache->Bookmark());
        }
        g_doc->prnBookmark = rows.front();
        g_doc->prnSelBookmarks = rows;
        ReportPrintRequest request;
        request.mode = reportmode::MassMail;
        request.fromBrowser = true;
        request.reportId = g_reportId;
        // The report is given: no report selection to answer.
        request.showSelectionWindow = false;
        // A false result marks the run as failed. The reporter in measure.h leaves failed runs out
        // of its times, so they do not enter the median.
        if (!g_doc->reports()->DataPrint(request))
            state.SkipWithError("the mass mail did not run");
    }
}

// --- the plain side -------------------------------------------------------------------------------

struct Upload {
    // Borrowed, not owned: the message has to outlive the transfer.
    const QByteArray* bytes;
    // Bytes already handed over, from 0 up to the size of the message.
    qsizetype at = 0;
};

// libcurl's read callback: it copies no more than the buffer holds or the message has left, and
// returns that count. With a 16,384-byte buffer, a 40,000-byte message goes as 16,384, 16,384 and
// 7,232 bytes; a further call returns 0, which means the end of the data.
size_t readChunk(char* buffer, size_t size, size_t count, void* data)
{
    auto* u = static_cast<Upload*>(data);
    const qsizetype n = std::min<qsizetype>(qsizetype(size * count), u->bytes->size() - u->at);
    memcpy(buffer, u->bytes->constData() + u->at, size_t(n));
    u->at += n;
    return size_t(n);
}

// Puts the mail together by hand: headers, an empty text part and the PDF as an attachment. The
// short boundary is enough because the text part is empty and base64 has no hyphen, so no content
// line can look like a delimiter.
QByteArray plainMessage(const QString& to, const QString& subject, const QByteArray& pdf)
{
    QByteArray m;
    m += "From: Firma <sales@firma.ee>\r\nTo: " + to.toUtf8() + "\r\nSubject: " + subject.toUtf8() +
         "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
         "--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n\r\n"
         "--b\r\nContent-Type: application/pdf; name=\"Invoice.pdf\"\r\nContent-Transfer-Encoding: base64\r\n"
         "Content-Disposition: attachment; filename=\"Invoice.pdf\"\r\n\r\n";
    const QByteArray encoded = pdf.toBase64();
    // MIME allows at most 76 characters in a base64 line. The last piece may be shorter: 200
    // characters become lines of 76, 76 and 48.
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        m += encoded.mid(i, 76) + "\r\n";
    // The two trailing hyphens close the multipart body; without them the message would have no
    // end marker.
    m += "--b--\r\n";
    return m;
}

// Each call makes its own handle and so its own SMTP connection; true means that libcurl reported
// the whole transfer as successful.
bool plainSend(const QByteArray& to, const QByteArray& message)
{
    CURL* curl = curl_easy_init();
    const QByteArray url = "smtp://127.0.0.1:" + QByteArray::number(g_sink->port());
    curl_slist* rcpt = curl_slist_append(nullptr, to.constData());
    Upload upload{&message};
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, "sales@firma.ee");
    // libcurl keeps the pointer to this list and does not copy it, so the list is freed after the
    // transfer. The upload state is also passed by pointer and stays on the stack until then.
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readChunk);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    // The option is read as a variadic argument, so the cast to curl_off_t is required; a plain
    // int could be read with the wrong width.
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    const CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    return rc == CURLE_OK;
}

// Each invoice's report run by the engine for that one record, written as a
// PDF, read back and sent to the partner with one libcurl call.
void plainSide(benchmark::State& state)
{
    const auto c = g_admin->QELConnect();
    // Compiled once before the loop, so the time measured covers running the report and not
    // reading its definition.
    const rep::CompiledReport report(rep::readDefinition(invoiceReport()));
    const QString pdfPath = g_dir->path() + QStringLiteral("/plain.pdf");
    std::vector<std::pair<int32_t, QString>> recipients;
    // The addresses repeat the formula of prepareDatabase instead of being queried; if one
    // changes, the other must too.
    for (int i = 0; i < kInvoices; ++i)
        recipients.emplace_back(g_invoices[std::size_t(i)], QStringLiteral("arved%1@partner.ee").arg(i % kPartners));
    for (auto _ : state) {
        int i = 0;
        for (const auto& [id, to] : recipients) {
            rep::ConnectionCatalog catalog(c);
            rep::ConnectionRows rows(c);
            rep::DatabaseSource source(catalog, rows);
            rep::ReportRequest request;
            // Limits the run to a single invoice, so each PDF holds one record as its mail needs.
            request.ids = std::vector<int32_t>{id};
            rep::writePdf(rep::runReport(report, source, request), pdfPath);
            QFile file(pdfPath);
            file.open(QIODevice::ReadOnly);
            // The counter is raised before it is formatted, so the first subject is "Arve
            // INV-0001", the same text that the mass mail's subject expression gives for that
            // invoice.
            const QByteArray message =
                plainMessage(to, QStringLiteral("Arve INV-%1").arg(++i, 4, 10, QLatin1Char('0')), file.readAll());
            file.close();
            // All invoices use the same path, so the file is closed and removed before the next
            // one is written; this is part of the time measured.
            QFile::remove(pdfPath);
            if (!plainSend(to.toUtf8(), message))
                state.SkipWithError("the plain send failed");
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the QApplication is constructed, so the variable must be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Done before any transfer starts, since the mass mail sends from a worker thread and
    // libcurl's global setup should not first happen there.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    g_dir = new QTemporaryDir();
    g_sink = new qeltest::SmtpSink();
    if (!g_sink->start(qeltest::SmtpSink::Security::None))
        qFatal("the SMTP sink did not start: %s", qPrintable(g_sink->error()));
    ds::setPasswordCost(ds::PasswordCost::cheapest());
    ds::registerComponents();
    installDocumentModel();
    installReports();
    installMail();
    // The program's processor and its window; the dialog confirmed with the
    // subject filled per invoice; the summary taken.
    documentHooks().funcExecute = [](const ObjectPtr& target, const QString& name, const ObjectPtr& params,
                                     const QString& caption) {
        return std::make_shared<QelIProcessor>()->FuncExecute(target, name, params, caption);
    };
    // Answers every message box with 1 at once, so that no pass waits for a person.
    documentHooks().msgBox = [](const QString&, int32_t, const QString&) { return 1; };
    massMailUi().showOptions = [](QELMailOptions& dialog) {
        // An expression, not fixed text: the quoted constant is joined with the invoice's DocNo
        // field.
        dialog.txtSubject->setText(QStringLiteral("'Arve ' + DocNo"));
        dialog.cmdOK->click();
    };
    // Takes the list of problems without showing a window, which would otherwise hold up the run.
    massMailUi().showProblems = [](const QString&, const QString&, const QString&) {};
    prepareDatabase();
    prepareDocument();

    // One iteration is all 100 mails; the minimum time lets Google Benchmark repeat it until about
    // two seconds are filled.
    qelbench::timed("MassMail100Invoices/SQLite", massMailSide)->MinTime(2.0);
    qelbench::timed("PlainPdfAndCurl100Invoices/SQLite", plainSide)->MinTime(2.0);
    // Both names must match the registered ones exactly, because runMeasures looks up the times by
    // name and prints "-" when it finds none.
    qelbench::addMeasure({"Mass mail of 100 invoices to the SMTP sink, SQLite", 1.5, "MassMail100Invoices/SQLite",
                          "PlainPdfAndCurl100Invoices/SQLite"});
    const int rc = qelbench::runMeasures(argc, argv);

    // The document goes first, as it was built on the session's server; then the sessions and the
    // logon are let go. The temporary folder is deleted after them, because it holds the database
    // file.
    if (g_doc)
        g_doc->Cleanup();
    g_doc.reset();
    Sessions::clear();
    QELDataMap::instance().clear();
    g_admin.reset();
    g_sink->stop();
    delete g_sink;
    delete g_dir;
    curl_global_cleanup();
    return rc;
}
