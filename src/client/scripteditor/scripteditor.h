// SbeMacroForm: the script editor and debugger over the session's Basic
// engine. It stays hidden while scripts only run; the script manager opens a
// module in a sheet and shows it with "cmd_ShowSAXEditor".
//
// - One sheet per module (its text from the engine's host, readMacro), Basic
//   colouring, line numbers, breakpoints and the current line in the margin.
// - Run (F5) compiles the current sheet into the engine and calls the
//   procedure the cursor is in; a compile or run-time error puts the cursor
//   at its line and offset and shows "(line:offset) text" under the sheets.
// - The debugger: breakpoints (F9, a click in the margin), pause, step into
//   (F8), step over (Shift+F8), step out (Ctrl+Shift+F8), continue (F5),
//   abort; the call stack and the variables of the paused frame in docked
//   panes, Debug.Print lines in a third one.
// - Ctrl+S and Ctrl+R, while the sheet holds unsaved changes, execute
//   "cmd_SBE_SaveActive" and "cmd_SBE_RestoreActive" with the module's name
//   and text: the script manager saves through the document with the user's
//   rights, or gives back the stored text.
// - Closing by the user only hides the window (a paused run is aborted, as
//   nobody could go on with it); the program unloads it through unload(),
//   which waits while a script runs (retried every 100 ms).
// - EngineIdle: no script code is executing (ended or paused).
//
// The window becomes the engine's host while it exists and passes what it
// does not handle itself (module texts, boxes, prints, design mode) to the
// host it replaced; it gives the engine back to that host when it goes.
// Without one it shows the boxes itself (ScriptBoxes).
#pragma once

#include "client/scripteditor/codeeditor.h"
#include "client/scripting/scriptboxes.h"
#include "components/basic/engine.h"
#include "shared/commands.h"
#include "shared/qelbug.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QFont>
#include <QtWidgets/QMainWindow>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QDockWidget;
class QEventLoop;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTreeWidget;

namespace qel {
class QELSettings;
}

namespace qel::scripteditor {

// Settings of the window (per user), sizes in twips.
struct EditorPlacement {
    int top = 0;
    int left = 0;
    int width = 0;
    int height = 0;
};
// The stored place fitted to the screen: no wider or higher than the screen,
// not below a quarter of the default size, not left of or above it, pushed
// back when it hangs over the right or bottom edge.
EditorPlacement fitPlacement(EditorPlacement stored, int screenWidth, int screenHeight);
// The default place: 80 % of the screen, a third of the free space above and
// to the left (halves rounded to even).
EditorPlacement defaultPlacement(int screenWidth, int screenHeight);

class SbeMacroForm : public QMainWindow, public scripting::ScriptBoxes, public IQELCommands {
    Q_OBJECT
public:
    // The commands the window sends and takes.
    static QString showCommand() { return QStringLiteral("cmd_ShowSAXEditor"); }
    static QString saveCommand() { return QStringLiteral("cmd_SBE_SaveActive"); }
    static QString restoreCommand() { return QStringLiteral("cmd_SBE_RestoreActive"); }
    // Milliseconds between tries of an unload asked while a script runs.
    static constexpr int UnloadRetryMs = 100;

    SbeMacroForm(std::shared_ptr<basic::Engine> engine, QELSettings* settings = nullptr, QWidget* parent = nullptr);
    ~SbeMacroForm() override;

    // SbeMacroForm.EngineIdle: no script code is executing.
    static bool EngineIdle();
    static void setEngineIdle(bool idle);

    std::shared_ptr<basic::Engine> engine() const { return m_engine; }

    // ------------------------------------------------------------ sheets
    // Opens the module in a sheet (or makes its sheet current) and puts the
    // cursor on the procedure when one is named; false when the host knows
    // no such module.
    bool openModule(const QString& module, const QString& procedure = QString());
    // 1-based index of the module's sheet; 0 when none.
    int sheetIndex(const QString& module) const;
    int sheetCount() const;
    CodeEditor* sheet(int index) const;   // 1-based
    CodeEditor* currentSheet() const;
    void setCurrentSheet(int index);
    bool closeSheet(int index);
    QString currentModule() const;
    bool isModified(int index) const;

    // ------------------------------------------------------------ commands
    // Compiles the current sheet; false and the error positioned when it does not compile.
    bool compileCurrent();
    // Compiles and runs the procedure the cursor is in (or the one named);
    // false when it failed (the error is positioned and shown).
    bool runCurrent(const QString& procedure = QString());
    void toggleBreakpoint();
    void findText(const QString& text);
    void goToLine(int line);
    // Ctrl+S / Ctrl+R of the current sheet: only with unsaved changes.
    bool saveCurrent();
    bool restoreCurrent();
    // The message under the sheets (the last error, or what the debugger does).
    QString statusText() const;

    // ------------------------------------------------------------ the debugger
    bool paused() const { return m_pauseLoop != nullptr; }
    // Ends the pause with the action (Continue, Step..., Abort).
    void debugAction(basic::DebugAction action);
    void requestPause();
    QTreeWidget* callStackPane() const { return m_stack; }
    QTreeWidget* variablesPane() const { return m_variables; }
    QPlainTextEdit* outputPane() const { return m_output; }

    // ------------------------------------------------------------ life
    // Unloading by the program: false (and retried every 100 ms) while a
    // script runs; true when the window has saved its settings and gone.
    bool unload();
    bool unloaded() const { return m_unloaded; }

    // IQELCommands: "cmd_ShowSAXEditor" shows the window.
    bool Execute(const QString& command, Args& params) override;
    int32_t QueryID() override { return m_targetId; }

    // basic::Host
    bool readMacro(const QString& module, QString& text, int& flags) override;
    // The caption of a module's sheet: the host the editor stands in for names it.
    QString macroCaption(const QString& module) const override;
    int msgBox(const QString& prompt, int buttons, const QString& title, const QString& helpFile, int context) override;
    // Help and new instances: the host the editor stands in for decides.
    bool help(const QString& word) override;
    bool allowNewInstance(const QString& module) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    void doEvents() override;
    void debugPrint(const QString& text) override;
    void beep() override;
    void begin() override;
    void end() override;
    void macroBegin(const QString& name) override;
    void errorAlert() override;
    basic::DebugAction pause(basic::Engine& engine, basic::PauseReason reason) override;
    void resume() override;
    void designModeChanged(bool on) override;

Q_SIGNALS:
    // The debugger stopped; the panes and the current line are filled.
    void pausedAt(const QString& module, int line);
    // The window unloaded itself.
    void unloadedWindow();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildWindow();
    // Shows a text of the window now and again after a change of the language.
    void showText(std::function<void()> show);
    void buildActions();
    void loadSettings();
    void saveSettings();
    CodeEditor* addSheet(const QString& module, const QString& text);
    void showError(const basic::ScriptError& error);
    void fillDebugPanes();
    void clearExecutionLine();
    void updateActions();
    void showStatus(const QString& text);
    QString procedureAtCursor() const;
    bool sendSheet(const QString& command);

    QELBug m_bug;
    std::shared_ptr<basic::Engine> m_engine;
    basic::Host* m_previousHost = nullptr;
    QELSettings& m_settings;
    QFont m_codeFont;   // the sheets' and the printed lines' fixed-width letters
    std::vector<std::function<void()>> m_texts;   // what shows the window's texts (showText)
    int32_t m_targetId = 0;

    QTabWidget* m_tabs = nullptr;
    QLabel* m_status = nullptr;
    QLineEdit* m_find = nullptr;
    QTreeWidget* m_stack = nullptr;
    QTreeWidget* m_variables = nullptr;
    QPlainTextEdit* m_output = nullptr;
    QDockWidget* m_stackDock = nullptr;
    QDockWidget* m_variablesDock = nullptr;
    QDockWidget* m_outputDock = nullptr;
    QAction* m_run = nullptr;
    QAction* m_pause = nullptr;
    QAction* m_stepInto = nullptr;
    QAction* m_stepOver = nullptr;
    QAction* m_stepOut = nullptr;
    QAction* m_abort = nullptr;

    QEventLoop* m_pauseLoop = nullptr;
    basic::DebugAction m_action = basic::DebugAction::Continue;
    bool m_editorActive = false;
    bool m_runningFromEditor = false;
    bool m_aborted = false;   // the user ended the editor's run at a pause
    bool m_unloaded = false;
    QTimer m_unloadTimer;
    EditorPlacement m_normal;
};

// Has the sessions' script managers make this window over their engine when
// they run with a user interface (the client calls it once at start).
void installScriptEditor();

}  // namespace qel::scripteditor
