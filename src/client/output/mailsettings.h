// The mail server and sender as the user set them: the "Mailing" user options
// of the database ("SMTP", "Port", "Security", "User", "CAFile", "FromMail",
// "FromName", "ReplyTo") and the password, which is in no database row and
// no settings file in the clear: its sealed box (mail::PasswordBox, the key
// file of this installation beside the settings file) is kept in the user's
// settings under "MailPassword".
#pragma once

#include "components/mail/qelmail.h"
#include "components/mail/smtptransport.h"

#include <QtCore/QString>

#include <optional>

namespace qel {
class QELSettings;
namespace ds {
class QELConnect;
}
}  // namespace qel

namespace qel::output {

struct MailServerSettings {
    QString host;                 // "SMTP"
    QString port;                 // "Port", as typed ("" or "0": the security's default)
    mail::Security security = mail::Security::StartTls;
    QString user;                 // "User"
    QString caFile;               // "CAFile"
    QString fromMail;             // "FromMail"
    QString fromName;             // "FromName"
    QString replyTo;              // "ReplyTo"

    // The port as a number: 0 for the default, -1 for one that is not a port.
    int portNumber() const;
};

MailServerSettings readMailServer(ds::QELConnect& connection, int32_t user);
void writeMailServer(ds::QELConnect& connection, int32_t user, const MailServerSettings& settings);

// The SMTP password of the settings' user.
class MailPassword {
public:
    enum class State {
        None,        // none stored
        Opened,      // read
        Unreadable,  // stored, but the box does not open: ask the user again
    };

    // The key file beside the settings file unless given.
    explicit MailPassword(QELSettings& settings, QString keyFile = QString());

    static constexpr const char* Key = "MailPassword";
    const QString& keyFile() const { return m_keyFile; }

    // Seals and stores it; an empty password removes the stored one. False
    // when the key file can neither be read nor made (nothing is stored then).
    bool store(const QString& password);
    State load(QString* password) const;

private:
    QELSettings& m_settings;
    QString m_keyFile;
};

// The password for a send: the stored one; when its box does not open, the
// user is asked for it (an input box with hidden characters under the note
// 1663) and the answer is sealed anew. Empty when none is stored; nothing
// when the user cancels.
std::optional<QString> passwordForSending(QELSettings& settings, const QString& keyFile = QString());

// The folder under which a script's mail may attach files besides those the
// program made for the user during the logon: named by the user in the mail
// server dialog and kept in the user's settings file (never in the database,
// where a script could write an option), "" when none is named.
constexpr const char* kScriptFilesFolderKey = "MailScriptFilesFolder";
QString scriptFilesFolder(QELSettings& settings);
void setScriptFilesFolder(QELSettings& settings, const QString& folder);
// Whether the file lies under the folder (both as the file system resolves
// them: links and ".." followed); false for an empty folder.
bool liesUnder(const QString& file, const QString& folder);

// Puts the server, the sender's address and name and the password on a
// sender.
void applyMailServer(mail::QELMail& sender, const MailServerSettings& settings, const QString& password);

}  // namespace qel::output
