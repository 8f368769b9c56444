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

// What a run shows; tests replace the parts.
struct MassMailUi {
    // Shows the mail options dialog modally (default: exec).
    std::function<void(QELMailOptions& dialog)> showOptions;
    // Shows the problem list, where its log is and the servers' own texts
    // (default: the message list window).
    std::function<void(const QString& logPath, const QString& entries, const QString& details)> showProblems;
};
MassMailUi& massMailUi();

// Mails the report to each record of the type, one message each (DataPrint
// mode 4): the document's function "MassMail" run by the function processor
// under its progress window (docFuncExecute) with the parameters "DocIDs",
// "Table" and "Report". True, also when there is no record.
bool startMassMail(QELDocObject& doc, QELReport& report, const QString& type, const std::vector<int32_t>& ids);

// The function "MassMail" of a document (DocumentHooks::massMail): the run
// over the parameters startMassMail gave, its progress and Stop through the
// caller's "CallBack" (IQELCallback.Notify). Nothing is tried without a
// record, when the dialog is cancelled, without a server or with a bad sender.
void runMassMail(QELDocObject& doc, const ObjectPtr& params);

// Mails the report as it is selected to the address as one PDF; true when sent.
bool sendReportMail(QELDocObject& doc, QELReport& report, const QString& address);

// Fills the print operation's mail output.
void installMail();

}  // namespace qel::output
