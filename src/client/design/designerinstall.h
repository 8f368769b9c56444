// The report designer in the program: the edit cycle's designer when the
// user's "ReportDesignerCommand" is empty. It opens a designer window over
// the working file and waits for it to close, the event loop running, as the
// cycle waits for an outside program.
#pragma once

#include "client/design/reportfieldtree.h"
#include "client/output/reportdesigner.h"

namespace qel::design {

class InProcessDesigner : public output::ReportDesigner {
public:
    void setContext(const output::DesignContext& context) override { m_context = context; }
    // 0 when the window closed (saved or not); 1 when the file holds no
    // report the designer reads (told to the user).
    int edit(const QString& file) override;

private:
    output::DesignContext m_context;
};

// Fills output::reportDesignerHook(): the outside command of the user's
// setting when there is one, else the in-process designer.
void installReportDesigner();

}  // namespace qel::design
