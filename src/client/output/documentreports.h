// The reports of a document (DocumentReports over a QELReports list): the
// list takes the session's report manager and the document's type, and is
// cleared with the document.
#pragma once

#include "client/document/dochooks.h"
#include "client/output/report.h"

namespace qel {
class QELDocObject;
}

namespace qel::output {

class DocumentReportList : public DocumentReports {
public:
    explicit DocumentReportList(QELDocObject& doc);
    void Clear() override;
    const std::shared_ptr<QELReports>& list() const { return m_list; }

private:
    std::shared_ptr<QELReports> m_list;
};

// The report list of a session for a type, with the session's manager.
std::shared_ptr<QELReports> newReportsOf(QELDataGlobals& session, const QString& type);

}  // namespace qel::output
