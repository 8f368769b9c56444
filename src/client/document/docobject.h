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
// (EnableCommands, a table of rules in commandenabler.cpp). What comes from the
// subsystems above (command registry, message box, functions menu, scripts,
// reports) goes through documentHooks() (dochooks.h).
//
// The face keeps the fields and members scripts and the other classes use;
// the work is done by collaborators of one job each: DocTree (doctree.h),
// LockWord (lockword.h), RefreshSchedule (refreshschedule.h),
// ScriptEventList (scripteventlist.h), RecordCommands (recordcommands.h),
// CommandEnabler (commandenabler.h), CurrencyView (currencyview.h),
// UserOptions (useroptions.h), LinkFilters (linkfilters.h), DocDefaults
// (docdefaults.h) and CreditLookup (creditlookup.h); the own values sit in
// DocOwnValues (docownvalues.h). docobject.cpp holds the values taken from
// the container chain, the life cycle and the record position;
// docmembers.cpp the member table.
#pragma once

#include "client/data/dataglobals.h"
#include "client/data/sdobject.h"
#include "client/document/commandenabler.h"
#include "client/document/creditlookup.h"
#include "client/document/currencyview.h"
#include "client/document/docchildren.h"
#include "client/document/docconst.h"
#include "client/document/docdefaults.h"
#include "client/document/dochooks.h"
#include "client/document/docinterfaces.h"
#include "client/document/docownvalues.h"
#include "client/document/doctree.h"
#include "client/document/linkfilters.h"
#include "client/document/lockword.h"
#include "client/document/recordcommands.h"
#include "client/document/refreshschedule.h"
#include "client/document/scripteventlist.h"
#include "client/document/useroptions.h"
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
    bool canViewBooking = false;        // a form of the booking views exists (the windows set it)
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
    SDObjectPtr DataOB() const { return m_own.dataOB; }
    // Stores the data object; the change log is read-only, the company and
    // personal-account registers are marked.
    void setDataOB(const SDObjectPtr& data);
    // Inherited while not set.
    DocWindow* OBForm() const;
    void setOBForm(DocWindow* window);
    FormInfoPtr FInfo() const;
    void setFInfo(const FormInfoPtr& info) { m_own.fInfo = info; }
    FormInfoPtr ownFInfo() const { return m_own.fInfo; }
    ObjectPtr LayoutOB() const;
    void setLayoutOB(const ObjectPtr& layout) { m_own.layoutOB = layout; }
    // The document object that owns the window's scripts; inherited.
    DocObjectPtr ScriptOB() const;
    void setScriptOB(const DocObjectPtr& owner) { m_own.scriptOB = owner; }
    // True while not True: the container's.
    bool ShowAll() const;
    void setShowAll(bool v) { m_own.showAll = v; }
    // 4 edit, 8 add, 16 delete; inherited while 0. Without the edit right the
    // record is read-only (lock bit 32).
    int32_t URights() const;
    void setURights(int32_t r);
    // 8 inserts, 4 updates, 16 deletes are logged; inherited while -1 (a new
    // document object has 0 and inherits nothing).
    int32_t OAudits() const;
    void setOAudits(int32_t a) { m_own.oAudits = a; }
    // The session of serverID; Nothing for 0.
    DataGlobalsPtr GData() const;
    // The window's functions menu; inherited.
    std::shared_ptr<FunctionManager> FuncMgr() const;
    const std::shared_ptr<FunctionManager>& ownFuncMgr() const { return m_own.funcMgr; }
    // Closes an existing manager and makes a new one through the hook.
    void InitFuncMgr(int menuType);
    void CloseFuncMgr();
    // Adds the report section to the window's functions menu (after the layout loaded).
    void InitReportsMenuSection(int menuType);
    // Inherited while 0; the inherited value is kept as the own one.
    int16_t serverID();
    void setServerID(int16_t id) { m_own.serverID = id; }
    // Inherited while not True; the inherited value is kept.
    bool isReport();
    void setIsReport(bool v) { m_own.isReport = v; }
    // "", "REF" or "BASE"; inherited while empty.
    QString CurrencyMode() const;
    const QString& ownCurrencyMode() const { return m_currency.mode(); }
    // Sets the mode, lock bit 16 (not on a report form) and the caption.
    void setCurrencyMode(const QString& mode) { m_currency.setMode(mode); }
    // True when an earlier EnableCommands found plug-ins for the type.
    bool hasPlugIns() const { return m_enabler.hasPlugIns(); }
    // The data object is the company register, the personal-account register.
    bool isCompanyData() const { return m_own.isCompanyData; }
    bool isPersonalAccountData() const { return m_own.isPersonalAccountData; }
    bool PreviewError() const { return m_own.previewError; }
    void setPreviewError(bool v) { m_own.previewError = v; }
    // The hosting control of a participant added at run time.
    void setControlEx(QWidget* control) { m_own.controlEx = control; }
    // The document's scripts and reports (their subsystems set them).
    void setScripts(const std::shared_ptr<DocumentScripts>& scripts) { m_scripts = scripts; }
    std::shared_ptr<DocumentScripts> scripts() const { return m_scripts; }
    void setReports(const std::shared_ptr<DocumentReports>& reports) { m_reports = reports; }
    // The document's reports, made through DocumentHooks::newReports on
    // first use; nullptr without the hook.
    std::shared_ptr<DocumentReports> reports();
    // The key of the document's own scripts in the script manager: its UID,
    // unique while it lives.
    QString scriptContext() const { return QString::number(UID); }
    // The cell a control's script runs for (on the window's script owner).
    ScriptCellContext& scriptCell() { return m_scriptCell; }
    // The controls that answer the scripts' requests ("Doc"'s events), in the
    // order registered; one registered twice is kept once.
    void addScriptEvents(const std::shared_ptr<ScriptDocEvents>& sink) { m_scriptEvents.add(sink); }
    void removeScriptEvents(const ScriptDocEvents* sink) { m_scriptEvents.remove(sink); }
    std::vector<std::shared_ptr<ScriptDocEvents>> scriptEvents() const { return m_scriptEvents.live(); }

    // --- lock word ----------------------------------------------------------------------------------------
    // Any of the bits set in the own word (no inheritance).
    bool LockState(int32_t bits) const { return m_lock.any(bits); }
    void setLockState(int32_t bits, bool on) { m_lock.set(bits, on); }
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
    void AddLO(IQELDoc& child, IQELDoc* container) { m_tree.addLayoutChild(child, container); }
    void RemoveLO(IQELDoc& child) { m_tree.removeLayoutChild(child); }
    // Adds a data child and makes `master` its master.
    void AddDO(IQELDoc& child, IQELDoc* master) { m_tree.addDataChild(child, master); }
    // Removes a child of either kind (its container or master is cleared).
    void Remove(int32_t uid) { m_tree.remove(uid); }
    // Releases everything; cleans the layout children up, drops the data children.
    void Cleanup();
    // The document object of the layout parent (nullptr at the root); it
    // lives as long as the container.
    QELDocObject* containerDoc() const;

    // --- notices and scheduled refresh ---------------------------------------------------------------
    bool NotifyContainer(const QString& notice) { return m_tree.notifyContainer(notice); }
    bool NotifyMaster(const QString& notice) { return m_tree.notifyMaster(notice); }
    // A direct layout child has unsaved changes or a new record.
    bool ScanChanged() { return m_tree.scanChanged(); }
    // A data child reported a relation.
    bool ScanRelations() { return m_tree.scanRelations(); }
    // The record cache stands at its first (last) record; stored in isTop (isBottom).
    bool CheckTop();
    bool CheckBottom();
    // A refresh (row refresh) of a grid, posted after the running script returned.
    void ScheduleRefresh(RefreshTarget& grid) { m_refreshes.addRefresh(grid); }
    void ScheduleRefreshRow(RefreshTarget& grid) { m_refreshes.addRowRefresh(grid); }
    // Posts the scheduled refreshes and empties both queues (after a script handler).
    void PostScheduledMsgs() { m_refreshes.post(); }
    int32_t scheduledCount() const { return m_refreshes.count(); }

    // --- record commands (RecordCommands) ---------------------------------------------------------------
    bool AddNew() { return m_records.addNew(); }
    bool Update(bool ask, bool fromList, bool fastSave) { return m_records.update(ask, fromList, fastSave); }
    bool CancelUpdate(bool ask, bool fromList) { return m_records.cancelUpdate(ask, fromList); }
    bool Delete(bool ask) { return m_records.deleteRecord(ask); }
    bool DeleteGroup() { return m_records.deleteGroup(); }
    bool IsSystemRecord(bool ask) { return m_records.isSystemRecord(ask); }
    Variant CreateIDArray() { return m_records.createIdArray(); }
    bool deleteRightFor(const QString& objectType) { return m_records.deleteRightFor(objectType); }

    // --- command enabling (CommandEnabler) --------------------------------------------------------------
    void EnableCommands(bool enabled, int32_t category) { m_enabler.enable(enabled, category); }

    // --- smaller services -----------------------------------------------------------------------------
    // The named command "MassMail"; always Empty.
    Variant Execute(const QString& name, const ObjectPtr& params);
    // The window caption with the document currency and the currency view.
    QString SetCaption() { return m_currency.setCaption(); }
    void SetCurrencyData(int32_t currencyId, double rate) { m_currency.setCurrencyData(currencyId, rate); }
    // The order dialog; the new order or "No Order Changed".
    QString DataOrder();
    static QString noOrderChanged() { return QStringLiteral("No Order Changed"); }
    // The tax to use in a document copied from one of that date.
    int32_t ChangeTax(int32_t taxId, double documentDate) { return m_defaults.changeTax(taxId, documentDate); }
    bool bShowToolTips() { return m_options.showToolTips(); }
    void setShowToolTips(bool on) { m_options.setShowToolTips(on); }
    // The cell's input filter text (read once from its saved filter).
    QString LoadInputFilter(const ObjectPtr& cell) { return m_linkFilters.loadInputFilter(cell); }
    // The input filter and the cell's link filter combined.
    QString GetCombinedLinkFilter(const ObjectPtr& cell) { return m_linkFilters.combinedLinkFilter(cell); }
    QString GetArchiveFilter(const QString& linkObject, const QString& parentType)
    {
        return m_linkFilters.archiveFilter(linkObject, parentType);
    }
    // Opens the company look-up page for the partner's registration number; always True.
    bool ViewCreditDefaults() { return m_creditLookup.view(); }
    // The document's defaults when its window opens (DocDefaults::init).
    void InitDefaults(bool partial) { m_defaults.init(partial); }
    // The per-user option store (QELUserOption rows of the logged-on user).
    QString ReadUserOption(const QString& category, const QString& name) { return m_options.read(category, name); }
    void WriteUserOption(const QString& category, const QString& name, const Variant& value)
    {
        m_options.write(category, name, value);
    }
    // The export and the import of form-definition files: for a list over
    // the forms table (object type QELForms) only; other documents do nothing.
    void CommonExport();
    void CommonImport();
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
    // The own value when it decides, else the container's answer (`none` at the root).
    template <class T>
    T orContainer(bool ownDecides, T own, T (QELDocObject::*ask)() const, T none = T()) const
    {
        if (ownDecides)
            return own;
        const QELDocObject* c = containerDoc();
        return c ? (c->*ask)() : none;
    }

    QELBug m_bug;
    DocOwnValues m_own;
    LockWord m_lock;
    std::shared_ptr<DocumentScripts> m_scripts;
    std::shared_ptr<DocumentReports> m_reports;
    ScriptCellContext m_scriptCell;
    ScriptEventList m_scriptEvents;
    RefreshSchedule m_refreshes;
    DocTree m_tree{*this};
    RecordCommands m_records{*this};
    CommandEnabler m_enabler{*this};
    CurrencyView m_currency{*this};
    UserOptions m_options{*this};
    LinkFilters m_linkFilters{*this};
    DocDefaults m_defaults{*this};
    CreditLookup m_creditLookup{*this};
};

// Whether the cache's rows are documents with document functions: the cache
// holds their REFTYPE, or its type's table shares the documents' ID space
// (a form that loads only the fields it shows has no REFTYPE, and is a
// document all the same).
bool holdsDocuments(const ds::QELObjCache& cache);

}  // namespace qel
