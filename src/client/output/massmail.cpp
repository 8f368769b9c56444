/*
 * Sends reports as PDF attachments, either one mail to a given address or one mail per selected
 * record. For a mass mailing, startMassMail packs the IDs, the type and the report into a
 * parameter bag, and runMassMail unpacks the same keys and starts a MassMailRun. That run works
 * out the recipients, shows the dialog, repeats check runs that send nothing for as long as the
 * user asks for them, then sends and sums up in a tally. installMail connects these functions to
 * the document's hooks and has to run before those hooks are used.
 */
#include "client/output/massmail.h"

#include "client/data/dataglobals.h"
#include "client/data/sdobject.h"
#include "client/data/uiglobaldata.h"
#include "client/document/docobject.h"
#include "client/output/dataprint.h"
#include "client/output/mailmessages.h"
#include "client/output/mailoptionsdialog.h"
#include "client/output/mailrecipients.h"
#include "client/output/mailsettings.h"
#include "client/output/mailtemplate.h"
#include "client/output/mailtexts.h"
#include "client/output/report.h"
#include "client/output/reportfiles.h"
#include "client/output/sendmail.h"
#include "client/scripting/explanation.h"
#include "components/basic/classes.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/server/connection.h"
#include "shared/progress.h"
#include "shared/settings.h"
#include "shared/uistrings.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

namespace qel::output {

namespace {

constexpr int kMassMailWarning = 48;
constexpr int kMassMailInformation = 64;
constexpr int kSendingCaption = 667;   // "Sending e-mails"
const char* const kMassMailCategory = "Mailing";

// The program's message box (a test's in its place).
int32_t massMailMessage(const QString& text, int32_t style)
{
    return docMsgBox(text, style);
}

// The "Mailing" options a run reads besides the server's.
struct MailOptions {
    QString cc;
    QString bcc;
    bool testMode = false;
    bool readReceipt = false;
    bool dontSendReport = false;
    bool toContactPerson = false;
};

// An option that is not stored reads as blank or false. All but toContactPerson only preset the
// dialog, where the user can change them; toContactPerson already steers the choice of recipients
// before the dialog opens.
MailOptions readMailOptions(ds::QELConnect& connection, int32_t user)
{
    auto text = [&](const char* name) {
        return connection.ReadOption(user, QLatin1String(kMassMailCategory), QLatin1String(name), Variant(QString()))
            .toText()
            .trimmed();
    };
    auto flag = [&](const char* name) {
        return connection.ReadOption(user, QLatin1String(kMassMailCategory), QLatin1String(name), Variant(false)).isTrue();
    };
    MailOptions o;
    o.cc = text("CarbonCopy");
    o.bcc = text("BlindCarbonCopy");
    o.testMode = flag("TestMode");
    o.readReceipt = flag("ReadReceipt");
    o.dontSendReport = flag("DontSendReport");
    o.toContactPerson = flag("MailToContactPerson");
    return o;
}

// The user's server, the sender and the password of one run.
struct MailServerOfRun {
    MailServerSettings settings;
    QString password;
    bool usable = false;
};

// Told and false when there is no server or the password is not given.
MailServerOfRun serverOfRun(QELDataGlobals& session)
{
    // usable stays false on each early return and becomes true only at the end, so callers need to
    // test nothing else.
    MailServerOfRun run;
    const std::shared_ptr<ds::QELConnect> connection = session.QELConnect();
    if (!connection)
        return run;
    run.settings = senderSettings(session.Server(), *connection, session.UserID());
    if (run.settings.host.isEmpty()) {
        massMailMessage(UIStrings::GetUIString(mailtext::NoServer), kMassMailWarning);
        return run;
    }
    // Without a user name no password is needed, so the input box that passwordForSending may open
    // is not shown. No value from it means that the user cancelled, which ends the run.
    if (!run.settings.user.isEmpty()) {
        const std::optional<QString> password = passwordForSending(QELSettings::instance());
        if (!password)
            return run;
        run.password = *password;
    }
    run.usable = true;
    return run;
}

// A text filled for the record (its explanation); a blank result keeps the text.
QString filled(const QString& text, int32_t id, const ds::CachePtr& record, const ds::ServerPtr& server)
{
    if (text.trimmed().isEmpty() || !record || !server)
        return text;
    try {
        const Variant v = scripting::buildExplanation(text, id, record, server, false);
        const QString out = v.isEmpty() || v.isNull() ? QString() : v.toText();
        // A text whose evaluation gives nothing or throws an Error goes out as it was written, so
        // a bad template does not stop the run.
        return out.trimmed().isEmpty() ? text : out;
    } catch (const Error&) {
        return text;
    }
}

bool looksLikeHtml(const QString& text)
{
    // Only "<html", in either case, makes a body HTML; a text with just "<b>" in it is sent as
    // plain text.
    return text.contains(QLatin1String("<html"), Qt::CaseInsensitive);
}

// A failed send goes to the database's send error log; its own failure is ignored.
void logSendFailure(const QString& explanation)
{
    try {
        UIGlobalData::WriteDatabaseLog(explanation, QStringLiteral("senderrors.txt"));
    } catch (const Error&) {
        reportIgnoredError();
    }
}

// The report of one record as a PDF in the run's private folder, deleted with it.
class PdfFolder {
public:
    bool ok() const { return m_dir.isValid(); }
    // The file for the attachment name; an old file of that name goes first.
    QString fileFor(const QString& attachmentName) const
    {
        QString name = cleanReportFileName(attachmentName.trimmed());
        if (name.isEmpty())
            name = QStringLiteral("report");
        const QString path = QDir(m_dir.path()).filePath(name + QStringLiteral(".pdf"));
        // Attachment names can repeat from record to record, which gives the same path again. A
        // leftover is removed so that the path cannot hold the report of an earlier record.
        QFile::remove(path);
        return path;
    }

private:
    QTemporaryDir m_dir;
};

// The progress of a run through the caller's callback (the function
// processor's "CallBack": its window and Stop button): a phase with a text
// and a number of steps; a step answers false once the user pressed Stop.
// Without a callback nothing is shown and nothing stops.
class MailProgress {
public:
    explicit MailProgress(ObjectPtr callback) : m_callback(std::move(callback)) {}
    void phase(const QString& text, int steps)
    {
        // The maximum is set before the value goes back to 0, so a phase that follows a check run
        // starts from the beginning again.
        notify(notifycode::SetMax, text, Variant(int32_t(steps)));
        notify(notifycode::SetValue, QString(), Variant(int32_t(0)));
    }
    bool step()
    {
        // Only a Boolean false stops the run. An answer of another kind counts as going on, as
        // does the true that notify gives without a callback.
        const Variant goOn = notify(notifycode::AddValue, QString(), Variant::missing());
        return !(goOn.kind() == Variant::Kind::Boolean && !goOn.toBool());
    }

private:
    Variant notify(int32_t code, const QString& text, const Variant& value)
    {
        if (!m_callback)
            return Variant(true);
        Args args{Variant(int32_t(0)), Variant(code), Variant(text), value};
        return m_callback->call(QStringLiteral("Notify"), args);
    }

    ObjectPtr m_callback;
};

// What the user chose in the dialog.
struct RunChoice {
    QString from, fromName, to, cc, bcc, subject, attachment, files, message;
    bool readReceipt = false;
    // testMode and checkRun differ: a test run does send mails, but to the address in the dialog
    // instead of the records' own, while a check run sends nothing and only judges the recipients.
    bool testMode = false;
    bool dontSendReport = false;
    bool checkRun = false;
};

QString stripQuotes(const QString& text)
{
    const QString t = text.trimmed();
    // "'It''s paid'" becomes "It's paid", and a text without outer apostrophes is only trimmed.
    // The length test keeps a single apostrophe from counting as both the opening and the closing
    // one.
    if (t.size() >= 2 && t.startsWith(QLatin1Char('\'')) && t.endsWith(QLatin1Char('\'')))
        return t.mid(1, t.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return t;
}

// A text as the dialog shows it: a template that is one literal without its
// apostrophes, any other as it is.
QString shownText(const QString& text)
{
    const QString t = text.trimmed();
    // The last test removes doubled apostrophes between the outer two and looks for one that is
    // left. "'It''s'" has none and shows as "It's"; "'a' + 'b'" has some and is shown unchanged,
    // because taking off its outer apostrophes would break the expression.
    if (scripting::explanationParts(t).size() != 1 || t.size() < 2 || !t.startsWith(QLatin1Char('\''))
        || !t.endsWith(QLatin1Char('\'')) || t.mid(1, t.size() - 2).replace(QStringLiteral("''"), QString()).contains(QLatin1Char('\'')))
        return text;
    return stripQuotes(t);
}

// The template of what the user left in a box: the literal it was shown
// for when unchanged, else the typed text.
QString typedText(const QString& typed, const QString& literal)
{
    // With the literal "'Sales invoice'", an untouched "Sales invoice" goes back to the quoted
    // form, while "Invoice" typed over it is taken as typed. This works only while makeDialog
    // fills the box through shownText as well.
    return typed == shownText(literal) ? literal : typed;
}

// One mass mailing.
class MassMailRun {
public:
    MassMailRun(QELDocObject& doc, QELReport& report, QString type, std::vector<int32_t> ids, MailProgress& progress)
        : m_doc(doc), m_report(report), m_type(std::move(type)), m_ids(std::move(ids)), m_progress(progress)
    {
    }
    void run();

private:
    bool choose(const MailOptions& options, const MailServerSettings& server);
    std::unique_ptr<QELMailOptions> makeDialog(const MailOptions& options, const MailServerSettings& server);
    void loop();
    void mailOne(int32_t id, const MailRecipient& recipient);
    void finish();

    // The document, the report and the progress are held by reference and must outlive the run;
    // runMassMail creates and runs the object in one statement.
    QELDocObject& m_doc;
    QELReport& m_report;
    QString m_type;
    std::vector<int32_t> m_ids;
    MailProgress& m_progress;
    // Runs parallel to m_ids: entry i belongs to m_ids[i], and loop relies on that.
    std::vector<MailRecipient> m_recipients;
    std::shared_ptr<QELDataGlobals> m_session;
    ds::ServerPtr m_server;
    ds::CachePtr m_cache;
    // Filled only after the user has decided to send; mailOne does not read it in a check run.
    MailServerOfRun m_mailServer;
    RunChoice m_choice;
    // Set by makeDialog when all records lead to one recipient; mailOne then lets the dialog's
    // address replace the record's.
    bool m_singleRecipient = false;
    PdfFolder m_folder;
    MailTally m_tally;
    std::unique_ptr<QELMailOptions> m_dialog;   // kept over check runs, as the user left it
    QString m_subjectLiteral, m_attachmentLiteral;
};

void MassMailRun::run()
{
    m_session = m_doc.GData();
    const SDObjectPtr data = m_doc.DataOB();
    m_cache = data ? data->Data() : nullptr;
    if (!m_session || m_ids.empty())
        return;
    m_server = m_session->Server();
    const std::shared_ptr<ds::QELConnect> connection = m_session->QELConnect();
    if (!connection)
        return;
    const MailOptions options = readMailOptions(*connection, m_session->UserID());
    const MailServerSettings server = senderSettings(m_server, *connection, m_session->UserID());

    m_progress.phase(UIStrings::GetUIString(massmailtext::Sending), int(m_ids.size()));
    // The recipients are worked out once, before the dialog, because makeDialog must know whether
    // one address serves all records. Check runs and the sending use the same list.
    for (int32_t id : m_ids)
        m_recipients.push_back(recipientOf(m_server, m_type, id, options.toContactPerson));
    // Check receivers tells its summary and brings the dialog back as the
    // user left it, until he sends or cancels.
    for (;;) {
        // False means that the user cancelled, which ends the run without a mail or a summary.
        if (!choose(options, server))
            return;
        if (!m_choice.checkRun)
            break;
        m_progress.phase(UIStrings::GetUIString(massmailtext::Testing), int(m_ids.size()));
        // The tally starts afresh for each check run and once more before the sending; otherwise
        // the counts of the passes would add up.
        m_tally = MailTally();
        m_tally.selected = int(m_ids.size());
        loop();
        finish();
    }
    // The server and the password are needed only now, so checking receivers or cancelling the
    // dialog does not bring up the password box.
    m_mailServer = serverOfRun(*m_session);
    if (!m_mailServer.usable)
        return;
    // The sender is the same for all mails of the run, so it is checked once here instead of
    // failing record by record.
    if (!mail::QELMail::IsValidAddress(m_mailServer.settings.fromMail)) {
        massMailMessage(UIStrings::GetUIString(mailtext::BadSender), kMassMailWarning);
        return;
    }
    m_tally = MailTally();
    m_tally.selected = int(m_ids.size());
    loop();
    finish();
}

std::unique_ptr<QELMailOptions> MassMailRun::makeDialog(const MailOptions& options, const MailServerSettings& server)
{
    const QString dispName = m_report.DispName;
    // Subject and attachment name are explanation literals until the user
    // writes field names into them.
    const QString quoted = QLatin1Char('\'') + QString(dispName).replace(QLatin1Char('\''), QStringLiteral("''")) +
                           QLatin1Char('\'');
    // For a report named "Client's list" the default is "'Client''s list'"; stripQuotes takes the
    // quoting off again. The message has no default.
    MailTemplate texts{quoted, quoted, QString()};
    if (const std::optional<MailTemplate> stored = readMailTemplate(m_server, m_type, m_report.ID)) {
        // A section left blank keeps its default.
        if (!stored->subject.trimmed().isEmpty())
            texts.subject = stored->subject;
        if (!stored->attachment.trimmed().isEmpty())
            texts.attachment = stored->attachment;
        if (!stored->message.trimmed().isEmpty())
            texts.message = stored->message;
    }

    // One recipient for all the records: the dialog shows that address.
    QStringList distinct;
    // Records belong to one recipient when their codes match regardless of case, or their
    // addresses when there is no code. Two different codes with the same address stay two
    // recipients.
    for (const MailRecipient& r : m_recipients) {
        const QString key = r.code.isEmpty() ? r.address.toLower() : r.code.toUpper();
        if (!distinct.contains(key))
            distinct << key;
    }
    QString to;
    // With several recipients the box shows a fixed text that mailOne recognises as no address. In
    // test mode it stays blank for the address that is to get the test mails.
    if (distinct.size() >= 2) {
        if (!options.testMode)
            to = UIStrings::GetUIString(mailoptions::MultipleRecipients);
    } else {
        // front() has an entry here, since run returns early without IDs and adds one recipient
        // for each ID.
        to = m_recipients.front().address;
        m_singleRecipient = true;
    }

    auto made = std::make_unique<QELMailOptions>();
    QELMailOptions& dialog = *made;
    dialog.setParams(std::make_shared<ds::IQELParamsImpl>());
    dialog.mAttachment = dispName;
    dialog.mQELMailAttachment = quoted;
    // A text that is one literal shows as the user reads it ("Sales
    // invoice", not "'Sales invoice'"); unchanged, it goes as the literal.
    m_subjectLiteral = texts.subject;
    m_attachmentLiteral = texts.attachment;
    dialog.txtSubject->setText(shownText(texts.subject));
    dialog.txtAttachment->setText(shownText(texts.attachment));
    dialog.txtMessage->setPlainText(texts.message);
    dialog.txtFrom->setText(server.fromMail);
    dialog.txtFromName->setText(server.fromName);
    dialog.txtCC->setText(options.cc);
    dialog.txtBCC->setText(options.bcc);
    dialog.txtTo->setText(to);
    dialog.chkReadReceipt->setChecked(options.readReceipt);
    dialog.chkSendAll2One->setChecked(options.testMode);
    dialog.chkIgnoreReport->setChecked(options.dontSendReport);
    // Several records of one recipient do not count as multiple recipients, although each record
    // still gets a mail of its own.
    dialog.MultipleRecipients = m_ids.size() > 1 && !m_singleRecipient;
    return made;
}

bool MassMailRun::choose(const MailOptions& options, const MailServerSettings& server)
{
    // The options and the server settings matter only on the first call; after a check run the
    // existing dialog is shown again.
    if (!m_dialog)
        m_dialog = makeDialog(options, server);
    QELMailOptions& dialog = *m_dialog;
    const auto& show = massMailUi().showOptions;
    if (show)
        show(dialog);
    if (!dialog.Result())
        return false;
    // The dialog's bTestMode becomes checkRun, not testMode, which is taken from chkSendAll2One
    // further down.
    m_choice.checkRun = dialog.bTestMode;
    m_choice.from = dialog.txtFrom->text().trimmed();
    m_choice.fromName = dialog.txtFromName->text().trimmed();
    m_choice.to = dialog.txtTo->text().trimmed();
    m_choice.cc = dialog.txtCC->text().trimmed();
    m_choice.bcc = dialog.txtBCC->text().trimmed();
    m_choice.subject = typedText(dialog.txtSubject->text(), m_subjectLiteral);
    m_choice.attachment = typedText(dialog.txtAttachment->text(), m_attachmentLiteral);
    m_choice.files = dialog.GetAttachedFiles();
    m_choice.message = dialog.txtMessage->toPlainText();
    m_choice.readReceipt = dialog.chkReadReceipt->isChecked();
    // The template is stored only when the user goes on to send. testMode is set only here as
    // well, and run leaves its dialog loop right after, so it is still false in each check run;
    // finish relies on that to show the problems a check found.
    if (!m_choice.checkRun) {
        m_choice.testMode = dialog.chkSendAll2One->isChecked();
        m_choice.dontSendReport = dialog.chkIgnoreReport->isChecked();
        try {
            storeMailTemplate(m_server, m_type, m_report.ID,
                              MailTemplate{m_choice.subject, m_choice.attachment, m_choice.message});
        } catch (const Error& e) {
            // The mailing goes on with the texts typed; the user learns they were not kept.
            massMailMessage(UIStrings::GetUIString(mailtext::TemplateNotKept) + QStringLiteral("\n\n") + e.description(),
                            kMassMailWarning);
        }
    }
    return true;
}

void MassMailRun::loop()
{
    for (std::size_t i = 0; i < m_ids.size(); ++i) {
        // The step comes before the mail, so Stop takes effect between two records. Mails already
        // sent stay sent, and finish still reports on them.
        if (!m_progress.step())
            break;
        mailOne(m_ids[i], m_recipients[i]);
    }
}

// Settles the address, sends unless this is a check run, then counts the outcome. A record raises
// exactly one of the counts forbidden, sendErrors, blank, invalid and sent.
void MassMailRun::mailOne(int32_t id, const MailRecipient& recipient)
{
    const bool checkRun = m_choice.checkRun;
    const bool testMode = m_choice.testMode;
    const QString multiple = UIStrings::GetUIString(mailoptions::MultipleRecipients);
    // The comparison needs the same text that makeDialog put in the box, or it would be taken for
    // an address.
    const bool dialogRecipient = !m_choice.to.isEmpty() && m_choice.to != multiple;
    const QString code = recipient.code.isEmpty() ? recipient.address : recipient.code;

    // A forbidden recipient is skipped before a mail is built. In test mode the mail is not
    // addressed to the recipient, so the record goes on and is counted as forbidden at the end.
    if (recipient.forbidden && !testMode) {
        ++m_tally.forbidden;
        m_tally.addProblem(code, recipient.name, UIStrings::GetUIString(massmailtext::Forbidden));
        return;
    }
    QString address = recipient.address;
    // When all records share one recipient, the user can correct the address in the dialog. An
    // emptied box leaves the record's own address in force, and a check run judges that one too.
    if (!checkRun && m_singleRecipient && dialogRecipient)
        address = m_choice.to;
    const QString cleaned = cleanRecipients(address);
    bool valid = !cleaned.isEmpty();
    // A test mail goes to the dialog's address, so a record without a usable address of its own
    // still counts as valid when the dialog's is usable.
    if (!checkRun && testMode && dialogRecipient && !cleanRecipients(m_choice.to).isEmpty())
        valid = true;

    bool failed = false;
    bool reportError = false;
    QString failure;
    QString failureDetails;
    if (!checkRun && (valid || testMode)) {
        // The text is evaluated before its apostrophes are taken off, because the expression needs
        // them. If the evaluation fails, the literal comes back unchanged and loses them here.
        const QString subject = stripQuotes(filled(m_choice.subject, id, m_cache, m_server));
        const QString attachment = stripQuotes(filled(m_choice.attachment, id, m_cache, m_server));
        const QString body = m_choice.message.trimmed().isEmpty() ? m_choice.message
                                                                  : filled(m_choice.message, id, m_cache, m_server);
        mail::QELMail sender;
        applyMailServer(sender, m_mailServer.settings, m_mailServer.password);
        sender.CC = m_choice.cc;
        sender.BCC = m_choice.bcc;
        sender.ReadReceipt = m_choice.readReceipt;
        // This has to follow applyMailServer, which sets From and would overwrite ReplyTo. Without
        // a reply address of its own, the mail names the sender.
        sender.ReplyTo = m_mailServer.settings.replyTo.isEmpty() ? sender.From : m_mailServer.settings.replyTo;
        if (!testMode) {
            sender.To = valid ? cleaned : QString();
            // A name fits one address only, so it is left out when the cleaned list holds several,
            // separated by semicolons.
            if (!sender.To.contains(QLatin1Char(';')))
                sender.ToName = recipient.name;
        } else if (dialogRecipient) {
            sender.To = cleanRecipients(m_choice.to);
        }
        sender.Subject = subject;
        sender.Message = body;
        sender.AsHTML = looksLikeHtml(body);
        QString pdf;
        if (!m_choice.dontSendReport) {
            pdf = m_folder.fileFor(attachment);
            // The string selection is emptied and the ID list set to this one record before the
            // export, so that each PDF is made for a single record.
            m_report.setSelection(QString());
            m_report.setSelectionIds(std::vector<int32_t>{id});
            // Without a valid folder or a finished export nothing is sent, so a recipient does not
            // get a mail that lacks its report.
            reportError = !m_folder.ok() || !m_report.SaveAsPDF(pdf, false);
            sender.Attachments = pdf;
            sender.AttachmentNames = QFileInfo(pdf).fileName();
            if (!m_choice.files.isEmpty()) {
                // With "a.txt" chosen, the attachments are the PDF's path and "a.txt", and the
                // names read "Inv.pdf;": only the PDF is given a name, and the entry after the
                // separator stays blank.
                sender.Attachments += QLatin1Char(';') + m_choice.files;
                sender.AttachmentNames += QLatin1Char(';');
            }
        } else {
            sender.Attachments = m_choice.files;
        }
        if (!reportError) {
            failed = !sender.Send();
            if (failed) {
                // One line in the problem list; the log gets the whole text.
                failure = sendProblem(sender).simplified();
                failureDetails = sendProblemDetails(sender);
                logSendFailure(failureDetails);
            }
        }
        // Removed after each record, also when the export or the send failed, so a long run does
        // not pile up reports on the disk.
        if (!pdf.isEmpty())
            QFile::remove(pdf);
    }

    // Reached for a forbidden recipient only in test mode, as the early return above handles the
    // other runs. The record counts as forbidden even if its test mail went out.
    if (recipient.forbidden) {
        ++m_tally.forbidden;
        m_tally.addProblem(code, recipient.name, UIStrings::GetUIString(massmailtext::Forbidden));
    } else if (valid && (reportError || failed)) {
        ++m_tally.sendErrors;
        QString reason = UIStrings::GetUIString(massmailtext::SendFailed);
        // After a failed export failure is empty, since Send was not called, and the general text
        // stands alone.
        if (!failure.isEmpty())
            reason += QLatin1Char(' ') + failure;
        m_tally.addProblem(code, recipient.name, reason);
        m_tally.addDetail(code, recipient.name, failureDetails);
    } else if (!valid && (checkRun || !testMode || reportError || failed)) {
        // A record with no address text is blank; one whose text gives no usable recipient is
        // invalid, and the text is shown so that it can be corrected.
        if (address.trimmed().isEmpty()) {
            ++m_tally.blank;
            m_tally.addProblem(code, recipient.name, UIStrings::GetUIString(massmailtext::Blank));
        } else {
            ++m_tally.invalid;
            m_tally.addProblem(code, recipient.name, UIStrings::GetUIString(massmailtext::Invalid) + address);
        }
    } else {
        // In a check run this counts the recipients that could be mailed, although nothing was
        // sent.
        ++m_tally.sent;
    }
}

void MassMailRun::finish()
{
    massMailMessage(m_tally.summary(m_choice.checkRun, m_choice.testMode), kMassMailInformation);
    // A test run ends with the summary alone; the list of problems is written and shown only for
    // check runs and real ones.
    if (m_choice.testMode || m_tally.problemCodes.isEmpty())
        return;
    const QString entries = m_tally.problemText();
    QString path;
    try {
        // The time in the name goes down to the second, which keeps the lists of successive runs
        // apart.
        UIGlobalData::WriteDatabaseLog(
            entries, QStringLiteral("MailErrors_") + QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy_HHmmss")) +
                         QStringLiteral(".txt"),
            &path);
    } catch (const Error&) {
        reportIgnoredError();   // the problems are shown without their file
    }
    if (const auto& show = massMailUi().showProblems)
        show(path, entries, m_tally.details);
}

}  // namespace

MassMailUi& massMailUi()
{
    // Created on the first call and kept until the program ends, so a function that a test puts in
    // stays in place for later runs.
    static MassMailUi ui = [] {
        MassMailUi u;
        u.showOptions = [](QELMailOptions& dialog) { dialog.exec(); };
        u.showProblems = [](const QString& logPath, const QString& entries, const QString& details) {
            showSendingErrors(logPath, entries, details);
        };
        return u;
    }();
    return ui;
}

// Answers true in each case where it returns, also for an empty list and after an Error, so the
// result does not tell whether mails were sent.
bool startMassMail(QELDocObject& doc, QELReport& report, const QString& type, const std::vector<int32_t>& ids)
{
    if (ids.empty())
        return true;
    const ds::ParamsPtr params = ds::IQELParamsImpl::create();
    auto list = std::make_shared<basic::Collection>();
    for (int32_t id : ids) {
        // Each item gets an empty key, which keeps both lists at the same length.
        list->items.emplace_back(id);
        list->keys.emplace_back();
    }
    params->setItem(QStringLiteral("DocIDs"), Variant(ObjectPtr(list)));
    params->setItem(QStringLiteral("Table"), Variant(type));
    // The bag shares ownership of the report during the run, so the report must already be held by
    // a shared pointer.
    params->setItem(QStringLiteral("Report"), Variant(report.shared_from_this()));
    try {
        docFuncExecute(doc.shared_from_this(), QStringLiteral("MassMail"), params,
                       UIStrings::GetUIString(kSendingCaption));
    } catch (const Error&) {
        qel::reportIgnoredError();
        // A run that could not start is skipped, as the print's other steps.
    }
    // The processor's callback leaves the bag with the run.
    params->Clear();
    return true;
}

void runMassMail(QELDocObject& doc, const ObjectPtr& params)
{
    const auto bag = std::dynamic_pointer_cast<ds::IQELParamsImpl>(params);
    if (!bag)
        return;
    // "Report", "DocIDs" and "Table" are the keys under which startMassMail packs the bag; a
    // change to one must be made in both places.
    const Variant reportItem = bag->Item(QStringLiteral("Report"));
    const auto report = reportItem.isObject() ? std::dynamic_pointer_cast<QELReport>(reportItem.toObject()) : nullptr;
    const Variant idItem = bag->Item(QStringLiteral("DocIDs"));
    if (!report || !idItem.isObject() || !idItem.toObject())
        return;
    std::vector<int32_t> ids;
    // An ID that is 0 or cannot be read as a number is dropped. If none is left, the run ends
    // before the dialog.
    for (const Variant& id : idItem.toObject()->enumerate())
        if (const int32_t value = id.toLongOr(0); value != 0)
            ids.push_back(value);
    const Variant callback = bag->Item(QStringLiteral("CallBack"));
    MailProgress progress(callback.isObject() ? callback.toObject() : nullptr);
    MassMailRun(doc, *report, bag->text(QStringLiteral("Table")), std::move(ids), progress).run();
}

// Mails the report with its current selection and without a dialog or message text; the subject is
// the report's name. The address is cleaned first, so an unusable one returns false before a
// password could be asked for.
bool sendReportMail(QELDocObject& doc, QELReport& report, const QString& address)
{
    const std::shared_ptr<QELDataGlobals> session = doc.GData();
    const QString to = cleanRecipients(address);
    if (!session || to.isEmpty())
        return false;
    const MailServerOfRun server = serverOfRun(*session);
    if (!server.usable)
        return false;
    // Must live until Send has returned, since its destructor deletes the folder with the PDF in
    // it.
    PdfFolder folder;
    const QString pdf = folder.fileFor(report.DispName);
    if (!folder.ok() || !report.SaveAsPDF(pdf, false))
        return false;
    mail::QELMail sender;
    applyMailServer(sender, server.settings, server.password);
    sender.ReplyTo = server.settings.replyTo.isEmpty() ? sender.From : server.settings.replyTo;
    sender.To = to;
    sender.Subject = report.DispName;
    sender.Attachments = pdf;
    const bool sent = sender.Send();
    if (!sent)
        logSendFailure(sendProblemDetails(sender));
    QFile::remove(pdf);
    return sent;
}

void installMail()
{
    documentHooks().sendMail = [](QELDocObject& doc, const ObjectPtr& params) { return sendDocumentMail(doc, params); };
    documentHooks().massMail = [](QELDocObject& doc, const ObjectPtr& params) { runMassMail(doc, params); };
    mailOutput() = [](QELDocObject& doc, QELReport& report, const QString& type, const std::vector<int32_t>& ids,
                      const ReportPrintRequest& request) {
        // Only the SendMail mode uses the address in the request; the other modes start a mass
        // mailing that finds an address for each record.
        if (request.mode == reportmode::SendMail)
            return sendReportMail(doc, report, request.address);
        return startMassMail(doc, report, type, ids);
    };
}

}  // namespace qel::output
