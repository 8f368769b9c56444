// QELMail: the program's mail sender. The caller sets the message as texts
// (addresses as lists, attachments as paths separated by the Delimiter) and
// the server, then calls Send, which reads the lists by the one address rule,
// builds the MIME message and hands it to the server in a worker thread while
// the caller's event loop goes on; Cancel (from that loop, e.g. a Stop button)
// ends it. Send raises SendSuccesful or SendFailed before it returns.
#pragma once

#include "components/mail/mailaddress.h"
#include "components/mail/mimemessage.h"
#include "components/mail/smtptransport.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <atomic>

namespace qel::mail {

// Why a Send failed before the server was asked, besides SendFailure.
enum class MessageProblem {
    None,
    BadSender,      // the sender is not one valid address
    BadRecipients,  // a list (To, CC, BCC, ReplyTo) holds something that is not an address
    NoRecipients,   // To, CC and BCC are all empty
    Attachment,     // an attachment cannot be read
};

class QELMail : public QObject {
    Q_OBJECT
public:
    explicit QELMail(QObject* parent = nullptr);
    ~QELMail() override;

    // The message.
    bool AsHTML = false;          // set by the caller; a body with an <html> tag is HTML as well
    QString Attachments;          // paths separated by Delimiter
    QString AttachmentNames;      // the names shown for them, in the same order (blank: the file's name)
    QString BCC;
    QString CC;
    QString Delimiter = QStringLiteral(";");
    int Mode1 = 1;                // kept for callers; the sender has one mode
    int Mode2 = 0;
    QString From;
    QString FromName;
    QString Message;
    bool ReadReceipt = false;
    QString To;
    QString ToName;               // the display name of a To of one address
    QString ReplyTo;
    QString Subject;

    // The server.
    QString SmtpHost;
    long SmtpPort = 0;            // 0: the security's default port
    Security security = Security::StartTls;
    QString User;
    QString Password;
    QString CAFile;
    int connectTimeoutSeconds = 15;
    int sendTimeoutSeconds = 120;

    // The one address rule (parseAddressList) for one address.
    static bool IsValidAddress(const QString& address);

    // Sends; true when the server took the message. Raises SendSuccesful or
    // SendFailed(explanation) before it returns.
    bool Send();
    // Stops a running Send (safe from any thread).
    void Cancel() { m_cancel.store(true); }

    // The outcome of the last Send.
    MessageProblem lastProblem() const { return m_problem; }
    const SendResult& lastResult() const { return m_result; }
    const QString& lastMessageId() const { return m_messageId; }
    // The offending text of a BadSender, BadRecipients or Attachment problem.
    const QString& lastOffending() const { return m_offending; }

    // The message the properties describe, or the problem that stops it.
    MessageProblem buildMessage(MailMessage* message, QString* offending) const;

Q_SIGNALS:
    void SendSuccesful();
    void SendFailed(const QString& explanation);

private:
    SendResult runInWorker(const MailServer& server, const QString& from, const QStringList& recipients,
                           const QByteArray& bytes);
    bool fail(MessageProblem problem, const QString& offending);

    std::atomic<bool> m_cancel{false};
    MessageProblem m_problem = MessageProblem::None;
    SendResult m_result;
    QString m_messageId;
    QString m_offending;
};

}  // namespace qel::mail
