// The local SMTP sink of the mail tests (tests/support/smtp-sink over
// python3-aiosmtpd): started on 127.0.0.1 at a free port for one test, with
// STARTTLS, SMTPS or plain SMTP and, when a user is given, AUTH; every message
// it takes is a file. Recipients "reply-NNN@..." are refused with NNN,
// "stall@..." never answered.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace qeltest {

class SmtpSink {
public:
    enum class Security { StartTls, Tls, None };

    struct Received {
        QByteArray data;      // the message as the sink received it
        QJsonObject envelope; // mail_from, rcpt_tos, user, tls
    };

    SmtpSink() = default;
    ~SmtpSink();
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;

    // Starts the sink; false (with the reason in error()) when it did not
    // come up.
    bool start(Security security, const QString& user = QString(), const QString& password = QString());
    void stop();

    int port() const { return m_port; }
    // The sink's certificate, to be given as the CA file (empty without TLS).
    const QString& certificate() const { return m_cert; }
    const QString& error() const { return m_error; }
    QString folder() const { return m_dir ? m_dir->path() : QString(); }

    // The messages taken so far, in order.
    QList<Received> messages() const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_cert;
    QString m_error;
};

// A message as a mail program reads it (support/mail-read, Python's email
// package): "headers" (decoded, lower-case names, each a list), "body",
// "body_type", "defects" and "attachments" (filename, content_type, file: the
// decoded bytes saved in the folder). An empty object when it cannot be read.
QJsonObject readMail(const QByteArray& data, const QString& folder);

}  // namespace qeltest
