/*
 * Answers the mail server menu command by showing the dialog modally for the first session, and
 * registers the one object that does so.
 */
#include "client/output/mailservercommand.h"

#include "client/data/sessions.h"
#include "client/output/mailserverdialog.h"
#include "shared/settings.h"

#include <QtWidgets/QApplication>

namespace qel::output {

MailServerCommand::MailServerCommand() : m_id(QELCommands::instance().tID())
{
    m_bug.Register(QStringLiteral("MailServerCommand"));
}

bool MailServerCommand::Execute(const QString& command, Args&)
{
    // The result tells whether the command was handled here: false for another command or without
    // a connected session, true once the dialog was shown, even if it was cancelled.
    if (command.compare(QLatin1String(kMailServerCommand), Qt::CaseInsensitive) != 0)
        return false;
    Proc p(m_bug, QStringLiteral("MailServerCommand.Execute"), Proc::LocalTop);
    return p.run(false, [&] {
        const DataGlobalsPtr session = Sessions::first();
        if (!session || !session->QELConnect())
            return false;
        MailServerDialog dialog(session->QELConnect(), session->UserID(), QELSettings::instance(),
                                QApplication::activeWindow());
        dialog.exec();
        return true;
    });
}

void installMailServerCommand()
{
    // Built at the first call and kept until the program ends; a further call registers the same
    // object.
    static MailServerCommand target;
    QELCommands::instance().AddTarget(QLatin1String(kMailServerCommand), target);
}

}  // namespace qel::output
