// What a user is told when an address list or a send fails, in the user's
// language: the reason, then the server's own words where it gave some.
#pragma once

#include "components/mail/mailaddress.h"
#include "components/mail/qelmail.h"

#include <QtCore/QString>

namespace qel::output {

namespace mailtext {
constexpr int NoAddress = 1650;
constexpr int NotAnAddress = 1651;
constexpr int BadServer = 1652;
constexpr int Insecure = 1653;
constexpr int Unreachable = 1654;
constexpr int Tls = 1655;
constexpr int Auth = 1656;
constexpr int Temporary = 1657;
constexpr int Refused = 1658;
constexpr int Timeout = 1659;
constexpr int Stopped = 1660;
constexpr int Attachment = 1661;
constexpr int NotSent = 1662;
constexpr int PasswordUnreadable = 1663;
constexpr int ServerSaid = 1664;
constexpr int TemplateNotKept = 1682;
constexpr int FilesFolder = 2940;      // the mail server dialog's label of the script files' folder
constexpr int ChooseFilesFolder = 2941;
constexpr int NoFilesFolder = 2942;    // "%1" is not a folder
constexpr int FileRefused = 2943;      // a script's mail may not attach "%1"
constexpr int NoServer = 671;       // "SMTP server not specified"
constexpr int BadSender = 674;      // "Sender e-mail address is invalid"
}  // namespace mailtext

// Empty for a list that is fine; else why it is not.
QString addressListProblem(const mail::AddressList& list);
// Why the last Send of the sender failed; empty when it did not.
// The user's words for the reason, then the server's own answer where it
// refused (never the mail library's text).
QString sendProblem(const mail::QELMail& sender);
QString sendProblem(const mail::SendResult& result);
// The same with the mail library's full text on a line of its own: for the
// logs and a problem list's details.
QString sendProblemDetails(const mail::QELMail& sender);

}  // namespace qel::output
