// QEL66, the client. Until the data windows exist it starts the run-time
// services, builds the demo database on the first start, and tells the user
// what this build holds.
#include "client/runtime/problemreport.h"
#include "client/runtime/runtime.h"
#include "shared/msgbox.h"
#include "shared/settings.h"
#include "shared/templatebuild.h"
#include "shared/uistrings.h"

#include "shared/application.h"

int main(int argc, char** argv)
{
    qel::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QEL66"));
    qel::UIStrings::InitUIStrings();
    qel::installRuntimeServices();
    qel::ProblemReport::OfferLastRunCrashReport();
    // The demo database the logon offers when no data source is stored.
    QString error;
    const bool demo = qel::ensureDemoDatabase(&error);
    QStringList users;
    for (const qel::DemoUser& u : qel::demoUsers())
        users << QStringLiteral("%1 (password %2)").arg(QLatin1String(u.name), QLatin1String(u.password));
    const QString database = demo ? QStringLiteral("The demo database is %1; its users: %2.")
                                        .arg(qel::demoDatabasePath(), users.join(QStringLiteral(", ")))
                                  : QStringLiteral("The demo database could not be made: %1").arg(error);
    qel::QELMsgBox(QStringLiteral("QEL 6.6\r\n\r\nThis build holds the run-time services and the data layer: "
                                  "logon, the navigator and the data windows are not built yet.\r\n\r\n")
                       + database,
                   demo ? 64 : 48, QStringLiteral("QEL 6.6"));
    return 0;
}
