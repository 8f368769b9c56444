// A document's print operation (DataPrint): which records (the record ID
// given, a selection formula, the selected rows as IDs, the current record,
// or every record of the list), which report (the document's, a script's,
// or the one chosen in the print-all dialog), the report prepared once per
// document with its script, the printer setup, the parameters, the print
// log, and the output: printer, preview or mail.
//
// Where the output goes is a PrintTarget: the real one prints on the
// program's current printer (shell/print) and previews through
// previewHook(); tests put their own in its place with printTarget().
#pragma once

#include "client/document/dochooks.h"
#include "components/report/report_painter.h"

#include <QtCore/QList>
#include <QtCore/QPair>

#include <functional>
#include <memory>
#include <optional>

namespace qel {
class QELDocObject;
}

namespace qel::output {

class QELReport;
class QELReports;

class PrintTarget {
public:
    virtual ~PrintTarget();
    // The printer setup of an interactive print, offering the copies: the
    // copies the user chose, nullopt when cancelled.
    virtual std::optional<int> setup(int copies);
    // Prints the report; with printDialog the user first chooses the printer
    // and the pages (cancelled: nothing printed). True when printed.
    virtual bool print(QELReport& report, const report::PrintOptions& options, bool printDialog);
    // Shows the report in the preview window.
    virtual void preview(QELReport& report, int copies);
};

// The target prints go to (the real one until a test replaces it; a null
// pointer set puts the real one back).
std::shared_ptr<PrintTarget>& printTarget();

// The mail output of modes 4 and 5 (installMail fills it): the report is
// prepared and selected as a print's would be; the records are those of the
// selection (the selected rows, the record ID, else the current record) or,
// when the print-all dialog of a mass mail chose all records, every record
// of the list (of its filter when filtered).
// True when it got to sending. Empty: mail modes answer False and do nothing.
using MailOutput = std::function<bool(QELDocObject& doc, QELReport& report, const QString& type,
                                      const std::vector<int32_t>& ids, const ReportPrintRequest& request)>;
MailOutput& mailOutput();

// At most this many records go to one print as an ID list; more are refused
// with text 799.
constexpr std::size_t kMaxPrintedIds = 100000;

// The print operation of the document over its report list.
bool dataPrint(QELDocObject& doc, QELReports& reports, const ReportPrintRequest& request);

}  // namespace qel::output
