/*
 * Runs the edit cycle for the report row the document currently stands on. The row's ID and the
 * session it belongs to are found first; then a temporary GRReport list loads the report, and that
 * list's manager edits it. Each missing piece ends the run with false before anything is edited.
 */
#include "client/output/modifyreport.h"

#include "client/data/sdobject.h"
#include "client/data/sessions.h"
#include "client/document/docobject.h"
#include "client/output/documentreports.h"
#include "client/output/reportmanager.h"
#include "components/dataserver/cache/record_cache.h"
#include "shared/qelbug.h"

namespace qel::output {

bool modifyReport(QELDocObject& doc)
{
    Proc p(Proc::Module, QStringLiteral("QELDocObject.ModifyReport"));
    return p.run(false, [&] {
        const SDObjectPtr data = doc.DataOB();
        if (!data || data->OType().compare(QStringLiteral("GRReport"), Qt::CaseInsensitive) != 0)
            return false;
        const ds::CachePtr rows = data->Data();
        if (!rows || rows->RecordCount() == 0 || rows->isEOF() || rows->isBOF())
            return false;
        // A missing ID counts as 0, which the test below refuses together with a missing session.
        const int32_t id = rows->Field(QStringLiteral("ID")).toLongOr(0);
        DataGlobalsPtr session = Sessions::item(data->serverID());
        if (!session)
            session = doc.GData();
        if (id == 0 || !session)
            return false;
        // A list of its own: the report is prepared from its stored row
        // (read under the user's rights) and goes with the list.
        const std::shared_ptr<QELReports> list = newReportsOf(*session, QStringLiteral("GRReport"));
        const std::shared_ptr<QELCRyManager> manager = list->Manager();
        const ReportPtr report = manager ? list->Add(id) : nullptr;
        if (!report)
            return false;
        const bool stored = manager->ModifyReport(*report);
        // The outcome is already held in a local, so the list is emptied only after the manager
        // has finished with its report.
        list->Clear();
        return stored;
    });
}

}  // namespace qel::output
