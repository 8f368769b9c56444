// One message handed to an SMTP server over libcurl: STARTTLS required
// (smtp://) or TLS from the first byte (smtps://); no encryption only to this
// machine (127.0.0.1, ::1, localhost). Certificates are always verified,
// against the system's authorities or a CA file. AUTH when a user is given.
// The password never goes into an error text.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <atomic>

namespace qel::mail {

enum class Security {
    StartTls,  // smtp://, STARTTLS required (port 587 by default)
    Tls,       // smtps:// (port 465 by default)
    None,      // plain SMTP, only to this machine (port 25 by default)
};

// The setting's word ("STARTTLS", "TLS"/"SSL", "None") and back; an unknown
// or empty word is STARTTLS.
Security securityFromText(const QString& text);
QString securityText(Security security);
int defaultPort(Security security);

struct MailServer {
    QString host;
    int port = 0;  // 0: the security's default port
    Security security = Security::StartTls;
    QString user;  // AUTH when not empty
    QString password;
    QString caFile;  // authorities to check the server's certificate against; the system's when empty
    int connectTimeoutSeconds = 15;
    // A send that moves no byte and gets no answer for this long fails.
    int sendTimeoutSeconds = 120;
};

enum class SendFailure {
    None,
    NoServer,        // no host
    BadServer,       // a host name that is not one, or a port out of range
    Insecure,        // no encryption asked for a server on another machine
    NoRecipients,    // nothing in the envelope
    Connect,         // could not resolve or reach the server
    Tls,             // STARTTLS refused, handshake or certificate check failed
    Auth,            // the server refused the user or password
    Temporary,       // the server answered 4xx
    Refused,         // the server answered 5xx
    Timeout,         // connect or send time ran out
    Cancelled,       // stopped by the caller
    Other,
};

struct SendResult {
    SendFailure failure = SendFailure::None;
    int smtpCode = 0;  // the server's last answer, when there was one
    QString detail;    // libcurl's text and the server's last answer (for the logs)
    QString serverAnswer;   // the server's own last answer line when it refused, else empty

    bool ok() const { return failure == SendFailure::None; }
};

// Whether the text is a host name or an IP address (no scheme, user, path or
// blanks), as the server setting must be.
bool isValidHost(const QString& host);

// Whether the host names this machine, the only place plain SMTP may go.
bool isLoopbackHost(const QString& host);

// Sends the message bytes to the recipients with the sender as MAIL FROM
// (addresses in wire form). Blocks until done; a set cancel flag stops it at
// the next progress call.
SendResult sendOverSmtp(const MailServer& server, const QString& envelopeFrom, const QStringList& recipients,
                        const QByteArray& message, const std::atomic<bool>* cancel = nullptr);

}  // namespace qel::mail
