/*
 * Turns the outcome of an address check or a send into a text for the user. A send can fail in two
 * stages: the message itself is refused, which the sender's lastProblem tells, or the transport
 * fails, which its SendResult tells. sendProblem for a sender looks at the first and goes on to
 * the second only when the message was fine. sendProblemDetails builds on it and adds the detail
 * for the logs.
 */
#include "client/output/mailtexts.h"

#include "shared/uistrings.h"

namespace qel::output {

namespace {

int failureText(mail::SendFailure failure)
{
    using mail::SendFailure;
    // There is no default label, so a compiler that warns about unhandled enumerators points out a
    // new one. None, Other and a value without a case end in the general NotSent text.
    switch (failure) {
    case SendFailure::NoServer:
        return mailtext::NoServer;
    case SendFailure::BadServer:
        return mailtext::BadServer;
    case SendFailure::Insecure:
        return mailtext::Insecure;
    case SendFailure::NoRecipients:
        return mailtext::NoAddress;
    case SendFailure::Connect:
        return mailtext::Unreachable;
    case SendFailure::Tls:
        return mailtext::Tls;
    case SendFailure::Auth:
        return mailtext::Auth;
    case SendFailure::Temporary:
        return mailtext::Temporary;
    case SendFailure::Refused:
        return mailtext::Refused;
    case SendFailure::Timeout:
        return mailtext::Timeout;
    case SendFailure::Cancelled:
        return mailtext::Stopped;
    case SendFailure::None:
    case SendFailure::Other:
        break;
    }
    return mailtext::NotSent;
}

}  // namespace

QString addressListProblem(const mail::AddressList& list)
{
    switch (list.problem) {
    case mail::AddressProblem::Empty:
        return UIStrings::GetUIString(mailtext::NoAddress);
    case mail::AddressProblem::Invalid:
        return UIStrings::GetUIString(mailtext::NotAnAddress, QStringList{list.offending});
    case mail::AddressProblem::None:
        break;
    }
    return QString();
}

QString sendProblem(const mail::SendResult& result)
{
    if (result.ok())
        return QString();
    const QString reason = UIStrings::GetUIString(failureText(result.failure), QStringList{result.detail});
    // The server's own answer helps the administrator and is quoted as such;
    // the mail library's texts are no words for the user (the log has them).
    if (result.serverAnswer.trimmed().isEmpty())
        return reason;
    return UIStrings::GetUIString(mailtext::ServerSaid, QStringList{reason, result.serverAnswer.trimmed()});
}

QString sendProblemDetails(const mail::QELMail& sender)
{
    const QString problem = sendProblem(sender);
    const QString detail = sender.lastResult().detail.trimmed();
    // A detail that the problem text already contains is not added, so the log does not say it
    // twice. Otherwise it follows on its own line.
    if (detail.isEmpty() || problem.contains(detail))
        return problem;
    return problem + QStringLiteral("\r\n") + detail;
}

QString sendProblem(const mail::QELMail& sender)
{
    // A message problem is more exact than the transport's result, so it is told first. For a
    // wrong recipient or attachment, lastOffending supplies the address or file that the text
    // names.
    switch (sender.lastProblem()) {
    case mail::MessageProblem::BadSender:
        return UIStrings::GetUIString(mailtext::BadSender);
    case mail::MessageProblem::BadRecipients:
        return UIStrings::GetUIString(mailtext::NotAnAddress, QStringList{sender.lastOffending()});
    case mail::MessageProblem::NoRecipients:
        return UIStrings::GetUIString(mailtext::NoAddress);
    case mail::MessageProblem::Attachment:
        return UIStrings::GetUIString(mailtext::Attachment, QStringList{sender.lastOffending()});
    case mail::MessageProblem::None:
        break;
    }
    return sendProblem(sender.lastResult());
}

}  // namespace qel::output
