// What the document model needs of the subsystems built above it: the
// command registry, the message box, the main window's form creation, the
// functions menu, the document's scripts and reports, the plug-in manager,
// the order dialog, the input box and the browser. Each is a small class or
// function with a do-nothing default, so the model works (and is tested)
// without them; the shell, scripting and report subsystems put the real ones
// behind the same interfaces (documentHooks()).
#pragma once

#include "client/data/sdobject.h"
#include "client/document/docinterfaces.h"

#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

namespace qel {

// The command registry (QELCommands) as the document model switches it.
// Names are found without regard to case; a name the registry does not hold
// is ignored.
class CommandRegistry {
public:
    virtual ~CommandRegistry();
    // Enables or disables the command with its menu items and buttons (only
    // its buttons with buttonOnly).
    virtual void Enable(const QString& command, bool state, bool buttonOnly = false);
    virtual void Disable(const QString& command);
    // The checked (pressed) state of its menu items and buttons.
    virtual void Check(const QString& command, bool checked, bool buttonOnly = false);
    // Executes the command on its first enabled target; true when one handled it.
    virtual bool Execute(const QString& command, const Args& params = {});
    // Runs the command later (queued), or at once when nothing asks for queueing.
    virtual bool Post(const QString& command);
    // While a document script runs, commands started by the user and hot keys are refused.
    virtual void setBusyByScript(bool) {}
};

// The functions menu of a window (QELFuncMgr) as the document object, the
// data windows and the document's scripts drive it.
class FunctionManager {
public:
    virtual ~FunctionManager();
    // The enabling state the document passes on when it enables its commands.
    virtual void setLocked(bool) {}
    virtual void setEnabled(bool) {}
    virtual void setEditEnabled(bool) {}
    virtual void setIsEditing(bool) {}
    // Shown while the window is active (the data windows set it); only a
    // visible manager answers its commands.
    virtual void setVisible(bool) {}
    // Handed to every server function as "ReportSubType" when not empty.
    virtual void setReportSubType(const QString&) {}
    // Adds the reports with hot keys of the data object's type to the menu.
    virtual void CreateReportsMenuSection(const SDObjectPtr&) {}
    // Adds the stored scripts and macros of the document's type that the
    // window kind offers (after the document's scripts were made).
    virtual void AddTypeScripts() {}
    // A script function in the menu (the form script's AddMenuItem): the
    // item's command name, "" when none was added.
    virtual QString AddScriptFunc(const QString& /*caption*/, const QString& /*funcName*/, bool /*forceEdit*/,
                                  int16_t /*shift*/, int16_t /*keyCode*/, const QString& /*storedScript*/,
                                  const QString& /*mode*/)
    {
        return QString();
    }
    // Ties a command to a script function run before (or, with after, after)
    // the program's own handling; true when done.
    virtual bool AddCmdTarget(const QString& /*command*/, const QString& /*funcName*/, bool /*after*/) { return false; }
    // Runs the entry of the function whatever its menu item's state; true when handled.
    virtual bool Execute(const QString& /*funcName*/) { return false; }
    // Removes the manager's menu items.
    virtual void Destroy(bool keepDataObject);
};

struct ScriptCall;

// The scripts of a document (its script collection, made by the scripting
// subsystem through DocumentHooks::initScripts); released when the document
// object is cleaned up. Every member has a do-nothing answer.
class DocumentScripts {
public:
    virtual ~DocumentScripts();
    // Runs the closing handlers and closes the collection (CloseScript).
    virtual void release() {}
    // Runs a handler (EvaluateScript without the counting).
    virtual Variant evaluate(const ScriptCall& call);
    // Whether the scripts let the window close (QueryUnloadScript).
    virtual bool queryUnload() { return true; }
    // Opens the script editor on the form script at the handler ("" none in
    // particular) (EditScript); false without an editor or a form script.
    virtual bool edit(const QString&) { return false; }
    // Loads the form script into the engine when it is not loaded yet; a
    // text that does not compile is reported in the status line (CompileScript).
    // False only when it does not compile.
    virtual bool compile() { return true; }
    // Runs a stored script of QELScript once by ID or name (RunQELScript).
    virtual Variant runStored(const Variant&, Args&) { return Variant(); }
    // Publishes an object to every script under the name; a record cache
    // reaches them through a proxy whose record a later call with the same
    // name replaces (AddScriptObject, ChScriptIQELObject).
    virtual void publish(const QString&, const ObjectPtr&) {}
    // The "Doc" object of the scripts (ScriptDocProxy): the parent the
    // windows this one opens give their scripts; Nothing without one.
    virtual ObjectPtr proxy() const { return nullptr; }
    // A named value of "Doc" ("@UpdateOnExit", "ReportSubType"; names
    // without regard to case): Empty for a name never set.
    virtual Variant value(const QString&) const { return Variant(); }
    virtual void setValue(const QString&, const Variant&) {}
    // The value-text lists the scripts defined (Doc.ValueTexts), in the
    // order defined; each is named after the field it belongs to.
    virtual std::vector<ObjectPtr> valueTexts() const { return {}; }
    // A script of the collection under the key (a report's "report_<ID>").
    virtual bool hasScript(const QString&) const { return false; }
    // Adds the stored script (QELScript row) under the key with the
    // caption; false when the key is taken or the row cannot be read.
    virtual bool addStoredScript(const QString& /*key*/, int32_t /*scriptId*/, const QString& /*caption*/)
    {
        return false;
    }
    // Takes the script of the key out of the collection (none: nothing).
    virtual void removeScript(const QString&) {}
};

// The cell a control's cell script runs for, as "Doc" shows it to the
// script (CurrentCell, ButtonCell, EditKind, Text, LinkText, Value). The
// window's script owner holds one; the control fills it before the script
// runs and reads back the edit kind a script may have changed.
struct ScriptCellContext {
    ObjectPtr cell;           // the current cell; Nothing when none
    ObjectPtr buttonCell;     // the cell whose button runs
    int32_t editKind = 0;
    QString text;             // what the cell shows
    QString linkText;         // typed into a link or list cell, or chosen in a link form
    Variant value;            // the cell's value by its edit kind
};

// What a script asks of the controls of its window through "Doc"
// (DataChanged, RefreshData, RefreshHeader with a field, ReloadSheet,
// RefreshBrowser with a name, RefreshRow, GetCache, CheckCache,
// ReleaseCache, OnNewRow, ReloadLayout). A control registers with the
// window's script owner and answers them. Every control of the window gets
// every request in turn; the out-arguments keep their value unless a
// control answers, so a control the request does not concern leaves them.
class ScriptDocEvents {
public:
    virtual ~ScriptDocEvents();
    virtual void DoDataChanged() {}
    virtual void DoRefreshData(const QString& /*what*/) {}
    virtual void DoRefreshHeader(const QString& /*what*/) {}
    // retVal: whether the window reloads the sheet on the record.
    virtual void DoReloadSheet(int32_t /*newId*/, bool& /*retVal*/) {}
    // Refresh the rows named by what: a link name or its first letters ("" all),
    // "##rebind" (read them again), or a link name, "." and a field.
    virtual void DoRefreshBrowser(const QString& /*what*/) {}
    // Read the current row again.
    virtual void DoRefreshRow() {}
    // The record cache of the secondary cache "link" of the rows named "data".
    virtual void DoGetCache(const QString& /*data*/, const QString& /*link*/, ObjectPtr& /*cache*/) {}
    virtual void DoCheckCache(const QString& /*data*/, const QString& /*link*/, bool& /*exists*/) {}
    virtual void DoReleaseCache(const QString& /*data*/, const QString& /*link*/) {}
    // Whether the rows are on a new row.
    virtual void DoOnNewRow(bool& /*retVal*/) {}
    // New columns from a layout for the rows of the area (a link name); retVal: taken.
    virtual void DoReloadLayout(const Variant& /*layout*/, const QString& /*area*/, bool& /*retVal*/) {}
};

// Keeps a control's answers registered with the script owner of its
// document (the document itself when it has none), one owner at a time,
// until detached or destroyed.
class ScriptEventsLink {
public:
    ScriptEventsLink() = default;
    ScriptEventsLink(const ScriptEventsLink&) = delete;
    ScriptEventsLink& operator=(const ScriptEventsLink&) = delete;
    ~ScriptEventsLink();
    void attach(QELDocObject& doc, const std::shared_ptr<ScriptDocEvents>& sink);
    void detach();
    // The owner the answers are registered with (null when none).
    DocObjectPtr owner() const { return m_owner.lock(); }

private:
    std::weak_ptr<QELDocObject> m_owner;
    const ScriptDocEvents* m_sink = nullptr;
};

// What a report is printed, previewed or mailed with (DataPrint). The
// windows leave the selection Missing and set the document's prnBookmark
// and prnSelBookmarks first; scripts pass a record ID.
struct ReportPrintRequest {
    int32_t mode = 0;            // reportmode::
    bool fromBrowser = false;    // asked from a list window
    Variant selection = Variant::missing();   // a record ID, a selection formula text or bookmarks
    int32_t reportId = 0;        // 0: the document's report (or the user's choice)
    QString address;             // the mail address of reportmode::SendMail
    ObjectPtr parameters;        // the report's parameter collection, or Nothing
    bool showSelectionWindow = true;
    int32_t defaultSelectionType = 1;   // what a dialog answering 0 prints (1 the current record)
};

namespace reportmode {
constexpr int32_t Print = 0;          // print, with the report choice and the printer setup
constexpr int32_t Preview = 1;        // preview the document's report
constexpr int32_t PrintNow = 2;       // print at once, without preview or questions
constexpr int32_t PreviewChoice = 3;  // preview, with the report choice
constexpr int32_t MassMail = 4;       // mail the selected records, one message each
constexpr int32_t SendMail = 5;       // mail the report to the address without asking
}  // namespace reportmode

// The reports of a document (its report list, made by the report engine).
// Without one nothing is printed and every answer is False.
class DocumentReports {
public:
    virtual ~DocumentReports();
    // Releases every report and an open preview.
    virtual void Clear() {}
    // Prints, previews or mails a report: true when the run got to the
    // output (also when the report then failed), false when it stopped
    // before (no data, no record, no report, a dialog cancelled).
    virtual bool DataPrint(const ReportPrintRequest&) { return false; }
    // Exports a report of the selection to a file; the engine's answer.
    virtual Variant ExportReport(int32_t /*reportId*/, const Variant& /*selection*/, const QString& /*fileName*/,
                                 const ObjectPtr& /*parameters*/)
    {
        return Variant(false);
    }
    // Drops a prepared report so that its next use prepares it again; errors are ignored.
    virtual void RemoveReport(int32_t /*reportId*/) {}
    // Lets the user choose the document's report (DefaultReport, DefaultReportID, run-time copies).
    virtual void ChangeReport() {}
    // Edits the report of the current GRReport row in the report designer.
    virtual void ModifyReport() {}
    // Lets the user choose a report of the statement type; its name, "" when cancelled or none.
    virtual QString ImportParameters() { return QString(); }
};

// A grid whose refresh waits until the script running in its window has
// returned (the data grid's inner grid: PostMsg queues the message to itself).
class RefreshTarget : public Tracked<RefreshTarget> {
public:
    virtual ~RefreshTarget();
    virtual void PostMsg(int) {}
};

// What the main window gets to create a linked form (QELMDIMain.CreateLinkForm).
struct LinkFormRequest {
    QString formId;           // a form id, or a form index when not numeric
    int32_t kind = 0;         // window kind (0: the form's own)
    int16_t serverID = 0;
    SDObjectPtr dataOB;
    QString order;
    QString filter;
    ObjectPtr scriptParent;   // the asking window's script document proxy
    ObjectPtr linkInfo;       // the link, or Nothing
    QString context;
    bool locked = false;
    bool asDocument = false;  // open the record's document form
    int32_t dataId = 0;       // in-out: the record (the main window may change it)
    bool formIdChanged = false;   // out: another form than the link's was opened
};

// One run of a document script function (QELDocObject.EvaluateScript).
struct ScriptCall {
    QString name;          // the function; "" answers True
    bool showError = false;
    bool noError = false;   // a failing script answers Empty instead of raising
    QString scriptName;    // the script collection ("" the document's own)
    bool noLog = false;
};

// What the order dialog (QELDOrder) is shown with.
struct OrderDialogRequest {
    QString order;
    int16_t serverID = 0;
    QString objectType;
    SDObjectPtr dataOB;
};

// What the status bar's record panel shows for a data object (QELStatus.RecInfo).
struct RecordPanel {
    SDObjectPtr data;            // none: the panel is cleared
    bool filtered = false;       // the window's run-time filter is set
    bool delayed = false;        // shown a moment later (scrolling)
    int32_t selCount = 0;        // selected rows
    int32_t rowCount = 0;        // rows of a sheet's list (shown when above 0 or with an actual count)
    int32_t rowActualCount = -1; // -1: none
    bool rowFiltered = false;    // a row filter narrows the rows
};

struct DocumentHooks {
    // The program's command registry; empty: nothing is switched.
    std::shared_ptr<CommandRegistry> commands;
    // The program's message box (UIGlobal.QELMsgBox); empty: QELMsgBox.
    std::function<int32_t(const QString& prompt, int32_t style, const QString& title)> msgBox;
    // Creates the window of a linked form (the main window), or nullptr; empty: none.
    std::function<IQELForm*(LinkFormRequest& request)> createLinkForm;
    // Whether plug-ins of a kind exist for the object types (clsPlugMan.Check:
    // -1 any, 3 export, 4 import); empty: none.
    std::function<bool(const QString& objectTypes, int kind)> plugInCheck;
    // A new functions menu for a window (InitFuncMgr); empty: none.
    std::function<std::shared_ptr<FunctionManager>(QELDocObject& doc, int menuType)> newFunctionManager;
    // The order dialog: the order chosen, or nullopt when cancelled; empty: cancelled.
    std::function<std::optional<QString>(const OrderDialogRequest& request)> orderDialog;
    // The input box (UIGlobal.ShowInputBox) over the items of a parameters
    // object; true when confirmed. Empty: cancelled.
    std::function<bool(const ObjectPtr& params, int32_t buttons, const QString& prompt)> inputBox;
    // Opens an http(s) address in the system's browser; empty: nothing opens.
    std::function<bool(const QString& url)> openUrl;
    // Runs a server function of a record cache ("Execute" with the
    // parameters and the name) under the progress window titled by the
    // caption; empty: the function runs directly, without a window.
    std::function<Variant(const ObjectPtr& target, const QString& funcName, const ObjectPtr& params,
                          const QString& caption)>
        funcExecute;
    // The mass mail of a document (Execute "MassMail"); empty: nothing is sent.
    std::function<void(QELDocObject& doc, const ObjectPtr& params)> massMail;
    // Runs a script function of the document's scripts (the scripting
    // subsystem); empty: an empty name answers True, any other Empty.
    std::function<Variant(QELDocObject& doc, const ScriptCall& call)> evaluateScript;
    // Makes the document's scripts: its form script and the collection's
    // published objects (InitScript; docParent is the opening window's
    // "Doc", or Nothing). Empty: the document has no scripts.
    std::function<std::shared_ptr<DocumentScripts>(QELDocObject& doc, const ObjectPtr& docParent)> initScripts;
    // Publishes an object to the window's scripts under a name, replacing
    // the one there (AddScriptObject, ChScriptIQELObject); empty: nothing.
    std::function<void(QELDocObject& doc, const QString& name, const ObjectPtr& object)> scriptObject;
    // The status bar's message line (QELStatus.Message; an empty text clears
    // it); empty: nothing is shown.
    std::function<void(const QString& text)> statusMessage;
    // The status bar's record panel; empty: nothing is shown.
    std::function<void(const RecordPanel& panel)> recordPanel;
    // The bell of a refused key or value; empty: the application's beep.
    std::function<void()> beep;
    // The reports of a document, made on its first use (the report
    // subsystem); empty: the document has none.
    std::function<std::shared_ptr<DocumentReports>(QELDocObject& doc)> newReports;
    // The export or import of form-definition files for a list of forms
    // (QELDocObject::CommonExport, CommonImport; the output library); empty:
    // nothing happens.
    enum class FormFiles { Export, Import };
    std::function<void(QELDocObject& doc, FormFiles run)> formFiles;
    // A script's mail from the document (Doc.SendMail with a parameters
    // object; the output library); true when sent. Empty: False.
    std::function<bool(QELDocObject& doc, const ObjectPtr& params)> sendMail;
};

DocumentHooks& documentHooks();

// The message box through the hook (title "QEL" unless given).
int32_t docMsgBox(const QString& prompt, int32_t style, const QString& title = QStringLiteral("QEL"));

// The registry through the hook; every call does nothing without one.
CommandRegistry& commandRegistry();

// QELDocObject.EvaluateScript through the hook: counts the run in the script
// owner's inScript and, when the last running script returned, posts the
// grid refreshes scheduled meanwhile. The registry is busy by script while
// any document's handler runs: one program-wide count, so a handler of one
// document that ends never frees the registry while another's still runs.
Variant docEvaluateScript(QELDocObject& doc, const ScriptCall& call);
// The number of document handlers running now, in every document.
int scriptsRunning();
// InitScript: the document's scripts through the hook (kept by the document);
// then the functions menu takes the stored scripts of the document's type.
void docInitScript(QELDocObject& doc, const ObjectPtr& docParent);
// EditScript: the script editor on the form script of the document's script
// owner at the handler; false when the document has no scripts or no editor.
bool docEditScript(QELDocObject& doc, const QString& handler);
// CompileScript: the form script of the document's script owner loaded into
// the engine (the document sheet asks when it is shown); false only when its
// text does not compile, which the status line then reports.
bool docCompileScript(QELDocObject& doc);
// QueryUnloadScript: True when the scripts let the window close (also without scripts).
bool docQueryUnloadScript(QELDocObject& doc);
// CloseScript: the closing handlers run and the scripts are released.
void docCloseScript(QELDocObject& doc);
// RunQELScript: a stored script by ID or name; Empty without scripts or row.
Variant docRunQELScript(QELDocObject& doc, const Variant& scriptId, Args& args);
// Publishes an object to the document's scripts through the hook.
void docScriptObject(QELDocObject& doc, const QString& name, const ObjectPtr& object);
// ScriptOB.ScriptDocProxy: the "Doc" of the scripts of the document's script
// owner; Nothing while it has none.
ObjectPtr docScriptProxy(QELDocObject& doc);
// A named value of that "Doc" (Empty without scripts), and setting one
// (nothing without scripts).
Variant docScriptValue(QELDocObject& doc, const QString& name);
void docSetScriptValue(QELDocObject& doc, const QString& name, const Variant& value);
// The value-text lists of that "Doc" (none without scripts).
std::vector<ObjectPtr> docScriptValueTexts(QELDocObject& doc);
// A server function of a record cache through the hook (QELExecuteCB).
Variant docFuncExecute(const ObjectPtr& target, const QString& funcName, const ObjectPtr& params,
                       const QString& caption);
// The status bar's message through the hook.
void docStatusMessage(const QString& text);
// The status bar's record panel through the hook.
void docRecordPanel(const RecordPanel& panel);
void docBeep();

// QELRefreshHandler: the time each table was last changed by a save of this
// program, so that other views know to read it again; views that listen are
// told at once (the name as stamped), and read again once the save is over.
class QELRefreshHandler {
public:
    // Stamps the table (object type name, without regard to case) with now
    // and tells the listeners, with the record cache that wrote when known
    // (views over that cache show the change already).
    static void Update(const QString& objectName, const ds::QELObjCache* source = nullptr);
    using Listener = std::function<void(const QString& objectName, const ds::QELObjCache* source)>;
    // A listener until unlisten with the id answered (never 0).
    static int listen(Listener listener);
    static void unlisten(int id);
    // The stamp of the table's last change; 0 when none.
    static int64_t Last(const QString& objectName);
    // Now, in milliseconds of a clock that only moves forward (never 0).
    static int64_t Timestamp();
};

}  // namespace qel
