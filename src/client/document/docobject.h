// QELDocObject: the document controller. Every participant of the user
// interface that shows data (a data window, a grid, header, rows browser or
// document sheet, the main window) owns one and hands it out as its DocOB.
//
// Document objects form a tree: the main window's is the root, each data
// window's is a layout child of it, each control's a layout child of its
// window's (or of the document sheet's). Much state is held at the top of a
// window and read by the controls through the container chain: the form
// descriptor, layout and script owner, server, rights, audit bits, currency
// mode and most lock bits (see the getters below).
//
// The document object keeps the window's data object, lock word and rights;
// runs the record commands (save, cancel, delete, group delete, new) with
// the audit log and hands the work to its main data control (MainOB);
// forwards change notices up the tree; keeps the grid refreshes asked for
// while a script runs; and turns its state into enabled commands
// (EnableCommands, a table of rules in docenable.cpp). What comes from the
// subsystems above (command registry, message box, functions menu, scripts,
// reports) goes through documentHooks() (dochooks.h).
//
// Files: docobject.cpp (tree, inheritance, lock word, notices, life cycle,
// member table), docrecord.cpp (record commands and audit log),
// docenable.cpp (command enabling), docexec.cpp (Execute, caption, currency,
// order, tax, tool tips, user options, link filters, credit look-up).
#pragma once

#include "client/data/dataglobals.h"
#include "client/data/sdobject.h"
#include "client/document/docconst.h"
#include "client/document/dochooks.h"
#include "client/document/docinterfaces.h"
#include "shared/qelbug.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <memory>
#include <vector>

namespace qel {

class FormInfo;
using FormInfoPtr = std::shared_ptr<FormInfo>;

// The next document UID (UIGlobal.GenUID): a program-wide counter, 1 first.
int32_t nextDocumentUID();

// A currency rate as the window caption shows it: "Fixed" for 0, else with
// 6 - (its order of magnitude) decimals, at least 1 (15.6466 -> 15.64660).
QString formatCurrencyRate(double rate);

// Children of a document object, in the order added, keyed "_" & UID.
class DocChildren {
public:
    static QString keyOf(int32_t uid) { return QLatin1Char('_') + QString::number(uid); }
    // Adds the participant under its key; Error 457 when the key is there.
    void add(IQELDoc& child);
    // The participant under the key (nullptr when missing or gone).
    IQELDoc* item(const QString& key) const;
    bool remove(const QString& key);
    int32_t Count() const { return int32_t(m_items.size()); }
    // The participants still alive, in order.
    std::vector<IQELDoc*> items() const;
    IQELDoc* first() const;
    QString firstKey() const;
    void clear() { m_items.clear(); }

private:
    struct Entry {
        QString key;
        std::weak_ptr<IQELDoc> ref;
    };
    std::vector<Entry> m_items;
};

class QELDocObject : public Object {
public:
    QELDocObject();
    ~QELDocObject() override;
    static DocObjectPtr create();

    // --- public fields ---------------------------------------------------------------------------------
    std::weak_ptr<IQELDoc> ISDObject;   // the owner, through its document interface
    std::weak_ptr<IQELDoc> Container;   // the layout parent; empty at the root
    int32_t LOID = 0;                   // id of the form definition row whose layout is shown
    SDObjectPtr FormOB;                 // the data object over the form definition row
    std::weak_ptr<IQELDoc> Master;      // the participant whose current record drives this one
    Variant DataBKM;                    // bookmark of the current record
    QString DataField;
    bool isFastSave = false;            // save without the full validation sequence
    bool isAddNew = false;              // the current record is new and unsaved
    bool isChanged = false;             // the current record has unsaved changes
    bool isBlank = false;               // the document window shows no record
    bool isPrintable = false;
    bool isNavigable = false;
    bool isEditable = false;
    bool isDocFunc = false;             // a document with document functions
    bool isRequired = false;            // required-field checking is active
    bool isRegister = false;            // the list shows a register
    bool isGrid = false;                // the list is shown in a grid
    bool isBrowserVisible = false;      // the rows browser of a document is visible
    bool isFilterRemoveable = false;    // the current filter may be removed (EnableCommands keeps it)
    bool isItFilterByForm = false;
    bool isDefaultDataEnabled = false;
    bool isDeletable = false;
    bool noAddNewBtn = false;
    bool noDeleteBtn = false;
    bool isLayoutChanged = false;
    bool bViewAllFieldsMode = false;
    bool isRowFilterEnabled = false;
    bool isRowFilterActive = false;
    bool isExRowFilterEnabled = false;
    bool isExRowFilterActive = false;
    bool isManyRows = false;
    bool noAddNewByOld = false;
    bool canChangeCurrency = false;
    bool canViewLog = false;            // set by setDataOB
    bool isTop = false;                 // last answers of CheckTop, CheckBottom
    bool isBottom = false;
    Variant prnBookmark;                // the record to print
    // The selected records' bookmarks (printing, group deletion, export); nullopt: Nothing.
    std::optional<std::vector<Variant>> prnSelBookmarks;
    QString prnReportName;
    QString prnSelectionFormula;
    Variant cmdControl;                 // True on the document objects that drive command enabling
    std::weak_ptr<IQELDoc> MainOB;      // the main data control: record commands go to it
    const int32_t UID;                  // unique in the run, set once
    DocChildren LChilds;                // layout children
    DocChildren DChilds;                // data children
    int32_t ShortCutID = 0;
    QString DefaultReport;
    int32_t DefaultReportID = 0;
    QString DefaultReportIDs;
    QString DefaultFilter;
    QString CurrentFilter;
    QString DefaultData;
    QString DefaultOrder;
    QString DefFilterCond;
    QString CurrFilterCond;
    QString ReportFromImportParameters;
    QString DefaultDataFromMenu;
    int32_t inScript = 0;               // script handlers of this document running now
    bool isDocInitialized = false;
    bool isTerminating = false;
    int32_t Doc_CurID = 0;              // the document's currency
    double Doc_CurRate = 0;             // and its rate
    bool bShowTooManyRowsDialog = false;
    bool bAllowShowTooManyRowsDialog = false;
    bool canViewStructure = false;
    bool ViewStructure = false;
    bool isAlternatedRowsFromMenu = false;
    bool isAlternatingRowsFromDesign = false;
    bool useCustomEditFunctions = false;

    // --- properties, inherited from the container chain where said ------------------------------------
    SDObjectPtr DataOB() const { return m_dataOB; }
    // Stores the data object; the change log is read-only, the company and
    // personal-account registers are marked.
    void setDataOB(const SDObjectPtr& data);
    // Inherited while not set.
    DocWindow* OBForm() const;
    void setOBForm(DocWindow* window);
    FormInfoPtr FInfo() const;
    void setFInfo(const FormInfoPtr& info) { m_fInfo = info; }
    FormInfoPtr ownFInfo() const { return m_fInfo; }
    ObjectPtr LayoutOB() const;
    void setLayoutOB(const ObjectPtr& layout) { m_layoutOB = layout; }
    // The document object that owns the window's scripts; inherited.
    DocObjectPtr ScriptOB() const;
    void setScriptOB(const DocObjectPtr& owner) { m_scriptOB = owner; }
    // True while not True: the container's.
    bool ShowAll() const;
    void setShowAll(bool v) { m_showAll = v; }
    // 4 edit, 8 add, 16 delete; inherited while 0. Without the edit right the
    // record is read-only (lock bit 32).
    int32_t URights() const;
    void setURights(int32_t r);
    // 8 inserts, 4 updates, 16 deletes are logged; inherited while -1 (a new
    // document object has 0 and inherits nothing).
    int32_t OAudits() const;
    void setOAudits(int32_t a) { m_oAudits = a; }
    // The session of serverID; Nothing for 0.
    DataGlobalsPtr GData() const;
    // The window's functions menu; inherited.
    std::shared_ptr<FunctionManager> FuncMgr() const;
    // Closes an existing manager and makes a new one through the hook.
    void InitFuncMgr(int menuType);
    void CloseFuncMgr();
    // Adds the report section to the window's functions menu (after the layout loaded).
    void InitReportsMenuSection(int menuType);
    // Inherited while 0; the inherited value is kept as the own one.
    int16_t serverID();
    int16_t ownServerID() const { return m_serverID; }
    void setServerID(int16_t id) { m_serverID = id; }
    // Inherited while not True; the inherited value is kept.
    bool isReport();
    void setIsReport(bool v) { m_isReport = v; }
    // "", "REF" or "BASE"; inherited while empty.
    QString CurrencyMode() const;
    const QString& ownCurrencyMode() const { return m_currencyMode; }
    // Sets the mode, lock bit 16 (not on a report form) and the caption.
    void setCurrencyMode(const QString& mode);
    // True when an earlier EnableCommands found plug-ins for the type.
    bool hasPlugIns() const { return m_plugInState == 1; }
    // The data object is the company register, the personal-account register.
    bool isCompanyData() const { return m_isCompanyData; }
    bool isPersonalAccountData() const { return m_isPersonalAccountData; }
    bool PreviewError() const { return m_previewError; }
    void setPreviewError(bool v) { m_previewError = v; }
    // The hosting control of a participant added at run time.
    void setControlEx(QWidget* control) { m_controlEx = control; }
    QWidget* ControlEx() const { return m_controlEx; }
    // The document's scripts and reports (their subsystems set them).
    void setScripts(const std::shared_ptr<DocumentScripts>& scripts) { m_scripts = scripts; }
    std::shared_ptr<DocumentScripts> scripts() const { return m_scripts; }
    void setReports(const std::shared_ptr<DocumentReports>& reports) { m_reports = reports; }
    std::shared_ptr<DocumentReports> reports() const { return m_reports; }
    // The key of the document's own scripts in the script manager: its UID,
    // unique while it lives.
    QString scriptContext() const { return QString::number(UID); }
    // The cell a control's script runs for (on the window's script owner).
    ScriptCellContext& scriptCell() { return m_scriptCell; }
    // The controls that answer the scripts' requests ("Doc"'s events), in the
    // order registered; one registered twice is kept once.
    void addScriptEvents(const std::shared_ptr<ScriptDocEvents>& sink);
    void removeScriptEvents(const ScriptDocEvents* sink);
    std::vector<std::shared_ptr<ScriptDocEvents>> scriptEvents() const;

    int16_t Rows() const { return 0; }
    int16_t Cols() const { return 0; }

    // --- lock word ----------------------------------------------------------------------------------------
    // Any of the bits set in the own word (no inheritance).
    bool LockState(int32_t bits) const { return (m_lockWord & bits) != 0; }
    void setLockState(int32_t bits, bool on);
    int32_t lockWord() const { return m_lockWord; }
    // Every bit but information mode counts (and read-only not while a new
    // record is added); inherited when the own test is False.
    bool Locked() const;
    void setLocked(bool on) { setLockState(doc::lock::Locked, on); }
    // Locked without the no-automatic-edit and list-locked bits.
    bool LockedByNoAutoEdit() const;
    // Any bit but read-only and information mode.
    bool LockedForAddNew() const;
    bool DesignMode() const;
    void setDesignMode(bool on) { setLockState(doc::lock::Design, on); }
    bool InfoMode() const;
    bool UnStable() const;
    // The root's value.
    bool ViewAllFieldsMode() const;
    void setViewAllFieldsMode(bool v) { bViewAllFieldsMode = v; }

    // --- the tree -----------------------------------------------------------------------------------------
    // Adds a layout child and makes `container` its container (the caller's own participant).
    void AddLO(IQELDoc& child, IQELDoc* container);
    void RemoveLO(IQELDoc& child);
    // Adds a data child and makes `master` its master.
    void AddDO(IQELDoc& child, IQELDoc* master);
    // Removes a child of either kind (its container or master is cleared).
    void Remove(int32_t uid);
    // Releases everything; cleans the layout children up, drops the data children.
    void Cleanup();

    // --- notices and scheduled refresh ---------------------------------------------------------------
    bool NotifyContainer(const QString& notice);
    bool NotifyMaster(const QString& notice);
    // A direct layout child has unsaved changes or a new record.
    bool ScanChanged();
    // A data child reported a relation.
    bool ScanRelations();
    // The record cache stands at its first (last) record; stored in isTop (isBottom).
    bool CheckTop();
    bool CheckBottom();
    // A refresh (row refresh) of a grid, posted after the running script returned.
    void ScheduleRefresh(RefreshTarget& grid);
    void ScheduleRefreshRow(RefreshTarget& grid);
    // Posts the scheduled refreshes and empties both queues (after a script handler).
    void PostScheduledMsgs();
    int32_t scheduledCount() const { return int32_t(m_refreshQueue.size() + m_rowRefreshQueue.size()); }

    // --- record commands (docrecord.cpp) ---------------------------------------------------------------
    bool AddNew();
    bool Update(bool ask, bool fromList, bool fastSave);
    bool CancelUpdate(bool ask, bool fromList);
    bool Delete(bool ask);
    bool DeleteGroup();
    // The current record's QELINDEX begins with "QEL" (or cannot be read);
    // with ask the refusal text is shown.
    bool IsSystemRecord(bool ask);
    // The IDs of every record of the data object joined by ","; Empty for none.
    Variant CreateIDArray();

    // The user's delete right on the type, as the data server grants it
    // (true for a type not under rights control).
    bool deleteRightFor(const QString& objectType);

    // --- command enabling (docenable.cpp) --------------------------------------------------------------
    void EnableCommands(bool enabled, int32_t category);

    // --- smaller services (docexec.cpp) ----------------------------------------------------------------
    // The named command "MassMail"; always Empty.
    Variant Execute(const QString& name, const ObjectPtr& params);
    // The window caption with the document currency and the currency view.
    QString SetCaption();
    void SetCurrencyData(int32_t currencyId, double rate);
    // The order dialog; the new order or "No Order Changed".
    QString DataOrder();
    static QString noOrderChanged() { return QStringLiteral("No Order Changed"); }
    // The tax to use in a document copied from one of that date.
    int32_t ChangeTax(int32_t taxId, double documentDate);
    bool bShowToolTips();
    void setShowToolTips(bool on);
    // The cell's input filter text (read once from its saved filter).
    QString LoadInputFilter(const ObjectPtr& cell);
    // The input filter and the cell's link filter combined.
    QString GetCombinedLinkFilter(const ObjectPtr& cell);
    // "(record_state<>'A' OR record_state IS NULL)" when archived rows of the
    // linked table are hidden, else "".
    QString GetArchiveFilter(const QString& linkObject, const QString& parentType);
    // Opens the company look-up page for the partner's registration number; always True.
    bool ViewCreditDefaults();
    // The document's defaults when its window opens: the default report
    // (DefaultReportID, DefaultReport, DefaultReportIDs: the run-time choice,
    // the user's or the shortcut's report, then the user's report option of
    // the type) and, unless partial, the name of the user's default-data
    // template of the shortcut (DefaultData).
    void InitDefaults(bool partial);
    // The per-user option store (QELUserOption rows of the logged-on user).
    QString ReadUserOption(const QString& category, const QString& name);
    void WriteUserOption(const QString& category, const QString& name, const Variant& value);
    // New empty layout objects.
    static ObjectPtr newCellinfo();
    static ObjectPtr NewDSInfo();
    static ObjectPtr NewSheetInfo();
    static ObjectPtr NewMDInfo();
    static ObjectPtr NewBrowinfo();

    QString typeName() const override { return QStringLiteral("QELDocObject"); }

protected:
    const MemberTable* memberTable() const override;

private:
    QELDocObject* containerDoc() const;
    DocObjectPtr containerDocPtr() const;
    void clearNoAutoEditOnAddNew();
    void markNoAutoEdit(bool fromList);
    void showNoDeleteRight(const QString& objectType);
    bool systemRecordRefused(const QString& objectType, bool ask);
    bool deleteQuestions(const QString& objectType);
    void setWindowCacheClearing(bool on);
    bool isAdministrator();
    void readPlugInState(const QString& objectType);
    void postQueue(std::vector<std::pair<uint64_t, std::weak_ptr<RefreshTarget>>>& queue, int message);

    QELBug m_bug;
    int32_t m_lockWord = 0;
    ObjectPtr m_layoutOB;
    std::weak_ptr<QELDocObject> m_scriptOB;
    std::weak_ptr<DocWindow> m_obForm;
    FormInfoPtr m_fInfo;
    SDObjectPtr m_dataOB;
    QPointer<QWidget> m_controlEx;
    int16_t m_serverID = 0;
    bool m_isReport = false;
    bool m_showAll = false;
    bool m_previewError = false;
    int32_t m_uRights = 0;
    int32_t m_oAudits = 0;
    QString m_currencyMode;
    std::vector<std::pair<uint64_t, std::weak_ptr<RefreshTarget>>> m_refreshQueue;
    std::vector<std::pair<uint64_t, std::weak_ptr<RefreshTarget>>> m_rowRefreshQueue;
    bool m_relationsScan = false;
    QString m_sortOrderText;
    int m_plugInState = 0;   // 0 not known, 1 plug-ins exist, -1 none
    bool m_isCompanyData = false;
    bool m_isPersonalAccountData = false;
    int m_toolTipsState = 0;   // 0 not read, 1 on, -1 off
    std::shared_ptr<FunctionManager> m_funcMgr;
    std::shared_ptr<DocumentScripts> m_scripts;
    std::shared_ptr<DocumentReports> m_reports;
    ScriptCellContext m_scriptCell;
    std::vector<std::weak_ptr<ScriptDocEvents>> m_scriptEvents;
    bool m_mailFailed = false;
};

}  // namespace qel
