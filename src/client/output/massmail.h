// The mail of a document's report: "Send to e-mail" from a list (MassMail:
// one message per record, each with that record's report as a PDF, to the
// record's recipient, with subject, attachment name and message edited once
// in the mail options dialog and filled per record) and a report mailed at
// once to an address (SendReport). installMail() makes them the print
// operation's mail output (modes 4 and 5).
#pragma once

#include "client/document/dochooks.h"

#include <QtCore/QString>

#include <functional>
#include <vector>

namespace qel {
class QELDocObject;
}

namespace qel::output {

class QELMailOptions;
class QELReport;

// The progress of a run: a phase with a text and a number of steps; a step
// answers false once the user pressed Stop.
class MailProgress {
public:
    virtual ~MailProgress();
    virtual void phase(const QString& text, int steps) = 0;
    virtual bool step() = 0;
};

// What a run shows; tests replace the parts.
struct MassMailUi {
    // Shows the mail options dialog modally (default: exec).
    std::function<void(QELMailOptions& dialog)> showOptions;
    // Runs the job under the progress window with its Stop button (default:
    // the function processor's window).
    std::function<void(const QString& caption, const std::function<void(MailProgress&)>& job)> underProgress;
    // Shows the problem list and where its log is (default: the message list window).
    std::function<void(const QString& logPath, const QString& entries)> showProblems;
};
MassMailUi& massMailUi();

// Mails the report to each record of the type, one message each; false when
// nothing was tried (no record, the dialog cancelled, no server, a bad sender).
bool massMail(QELDocObject& doc, QELReport& report, const QString& type, const std::vector<int32_t>& ids);

// Mails the report as it is selected to the address as one PDF; true when sent.
bool sendReportMail(QELDocObject& doc, QELReport& report, const QString& address);

// Fills the print operation's mail output.
void installMail();

}  // namespace qel::output
