// QEL66, the client. Until the data windows exist it starts the run-time
// services and tells the user what this build holds.
#include "client/runtime/problemreport.h"
#include "client/runtime/runtime.h"
#include "shared/msgbox.h"
#include "shared/settings.h"
#include "shared/uistrings.h"

#include "shared/application.h"

int main(int argc, char** argv)
{
    qel::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QEL66"));
    qel::UIStrings::InitUIStrings();
    qel::installRuntimeServices();
    qel::ProblemReport::OfferLastRunCrashReport();
    qel::QELMsgBox(QStringLiteral("QEL 6.6\r\n\r\nThis build holds the run-time services only: "
                                  "logon, the navigator and the data windows are not built yet."),
                   64, QStringLiteral("QEL 6.6"));
    return 0;
}
