// Which report a document prints: the preferred report when it is a
// visible report of the type (or the preferred one though hidden), else the
// fallback, else the first; a bank or cash payment without a preferred
// report the one its user chose for incoming or outgoing payments; for bank and cash statements the report of the
// statement's kind, else one of no kind. The rows are read by a query of
// their own, so the session's shared report table is never filtered.
#pragma once

#include "client/data/dataglobals.h"

#include <QtCore/QString>

namespace qel::output {

struct ReportIdRequest {
    QString type;              // QELType
    int32_t preferred = 0;     // the report asked for; 0: none
    int32_t statementId = 0;   // the statement kind of "BPStatement"/"WPStatement"; 0: none
    QString subType;           // the report column Type; empty: any
    int32_t fallback = 0;      // tried when the preferred one is not there
    // The document's kind of payment (its GRDocType.DocType, "InBank",
    // "OutCash", ...): a bank or cash payment without a preferred report
    // takes the user's option "In"/"Out" + type, "GRReport".
    QString docKind{};
};

struct ReportIdAnswer {
    int32_t id = 0;       // 0: the type has no report
    int32_t copies = 0;   // the report's Copies
};

// The report; with none the warning "Reports for QEL Type '...' does not
// exist." is shown and the answer's id is 0.
ReportIdAnswer reportIdFor(QELDataGlobals& session, const ReportIdRequest& request);

}  // namespace qel::output
