#include "admin/shell/admin_program.h"

#include "admin/shell/admin_database.h"
#include "admin/shell/admin_main.h"
#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "admin/shell/database_open.h"
#include "shared/appicons.h"
#include "shared/msgbox.h"
#include "shared/qttexts.h"
#include "shared/uiglobal.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QTextStream>
#include <QtWidgets/QApplication>

namespace qel::admin {

void AdminProgram::setLanguage(int language)
{
    AdminUIStrings::setUILanguage(language);
    // The shared windows' texts (the client's table) and Qt's own dialogs follow it.
    UIStrings::InitUIStrings();
    QtTexts::follow();
    UIStrings::setUILanguage(language);
}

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
    // The program's own picture: every window without one of its own (dialogs, boxes) shows it.
    QApplication::setWindowIcon(appicons::program(appicons::Program::Admin));
    setLanguage(m_switches.language ? m_switches.language : AdminMainWindow::storedLanguage());
    // Told in the language chosen, which a line in error leaves at the stored one.
    m_error = parsed.error();
    if (m_switches.silent)
        UIGlobal::setSilentMode(true, m_switches.logFile);
    m_window = std::make_unique<AdminMainWindow>(AdminDatabase::instance());
    UIGlobal::hooks().mainWindow = [w = m_window.get()]() -> QWidget* { return w; };
    m_plugIns = std::make_unique<clsPlugMan>();
    m_plugIns->Create();
    clsPlugMan::setProgram(m_plugIns.get());
}

AdminProgram::~AdminProgram()
{
    if (clsPlugMan::program() == m_plugIns.get())
        clsPlugMan::setProgram(nullptr);
    UIGlobal::hooks().mainWindow = nullptr;
    setMsgCaptionSource(nullptr);
}

std::optional<int> AdminProgram::start()
{
    AdminDatabase& db = AdminDatabase::instance();
    OpenRequest r;
    r.source = m_switches.database;
    r.user = m_switches.user;
    r.password = m_switches.password;
    r.withoutUpdates = m_switches.withoutUpdates;
    r.language = AdminUIStrings::UILanguage();

    if (m_switches.unattended()) {
        // The opener tells (in silent mode: logs) why an open failed.
        QString failed = m_error;
        if (failed.isEmpty())
            failed = openDatabase(db, r);
        else
            ask(failed, msgstyle::OKOnly | msgstyle::Exclamation);
        if (!failed.isEmpty())
            QTextStream(stderr) << failed << Qt::endl;
        db.close();
        return failed.isEmpty() ? 0 : 1;
    }

    m_window->setLanguage();
    m_window->restorePosition();
    if (m_error.isEmpty())
        if (auto* target = dynamic_cast<DatabaseEntryTarget*>(m_window->page(admintab::Database)))
            target->presetEntry(r);
    m_window->show();
    if (!m_error.isEmpty())
        ask(m_error, msgstyle::OKOnly | msgstyle::Exclamation);
    // -x u opens the command-line database at start; otherwise the database
    // page shows it, ready for the Open button.
    if (m_error.isEmpty() && m_switches.openAtStart) {
        openDatabase(db, r);
        m_window->setLanguage();
    }
    return std::nullopt;
}

}  // namespace qel::admin
