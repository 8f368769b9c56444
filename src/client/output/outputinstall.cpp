/*
 * Fills the hook tables through which the data, document and window code reach the output classes,
 * so that code needs no direct knowledge of them. Callbacks stored here run later and build their
 * managers, lists and document reports anew on each call.
 */
#include "client/output/outputinstall.h"

#include "client/data/datahooks.h"
#include "client/document/dochooks.h"
#include "client/output/documentreports.h"
#include "client/output/formexport.h"
#include "client/output/formimportrun.h"
#include "client/output/listchooser.h"
#include "client/output/mailservercommand.h"
#include "client/output/massmail.h"
#include "client/output/previewwindow.h"
#include "client/output/reportmanager.h"
#include "client/windows/commands/defaultdata_choosers.h"

namespace qel::output {

namespace {

// The report list of a shortcut's type (QELDataGlobals::GetCollection).
class ShortcutReportList : public ReportList {
public:
    explicit ShortcutReportList(std::shared_ptr<QELReports> list) : m_list(std::move(list)) {}
    void addReport(int32_t id, const QString& name, bool chosen) override
    {
        // Entries go straight into the shared list. A chosen one becomes both the selected and the
        // default report; the flags of the others are left as addEntry() made them.
        const ReportPtr r = m_list->addEntry(id, name);
        if (chosen) {
            r->setSelected(true);
            r->setDefault(true);
        }
    }
    // Hands out the list itself, not this adapter, so the list can outlive the adapter that filled
    // it.
    ObjectPtr object() override { return m_list; }

private:
    std::shared_ptr<QELReports> m_list;
};

}  // namespace

void installOutput()
{
    wincmd::defaultDataUi().choose = chooseEntry;
    installReports();
    installMailServerCommand();
    installMail();
    installPreview();
}

void installReports()
{
    dataHooks().newReportManager = [] { return std::make_shared<QELCRyManager>(); };
    dataHooks().newReportList = [](QELDataGlobals& session, const QString& type) -> std::unique_ptr<ReportList> {
        return std::make_unique<ShortcutReportList>(newReportsOf(session, type));
    };
    documentHooks().newReports = [](QELDocObject& doc) -> std::shared_ptr<DocumentReports> {
        return std::make_shared<DocumentReportList>(doc);
    };
    // A value other than Export leads to the import.
    documentHooks().formFiles = [](QELDocObject& doc, DocumentHooks::FormFiles run) {
        if (run == DocumentHooks::FormFiles::Export)
            formexport::exportForms(doc);
        else
            formimport::importForms(doc);
    };
}

}  // namespace qel::output
