/*
 * Sends one mail on behalf of a document's script and answers whether it went out. The sender's
 * server settings and the user's "Mailing" options come from the document's session; the script's
 * parameters then fill a ScriptMail directly or through the options dialog, depending on
 * "HideDialog". Both ways meet again for the checks of sender, receivers and password, and only
 * then is the sender object set up and started. A step that fails ends the work with false, some
 * with a message box and some silently, and a failed send is written to a log.
 */
#include "client/output/sendmail.h"

#include "client/data/dataglobals.h"
#include "client/data/uiglobaldata.h"
#include "client/document/dochooks.h"
#include "client/document/docobject.h"
#include "client/output/mailoptionsdialog.h"
#include "client/output/mailrecipients.h"
#include "client/output/mailsettings.h"
#include "client/output/mailtexts.h"
#include "client/output/massmail.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "shared/settings.h"
#include "shared/uistrings.h"
#include "client/data/madefiles.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

namespace qel::output {

namespace {

constexpr int kSendMailWarning = 48;

void sendMailWarn(int text)
{
    docMsgBox(UIStrings::GetUIString(text), kSendMailWarning);
}

// The mail as both ways of asking for it leave it, so that the checks and the sending below need
// not know whether a dialog was shown.
struct ScriptMail {
    QString to, cc, bcc, subject, message, files, attachment;
    bool readReceipt = false;
    bool testMode = false;
};

// The first of the script's files that its mail may not attach ("" when it
// may attach them all): one the program made during this logon, or one under
// the user's folder for a script's files.
QString refusedScriptFile(const QStringList& files)
{
    const QString folder = scriptFilesFolder(QELSettings::instance());
    // A relative path is refused outright, since what it names depends on the working directory.
    // An absolute one passes by either test alone: made during this logon, or lying under the
    // folder. The first file to fail ends the search, so the message names just that one.
    for (const QString& file : files)
        if (!QFileInfo(file).isAbsolute() || (!MadeFiles::ofThisLogon().made(file) && !liesUnder(file, folder)))
            return file;
    return QString();
}

// The names the files are shown by: the script's attachment name for the
// first (with the file's suffix when it has none), the files' own for the rest.
QString shownNames(const QStringList& files, const QString& attachment)
{
    QStringList names;
    for (const QString& file : files)
        names << QFileInfo(file).fileName();
    const QString first = attachment.trimmed();
    if (!names.isEmpty() && !first.isEmpty()) {
        const QString suffix = QFileInfo(files.first()).suffix();
        // For the file "r17.pdf" the name "Offer" becomes "Offer.pdf", while "Offer.txt" stays as
        // it is. A file without a suffix adds nothing.
        names.first() = QFileInfo(first).suffix().isEmpty() && !suffix.isEmpty() ? first + QLatin1Char('.') + suffix
                                                                                  : first;
    }
    // The names stand in the same order as the files and use the same separator, so the two lists
    // match entry by entry.
    return names.join(QLatin1Char(';'));
}

}  // namespace

bool sendDocumentMail(QELDocObject& doc, const ObjectPtr& params)
{
    // A document without a session, or a session without a connection, has no options to read: the
    // answer is false without a message.
    const std::shared_ptr<QELDataGlobals> session = doc.GData();
    const std::shared_ptr<ds::QELConnect> connection = session ? session->QELConnect() : nullptr;
    if (!connection)
        return false;
    const int32_t user = session->UserID();
    const MailServerSettings server = senderSettings(session->Server(), *connection, user);
    if (server.host.isEmpty()) {
        sendMailWarn(mailtext::NoServer);
        return false;
    }
    const auto option = [&](const char* name) {
        return connection->ReadOption(user, QStringLiteral("Mailing"), QLatin1String(name), Variant(QString())).toText().trimmed();
    };
    const auto flag = [&](const char* name) {
        return connection->ReadOption(user, QStringLiteral("Mailing"), QLatin1String(name), Variant(false)).isTrue();
    };
    // The cast gives null both for no parameters and for an object of another type. An empty bag
    // takes its place, so the reads below need no null check.
    auto bag = std::dynamic_pointer_cast<ds::IQELParamsImpl>(params);
    if (!bag)
        bag = ds::IQELParamsImpl::create();
    // The reply address is chosen in three steps: the script's "ReplyTo" if it isn't blank, else
    // the configured reply address, else the sender's own address.
    QString replyTo = server.replyTo.isEmpty() ? server.fromMail : server.replyTo;
    if (!bag->text(QStringLiteral("ReplyTo")).trimmed().isEmpty())
        replyTo = bag->text(QStringLiteral("ReplyTo")).trimmed();

    ScriptMail m;
    if (bag->flag(QStringLiteral("HideDialog"))) {
        m.to = bag->text(QStringLiteral("To"));
        // The user's stored option is handed over as the fallback for a value the script may leave
        // out; "To", "Subject" and "Message" have no such option.
        m.cc = bag->text(QStringLiteral("CC"), option("CarbonCopy"));
        m.bcc = bag->text(QStringLiteral("BCC"), option("BlindCarbonCopy"));
        m.subject = bag->text(QStringLiteral("Subject"));
        m.message = bag->text(QStringLiteral("Message"));
        m.readReceipt = bag->flag(QStringLiteral("ReadReceipt"), flag("ReadReceipt"));
        m.testMode = bag->flag(QStringLiteral("TestMode"), flag("TestMode"));
        m.attachment = bag->text(QStringLiteral("Attachment"));
        QStringList files;
        for (const QString& file : bag->text(QStringLiteral("Files")).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!file.trimmed().isEmpty())
                files << file.trimmed();
        // This runs before anything is sent, and one refused file stops the whole mail rather than
        // being dropped from it.
        if (const QString refused = refusedScriptFile(files); !refused.isEmpty()) {
            docMsgBox(UIStrings::GetUIString(mailtext::FileRefused, QStringList{refused}), kSendMailWarning);
            return false;
        }
        // Joined again from the trimmed list, so the paths attached are exactly the ones that were
        // checked.
        m.files = files.join(QLatin1Char(';'));
    } else {
        QELMailOptions dialog;
        dialog.setParams(bag);
        dialog.txtFrom->setText(server.fromMail);
        dialog.txtFromName->setText(server.fromName);
        dialog.txtCC->setText(option("CarbonCopy"));
        dialog.txtBCC->setText(option("BlindCarbonCopy"));
        dialog.chkReadReceipt->setChecked(flag("ReadReceipt"));
        dialog.chkSendAll2One->setChecked(flag("TestMode"));
        dialog.chkIgnoreReport->setChecked(flag("DontSendReport"));
        dialog.cmdTest->setVisible(false);
        if (const auto& show = massMailUi().showOptions)
            show(dialog);
        // A dialog left without a result is the user's choice, so no message follows.
        if (!dialog.Result())
            return false;
        m.to = dialog.txtTo->text();
        m.cc = dialog.txtCC->text();
        m.bcc = dialog.txtBCC->text();
        m.subject = dialog.txtSubject->text();
        m.message = dialog.txtMessage->toPlainText();
        m.files = dialog.GetAttachedFiles();
        m.readReceipt = dialog.chkReadReceipt->isChecked();
        m.testMode = dialog.chkSendAll2One->isChecked();
    }
    if (!mail::QELMail::IsValidAddress(server.fromMail)) {
        sendMailWarn(mailtext::BadSender);
        return false;
    }
    // The receivers must leave something after cleaning even in test mode, where "To" is not set
    // later; copies alone do not make a mail.
    const QString to = cleanRecipients(m.to);
    if (to.isEmpty())
        return false;
    QString password;
    if (!server.user.isEmpty()) {
        // The password is asked for only when the server settings name a user. No value means that
        // none was given and ends the sending, which differs from an empty password: that one is
        // used.
        const std::optional<QString> given = passwordForSending(QELSettings::instance());
        if (!given)
            return false;
        password = *given;
    }
    mail::QELMail sender;
    applyMailServer(sender, server, password);
    sender.ReplyTo = replyTo;
    sender.CC = m.cc.trimmed();
    sender.BCC = m.bcc.trimmed();
    sender.ReadReceipt = m.readReceipt;
    if (!m.testMode)
        sender.To = to;
    sender.Subject = m.subject;
    sender.Message = m.message;
    sender.Attachments = m.files;
    // Without a name from the script the sender gets no display names at all. The dialog's way
    // never fills this field.
    if (!m.attachment.trimmed().isEmpty())
        sender.AttachmentNames = shownNames(m.files.split(QLatin1Char(';'), Qt::SkipEmptyParts), m.attachment);
    const bool sent = sender.Send();
    if (!sent) {
        // The log is a side task: an error while writing it must not replace the answer that the
        // send failed.
        try {
            UIGlobalData::WriteDatabaseLog(sendProblemDetails(sender), QStringLiteral("senderrors.txt"));
        } catch (const Error&) {
            reportIgnoredError();   // the failed send is answered all the same
        }
    }
    return sent;
}

}  // namespace qel::output
