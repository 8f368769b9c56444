/*
 * Moves the mail server data between the user options of the database, the local settings, which
 * hold the sealed password and the script files' folder, and the QELMail object that sends. For a
 * send, the settings come from readMailServer and the password from passwordForSending, and
 * applyMailServer puts both on the sender. Options are trimmed when read and when written. The
 * port stays as typed until portNumber turns it into a number.
 */
#include "client/output/mailsettings.h"

#include "components/dataserver/server/connection.h"
#include "client/output/mailserverdialog.h"
#include "client/output/mailtexts.h"
#include "components/dataserver/server/params.h"
#include "components/mail/passwordbox.h"
#include "shared/inputbox.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"
#include "shared/settings.h"

#include <QtCore/QFileInfo>

namespace qel::output {

namespace {

const QString kCategory = QStringLiteral("Mailing");

QString option(ds::QELConnect& connection, int32_t user, const char* name)
{
    return connection.ReadOption(user, kCategory, QString::fromLatin1(name), Variant(QString())).toText().trimmed();
}

void setOption(ds::QELConnect& connection, int32_t user, const char* name, const QString& value)
{
    connection.WriteOption(user, kCategory, QString::fromLatin1(name), Variant(value.trimmed()));
}

}  // namespace

int MailServerSettings::portNumber() const
{
    // Blank text gives 0 and "587" gives 587, while "70000", "-5" and "abc" all give -1, so a
    // caller can tell a wrong port from one left out.
    const QString text = port.trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n >= 0 && n <= 65535 ? n : -1;
}

MailServerSettings readMailServer(ds::QELConnect& connection, int32_t user)
{
    MailServerSettings s;
    s.host = option(connection, user, "SMTP");
    s.port = option(connection, user, "Port");
    s.security = mail::securityFromText(option(connection, user, "Security"));
    s.user = option(connection, user, "User");
    s.caFile = option(connection, user, "CAFile");
    s.fromMail = option(connection, user, "FromMail");
    s.fromName = option(connection, user, "FromName");
    s.replyTo = option(connection, user, "ReplyTo");
    return s;
}

void writeMailServer(ds::QELConnect& connection, int32_t user, const MailServerSettings& s)
{
    setOption(connection, user, "SMTP", s.host);
    setOption(connection, user, "Port", s.port);
    setOption(connection, user, "Security", mail::securityText(s.security));
    setOption(connection, user, "User", s.user);
    setOption(connection, user, "CAFile", s.caFile);
    setOption(connection, user, "FromMail", s.fromMail);
    setOption(connection, user, "FromName", s.fromName);
    setOption(connection, user, "ReplyTo", s.replyTo);
}

QString scriptFilesFolder(QELSettings& settings)
{
    return settings.Value(QString::fromLatin1(kScriptFilesFolderKey), Variant(QString())).trimmed();
}

void setScriptFilesFolder(QELSettings& settings, const QString& folder)
{
    if (folder.trimmed().isEmpty())
        settings.Delete(QString::fromLatin1(kScriptFilesFolderKey));
    else
        settings.setValue(QString::fromLatin1(kScriptFilesFolderKey), Variant(folder.trimmed()));
}

bool liesUnder(const QString& file, const QString& folder)
{
    if (folder.trimmed().isEmpty())
        return false;
    const QFileInfo info(file);
    // canonicalFilePath gives an empty string for a path that does not exist, so a missing folder
    // or file ends in false.
    const QString base = QFileInfo(folder.trimmed()).canonicalFilePath();
    const QString path = info.canonicalFilePath();
    // The slash after the base makes the match end at a folder name: with the folder "/data/out",
    // the file "/data/out/a.pdf" passes and "/data/outbox/a.pdf" does not.
    return info.isAbsolute() && info.isFile() && !base.isEmpty() && !path.isEmpty()
           && path.startsWith(base + QLatin1Char('/'));
}

MailPassword::MailPassword(QELSettings& settings, QString keyFile)
    : m_settings(settings), m_keyFile(std::move(keyFile))
{
    if (m_keyFile.isEmpty())
        m_keyFile = QFileInfo(m_settings.fileName()).absolutePath() + QStringLiteral("/qelmail.key");
}

bool MailPassword::store(const QString& password)
{
    const QString key = QString::fromLatin1(Key);
    if (password.isEmpty()) {
        m_settings.Delete(key);
        return true;
    }
    // An empty result means that sealing failed. Returning before setValue leaves a box stored
    // earlier as it was.
    const QString sealed = mail::PasswordBox(m_keyFile).seal(password);
    if (sealed.isEmpty())
        return false;
    m_settings.setValue(key, Variant(sealed));
    return true;
}

// Writes to password only for Opened. In the other two states the caller's string keeps its value,
// which is how passwordForSending comes to return an empty password when none is stored.
MailPassword::State MailPassword::load(QString* password) const
{
    const QString sealed = m_settings.Value(QString::fromLatin1(Key), Variant(QString()));
    if (sealed.isEmpty())
        return State::None;
    const std::optional<QString> opened = mail::PasswordBox(m_keyFile).open(sealed);
    if (!opened)
        return State::Unreadable;
    *password = *opened;
    return State::Opened;
}

std::optional<QString> passwordForSending(QELSettings& settings, const QString& keyFile)
{
    MailPassword stored(settings, keyFile);
    QString password;
    if (stored.load(&password) != MailPassword::State::Unreadable)
        return password;
    const QString key = UIStrings::GetUIString(mailtext::PasswordUnreadable);
    const ds::ParamsPtr ask = ds::IQELParamsImpl::create();
    // The label text is also the item's key, so the answer has to be read back under the same
    // string.
    ask->setItem(key, Variant(QString()));
    ask->setItem(key, QStringLiteral("Password"), Variant(true));
    ask->setItem(key, QStringLiteral("Label"), Variant(key));
    if (!showInputBox(ask, msgstyle::OKCancel, UIStrings::GetUIString(mailserver::Caption)))
        return std::nullopt;
    password = ask->text(key);
    // The result is not needed for this send: if the new password cannot be sealed, it is still
    // used now, and the old box makes the next send ask again. An empty answer removes the stored
    // box, so the next send finds none and does not ask.
    stored.store(password);
    return password;
}

void applyMailServer(mail::QELMail& sender, const MailServerSettings& s, const QString& password)
{
    sender.SmtpHost = s.host;
    sender.SmtpPort = s.portNumber();  // -1, a port that is not one, is refused by the send
    sender.security = s.security;
    sender.User = s.user;
    // The password is handed on only together with a user name; with a blank user the sender gets
    // none, even when one is stored.
    sender.Password = s.user.isEmpty() ? QString() : password;
    sender.CAFile = s.caFile;
    sender.From = s.fromMail;
    sender.FromName = s.fromName;
    sender.ReplyTo = s.replyTo;
}

}  // namespace qel::output
