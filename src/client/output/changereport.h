// The report choices of a document: which report the document's data asks
// for (the arguments of the report choice by the document's type), the
// user's choice of the document's report in the one-list chooser ("Change
// Report"), and the choice of the report a statement takes its parameters
// from ("Import Parameters From Report").
#pragma once

#include "client/output/reportid.h"

#include <QtCore/QString>

namespace qel {
class QELDocObject;
}

namespace qel::output {

// The report choice of the document's record for the type: an explicit
// report (not 0) alone; a bank or cash statement or a booking list its
// kind's default report (else the document's) and the kind; other documents
// their DefaultReportID; a bank or cash payment also its document kind.
ReportIdRequest documentReportRequest(QELDocObject& doc, const QString& type, int32_t explicitId,
                                      const QString& subType = QString());

// The kind of a bank or cash payment document (its GRDocType.DocType, such
// as "InBank"); "" for other documents.
QString paymentKindOf(QELDocObject& doc, const QString& type);

// Lets the user choose the document's report among the visible reports of
// its type (and those its DefaultReportIDs name): confirmed, DefaultReport
// and DefaultReportID take the choice and the form's run-time copies the
// report's Copies (1 when below 1); cancelled, nothing changes. A type
// without reports is told (366/357).
void changeReport(QELDocObject& doc);

// The statement type a statement kind's reports are stored under:
// "QStatement" becomes "PStatement" (BQStatement -> BPStatement).
QString statementReportType(const QString& type);

// Lets the user choose a report of the statement type; its name (also kept
// in the document's ReportFromImportParameters), "" when cancelled or when
// the type has none (told: 366/357).
QString importParameters(QELDocObject& doc);

}  // namespace qel::output
