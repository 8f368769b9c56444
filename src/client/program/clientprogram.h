// ClientProgram: the client QEL66 assembled from its libraries and started
// from a command line. It installs the program-wide services (run-time
// services, document model, shell, input box, data windows, script
// manager and editor, document sheet, field-path picker), makes the demo
// database on a first start, and opens the logon window; after the logon
// it puts up the main window with the navigator in its window area. The
// logon window stays, hidden, as the message hub until the program ends,
// and its unloading ends the program (finished()). main() and the
// acceptance tests start the same program through this class.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

namespace qel {

class QELLogon;
class QELMDIMain;
class clsPlugMan;
namespace nav {
class LogonHubHost;
class QELNavig;
}  // namespace nav

class ClientProgram : public QObject {
    Q_OBJECT
public:
    // Installs the program-wide services (once more is harmless: each sets
    // the same hooks again).
    ClientProgram();
    // Clears the hooks that reach this program's windows.
    ~ClientProgram() override;

    // Starts the program with its arguments (without the program's name).
    // Answers the exit code when it has ended already (a batch run, a
    // logon that gave up before any window showed); nothing while it goes
    // on in the message loop, until finished().
    std::optional<int> start(const QStringList& arguments);

    // The windows of the running program (null before they exist and after
    // they are gone).
    QELLogon* logon() const;
    QELMDIMain* mainWindow() const;
    nav::QELNavig* navigator() const;

Q_SIGNALS:
    // The logon window unloaded: the program ends with this exit code.
    void finished(int exitCode);

private:
    bool showMainWindow(QELLogon& logon);
    void showNavigator();

    std::unique_ptr<QELLogon> m_logon;
    QPointer<QELMDIMain> m_mainWindow;
    std::unique_ptr<nav::LogonHubHost> m_navigatorHost;
    // The plug-in manager of the run: made with the main window.
    std::unique_ptr<clsPlugMan> m_plugMan;
    QPointer<nav::QELNavig> m_navigator;
};

}  // namespace qel
