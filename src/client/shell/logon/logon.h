// QELLogon: the client's first window and its last. It reads the command
// line and the stored settings, offers the data source (with the history of
// the data sources logged on to), user and password, logs on through the
// data layer, hands the session to the rest of the program and then hides
// itself. Hidden, it is the program's message hub: the private messages
// 1046..1051 are posted to it as Qt events (QEvent::User + n) and handled
// from the message loop, after whatever posted them has returned; it makes
// the command registry queue posted commands (message 1050), and it answers
// the single-session check of later starts. Closing it logs off and ends
// the program (the unloaded() signal).
#pragma once

#include "client/data/dataglobals.h"
#include "client/shell/logon/cmdline.h"
#include "client/shell/logon/datasourcebox.h"
#include "client/shell/logon/singlesession.h"
#include "shared/msgbox.h"
#include "shared/qelbug.h"

#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace qel {

class QELSettings;
class FileDialog;

// Logon results the window tells apart (the data server's numbers).
namespace logonresult {
constexpr int32_t OutOfDate = int32_t(0x8004026B);
constexpr int32_t BadLogon = int32_t(0x80040267);
constexpr int32_t CannotOpen = int32_t(0x80040270);
constexpr int32_t NoRightsFile = int32_t(0x8004026F);
constexpr int32_t ClientOutOfDate = int32_t(0x80040274);
constexpr int32_t DuplicateUser = int32_t(0x80040275);
}  // namespace logonresult

// The filter text of the browse button's file dialog: every database kind
// the program opens (SQLite files and connection files) together, each kind
// alone, and any file.
QString databaseFileFilter();

class QELLogon : public QDialog {
    Q_OBJECT
public:
    // Failed attempts that end the program (in silent mode the first does).
    static constexpr int MaxAttempts = 3;
    // Days after the last backup before the backup warning shows.
    static constexpr int BackupWarningDays = 7;

    // What the hub hands on to the main window and what the logon asks of
    // the program; each may be left empty.
    struct Host {
        // Shows the main window after the logon; false when it could not.
        std::function<bool(QELLogon&)> showMainWindow;
        // 1048 / 1049: open the object chosen in the navigator (copy: a
        // further instance).
        std::function<void(const ObjectPtr& what, bool copy)> showObject;
        // 1051: the main window's after-load step.
        std::function<void()> afterLoad;
        // -x: runs a stored server script after the logon and answers the
        // program's exit code (batchexit::); empty: the batch runner.
        std::function<int(const DataGlobalsPtr& session, const QString& script)> runBatchScript;
        // The message box (prompt, style, title); empty: QELMsgBox.
        std::function<int32_t(const QString&, int32_t, const QString&)> msgBox;
        // Whether Ctrl and Shift are held down; empty: the keyboard's state.
        std::function<bool()> ctrlShiftDown;
    };

    explicit QELLogon(Host host = Host(), QELSettings* settings = nullptr, QWidget* parent = nullptr);
    ~QELLogon() override;

    // Form_Load: applies the command line (the program's arguments without
    // the program) and the stored settings; in silent mode runs the logon.
    void load(const QStringList& arguments);
    // The same with a parsed command line and its context (tests).
    void load(const CommandLine& line, const StartContext& context);
    // The context of this process: login name, folders, QEL_PASSWORD.
    static StartContext systemContext();

    // The logon sequence (OK); true when logged on. Nothing while it runs.
    bool CmdOK_Click();
    // Cancel: hides the window when logged on, else ends the program.
    void cmdCancel_Click();
    // The browse button's file dialog.
    void cmdBrowse_Click();
    // Form_Unload: logs off and ends the program; refused while the logon runs.
    bool unload();

    bool loggedOn() const { return m_loggedOn; }
    bool logonRunning() const { return m_logonRunning; }
    bool isUnloaded() const { return m_unloaded; }
    int failedAttempts() const { return m_failedAttempts; }
    // A batch run (-x): logs on at once without the window, tells every
    // message on standard error and ends after the script.
    bool batchRun() const { return !m_options.batchScript.isEmpty(); }
    // The program's exit code after a batch run (batchexit::).
    int exitCode() const { return m_exitCode; }
    int32_t logonFlags() const { return m_options.logonFlags; }
    const StartOptions& startOptions() const { return m_options; }
    DataGlobalsPtr session() const { return m_session; }
    // Whether QELTree has Finnish names (a column NameFIN).
    bool finnishTreeNames() const { return m_finnishTreeNames; }

    // The object the navigator asks the hub to open (1048, 1049).
    ObjectPtr ShowWhat() const { return m_showWhat; }
    void setShowWhat(const ObjectPtr& what) { m_showWhat = what; }

    // The controls (tests and the look of the window).
    DataSourceBox* dataSourceBox() const { return m_dataSource; }
    QLineEdit* userBox() const { return m_user; }
    QLineEdit* passwordBox() const { return m_password; }
    QPushButton* okButton() const { return m_ok; }

    // The settings key under which the last data source of a user is kept.
    static QString lastDatabaseKey() { return QStringLiteral("LastDB"); }

Q_SIGNALS:
    // The window unloaded: the program ends.
    void unloaded();

protected:
    void customEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void buildWindow();
    void applyTexts();
    void handleMessage(int message);
    int32_t message(const QString& prompt, int32_t style = msgstyle::Exclamation);
    int32_t logonOnce(const QString& user, int32_t options);
    // The logon's answer shown; false with the field the user corrects
    // next in retry.
    bool evaluate(int32_t result, const QString& user, QWidget*& retry);
    bool isAdministrator() const;
    // A failed attempt: the window stays for another (the focus in the field
    // to correct, its text selected) until the last attempt ends the program.
    void failed(QWidget* retry = nullptr);
    void afterLogon(const QString& user);
    void backupWarning();
    void setBusy(bool busy);
    void endProgram();

    Host m_host;
    QELSettings& m_settings;
    QELBug m_bug;
    StartOptions m_options;
    DataGlobalsPtr m_session;
    SingleSession m_singleSession;
    ObjectPtr m_showWhat;
    int m_postPoneHandler = 0;
    int m_failedAttempts = 0;
    int m_exitCode = 0;
    bool m_logonRunning = false;
    bool m_loggedOn = false;
    bool m_unloaded = false;
    bool m_activated = false;
    bool m_finnishTreeNames = false;

    FileDialog* m_fileDlg = nullptr;   // the browse button's
    DataSourceBox* m_dataSource = nullptr;
    QPushButton* m_browse = nullptr;
    QLabel* m_userLabel = nullptr;
    QLineEdit* m_user = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QProgressBar* m_busy = nullptr;
};

}  // namespace qel
