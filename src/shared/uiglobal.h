// Program-wide state of the user-interface services that both programs share,
// and the hooks through which the shell (a layer above this library)
// plugs its main window, logon window and status bar into them.
#pragma once

#include <QtCore/QDate>
#include <QtCore/QString>

#include <functional>

class QWidget;

namespace qel {

enum class ProgramKind {
    Client,   // QEL66: full message box (report button, error button sets)
    Admin,    // QELAdmin66: a non-zero context only adds a "&Help" button
};

// Private window messages posted to the hidden logon window, as Qt events of
// type QEvent::User + n.
namespace msg {
constexpr int UnloadLogon = 1046;
constexpr int ShutDown = 1047;
constexpr int OpenObject = 1048;
constexpr int OpenObjectAgain = 1049;
constexpr int RunScheduled = 1050;
constexpr int AfterLoad = 1051;
}  // namespace msg

// Hooks of the shell. Each may be left empty; the services then fall back to
// what makes sense without a shell (see each member).
struct ShellHooks {
    // UIGlobal.ShutDown: set the closing flag and unload the main window.
    // Without a hook the closing flag is set and the application quits.
    std::function<void()> shutDown;
    // Posts a private message (msg::...) to the hidden logon window. Without
    // a hook the message is posted to the application object as a QEvent.
    std::function<void(int message)> postMessage;
    // QELStatus.ClearStatus and QELStatus.WaitMsg("", 11).
    std::function<void()> clearStatus;
    std::function<void()> endWaitMessage;
    // The main window (nullptr before it exists) and whether it is minimised.
    std::function<QWidget*()> mainWindow;
    // The user's documents folder; without a hook the platform's.
    std::function<QString()> documentsFolder;
    // UIGlobal.ReportLastError: the message box's report button.
    std::function<void()> reportLastError;
};

class UIGlobal {
public:
    static ShellHooks& hooks();

    static ProgramKind programKind();
    static void setProgramKind(ProgramKind kind);

    // Silent (unattended) mode: no window is ever shown; messages go to the
    // silent-mode log file.
    static bool silentMode();
    static void setSilentMode(bool on, const QString& logPath = QString());
    static QString silentLogPath();

    // Set when the program runs under a developer's debugger; the error
    // dialog's Abort then becomes Retry.
    static bool developmentMode();
    static void setDevelopmentMode(bool on);

    // Open modal boxes (message box, input box) and whether a message box is open.
    static int& modalDepth();
    static bool& msgBoxOpen();

    static QWidget* mainWindow();
    // The window the program's boxes stand over: the open modal dialog, else
    // the program's active window (the main window, the script editor, ...),
    // else the main window. Popups and tool tips never own a box.
    static QWidget* boxOwner();
    // The handle by which one window names another to it (the sub-command
    // "ShowAsDocument" gets the focused window's): a number that only this
    // process reads and that is compared, never turned back into a window;
    // 0 for none.
    static double windowHandle(const QWidget* widget);
    static bool mainWindowExists() { return mainWindow() != nullptr; }

    // UIGlobal.ShutDown and posting of private messages through the hooks.
    static void ShutDown();
    static void PostMessage(int message);

    // The user's documents folder, empty when it cannot be found.
    static QString GetMyDocumentsFolder();

    // Appends a line "user date time" in the short formats of the program, as
    // every log record of the suite begins.
    static QString logHeaderLine(const QString& user);

    // Appends lines (each followed by CR LF) to a text file, creating it when
    // missing. Returns false when the file cannot be written.
    static bool appendLines(const QString& path, const QStringList& lines);

    // "QEL 6.<minor>.<revision, 4 digits>" as the title of error boxes.
    static QString errorTitle();
    static int versionMinor();
    static int versionRevision();
    // The day this program was built (written by the build, see
    // cmake/BuildDate.cmake); invalid when the build gave none.
    static QDate buildDate();
};

}  // namespace qel
