// Mass mail of a list's invoices at the local SMTP sink: one message per
// invoice to its partner with that invoice's report as a PDF (read back with
// pdftotext) and the subject filled per invoice; a check run sends nothing;
// Stop ends the run after the first message; blank and bad addresses are
// counted as such; the summary and the problem list. On SQLite and PostgreSQL.
#include "output_fixture.h"

#include "client/data/sdobject.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/output/mailoptionsdialog.h"
#include "client/output/mailmessages.h"
#include "client/output/mailrecipients.h"
#include "client/output/mailsettings.h"
#include "client/output/mailtemplate.h"
#include "client/output/mailtexts.h"
#include "client/output/massmail.h"
#include "client/output/outputinstall.h"
#include "client/output/dataprint.h"
#include "client/output/printalldialog.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "components/report/definition_json.h"
#include "shared/progress.h"
#include "shared/settings.h"
#include "shared/uistrings.h"

#include "support/pdf_text.h"
#include "support/qstring_print.h"
#include "support/smtp_sink.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

namespace rep = qel::report;
using namespace qel;
using namespace qel::output;

namespace {

// One line per invoice: its number.
QByteArray invoiceReport()
{
    // Built in code and stored by SetUp as the report row's RepDescription. The document number is
    // the only field printed, so the text of a PDF tells which invoice it was made for.
    rep::ReportDefinition d;
    d.title = QStringLiteral("Invoice");
    d.source.type = QStringLiteral("SDInvoice");
    d.source.order = QStringLiteral("DocNo");
    rep::ReportElement e;
    e.kind = rep::ElementKind::Field;
    e.text = QStringLiteral("DocNo");
    e.width = 60;
    e.height = 6;
    d.bands = {{rep::BandKind::Detail, 0, 8, {e}}};
    return rep::writeDefinition(d);
}

}  // namespace

namespace massmailtest {

// The progress callback a run gets from the function processor
// (IQELCallback.Notify): keeps the phases' texts and answers False (Stop)
// once the steps pass the limit.
class FakeProgress : public Object {
public:
    // Negative means the run is not stopped; zero or more is the number of AddValue steps answered
    // with True.
    int stopAfter = -1;
    // Counts only while stopAfter is zero or more: with the default -1 the test in Notify ends
    // before the increment and this stays 0.
    int steps = 0;
    QStringList phases;
    QString typeName() const override { return QStringLiteral("IQELCallback"); }

protected:
    // Calls by name reach this object through the table returned here, so Notify needs no C++
    // method of its own.
    const MemberTable* memberTable() const override
    {
        // Built once and shared by every FakeProgress, which is why the handler takes the object
        // as an argument instead of capturing this.
        static const MemberTable table(QStringLiteral("IQELCallback"), {
            {QStringLiteral("Notify"), nullptr, nullptr,
             [](Object& o, Args& a) -> Variant {
                 // The cast holds because only FakeProgress hands out this table.
                 auto& self = static_cast<FakeProgress&>(o);
                 // The code stands at index 1 and its value at index 2; index 0 is not looked at
                 // here.
                 const int32_t code = a.at(1).toLongOr(0);
                 // A run names a phase together with its maximum, so the SetMax texts in order are
                 // the list of phases. The call then goes on to the next test, which answers it
                 // with True.
                 if (code == notifycode::SetMax)
                     self.phases << a.at(2).toText();
                 // Only a step can be answered with Stop; the other notifications get True and do
                 // not count.
                 if (code != notifycode::AddValue)
                     return Variant(true);
                 // The increment comes after the comparison. With stopAfter 1 the first step
                 // compares 0 < 1 and goes on, the second compares 1 < 1 and answers False.
                 return Variant(self.stopAfter < 0 || self.steps++ < self.stopAfter);
             }},
        });
        return &table;
    }
};

}  // namespace massmailtest

using massmailtest::FakeProgress;

// Runs the whole path from the list to the SMTP sink. A test sets the fields that say how the
// dialogs are answered, calls mailInvoices, and then compares what the sink received and what the
// replaced hooks wrote into the other fields. The message boxes, the options dialog, the report
// selection and the problem list are answered by lambdas, so nothing waits for a user.
class MassMailTest : public outputtest::ReportsTest {
protected:
    void SetUp() override
    {
        outputtest::ReportsTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that call, so it has to be
        // asked for here before the connection and the hooks are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Installed before the hooks are replaced below, so the test's lambdas are the ones that
        // stay in place.
        installReports();
        installMail();
        // Copied before showProblems and showOptions are overwritten, for TearDown to put back.
        m_savedUi = massMailUi();
        // Keeps each prompt in the order shown and answers 1 to all of them. Tests count these
        // prompts, so an extra message box makes them fail.
        documentHooks().msgBox = [this](const QString& prompt, int32_t, const QString&) {
            m_messages << prompt;
            return 1;
        };
        // The function processor as the program runs it, its window and
        // Stop button replaced by the fake callback.
        documentHooks().funcExecute = [this](const ObjectPtr& target, const QString& name, const ObjectPtr& params,
                                             const QString& caption) {
            // Name and caption in one string, as "MassMail|" and the window's caption, so that one
            // comparison checks both.
            m_functions << name + QLatin1Char('|') + caption;
            // The parameters must be an IQELParamsImpl, as the cast's result is used at once. The
            // callback is shared with the fixture, so a test can set stopAfter before the run and
            // read the phases after it.
            std::dynamic_pointer_cast<ds::IQELParamsImpl>(params)->setItem(QStringLiteral("CallBack"),
                                                                            Variant(ObjectPtr(m_progress)));
            // Execute is called by name with the parameters first and the function's name second.
            Args args{Variant(params), Variant(name)};
            return target->call(QStringLiteral("Execute"), args);
        };
        // Takes the place of the problem window. The three fields stay empty when the run has
        // nothing to show, and tests rely on that.
        massMailUi().showProblems = [this](const QString& path, const QString& entries, const QString& details) {
            m_problemLog = path;
            m_problems = entries;
            m_problemDetails = details;
        };
        // Called again for a dialog that comes back after Check receivers; answer tells the two
        // showings apart by its counter.
        massMailUi().showOptions = [this](QELMailOptions& dialog) { answer(dialog); };
        // The report selection confirmed with the report offered and the choice the test sets.
        m_savedPrintAll = chooserRun<PrintAllDialog>();
        // Load comes before Availables and the options, which are read from the loaded dialog. A
        // choice without a button leaves the selection as offered. OK is clicked last, as it takes
        // the choice made before it.
        chooserRun<PrintAllDialog>() = [this](PrintAllDialog& dialog) {
            dialog.Load();
            m_offered = dialog.Availables();
            if (QRadioButton* option = dialog.option(m_recordChoice))
                option->click();
            dialog.okButton()->click();
        };

        // Started before the settings are written, because the port to write there is asked from
        // the running sink.
        ASSERT_TRUE(m_sink.start(qeltest::SmtpSink::Security::None)) << m_sink.error().toStdString();
        auto c = m_admin->QELConnect();
        // Written for the admin user, under whom the runs go. The address here is the envelope
        // sender the tests expect unless the owner company's address is asked for.
        MailServerSettings server;
        server.host = QStringLiteral("127.0.0.1");
        server.port = QString::number(m_sink.port());
        server.security = mail::Security::None;
        server.fromMail = QStringLiteral("sales@firma.ee");
        server.fromName = QStringLiteral("Firma");
        writeMailServer(*c, m_admin->UserID(), server);

        // Four partners for the four outcomes: P1 and P2 can be mailed, P3 has a blank address and
        // P4 has text that is not an address. The order matters, since tests use m_partners by
        // index.
        const QStringList company{QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("E_Mail")};
        m_partners << c->insertRow(QStringLiteral("GRCompany"), company,
                                   {Variant(QStringLiteral("P1")), Variant(QStringLiteral("Põld OÜ")),
                                    Variant(QStringLiteral("arved@pold.ee"))});
        m_partners << c->insertRow(QStringLiteral("GRCompany"), company,
                                   {Variant(QStringLiteral("P2")), Variant(QStringLiteral("Bērziņš SIA")),
                                    Variant(QStringLiteral("rekini@berzins.lv"))});
        m_partners << c->insertRow(QStringLiteral("GRCompany"), company,
                                   {Variant(QStringLiteral("P3")), Variant(QStringLiteral("Blank Oy")), Variant(QString())});
        m_partners << c->insertRow(QStringLiteral("GRCompany"), company,
                                   {Variant(QStringLiteral("P4")), Variant(QStringLiteral("Bad Oy")),
                                    Variant(QStringLiteral("not an address"))});
        const QStringList invoice{QStringLiteral("DocNo"), QStringLiteral("IDPartner")};
        // Index of the partner for each invoice: INV-1 and INV-2 belong to P1, INV-3 to P2, INV-4
        // to P3 and INV-5 to P4. So mailInvoices({0, 2, 3}) takes one invoice each of P1, P2 and
        // P3.
        const int partnerOf[] = {0, 0, 1, 2, 3};
        for (int i = 0; i < 5; ++i)
            m_invoices << c->insertRow(QStringLiteral("SDInvoice"), invoice,
                                       {Variant(QStringLiteral("INV-%1").arg(i + 1)), Variant(m_partners[partnerOf[i]])});
        m_reportId = addReport(QStringLiteral("Invoice"), QStringLiteral("SDInvoice"));
        // The report row is made first and its definition stored after, under the id that the
        // print requests then name.
        c->updateRow(QStringLiteral("GRReport"), m_reportId, {QStringLiteral("RepDescription")}, {Variant(invoiceReport())});

        m_doc = QELDocObject::create();
        m_doc->setServerID(m_server);
        // The list behind the document, holding all five invoices. It must be loaded before
        // mailInvoices, which looks up its rows in this data.
        SDObjectPtr data = SDObject::create();
        data->Init(QStringLiteral("SDInvoice"), m_admin->Server(), m_server);
        data->Load(QStringLiteral("DocNo"), QString(), true);
        m_doc->setDataOB(data);
        m_doc->setFInfo(FormInfo::create());
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp was skipped or failed part way, so each step here has to
        // work on fields still at their defaults.
        massMailUi() = m_savedUi;
        chooserRun<PrintAllDialog>() = m_savedPrintAll;
        mailOutput() = nullptr;
        // The hooks are global and several of these lambdas hold this fixture's address, so they
        // have to be gone before the fixture is destroyed.
        documentHooks().msgBox = nullptr;
        documentHooks().funcExecute = nullptr;
        documentHooks().massMail = nullptr;
        documentHooks().sendMail = nullptr;
        documentHooks().newReports = nullptr;
        dataHooks().newReportManager = nullptr;
        dataHooks().newReportList = nullptr;
        // Null when SetUp returned before the document was made.
        if (m_doc)
            m_doc->Cleanup();
        // Released before the base TearDown, because its data was opened on the connection that
        // the base class provides.
        m_doc.reset();
        m_sink.stop();
        outputtest::ReportsTest::TearDown();
    }

    // The dialog as the user fills it: the subject typed, then OK or Check receivers.
    void answer(QELMailOptions& dialog)
    {
        // Shown and made active first, so that the simulated clicks and typing reach visible,
        // focusable widgets.
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // mailInvoices sets the counter to 0, so the first showing counts 1 and falls through to
        // the filling below. A second showing within the same run counts 2 and is only read and
        // closed.
        if (++m_dialogShows > 1) {
            // Back after Check receivers, as the user left it: send or cancel now.
            m_againSubject = dialog.txtSubject->text();
            QTest::mouseClick(m_thenSend ? dialog.cmdOK : dialog.cmdCancel, Qt::LeftButton);
            return;
        }
        // What the dialog offers is read before anything is typed, or the tests would see their
        // own input.
        m_dialogTo = dialog.txtTo->text();
        m_dialogAttachment = dialog.txtAttachment->text();
        m_dialogSubject = dialog.txtSubject->text();
        m_dialogMessage = dialog.txtMessage->toPlainText();
        // An empty m_subject leaves the offered subject as it is, which the tests on remembered
        // texts and default names need.
        if (!m_subject.isEmpty())
            outputtest::typeInto(dialog.txtSubject, m_subject);
        // A click at the widget's centre can miss: a check box reacts only on its box and label,
        // and the widget may be wider than these. Four pixels from the left edge at half height
        // lands on the box.
        if (m_allToOne)
            QTest::mouseClick(dialog.chkSendAll2One, Qt::LeftButton, {}, QPoint(4, dialog.chkSendAll2One->height() / 2));
        if (!m_to.isEmpty())
            outputtest::typeInto(dialog.txtTo, m_to);
        // The button ends the first showing: Check receivers when m_checkRun is set, otherwise OK.
        QTest::mouseClick(m_checkRun ? dialog.cmdTest : dialog.cmdOK, Qt::LeftButton);
    }

    // Mails the invoices (indexes into m_invoices) as the list's selected rows.
    bool mailInvoices(const QList<int>& which)
    {
        // Reset for each run, since some tests mail several times with one fixture.
        m_dialogShows = 0;
        const ds::CachePtr cache = m_doc->DataOB()->Data();
        std::vector<Variant> rows;
        // Find moves the cache to the row and Bookmark then marks the row it stands on, so the two
        // must stay together and in this order. EXPECT is used because ASSERT cannot return from a
        // function with a bool result.
        for (int i : which) {
            EXPECT_TRUE(cache->Find(QStringLiteral("ID=") + QString::number(m_invoices[i]), 0));
            rows.push_back(cache->Bookmark());
        }
        // The first invoice is also the current row, so the list given must not be empty. The
        // order of the list is the order in which the messages are expected.
        m_doc->prnBookmark = rows.front();
        m_doc->prnSelBookmarks = rows;
        ReportPrintRequest request;
        request.mode = reportmode::MassMail;
        request.fromBrowser = true;
        request.reportId = m_reportId;
        // The result says that the run took place, not that mail was delivered: it is true also
        // for a check run and for a run whose only message the server refused. The tests read the
        // sink right after this returns.
        return m_doc->reports()->DataPrint(request);
    }

    // Builds the expected text from the same string table as the program, so the numbers are
    // tested and not the wording. SummarySent takes five values: records, blank or bad addresses,
    // sent, failed, forbidden. SummaryCheck takes four: records, blank or bad, usable, forbidden.
    // The order of the values has to match the places in the text.
    static QString summary(int id, const QList<int>& values)
    {
        QStringList args;
        for (int v : values)
            args << QString::number(v);
        return UIStrings::GetUIString(id, args);
    }

    // Keeps the messages of the whole test; they are not cleared between runs, so tests with
    // several runs expect growing counts.
    qeltest::SmtpSink m_sink;
    MassMailUi m_savedUi;
    ChooserRun<PrintAllDialog> m_savedPrintAll;
    int16_t m_recordChoice = 0;   // the print-all dialog's choice (0: as offered)
    // Bit set of the choices the report selection offered; -1 while that dialog has not been run.
    int16_t m_offered = -1;
    std::shared_ptr<FakeProgress> m_progress = std::make_shared<FakeProgress>();
    QStringList m_functions;
    // Prompts of the replaced message box, oldest first. Tests with several runs clear it in
    // between.
    QStringList m_messages;
    QString m_problems;
    QString m_problemDetails;
    QString m_problemLog;
    // Typed into the subject box as an expression, with fixed text in apostrophes and field names
    // outside them; empty means nothing is typed.
    QString m_subject;
    // Typed into the receiver box; empty leaves the receiver as the dialog offered it.
    QString m_to;
    QString m_dialogTo;
    QString m_dialogSubject;
    QString m_dialogMessage;
    // True presses Check receivers instead of OK at the first showing of the dialog.
    bool m_checkRun = false;
    bool m_thenSend = false;   // after a check run: OK (else Cancel)
    int m_dialogShows = 0;
    QString m_againSubject, m_dialogAttachment;
    // Ticks the box that sends every message to the one address in m_to.
    bool m_allToOne = false;
    QList<int32_t> m_partners;
    QList<int32_t> m_invoices;
    int32_t m_reportId = 0;
    DocObjectPtr m_doc;
};

// INV-1 and INV-2 have the same partner and must still go as two messages, each with its own PDF
// and subject.
TEST_P(MassMailTest, EachInvoiceGoesToItsPartnerWithItsOwnReportAndSubject)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Evaluated for each invoice: the text in apostrophes joined with the invoice's DocNo gives
    // "Arve INV-1" for the first one.
    m_subject = QStringLiteral("'Arve ' + DocNo");
    ASSERT_TRUE(mailInvoices({0, 1, 2}));
    EXPECT_EQ(m_dialogTo, UIStrings::GetUIString(mailoptions::MultipleRecipients));
    // The document's function run by the processor under the window "Sending e-mails".
    EXPECT_EQ(m_functions, QStringList{QStringLiteral("MassMail|") + UIStrings::GetUIString(667)});
    EXPECT_EQ(m_progress->phases, QStringList{UIStrings::GetUIString(massmailtext::Sending)});

    const auto received = m_sink.messages();
    // Asserted, because the loop below reads three entries by index.
    ASSERT_EQ(received.size(), 3);
    const QStringList to{QStringLiteral("arved@pold.ee"), QStringLiteral("arved@pold.ee"),
                         QStringLiteral("rekini@berzins.lv")};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QString number = QStringLiteral("INV-%1").arg(i + 1);
        EXPECT_EQ(received[i].envelope.value(QStringLiteral("rcpt_tos")).toArray().toVariantList(),
                  QVariantList({to[i]}));
        EXPECT_EQ(received[i].envelope.value(QStringLiteral("mail_from")).toString(), QStringLiteral("sales@firma.ee"));
        // Takes the raw message apart and leaves its attachments as files in the sink's folder;
        // the "file" value used below is the path of such a file.
        const QJsonObject mail = qeltest::readMail(received[i].data, m_sink.folder());
        EXPECT_EQ(mail.value(QStringLiteral("headers")).toObject().value(QStringLiteral("subject")).toArray().first().toString(),
                  QStringLiteral("Arve ") + number);
        const QJsonArray files = mail.value(QStringLiteral("attachments")).toArray();
        ASSERT_EQ(files.size(), 1);
        const QJsonObject pdf = files.first().toObject();
        EXPECT_EQ(pdf.value(QStringLiteral("filename")).toString(), QStringLiteral("Invoice.pdf"));
        const QString text = qeltest::pdfText(pdf.value(QStringLiteral("file")).toString());
        EXPECT_TRUE(text.contains(number)) << text.toStdString();
        // A report printed for the whole list would also contain the right number, so the other
        // four have to be absent. The search is exact because the numbers have one digit and none
        // is part of another.
        for (int other = 1; other <= 5; ++other) {
            if (other != i + 1) {
                EXPECT_FALSE(text.contains(QStringLiteral("INV-%1").arg(other))) << text.toStdString();
            }
        }
    }
    ASSERT_EQ(m_messages.size(), 1);
    // Three records, none without a usable address, three sent, none failed, none forbidden.
    EXPECT_EQ(m_messages.first(), summary(massmailtext::SummarySent, {3, 0, 3, 0, 0}));
    EXPECT_TRUE(m_problems.isEmpty());
}

// "All" in the report selection mails every invoice of the list, though one
// row was selected; the blank and bad addresses are counted, not sent.
TEST_P(MassMailTest, AllRecordsChosenInTheReportSelectionAreMailed)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Clicked in the report selection before its OK; it has to win over the one row passed to
    // mailInvoices below.
    m_recordChoice = selection::All;
    ASSERT_TRUE(mailInvoices({1}));
    // All three choices are offered, since mailInvoices sets both a current row and a selection
    // and the list itself is loaded.
    EXPECT_EQ(m_offered, available::Current | available::Selected | available::All);
    const auto received = m_sink.messages();
    ASSERT_EQ(received.size(), 3);
    QStringList to;
    for (const auto& r : received)
        to << r.envelope.value(QStringLiteral("rcpt_tos")).toArray().first().toString();
    EXPECT_EQ(to, QStringList({QStringLiteral("arved@pold.ee"), QStringLiteral("arved@pold.ee"),
                               QStringLiteral("rekini@berzins.lv")}));
    ASSERT_EQ(m_messages.size(), 1);
    // Five records, of which INV-4 has a blank and INV-5 a bad address, leave three sent.
    EXPECT_EQ(m_messages.first(), summary(massmailtext::SummarySent, {5, 2, 3, 0, 0}));
}

// "Send all to one address": every invoice, also of a partner without an
// address, goes to the address typed; the summary tells sent and failed
// only, and no problem list is kept.
TEST_P(MassMailTest, AllToOneAddressSendsEveryRecordThereAndListsNoProblems)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    m_allToOne = true;
    // Must be set together with m_allToOne, as the box says to send to one address and this says
    // which.
    m_to = QStringLiteral("kontroll@firma.ee");
    m_subject = QStringLiteral("'Arve ' + DocNo");
    // The last of the three, INV-4, belongs to P3, who has no address; in an ordinary run it would
    // not be sent.
    ASSERT_TRUE(mailInvoices({0, 2, 3}));
    const auto received = m_sink.messages();
    ASSERT_EQ(received.size(), 3);
    QStringList subjects;
    for (const auto& r : received) {
        EXPECT_EQ(r.envelope.value(QStringLiteral("rcpt_tos")).toArray().toVariantList(),
                  QVariantList({QStringLiteral("kontroll@firma.ee")}));
        subjects << qeltest::readMail(r.data, m_sink.folder())
                        .value(QStringLiteral("headers")).toObject().value(QStringLiteral("subject")).toArray()
                        .first().toString();
    }
    // The subjects are still filled from each invoice, although the receiver is the same for all.
    EXPECT_EQ(subjects, QStringList({QStringLiteral("Arve INV-1"), QStringLiteral("Arve INV-3"),
                                     QStringLiteral("Arve INV-4")}));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(m_messages.first(), summary(massmailtext::SummaryTest, {3, 3, 0}));
    EXPECT_TRUE(m_problems.isEmpty());
    // The log path comes with the same call as the list, so its being empty too shows that the
    // problem window was not asked for.
    EXPECT_TRUE(m_problemLog.isEmpty());
}

TEST_P(MassMailTest, ACheckRunSendsNothingAndCountsTheAddresses)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    m_checkRun = true;
    // One invoice for each partner: two usable addresses, one blank, one bad.
    ASSERT_TRUE(mailInvoices({0, 2, 3, 4}));
    EXPECT_TRUE(m_sink.messages().isEmpty());
    ASSERT_EQ(m_messages.size(), 1);
    // Four records, two with a blank or bad address, two usable, none forbidden.
    EXPECT_EQ(m_messages.first(), summary(massmailtext::SummaryCheck, {4, 2, 2, 0}));
    // After the summary the dialog is there again; Cancel ends the run.
    EXPECT_EQ(m_dialogShows, 2);
    // The run announces the sending phase first and the testing phase after it, so a check run
    // shows two phases where a real one shows a single phase.
    EXPECT_EQ(m_progress->phases, QStringList({UIStrings::GetUIString(massmailtext::Sending),
                                               UIStrings::GetUIString(massmailtext::Testing)}));
}

TEST_P(MassMailTest, BlankAndBadAddressesAreCountedAndListedNeverSent)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The good address stands between the blank and the bad one, so the run has to go on after a
    // problem and also notice one after a message was sent.
    ASSERT_TRUE(mailInvoices({3, 0, 4}));
    ASSERT_EQ(m_sink.messages().size(), 1);
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(m_messages.first(), summary(massmailtext::SummarySent, {3, 2, 1, 0, 0}));
    // One line for each problem in the order of the run: code, name in brackets, the reason, CR LF
    // at the end. For a bad address the reason is followed by the address as it was entered.
    EXPECT_EQ(m_problems, QStringLiteral("P3(Blank Oy): ") + UIStrings::GetUIString(massmailtext::Blank) +
                              QStringLiteral("\r\nP4(Bad Oy): ") + UIStrings::GetUIString(massmailtext::Invalid) +
                              QStringLiteral("not an address\r\n"));
}

// The server refuses a partner's address: the problem list says so in the
// user's words, the server's answer as it came stands in the details, and
// the window shows both whole.
TEST_P(MassMailTest, AServersRefusalIsListedWithItsOwnWordsUnderDetails)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The address itself brings about the refusal: the sink answers this receiver with "550 5.0.0
    // refused on request". The list was loaded earlier, but the invoice row holds only the
    // partner's id, so the change still reaches the run.
    m_admin->QELConnect()->updateRow(QStringLiteral("GRCompany"), m_partners[0], {QStringLiteral("E_Mail")},
                                     {Variant(QStringLiteral("reply-550@pold.ee"))});
    ASSERT_TRUE(mailInvoices({0}));
    EXPECT_TRUE(m_sink.messages().isEmpty());
    EXPECT_TRUE(m_problems.startsWith(QStringLiteral("P1(Põld OÜ): ") + UIStrings::GetUIString(massmailtext::SendFailed)))
        << m_problems.toStdString();
    EXPECT_TRUE(m_problemDetails.startsWith(QStringLiteral("P1(Põld OÜ): "))) << m_problemDetails.toStdString();
    EXPECT_TRUE(m_problemDetails.contains(QStringLiteral("550 5.0.0 refused on request")))
        << m_problemDetails.toStdString();

    // The second lambda works on the window while the first one keeps it open. It feeds the real
    // window with the texts the replaced hook collected from the run above.
    outputtest::whileShown([&] { showSendingErrors(m_problemLog, m_problems, m_problemDetails); },
                           [&](QWidget& w) {
                               auto* window = qobject_cast<ImpMessages*>(&w);
                               ASSERT_TRUE(window);
                               auto* details = window->findChild<QPlainTextEdit*>(QStringLiteral("txtDetails"));
                               ASSERT_TRUE(details);
                               // The server's words stay hidden until the button is pressed, so
                               // both states are checked around the click.
                               EXPECT_FALSE(details->isVisible());
                               QTest::mouseClick(window->detailsButton(), Qt::LeftButton);
                               EXPECT_TRUE(details->isVisible());
                               EXPECT_TRUE(details->toPlainText().contains(QStringLiteral("550 5.0.0 refused on request")));
                               // Closes the window, so that showSendingErrors can return and the
                               // test can end.
                               QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
                           });
}

// A partner marked not to be mailed gets nothing and is counted as
// forbidden: in a run, in a check run, and in test mode (sent to the test
// address all the same, still counted).
TEST_P(MassMailTest, APartnerMarkedNotToBeMailedIsSkippedAndCountedAsForbidden)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // P1 keeps a good address; only the mark keeps its invoice from being sent, which separates
    // this count from that of bad addresses.
    m_admin->QELConnect()->updateRow(QStringLiteral("GRCompany"), m_partners[0], {QStringLiteral("NotMailDocuments")},
                                     {Variant(true)});
    ASSERT_TRUE(mailInvoices({0, 2}));
    auto received = m_sink.messages();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().envelope.value(QStringLiteral("rcpt_tos")).toArray().toVariantList(),
              QVariantList({QStringLiteral("rekini@berzins.lv")}));
    ASSERT_EQ(m_messages.size(), 1);
    // Two records, no bad address, one sent, none failed, one forbidden. The forbidden invoice is
    // not counted among the bad addresses.
    EXPECT_EQ(m_messages.first(), summary(massmailtext::SummarySent, {2, 0, 1, 0, 1}));
    EXPECT_EQ(m_problems, QStringLiteral("P1(Põld OÜ): ") + UIStrings::GetUIString(massmailtext::Forbidden) +
                              QStringLiteral("\r\n"));

    // The prompts are cleared so that the next summary is the only one, while the sink keeps its
    // one message and must still show one after the check run.
    m_messages.clear();
    m_checkRun = true;
    ASSERT_TRUE(mailInvoices({0, 2}));
    EXPECT_EQ(m_sink.messages().size(), 1);
    ASSERT_EQ(m_messages.size(), 1);
    // Two records, none bad, one usable, one forbidden.
    EXPECT_EQ(m_messages.first(), summary(massmailtext::SummaryCheck, {2, 0, 1, 1}));

    m_messages.clear();
    m_checkRun = false;
    m_allToOne = true;
    m_to = QStringLiteral("kontroll@firma.ee");
    ASSERT_TRUE(mailInvoices({0, 2}));
    // One message from the first run, none from the check and two from this one: at the single
    // address P1's invoice arrives as well.
    EXPECT_EQ(m_sink.messages().size(), 3);
    ASSERT_EQ(m_messages.size(), 1);
    // Two records but a count of one in the second place, although two messages went out: the
    // invoice of the forbidden partner is not counted as sent. The last value, the failures, is 0.
    EXPECT_EQ(m_messages.first(), summary(massmailtext::SummaryTest, {2, 1, 0}));
}

TEST_P(MassMailTest, StopEndsTheRunAfterTheFirstMessage)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The first step is answered with True and the second with False, so INV-1 goes out and the
    // run ends before INV-2.
    m_progress->stopAfter = 1;
    ASSERT_TRUE(mailInvoices({0, 1, 2}));
    const auto received = m_sink.messages();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().envelope.value(QStringLiteral("rcpt_tos")).toArray().toVariantList(),
              QVariantList({QStringLiteral("arved@pold.ee")}));
    ASSERT_EQ(m_messages.size(), 1);
    // The record count stays at the three selected. The two not reached are counted neither as
    // failed nor as bad, so the summary shows one sent of three.
    EXPECT_EQ(m_messages.first(), summary(massmailtext::SummarySent, {3, 0, 1, 0, 0}));
}

TEST_P(MassMailTest, TheProgramsFunctionProcessorRunsTheMailUnderItsWindow)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Replaces the fake from SetUp by the real processor, so m_progress gets no calls here and the
    // progress goes to a real window.
    documentHooks().funcExecute = [](const ObjectPtr& target, const QString& name, const ObjectPtr& params,
                                     const QString& caption) {
        return std::make_shared<QelIProcessor>()->FuncExecute(target, name, params, caption);
    };
    QStringList windows;
    // The observer refers to a local variable and is kept outside this test, so it must be taken
    // away before the function can return.
    QelIProcessor::setWindowObserver([&](frmProcess& window) { windows << window.windowTitle(); });
    // The result is kept and asserted only after the observer is removed; an ASSERT around this
    // call could leave the test with the observer still set.
    const bool started = mailInvoices({0, 2});
    QelIProcessor::setWindowObserver(nullptr);
    ASSERT_TRUE(started);
    EXPECT_EQ(windows, QStringList{QelIProcessor::captionFor(UIStrings::GetUIString(667))});
    const auto received = m_sink.messages();
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[1].envelope.value(QStringLiteral("rcpt_tos")).toArray().toVariantList(),
              QVariantList({QStringLiteral("rekini@berzins.lv")}));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(m_messages.first(), summary(massmailtext::SummarySent, {2, 0, 2, 0, 0}));
}

// Here the receiver is not the document's partner: the address is found from the account through
// its person to the employee. One employee has an address and the other has none, so a single run
// shows both outcomes.
TEST_P(MassMailTest, PersonalAccountsGoToTheirPersonsEmployees)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    auto c = m_admin->QELConnect();
    const QStringList employee{QStringLiteral("Code"), QStringLiteral("FirstName"), QStringLiteral("SurName"),
                               QStringLiteral("E_Mail")};
    const int32_t mari = c->insertRow(QStringLiteral("EREmployee"), employee,
                                      {Variant(QStringLiteral("E1")), Variant(QStringLiteral("Mari")),
                                       Variant(QStringLiteral("Maasikas")), Variant(QStringLiteral("mari@firma.ee"))});
    const int32_t jaan = c->insertRow(QStringLiteral("EREmployee"), employee,
                                      {Variant(QStringLiteral("E2")), Variant(QStringLiteral("Jaan")),
                                       Variant(QStringLiteral("Tamm")), Variant(QString())});
    std::vector<int32_t> accounts;
    // The amounts differ so that the PDF text tells whose account was printed.
    const double amounts[] = {1234.5, 987.25};
    const int32_t employees[] = {mari, jaan};
    // Each account points to a person and each person to an employee, so the rows are inserted
    // from the far end, the ids being needed for the next row.
    for (int i = 0; i < 2; ++i) {
        const int32_t person = c->insertRow(QStringLiteral("WRPerson"), {QStringLiteral("IDEREmployee")},
                                            {Variant(employees[i])});
        accounts.push_back(c->insertRow(QStringLiteral("WPPersonalAccount"),
                                        {QStringLiteral("IDWRPerson"), QStringLiteral("Amount")},
                                        {Variant(person), Variant(amounts[i])}));
    }
    rep::ReportDefinition d;
    d.title = QStringLiteral("Payslip");
    d.source.type = QStringLiteral("WPPersonalAccount");
    rep::ReportElement e;
    e.kind = rep::ElementKind::Field;
    e.text = QStringLiteral("Amount");
    // Fixes two decimals, so 1234.5 is printed as "1234.50", the text looked for below.
    e.format = QStringLiteral("0.00");
    e.width = 60;
    e.height = 6;
    d.bands = {{rep::BandKind::Detail, 0, 8, {e}}};
    const int32_t report = addReport(QStringLiteral("Payslip"), QStringLiteral("WPPersonalAccount"));
    c->updateRow(QStringLiteral("GRReport"), report, {QStringLiteral("RepDescription")},
                 {Variant(rep::writeDefinition(d))});

    // A second document is used because m_doc is tied to the invoices; data, form info and
    // bookmarks have to be set up for it in the same way as in SetUp and mailInvoices.
    const DocObjectPtr doc = QELDocObject::create();
    doc->setServerID(m_server);
    SDObjectPtr data = SDObject::create();
    data->Init(QStringLiteral("WPPersonalAccount"), m_admin->Server(), m_server);
    data->Load(QString(), QString(), true);
    doc->setDataOB(data);
    doc->setFInfo(FormInfo::create());
    // Checked before the run, since a document not recognised as personal accounts would make the
    // expectations below meaningless.
    ASSERT_TRUE(doc->isPersonalAccountData());
    std::vector<Variant> rows;
    for (int32_t id : accounts) {
        ASSERT_TRUE(data->Data()->Find(QStringLiteral("ID=") + QString::number(id), 0));
        rows.push_back(data->Data()->Bookmark());
    }
    doc->prnBookmark = rows.front();
    doc->prnSelBookmarks = rows;
    ReportPrintRequest request;
    request.mode = reportmode::MassMail;
    request.fromBrowser = true;
    request.reportId = report;
    ASSERT_TRUE(doc->reports()->DataPrint(request));
    // TearDown cleans up only m_doc, so this document is cleaned up here, as soon as its run is
    // over.
    doc->Cleanup();

    // Mari gets her own account; Jaan has no address and is listed by his code.
    const auto received = m_sink.messages();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().envelope.value(QStringLiteral("rcpt_tos")).toArray().toVariantList(),
              QVariantList({QStringLiteral("mari@firma.ee")}));
    const QJsonObject mail = qeltest::readMail(received.first().data, m_sink.folder());
    // The header carries the employee's first name and surname, while the envelope above holds the
    // bare address.
    EXPECT_TRUE(mail.value(QStringLiteral("headers")).toObject().value(QStringLiteral("to")).toArray().first().toString()
                    .contains(QStringLiteral("Mari Maasikas")));
    const QJsonArray files = mail.value(QStringLiteral("attachments")).toArray();
    ASSERT_EQ(files.size(), 1);
    const QString text = qeltest::pdfText(files.first().toObject().value(QStringLiteral("file")).toString());
    EXPECT_TRUE(text.contains(QStringLiteral("1234.50"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("987.25"))) << text.toStdString();
    // The name is put together from first name and surname, and the code is the employee's, since
    // an account has no partner to name.
    EXPECT_EQ(m_problems, QStringLiteral("E2(Jaan Tamm): ") + UIStrings::GetUIString(massmailtext::Blank) +
                              QStringLiteral("\r\n"));
}

TEST_P(MassMailTest, OnePartnersInvoicesGoToTheAddressTypedInTheDialog)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    m_to = QStringLiteral("raamatupidamine@pold.ee");
    ASSERT_TRUE(mailInvoices({0, 1}));
    // Both invoices belong to P1, so the dialog offers that address instead of the text for
    // several receivers. Typing over it replaces the receiver for the whole run.
    EXPECT_EQ(m_dialogTo, QStringLiteral("arved@pold.ee"));
    const auto received = m_sink.messages();
    // The typed address does not join the invoices into one mail; it still gets one message for
    // each.
    ASSERT_EQ(received.size(), 2);
    for (const auto& r : received)
        EXPECT_EQ(r.envelope.value(QStringLiteral("rcpt_tos")).toArray().toVariantList(),
                  QVariantList({QStringLiteral("raamatupidamine@pold.ee")}));
}

// Parameters are combined with tests only when the test run starts, so the TEST_P cases written
// below this line run on the same backends.
QEL_DATA_BACKENDS(MassMailTest);

TEST_P(MassMailTest, SendReportMailsTheRecordsReportToTheGivenAddress)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Goes straight through DataPrint with an address given, without the bookmarks and the options
    // dialog of a mass mailing.
    ReportPrintRequest request;
    request.mode = reportmode::SendMail;
    request.reportId = m_reportId;
    // The id of INV-2, so the PDF must contain that number and not INV-1.
    request.selection = Variant(m_invoices[1]);
    // The display name is allowed in the list, but the envelope must carry only the address in the
    // angle brackets.
    request.address = QStringLiteral("Jaan Tamm <jaan@pold.ee>");
    ASSERT_TRUE(m_doc->reports()->DataPrint(request));
    const auto received = m_sink.messages();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().envelope.value(QStringLiteral("rcpt_tos")).toArray().toVariantList(),
              QVariantList({QStringLiteral("jaan@pold.ee")}));
    const QJsonObject mail = qeltest::readMail(received.first().data, m_sink.folder());
    const QJsonArray files = mail.value(QStringLiteral("attachments")).toArray();
    ASSERT_EQ(files.size(), 1);
    const QString text = qeltest::pdfText(files.first().toObject().value(QStringLiteral("file")).toString());
    EXPECT_TRUE(text.contains(QStringLiteral("INV-2"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("INV-1"))) << text.toStdString();

    // A list that is not all addresses sends nothing.
    request.address = QStringLiteral("jaan@pold.ee; nobody");
    // One part that is not an address refuses the whole list: the valid first address gets nothing
    // either, and the count stays at the one message sent before.
    EXPECT_FALSE(m_doc->reports()->DataPrint(request));
    EXPECT_EQ(m_sink.messages().size(), 1);
}

TEST_P(MassMailTest, AScriptsMailWithoutDialogGoesByItsParameters)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // One call of the sendMail hook: sent is both the result expected and whether a message must
    // arrive, envelope the receivers in order, with the copies after the main ones.
    struct Case {
        const char* name;
        const char* to;
        const char* cc;
        bool testMode;
        bool sent;
        QVariantList envelope;
    };
    const Case cases[] = {
        {"one receiver", "mari@pold.ee", "", false, true, {QStringLiteral("mari@pold.ee")}},
        {"a list with a copy", "Mari <mari@pold.ee>; jaan@pold.ee", "boss@firma.ee", false, true,
         {QStringLiteral("mari@pold.ee"), QStringLiteral("jaan@pold.ee"), QStringLiteral("boss@firma.ee")}},
        {"test mode: the copy only", "mari@pold.ee", "boss@firma.ee", true, true, {QStringLiteral("boss@firma.ee")}},
        {"a bad part", "mari@pold.ee; mari", "", false, false, {}},
        {"no receiver", "", "", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sink collects over all cases, so each case is measured against the count before it.
        const qsizetype before = m_sink.messages().size();
        auto params = ds::IQELParamsImpl::create();
        // Without the dialog the parameters alone decide, and the answers prepared in the fixture
        // play no part.
        params->setItem(QStringLiteral("HideDialog"), Variant(true));
        params->setItem(QStringLiteral("To"), Variant(QString::fromUtf8(c.to)));
        params->setItem(QStringLiteral("CC"), Variant(QString::fromUtf8(c.cc)));
        params->setItem(QStringLiteral("Subject"), Variant(QStringLiteral("Tervitus")));
        params->setItem(QStringLiteral("TestMode"), Variant(c.testMode));
        // Asserted because the hook is called on the next line.
        ASSERT_TRUE(documentHooks().sendMail);
        EXPECT_EQ(documentHooks().sendMail(*m_doc, params), c.sent);
        const auto received = m_sink.messages();
        // Also guards the use of last() below: a message is there only when this case sent one.
        ASSERT_EQ(received.size(), before + (c.sent ? 1 : 0));
        if (!c.sent)
            continue;
        EXPECT_EQ(received.last().envelope.value(QStringLiteral("rcpt_tos")).toArray().toVariantList(), c.envelope);
        const QJsonObject mail = qeltest::readMail(received.last().data, m_sink.folder());
        // No "Files" parameter was given, so nothing may be attached.
        EXPECT_TRUE(mail.value(QStringLiteral("attachments")).toArray().isEmpty());
    }
}

// A script without the dialog attaches the report it exported itself during
// this logon (Doc.ExportReport, then Doc.SendMail with "Files"), shown by its
// "Attachment" name, and files under the folder the user named for this;
// any other file of the disk refuses the whole mail with a message naming it.
TEST_P(MassMailTest, AScriptMailsTheReportItExportedButNoOtherFileOfTheDisk)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/qel-script-mail-XXXXXX"));
    ASSERT_TRUE(temp.isValid());
    QDir(temp.path()).mkdir(QStringLiteral("allowed"));
    const QString pdf = temp.filePath(QStringLiteral("inv1.pdf"));
    // This export makes inv1.pdf a file that the mail below may attach; the file next to it,
    // written by the test itself, has no such right.
    ASSERT_EQ(m_doc->reports()->ExportReport(m_reportId, Variant(m_invoices[0]), pdf, nullptr).toText(),
              QStringLiteral("True"));
    // True only when the file was opened and all the bytes were taken. The file is closed when the
    // lambda returns, so the mail reads complete contents.
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    const QString stranger = temp.filePath(QStringLiteral("stranger.pdf"));
    ASSERT_TRUE(write(stranger, "not made by the program"));
    // The space in the name checks that only the semicolon separates the entries of "Files".
    const QString inFolder = temp.filePath(QStringLiteral("allowed/price list.txt"));
    ASSERT_TRUE(write(inFolder, "prices"));
    QELSettings& settings = QELSettings::instance();
    setScriptFilesFolder(settings, temp.filePath(QStringLiteral("allowed")));
    // Sends with the same receiver and subject in every call, so the results differ only by the
    // files and the attachment name.
    const auto mail = [&](const QString& files, const QString& attachment) {
        auto params = ds::IQELParamsImpl::create();
        params->setItem(QStringLiteral("HideDialog"), Variant(true));
        params->setItem(QStringLiteral("To"), Variant(QStringLiteral("mari@pold.ee")));
        params->setItem(QStringLiteral("Subject"), Variant(QStringLiteral("Arve")));
        params->setItem(QStringLiteral("Files"), Variant(files));
        params->setItem(QStringLiteral("Attachment"), Variant(attachment));
        return documentHooks().sendMail(*m_doc, params);
    };

    // Both permitted kinds in one mail: the exported report and a file from the named folder.
    ASSERT_TRUE(mail(pdf + QStringLiteral(";") + inFolder, QStringLiteral("Arve INV-1")));
    auto received = m_sink.messages();
    ASSERT_EQ(received.size(), 1);
    const QJsonArray files = qeltest::readMail(received.first().data, m_sink.folder())
                                 .value(QStringLiteral("attachments")).toArray();
    ASSERT_EQ(files.size(), 2);
    // The given name replaces the file name of the report and gets its ending: "Arve INV-1"
    // becomes "Arve INV-1.pdf". The second file keeps its own name.
    EXPECT_EQ(files[0].toObject().value(QStringLiteral("filename")).toString(), QStringLiteral("Arve INV-1.pdf"));
    EXPECT_TRUE(qeltest::pdfText(files[0].toObject().value(QStringLiteral("file")).toString()).contains(QStringLiteral("INV-1")));
    EXPECT_EQ(files[1].toObject().value(QStringLiteral("filename")).toString(), QStringLiteral("price list.txt"));
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(QLatin1Char('|')).toStdString();

    struct Refused {
        const char* name;
        QString file;
    };
    // The third path begins with the permitted folder but leads out of it, so comparing the
    // beginning of the text would not be enough. The last has the right file name but no folder.
    const Refused refused[] = {
        {"a file of the system", QStringLiteral("/etc/passwd")},
        {"a file the program did not make", stranger},
        {"out of the folder by ..", temp.filePath(QStringLiteral("allowed/../stranger.pdf"))},
        {"a path without its folder", QStringLiteral("inv1.pdf")},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        m_messages.clear();
        // The exported report is permitted by itself, so the refusal comes from the second file
        // and stops the whole mail instead of dropping that file.
        EXPECT_FALSE(mail(pdf + QStringLiteral(";") + r.file, QString()));
        EXPECT_EQ(m_sink.messages().size(), 1);
        // The message repeats the path exactly as the script gave it, including the "..".
        EXPECT_EQ(m_messages, QStringList{UIStrings::GetUIString(mailtext::FileRefused, QStringList{r.file})});
    }
    // The exported report written over afterwards is no longer the one made.
    m_messages.clear();
    // The path stays the same and only the contents change, so the permission must depend on more
    // than the file's name.
    ASSERT_TRUE(write(pdf, "changed afterwards, longer than before: not the report"));
    EXPECT_FALSE(mail(pdf, QString()));
    EXPECT_EQ(m_sink.messages().size(), 1);
    // Without the folder named, its files are refused too.
    setScriptFilesFolder(settings, QString());
    // The same file went out in the first mail of this test; only the setting has changed since.
    EXPECT_FALSE(mail(inFolder, QString()));
    EXPECT_EQ(m_sink.messages().size(), 1);
}

TEST_P(MassMailTest, TheTextsOfARunAreOfferedNextTimeButACheckRunKeepsNone)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The texts are kept under a category made of the document type and the report's id, so the
    // count covers this report alone.
    const QString count = QStringLiteral("SELECT count(*) FROM QELMOption WHERE Category = 'Mailing.SDInvoice.%1'")
                              .arg(m_reportId);
    m_checkRun = true;
    m_subject = QStringLiteral("'Kontroll'");
    // The check run is ended with Cancel, since m_thenSend is false; the subject typed must leave
    // no row behind.
    ASSERT_TRUE(mailInvoices({0}));
    EXPECT_EQ(rawValue(m_db, count).toInt(), 0);
    // The report's name as the user reads it, in both boxes.
    EXPECT_EQ(m_dialogSubject, QStringLiteral("Invoice"));
    EXPECT_EQ(m_dialogAttachment, QStringLiteral("Invoice"));
    // Back after the check with what the user typed.
    EXPECT_EQ(m_againSubject, QStringLiteral("'Kontroll'"));

    m_checkRun = false;
    m_subject = QStringLiteral("'Arve ' + DocNo");
    ASSERT_TRUE(mailInvoices({0}));
    EXPECT_EQ(rawValue(m_db, count).toInt(), 1);
    // Nothing is typed in the next run, so the subject in the box is the one that was kept.
    m_subject.clear();
    ASSERT_TRUE(mailInvoices({1}));
    // The expression itself is kept, not the subject made from it; that is why the next mail, for
    // INV-2, gets "Arve INV-2" and not the earlier number.
    EXPECT_EQ(m_dialogSubject, QStringLiteral("'Arve ' + DocNo"));
    // Still one row: a second run for the same report adds no further one.
    EXPECT_EQ(rawValue(m_db, count).toInt(), 1);
    const auto received = m_sink.messages();
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(qeltest::readMail(received.last().data, m_sink.folder())
                  .value(QStringLiteral("headers")).toObject().value(QStringLiteral("subject")).toArray().first().toString(),
              QStringLiteral("Arve INV-2"));
}

TEST_P(MassMailTest, CheckReceiversThenSendWithTheNameAsShown)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Check first, then OK in the same dialog: the mail goes with the
    // report's name as subject and file name, without apostrophes.
    m_checkRun = true;
    // With m_checkRun this gives Check receivers at the first showing and OK at the second, all
    // within one call of mailInvoices.
    m_thenSend = true;
    ASSERT_TRUE(mailInvoices({0}));
    EXPECT_EQ(m_dialogShows, 2);
    // First the summary of the check, then that of the sending.
    ASSERT_EQ(m_messages.size(), 2);
    EXPECT_EQ(m_messages.first(), summary(massmailtext::SummaryCheck, {1, 0, 1, 0}));
    const auto received = m_sink.messages();
    ASSERT_EQ(received.size(), 1);
    const QJsonObject mail = qeltest::readMail(received.first().data, m_sink.folder());
    // The offered name is a plain word without apostrophes and must go out as it stands, not be
    // read as the name of a field.
    EXPECT_EQ(mail.value(QStringLiteral("headers")).toObject().value(QStringLiteral("subject")).toArray().first().toString(),
              QStringLiteral("Invoice"));
    const QJsonArray files = mail.value(QStringLiteral("attachments")).toArray();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files.first().toObject().value(QStringLiteral("filename")).toString(), QStringLiteral("Invoice.pdf"));
}

TEST_P(MassMailTest, TextsThatCannotBeKeptAreSaidAndTheMailingGoesOn)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The database refuses the row that keeps the texts for next time.
    if (onServer()) {
        // PostgreSQL triggers need a function of their own, so it is created first. The unquoted
        // table name may be written in lower case, as the server folds such names.
        rawExec(m_db, QStringLiteral("CREATE FUNCTION refuse_texts() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                                     "'texts refused'; END $$ LANGUAGE plpgsql"));
        rawExec(m_db, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON qelmoption FOR EACH ROW EXECUTE FUNCTION "
                                     "refuse_texts()"));
    } else {
        // SQLite takes the statement inside the trigger; RAISE(ABORT) makes the insert fail with
        // the given text. On both backends the word "texts refused" comes back in the error, so
        // the checks below are the same.
        rawExec(m_db, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON QELMOption BEGIN SELECT "
                                     "RAISE(ABORT, 'texts refused'); END"));
    }
    m_subject = QStringLiteral("'Arve ' + DocNo");
    ASSERT_TRUE(mailInvoices({0}));
    // The warning comes first and the summary after it, which shows that the run went on to the
    // end.
    ASSERT_EQ(m_messages.size(), 2);
    EXPECT_TRUE(m_messages.first().startsWith(UIStrings::GetUIString(mailtext::TemplateNotKept)))
        << m_messages.first().toStdString();
    EXPECT_TRUE(m_messages.first().contains(QStringLiteral("texts refused"))) << m_messages.first().toStdString();
    EXPECT_EQ(m_messages.last(), summary(massmailtext::SummarySent, {1, 0, 1, 0, 0}));
    EXPECT_EQ(m_sink.messages().size(), 1);
}

// Works on text alone, so it is a plain TEST and needs neither the fixture nor a database.
TEST(MailTemplateText, SectionsAreReadByTheirHeadersAndWrittenBack)
{
    struct Case {
        const char* name;
        QString text;
        MailTemplate expected;
    };
    // Line breaks inside a section belong to its text, as in "Tere\r\nMari", while the one before
    // the next header does not. A section that is missing is read as empty.
    const Case cases[] = {
        {"all three", QStringLiteral("[QELMailSubject]\r\nArve\r\n[QELMailAttachment]\r\nA1\r\n[QELMailMessage]\r\nTere\r\nMari"),
         {QStringLiteral("Arve"), QStringLiteral("A1"), QStringLiteral("Tere\r\nMari")}},
        {"any order, any case, lines before a header dropped",
         QStringLiteral("stray\n[qelmailmessage]\nRida\n[QELMAILSUBJECT]\nTeema"),
         {QStringLiteral("Teema"), QString(), QStringLiteral("Rida")}},
        {"empty", QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseMailTemplate(c.text), c.expected);
        // The round trip compares the parts and not the text, because writing need not keep the
        // order and case of the headers that were read.
        EXPECT_EQ(parseMailTemplate(mailTemplateText(c.expected)), c.expected);
    }
}

// Three runs of one invoice differ only in the options: an owner set without the switch, then with
// it, then an owner whose address is blank.
TEST_P(MassMailTest, TheOwnerCompanysAddressIsTheSenderWhenTheUserAsks)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    auto c = m_admin->QELConnect();
    // The owner is stored as the id in text form; P2 has an address of its own, different from the
    // configured sender.
    c->WriteOption(m_admin->UserID(), QStringLiteral("Owner"), QStringLiteral("GRCompany"),
                   Variant(QString::number(m_partners[1])));
    // Asked for only by the option.
    ASSERT_TRUE(mailInvoices({0}));
    // Stays on for the third run too, so there only the blank address of P3 can bring the
    // configured sender back.
    c->WriteOption(m_admin->UserID(), QStringLiteral("Mailing"), QStringLiteral("UseOwnerCompanyMail"), Variant(true));
    ASSERT_TRUE(mailInvoices({0}));
    // An owner without an address leaves the configured sender.
    c->WriteOption(m_admin->UserID(), QStringLiteral("Owner"), QStringLiteral("GRCompany"),
                   Variant(QString::number(m_partners[2])));
    ASSERT_TRUE(mailInvoices({0}));
    const auto received = m_sink.messages();
    ASSERT_EQ(received.size(), 3);
    // The expected envelope senders in the order of the three runs.
    const QString from[] = {QStringLiteral("sales@firma.ee"), QStringLiteral("rekini@berzins.lv"),
                            QStringLiteral("sales@firma.ee")};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(received[i].envelope.value(QStringLiteral("mail_from")).toString(), from[i]) << i;
    const QJsonObject mail = qeltest::readMail(received[1].data, m_sink.folder());
    // The owner's name goes along with its address, so the receiver sees the company and not the
    // configured "Firma".
    EXPECT_TRUE(mail.value(QStringLiteral("headers")).toObject().value(QStringLiteral("from")).toArray().first().toString()
                    .contains(QStringLiteral("Bērziņš SIA")));
}
