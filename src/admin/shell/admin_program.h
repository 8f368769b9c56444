// The administration program started from its arguments: the command line
// read, the language chosen, silent mode set, the main window made; the
// pages of the other folders join before start (main.cpp). start shows the
// window and opens the command-line database, or in an unattended run
// (-x u -l s) opens it without a window and ends.
#pragma once

#include "admin/shell/admin_cmdline.h"

#include <QtCore/QStringList>

#include "shared/plugman.h"

#include <memory>
#include <optional>

namespace qel::admin {

class AdminDatabase;
class AdminMainWindow;

class AdminProgram {
public:
    explicit AdminProgram(const QStringList& arguments);
    ~AdminProgram();

    AdminMainWindow& window() { return *m_window; }
    const AdminSwitches& switches() const { return m_switches; }
    // The command line's error, "" when it was read.
    const QString& commandLineError() const { return m_error; }

    // Shows the window (and opens the database given with -x u), or runs
    // the unattended start. An exit code when the program has ended already.
    std::optional<int> start();

    // The program's language: its own texts, the shared windows' and Qt's.
    static void setLanguage(int language);

private:
    AdminSwitches m_switches;
    QString m_error;
    std::unique_ptr<AdminMainWindow> m_window;
    // The import plug-ins of the Database page (types "@Admin,...").
    std::unique_ptr<clsPlugMan> m_plugIns;
};

// The context of this process for the command line: folders and QEL_PASSWORD.
SwitchContext processContext();

}  // namespace qel::admin
