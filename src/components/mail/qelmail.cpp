/*
 * Sends one mail from the texts set as properties. Send clears the last outcome, has buildMessage
 * parse the properties, has composeMail make the bytes and passes them to runInWorker, which
 * blocks its caller but keeps that thread's events going. A failing step leaves through fail,
 * which records the problem and emits SendFailed. The worker shares just the cancel flag and the
 * locals of runInWorker with the calling thread, and the outcome members are written by the caller
 * alone.
 */
#include "components/mail/qelmail.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QSemaphore>
#include <QtCore/QThreadPool>

#include <memory>

namespace qel::mail {

namespace {

// A list that may be blank: its addresses, or false when it holds something
// that is not an address.
bool optionalList(const QString& text, QList<MailAddress>* out, QString* offending)
{
    // Invalid is the one problem that counts as an error here. On an error the list in out is left
    // as it was.
    const AddressList list = parseAddressList(text);
    if (list.problem == AddressProblem::Invalid) {
        *offending = list.offending;
        return false;
    }
    *out = list.addresses;
    return true;
}

QStringList splitPaths(const QString& text, const QString& delimiter)
{
    QStringList out;
    // Empty parts are kept so that paths and names still match by position: "a.pdf;;b.pdf" gives
    // three parts. An empty delimiter falls back to ";", as splitting at an empty text would cut
    // between characters.
    for (const QString& part : text.split(delimiter.isEmpty() ? QStringLiteral(";") : delimiter))
        out << part.trimmed();
    return out;
}

QString explanationOf(MessageProblem problem, const QString& offending)
{
    switch (problem) {
    case MessageProblem::BadSender:
        return QStringLiteral("The sender is not a valid address: ") + offending;
    case MessageProblem::BadRecipients:
        return QStringLiteral("Not an e-mail address: ") + offending;
    case MessageProblem::NoRecipients:
        return QStringLiteral("No recipient");
    case MessageProblem::Attachment:
        return QStringLiteral("The attachment cannot be read: ") + offending;
    case MessageProblem::None:
        break;
    }
    return QString();
}

}  // namespace

QELMail::QELMail(QObject* parent) : QObject(parent) {}

QELMail::~QELMail() = default;

bool QELMail::IsValidAddress(const QString& address)
{
    const AddressList list = parseAddressList(address);
    return list.ok() && list.addresses.size() == 1;
}

MessageProblem QELMail::buildMessage(MailMessage* message, QString* offending) const
{
    const AddressList sender = parseAddressList(From);
    if (!sender.ok() || sender.addresses.size() != 1) {
        *offending = From;
        return MessageProblem::BadSender;
    }
    message->from = sender.addresses.first();
    // FromName, when not blank, takes the place of a display name written in From itself.
    if (!FromName.trimmed().isEmpty())
        message->from.name = FromName.trimmed();
    // The lists are read in this order and the first bad one stops the rest, so offending holds a
    // text from that list.
    if (!optionalList(To, &message->to, offending) || !optionalList(CC, &message->cc, offending)
        || !optionalList(BCC, &message->bcc, offending) || !optionalList(ReplyTo, &message->replyTo, offending))
        return MessageProblem::BadRecipients;
    // With several receivers there is no telling whom ToName means, so it is ignored.
    if (message->to.size() == 1 && !ToName.trimmed().isEmpty())
        message->to.first().name = ToName.trimmed();
    if (message->to.isEmpty() && message->cc.isEmpty() && message->bcc.isEmpty())
        return MessageProblem::NoRecipients;
    message->subject = Subject;
    message->body = Message;
    message->html = AsHTML || looksLikeHtml(Message);
    message->readReceipt = ReadReceipt;
    const QStringList paths = splitPaths(Attachments, Delimiter);
    const QStringList names = splitPaths(AttachmentNames, Delimiter);
    // The index counts blank paths as well, which keeps later names in step. A path beyond the end
    // of the names gets an empty one, and composeMail then uses the file's own name.
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (paths.at(i).isEmpty())
            continue;
        message->attachments << MailAttachment{paths.at(i), i < names.size() ? names.at(i) : QString()};
    }
    return MessageProblem::None;
}

// Gives false so that Send can return the call directly. While m_result is still ok, the problem
// arose before the server was asked and explains itself; otherwise the transport's detail is used,
// which is empty for a missing host and leads to the fixed text.
bool QELMail::fail(MessageProblem problem, const QString& offending)
{
    m_problem = problem;
    m_offending = offending;
    QString explanation = m_result.ok() ? explanationOf(problem, offending) : m_result.detail;
    if (explanation.isEmpty())
        explanation = QStringLiteral("The mail was not sent (no mail server given)");
    Q_EMIT SendFailed(explanation);
    return false;
}

bool QELMail::Send()
{
    // A Cancel left over from an earlier run must not stop this one, so only a Cancel that comes
    // after this line has an effect.
    m_cancel.store(false);
    m_problem = MessageProblem::None;
    m_result = SendResult();
    m_messageId.clear();
    m_offending.clear();

    MailMessage message;
    QString offending;
    if (const MessageProblem problem = buildMessage(&message, &offending); problem != MessageProblem::None)
        return fail(problem, offending);
    const ComposedMail mail = composeMail(message, QDateTime::currentDateTime());
    if (!mail.badAddress.isNull())
        return fail(mail.badAddress == message.from.address ? MessageProblem::BadSender : MessageProblem::BadRecipients,
                    mail.badAddress);
    // This test relies on the one above: with a bad address ruled out, empty bytes mean an
    // attachment that could not be opened.
    if (mail.bytes.isEmpty())
        return fail(MessageProblem::Attachment, mail.failedFile);
    m_messageId = mail.messageId;

    MailServer server;
    server.host = SmtpHost;
    server.port = int(SmtpPort);
    server.security = security;
    server.user = User;
    server.password = Password;
    server.caFile = CAFile;
    server.connectTimeoutSeconds = connectTimeoutSeconds;
    server.sendTimeoutSeconds = sendTimeoutSeconds;
    m_result = runInWorker(server, wireAddress(message.from.address), envelopeRecipients(message), mail.bytes);
    // The problem stays None here, which tells a caller to look in lastResult for the reason.
    if (!m_result.ok())
        return fail(MessageProblem::None, QString());
    Q_EMIT SendSuccesful();
    return true;
}

SendResult QELMail::runInWorker(const MailServer& server, const QString& from, const QStringList& recipients,
                                const QByteArray& bytes)
{
    SendResult result;
    // Everything is captured by reference, which holds because this function does not return
    // before the worker has released the semaphore.
    auto work = [&] { result = sendOverSmtp(server, from, recipients, bytes, &m_cancel); };
    // Without an application object there are no events to serve, so the transfer runs on the
    // calling thread.
    if (!QCoreApplication::instance()) {
        work();
        return result;
    }
    // The caller's event loop keeps running (progress window, Stop button)
    // while a worker of the program's pool talks to the server; the pool
    // keeps its threads, so a run of many messages starts no thread each.
    // The worker keeps its own hold on the signal it gives, which outlives
    // this call when the worker is still leaving.
    QEventLoop loop;
    const auto done = std::make_shared<QSemaphore>(0);
    QThreadPool::globalInstance()->start([&work, &loop, done] {
        work();
        // The quit is posted before the release because the loop is a local of the waiting call,
        // which may return as soon as the semaphore is free.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        done->release();
    });
    // A worker that has already finished needs no loop. If it finishes between this test and exec,
    // its quit waits in the thread's event queue and ends the loop once it runs.
    if (!done->tryAcquire()) {
        loop.exec();
        // The loop can also end for another reason, such as the application quitting. The wait
        // then holds the locals until the worker has stopped using them.
        done->acquire();
    }
    return result;
}

}  // namespace qel::mail
