#include "admin/shell/admin_program.h"

#include "admin/shell/admin_database.h"
#include "admin/shell/admin_main.h"
#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "admin/shell/database_open.h"
#include "shared/msgbox.h"
#include "shared/uiglobal.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QTextStream>

namespace qel::admin {

SwitchContext processContext()
{
    SwitchContext c;
    c.workingFolder = QDir::currentPath();
    c.dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(c.dataFolder);
    c.passwordVariable = qEnvironmentVariable("QEL_PASSWORD");
    return c;
}

AdminProgram::AdminProgram(const QStringList& arguments)
{
    UIGlobal::setProgramKind(ProgramKind::Admin);
    AdminUIStrings::InitUIStrings();
    setMsgCaptionSource(adminMsgCaption);
    const ParsedCommandLine parsed = parseAdminArguments(arguments, processContext());
    m_switches = parsed.switches;
    AdminUIStrings::setUILanguage(m_switches.language ? m_switches.language : AdminMainWindow::storedLanguage());
    // Told in the language chosen, which a line in error leaves at the stored one.
    m_error = parsed.error();
    if (m_switches.silent)
        UIGlobal::setSilentMode(true, m_switches.logFile);
    m_window = std::make_unique<AdminMainWindow>(AdminDatabase::instance());
    UIGlobal::hooks().mainWindow = [w = m_window.get()]() -> QWidget* { return w; };
}

AdminProgram::~AdminProgram()
{
    UIGlobal::hooks().mainWindow = nullptr;
    setMsgCaptionSource(nullptr);
}

std::optional<int> AdminProgram::start()
{
    AdminDatabase& db = AdminDatabase::instance();
    auto open = [&]() -> QString {
        OpenRequest r;
        r.source = m_switches.database;
        r.user = m_switches.user;
        r.password = m_switches.password;
        r.withoutUpdates = m_switches.withoutUpdates;
        r.language = AdminUIStrings::UILanguage();
        return openDatabase(db, r);
    };

    if (m_switches.unattended()) {
        const QString failed = m_error.isEmpty() ? open() : m_error;
        if (!failed.isEmpty()) {
            ask(failed, msgstyle::OKOnly | msgstyle::Exclamation);
            QTextStream(stderr) << failed << Qt::endl;
        }
        db.close();
        return failed.isEmpty() ? 0 : 1;
    }

    m_window->setLanguage();
    m_window->restorePosition();
    m_window->show();
    if (!m_error.isEmpty())
        ask(m_error, msgstyle::OKOnly | msgstyle::Exclamation);
    // Until the database page chooses databases, a database named on the
    // command line is opened at start.
    if (m_error.isEmpty() && !m_switches.database.isEmpty()) {
        const QString failed = open();
        if (!failed.isEmpty())
            ask(failed, msgstyle::OKOnly | msgstyle::Exclamation);
        m_window->setLanguage();
    }
    return std::nullopt;
}

}  // namespace qel::admin
