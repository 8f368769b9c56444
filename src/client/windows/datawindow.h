// The data windows: the MDI children in which the user works with the records
// of one form.
//   - ListWindow (kind 1): one data grid over the form's data object;
//   - SheetWindow (kinds 2 editable, 8 report, 32 read-only): one document
//     sheet (document list, header, rows browser);
//   - MultiSheetWindow (kind 4): a tab strip with one document sheet per tab.
// Each class is a row of the registry of window kinds (client/shell/
// windowkinds.h): its names, command set and the capabilities the shared
// members and the command handlers ask instead of comparing kinds.
//
// DataWindow is the face the three share (the document object, its form
// cache of link windows, the interfaces scripts and callers use); its work
// is done by collaborators of one job each: WindowState (windowstate.h: the
// flags, find and link state the classes and the command handlers change,
// through state()), KindHooks (kindhooks.h: what each class does its own
// way), LinkChain (windowlinks.h), WindowLayout with LayoutScript and
// WindowPlacer (windowlayout.h, layoutscript.h, windowplace.h: place,
// title, layout script), WindowActivation (windowactivation.h),
// WindowCloser (windowcloser.h), SubCommands (windowsubcommands.h: the
// string sub-commands of IQELDoc::Execute) and the document steps of
// windowdata.h. Each window is a command target of the names of its kind
// (data/commands/window-commands.tsv); a command that passes the
// activation gate goes to executeWindowCommand (commands/execute.h).
//
// Files: datawindow.cpp (life, small members, the command gate, deferred
// messages, keys, fonts), windowexec.cpp (the sub-command entry, layout,
// layout text), windowclose.cpp (the closing entries, showing again),
// listwindow.*, sheetwindow.*, multisheetwindow.* (the three classes),
// formwindows.* (the factory the main window opens forms with).
#pragma once

#include "client/document/delegatinglayoutprops.h"
#include "client/document/dochooks.h"
#include "client/document/docinterfaces.h"
#include "client/document/docobject.h"
#include "client/document/formcache.h"
#include "client/document/uiobject.h"
#include "client/shell/forms/windowkinds.h"
#include "client/windows/kindhooks.h"
#include "client/windows/layoutscript.h"
#include "client/windows/windowactivation.h"
#include "client/windows/windowcloser.h"
#include "client/windows/windowdata.h"
#include "client/windows/windowlayout.h"
#include "client/windows/windowlinks.h"
#include "client/windows/windowplace.h"
#include "client/windows/windowsubcommands.h"
#include "client/windows/windowstate.h"
#include "components/layout/layouttext.h"
#include "shared/commands.h"
#include "shared/qelbug.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMdiArea;
class QMdiSubWindow;

namespace qel {

class QELGrid;
class DocSheetApi;

class DataWindow;

namespace window {

// The window classes: their names, command sets and capabilities are the
// registry of window kinds (client/shell/forms/windowkinds.h).
using Kind = WindowClass;

// Deferred messages the windows post through their hosted control and get
// back as its PostEvent.
namespace msg {
constexpr int AfterInit = 1;       // posted once, at the first activation
constexpr int Activate = 2;        // the activation work, after the activation's events
constexpr int AfterMove = 3;       // position the sheet shown on the document's record
constexpr int SelChanged = 15;     // the grid's row selection changed
constexpr int EnableCommands = 19; // enable the commands again
constexpr int NavState = 20;       // navigation commands and the record panel
}  // namespace msg

// Command categories of QELDocObject::EnableCommands beyond doc::category.
namespace cmdcat {
// Navigation, as if unchanged (a cache-mode list).
constexpr int32_t NavigationUnchanged = doc::category::Navigation | doc::category::ListFind;   // 33
// Navigation, import and export, as if unchanged.
constexpr int32_t CacheList = NavigationUnchanged | doc::category::ImportExport;                // 37
}  // namespace cmdcat

// The layout id of the default layouts of the document windows.
constexpr int32_t kDefaultLayoutId = 7777;
// Font stepping: only from sizes inside these, in half points, at most this
// many points away, never below the smallest size.
constexpr double kLargestStartSize = 30;
constexpr double kSmallestStartSize = 5;
constexpr double kSmallestSize = 4;
constexpr double kMaxFontStep = 4;

// The functions menu of a document (a window's or a multi-sheet window's
// sheet's): whether it offers the generic document's functions (its records
// carry REFTYPE and are not the generic documents themselves), then a new
// menu of the type (InitFuncMgr). Made before the document's scripts, so
// that they and the type's stored scripts add their items to it.
void initDocumentFunctions(QELDocObject& doc, int menuType);
// Shows (the window is active) or hides the document's functions menu.
void showDocumentFunctions(const DocObjectPtr& doc, bool visible);
// Whether a report's current record has anything to print: its owned link
// fields (the result rows) decide; true when one of them has rows, also rows
// held back as too many to show. None when the record has no owned link field.
std::optional<bool> reportRowsPrintable(const ds::CachePtr& cache);
// Whether a window takes the command before the command's other targets
// (the script editor of the window's own scripts before the session's).
bool takesCommandFirst(const QString& command);

// Registers the window as a target of its class's commands (the table's
// names, "cmdToolsScriptEditor" at the head), and enables those enabled at
// creation; removes it from every command's targets.
void registerCommands(IQELCommands& target, Kind kind);
void removeCommands(IQELCommands& target);
// A cell editor, a pop-up list or a grid's uncommitted row or open drop-down
// is open in the window: Esc is theirs.
bool editInProgress(const QWidget& window);

// The command names a window class registers for, in order (from the
// window-commands table, by the class's command set); empty when the table
// has none for the class.
const QStringList& registeredCommands(Kind kind);
// The commands enabled at once after the registration.
const QStringList& enabledAtCreation(Kind kind);
// A window of the kind has a handler for the command (its dispatch table):
// what the window answers the registry's question whether it handles it.
bool handlesCommand(Kind kind, const QString& command);

layout::LayoutWindow layoutWindowOf(Kind kind);

// What the windows ask of the program beyond the document model; each may be
// left empty (tests answer them).
struct WindowHooks {
    // The main window's active data window (ActiveForm); empty: the window's
    // own MDI area's active sub-window decides.
    std::function<QWidget*()> activeForm;
    // The message box (prompt, style, title); empty: docMsgBox.
    std::function<int32_t(const QString&, int32_t, const QString&)> msgBox;
    // Also records each action-log line ("frmActivate:", "frmClose:", ...).
    std::function<void(const QString&)> actionLog;
    // The screen area around a point; empty: the MDI area's size counts as the screen.
    std::function<QRect(const QPoint&)> screenArea;
    // The main window is creating a link form: close requests are refused.
    std::function<bool()> creatingLinkForm;
    // System forms may be changed (the server's setting).
    std::function<bool()> systemFormsEditable;
    // Writes a form's layout text; empty: the forms row through the session's connection.
    std::function<bool(DataWindow&, int32_t formId, const QString& text)> saveLayout;
    // Sees each command that passed the activation gate, before its handler.
    std::function<void(DataWindow&, const QString&)> commandPassed;
    // The language-layout flag: "setLanguage" relabels only while it is on.
    // On unless the main window says otherwise (the option of old forms):
    // a window shows its captions in the user's language.
    bool languageLayout = true;
};
WindowHooks& hooks();

// Names compared without regard to case.
bool same(const QString& a, const char* b);
// A script handler run with the window's defaults (noError: a failure answers Empty).
ScriptCall handler(const QString& name, bool noError = false);

}  // namespace window

class DataWindow : public QWidget,
                   public DocWindow,
                   public IQELDoc,
                   public IQELForm,
                   public DelegatingLayoutProps,
                   public IQELCommands {
    Q_OBJECT
public:
    ~DataWindow() override;

    window::Kind kind() const { return m_kind; }
    // The window's row in the registry of window kinds: its names and what it can do.
    const WindowKindInfo& kindInfo() const { return windowKind(m_kind); }
    // The window class name the error frame and the logs use ("MDI_Lst", ...).
    QString className() const;

    // --- what the classes and the command handlers read and change ---------------------------------
    DocObjectPtr docOB;                     // the window's document object (DocOB)
    FormCachePtr linkFormCache;             // the link windows opened from here (linkFCache)
    window::WindowState& state() { return m_state; }
    const window::WindowState& state() const { return m_state; }

    // --- hosted control -------------------------------------------------------------------------------
    // The hosted participant as a document interface (the grid, the sheet,
    // the current tab's sheet); nullptr when none.
    virtual IQELDoc* hostedDoc() const = 0;
    // The grid (list window) or the current sheet (document windows).
    virtual QELGrid* grid() const { return nullptr; }
    virtual DocSheetApi* sheet() const { return nullptr; }
    // The current tab of the multi-sheet window (1..n, 0 none); 1 elsewhere.
    virtual int currentSheetIndex() const { return 1; }
    // The document object whose commands the window switches (the current
    // sheet's in the multi-sheet window).
    virtual DocObjectPtr commandsDoc() const { return docOB; }
    // UpdateLayoutPrefs: the user's layout preferences of the window go into
    // its form descriptor (cmdToolsSavePosition stores them): the list's
    // own, else the (first) sheet's.
    virtual void updateLayoutPrefs();
    // The text of the form's layout script as the window read it.
    const QString& layoutText() const { return m_layout.script().text(); }

    // --- link windows -----------------------------------------------------------------------------------
    // The root of the chain of link windows (this window when opened by the main window).
    DataWindow* formsRoot();
    bool needCacheClearingFlag() const;
    void setNeedCacheClearingFlag(bool on);
    bool needUnload() const { return m_links.needUnload(); }
    void setNeedUnload(bool on) { m_links.setNeedUnload(on); }

    // --- DocWindow ----------------------------------------------------------------------------------------
    QString caption() const override;
    void setCaption(const QString& text) override;
    // A title with the window's default filter after it: "Sales invoices
    // (Filter: ...)", the word in the user's language.
    static QString withFilter(const QString& title, const QString& filter);
    bool needCacheClearing() const override { return needCacheClearingFlag(); }
    void setNeedCacheClearing(bool on) override { setNeedCacheClearingFlag(on); }
    bool executeCommand(const QString& command, const Args& params) override;
    FormCachePtr linkFCache() const override { return linkFormCache; }

    // --- IQELDoc -------------------------------------------------------------------------------------------
    void Cleanup() override;
    bool SetMaster(IQELDoc* master) override;
    bool ICallBack(IQELDoc* caller, const QString& notice) override;
    bool Execute(const QString& command, Variant& param) override;
    bool AddNew() override;
    bool Update(bool ask, bool fastSave) override;
    bool CancelUpdate(bool ask) override;
    bool Delete(bool ask) override;
    bool InitLayout(const Variant& formRecord) override;
    bool SetContainer(IQELDoc* container) override;
    int32_t GetLayoutType() override;
    bool ScanRelations() override;
    int32_t GetUID() override;
    DocWindow* Frm() override { return this; }
    DocObjectPtr DocOB() override { return docOB; }

    // --- IQELForm ---------------------------------------------------------------------------------------------
    void Unload() override;
    // True for a hidden link window without pending changes: its opener's
    // cache may free it.
    bool CanUnload() override;
    // False when a step failed.
    bool Show(ShowRequest& request) override;
    void setOwner(const FormCachePtr& owner) override;
    FormCachePtr Owner() override { return m_links.owner(); }

    // "_form_": the window's face for its form scripts (formface.h), made on
    // first use; it reads Empty and changes nothing once the window is gone.
    // The list and single-sheet windows publish it when they bind their data.
    ObjectPtr formFace();

    // A report form is printable when its current record has result rows
    // (window::reportRowsPrintable); a record without result fields keeps the
    // state. The commands follow a change. Quiet on errors.
    void checkPrintable();

    // --- IQELCommands ----------------------------------------------------------------------------------------
    // The activation gate, then executeWindowCommand (commands/execute.h).
    bool Execute(const QString& command, Args& params) override;
    int32_t QueryID() override { return m_state.targetId; }
    // The window's kind has a handler for the command (the dispatch table).
    bool Handles(const QString& command) override;

    // --- layout ---------------------------------------------------------------------------------------------
    // The error of the last layout script run ("" when it ran or there was none).
    const QString& layoutError() const { return m_layout.script().error(); }
    // The form's layout text with this window's section made again from its layout object.
    QString generateLayoutText(const QString& text);
    // Writes the layout back into this window's form row.
    bool saveLayout();

    // --- deferred messages and activation -----------------------------------------------------------------
    // Gives a deferred message to the hosted control to post back.
    void postMessage(int msgId);
    // Handles a deferred message of the hosted control.
    void postEvent(int msgId);
    // The window is its main window's active data window.
    bool isActiveForm() const;

    // --- appearance -------------------------------------------------------------------------------------------
    // One step of the program font bigger or smaller; false when the size may not change.
    bool ChangeFontSizes(bool bigger);
    // The size after a step from start; nullopt when none applies.
    static std::optional<double> nextFontSize(double start, bool bigger);
    // The window's own keys (Esc, Ctrl+F4), else the hot keys; true when the
    // key was consumed (keyCode 0). Esc belongs to an edit in progress (it
    // cancels it); without one it closes a link window, and a document window
    // as Ctrl+F4 does.
    bool handleKey(int16_t& keyCode, int16_t shift);
    // Closes the window as the program does (not the user's close box).
    void closeByCode();
    QMdiSubWindow* subWindow() const;
    // The data windows alive now, oldest first.
    static std::vector<DataWindow*> openWindows();
    // The design size of the window class, in pixels.
    QSize sizeHint() const override;

Q_SIGNALS:
    // The window closed for good.
    void unloaded();

protected:
    // kindHooks: the class's own steps (the class itself).
    DataWindow(window::Kind kind, window::KindHooks& kindHooks, QWidget* parent);

    QString procName(const char* procedure) const;
    // Shared steps.
    void logAction(const QString& what);
    void notifyChanged(const QString& notice);
    bool forward(const QString& command, Variant& param);
    bool forwardBare(const QString& command);

    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

    QELBug m_bug;

private:
    // The class's own steps; those of NoKindHooks once the class is gone.
    window::KindHooks& kindHooks();
    // The collaborators that work on the window's own steps and state.
    friend class window::WindowActivation;
    friend class window::WindowCloser;
    friend class window::SubCommands;

    window::Kind m_kind;
    window::KindHooks* m_kindHooks;
    window::WindowState m_state;
    window::LinkChain m_links;
    window::WindowActivation m_activation{*this};
    window::WindowCloser m_closer{*this};
    window::WindowLayout m_layout{*this};
    std::shared_ptr<UIObject> m_formFace;
};

}  // namespace qel
