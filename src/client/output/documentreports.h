// The reports of a document (DocumentReports over a QELReports list): the
// list takes the session's report manager and the document's type, and is
// cleared with the document. DataPrint prints, previews or mails through it
// (dataprint.h); a report stays prepared in the list between prints. ExportReport writes a report of a record or a
// selection formula to a PDF file under the user's documents or temporary
// folder.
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
    // The reports of the type on the session (nullptr: none are made).
    DocumentReportList(const std::shared_ptr<QELDataGlobals>& session, const QString& type);
    void Clear() override;
    // The document's print operation (dataprint.h); False for a list made
    // without a document.
    bool DataPrint(const ReportPrintRequest& request) override;
    // The report (0: the document's choice) of the selection (a record ID
    // or a formula text) to the PDF file: True when written, False when it
    // was not, Empty without a selection.
    Variant ExportReport(int32_t reportId, const Variant& selection, const QString& fileName,
                         const ObjectPtr& parameters) override;
    const std::shared_ptr<QELReports>& list() const { return m_list; }
    void RemoveReport(int32_t reportId) override;
    void ChangeReport() override;
    void ModifyReport() override;
    QString ImportParameters() override;

private:
    std::weak_ptr<QELDataGlobals> m_session;
    std::weak_ptr<QELDocObject> m_doc;   // none for the reports of a session and type alone
    std::shared_ptr<QELReports> m_list;
};

// The report list of a session for a type, with the session's manager.
std::shared_ptr<QELReports> newReportsOf(QELDataGlobals& session, const QString& type);

// Whether an export may write the file: an absolute ".pdf" path in the
// user's documents folder or the temporary folder (or below them).
bool exportPathAllowed(const QString& fileName);

}  // namespace qel::output
