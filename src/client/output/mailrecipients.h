// Who a mass mailing writes to for one record, and what a run tells at its
// end. The recipient of a document is its contact person (with the user's
// option "MailToContactPerson" and an address there), else its partner, else
// the partner's company address; a company record is its own recipient. A
// record whose forbidding field is set ("NotMailDocuments", where the type has
// one) is not mailed. A personal account writes to its person's employee,
// as a person (WRPerson) does. Addresses are read by the one address rule.
#pragma once

#include "components/dataserver/cache/record_cache.h"
#include "client/output/mailsettings.h"
#include "components/dataserver/server/server.h"

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace qel::output {

namespace massmailtext {
constexpr int Blank = 662;           // "no e-mail address."
constexpr int SendFailed = 663;      // "Failed to send."
constexpr int Invalid = 664;         // "invalid e-mail address: "
constexpr int Forbidden = 666;       // "Sending document via e-mail is forbidden"
constexpr int Sending = 668;         // "Sending e-mails..."
constexpr int Testing = 669;         // "Testing receivers data..."
constexpr int SummarySent = 713;
constexpr int SummaryCheck = 714;
constexpr int SummaryTest = 715;
}  // namespace massmailtext

struct MailRecipient {
    QString address;     // as stored, possibly blank
    QString name;        // the display name
    QString code;        // the key of the problem list
    bool forbidden = false;
};

// The recipient of the record of the type with the ID, read through the
// server under the user's rights; an empty recipient when the record cannot
// be read.
MailRecipient recipientOf(const ds::ServerPtr& server, const QString& type, int32_t id, bool toContactPerson);

// The addresses of a list by the one address rule, joined by ";"; "" when the
// list is blank or holds anything that is not an address.
QString cleanRecipients(const QString& list);

// The user's mail server settings; with the option "UseOwnerCompanyMail" and
// an address on the owner company (option "Owner"/"GRCompany", read as a
// whole number), that company's address and name are the sender.
MailServerSettings senderSettings(const ds::ServerPtr& server, ds::QELConnect& connection, int32_t user);

// The counters of one run and its problem list (one line per recipient code,
// the first problem of a code kept, in the order found).
struct MailTally {
    int selected = 0;
    int sent = 0;        // in a check run: correct
    int sendErrors = 0;
    int forbidden = 0;
    int blank = 0;
    int invalid = 0;
    QStringList problemCodes;
    QMap<QString, QString> problems;   // code in upper case -> "(name): reason"

    // The texts behind the problems as the mail server and the mail library
    // gave them: "code(name): text" lines, for the problem list's details.
    QString details;

    void addProblem(const QString& code, const QString& name, const QString& reason);
    void addDetail(const QString& code, const QString& name, const QString& text);
    // The problem list's text: each code, its line, CR LF.
    QString problemText() const;
    // The closing summary (texts 713-715).
    QString summary(bool checkRun, bool testMode) const;
};

}  // namespace qel::output
