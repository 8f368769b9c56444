// The report manager of a session (QELCRyManager), made on first use of
// QELDataGlobals::CRPE: it prepares the reports of the session's lists from
// their GRReport rows into its private folder, runs the edit cycle of a
// report in the designer and stores an edited definition back, and writes
// the print log. It keeps a non-owning link to its session.
#pragma once

#include "client/data/datahooks.h"
#include "client/output/reportfiles.h"
#include "shared/commands.h"

#include <memory>
#include <vector>

namespace qel::output {

class QELReport;

class QELCRyManager : public ReportManager, public IQELCommands {
public:
    ~QELCRyManager() override;

    int16_t Create(QELDataGlobals& session) override;
    int16_t Destroy() override;
    void Logoff() override {}
    bool CanUnload() override { return true; }

    QELDataGlobals* session() const;
    ReportFolder& folder() { return m_folder; }

    // Reads the report's row and writes its definition to the folder;
    // true once the file is written.
    bool InitReport(QELReport& report);
    // The edit cycle: the definition to a working file, the designer, and
    // the edited definition stored in one transaction when its bytes
    // changed. True when an edited report was stored.
    bool ModifyReport(QELReport& report);
    // Logs the print of the records (action 16, "Printed") when the user
    // has the right 128 on the type; false without it. No IDs: nothing is
    // logged, the answer is the right.
    bool PrintLog(const QString& type, const std::vector<int32_t>& ids, const QString& formName,
                  const QString& reportName);
    // A command target of "xcmdModifyReport" from Create to Destroy: the
    // edit cycle of the pending report, which is then cleared. Always true.
    bool Execute(const QString& command, Args& params) override;
    bool Execute(const QString& command)
    {
        Args none;
        return Execute(command, none);
    }
    int32_t QueryID() override { return m_targetId; }

private:
    std::weak_ptr<Object> m_session;
    int32_t m_targetId = 0;
    ReportFolder m_folder;
};

// The report a preview window hands to the manager's "xcmdModifyReport".
std::shared_ptr<QELReport>& pendingReport();

}  // namespace qel::output
