// QELDocSheet: the document sheet. One document form as a whole: the list
// of the form's documents (DocList, a QELGrid), the header of the current
// document (DocHead, a QELHeader) and its rows (DocBrow, the rows browser),
// arranged by two splitters (list | header over rows).
//
// The sheet is a participant of the document-object tree: its own document
// object has the window's as container and the three parts' as layout
// children. It carries the save of a whole document: the parts check, the
// layout's Valid and "*Doc_Valid" scripts run, then one transaction on the
// document's connection holds the header, the rows (with their link tables),
// "*Doc_OnUpdate" and the server's after-save work; a failure anywhere rolls
// all of it back, keeps the user's edits and says what happened.
//
// The header and the rows are reached through IQELDoc and SheetPartOps, so
// the sequence runs (and is tested) with other parts in their place
// (SheetParts). The data windows see the sheet only as DocSheetApi.
//
// Files: qeldocsheet.cpp (life, binding, refresh, notices, deferred
// messages, editability, splitters, focus), sheetsave.cpp (save, new,
// delete, cancel), sheetcommands.cpp (the sub-commands of Execute),
// sheetlayout.cpp (the layout pass: user fields, run-time features, layout
// preferences and the sheet's designer properties), userfields.* (the user
// field definitions and their cells).
#pragma once

#include "client/browser/qelbrowser.h"
#include "client/document/docobject.h"
#include "client/document/uiobject.h"
#include "client/grid/qelgrid.h"
#include "client/header/qelheader.h"
#include "client/sheet/completiondialog.h"
#include "client/sheet/docsheetapi.h"
#include "components/layout/sheetinfo.h"
#include "shared/commands.h"
#include "shared/qelbug.h"

#include <QtCore/QPointer>

#include <functional>
#include <memory>

class QSplitter;

namespace qel {

// What the sheet asks of its header and rows beyond IQELDoc. Every member
// has a do-nothing answer, so a part implements what it has.
class SheetPartOps {
public:
    virtual ~SheetPartOps();
    // Commits the edit in progress into the data; drops the edits.
    virtual void saveChanges() {}
    virtual void discardChanges() {}
    virtual void evaluateAllValidScripts() {}
    // Loads the values again (the header: the cells whose Expr begins with what).
    virtual void refreshData(const QString&) {}
    virtual QString defaultDataScript() { return QString(); }
    virtual void setIsItAddNewByOld(bool) {}
    virtual void setDocName(const QString&) {}
    virtual void setTableName(const QString&) {}
    virtual void setDocNr(int) {}
    virtual void setLanguage(const QString&) {}
    virtual void setRequiredFieldsExist(bool) {}
    // The caption of the first required cell left empty ("" when all are
    // filled); with focus that cell becomes current and takes the focus.
    virtual QString emptyRequired(bool) { return QString(); }
    // A new document's record takes its author (the logged-on user's ID)
    // where it has one.
    virtual void setAuthor(int32_t) {}
    // A drop-down of the part is open.
    virtual bool checkOpenCombos() { return false; }
    // Binds the part again to the data it shows (the rows after the header moved).
    virtual void rebind() {}
    // The rows: the active row sheet's name, its data object (the first
    // sheet's with first), the focus moved inside ("First", "Last", "Next",
    // "Prev"; false when it is to leave the rows), deep links are read with
    // the head record.
    virtual QString activeSheetName() { return QString(); }
    virtual SDObjectPtr rowOB(bool) { return nullptr; }
    virtual bool shiftFocus(const QString&) { return false; }
    virtual bool hasDeepLinks() { return false; }
    virtual Variant parametersCollection() { return Variant(); }
    virtual bool importParameters(const QString&, const QString&) { return false; }
    virtual void cleanup() {}
    // Why the last write of the part was refused ("" when it said nothing).
    virtual QString lastError() { return QString(); }
    // Its error number (0 when none is known).
    virtual int32_t lastErrorNumber() { return 0; }
};

// One part of the sheet: its widget (the sheet's splitter takes it), its
// document interface and its operations.
struct SheetPart {
    QWidget* widget = nullptr;
    IQELDoc* doc = nullptr;
    std::shared_ptr<SheetPartOps> ops;
};
using SheetPartFactory = std::function<SheetPart(QWidget* parent)>;
struct SheetParts {
    SheetPartFactory head;   // empty: a QELHeader
    SheetPartFactory rows;   // empty: the installed rows factory, else a QELBrowser
};
// Makes the rows part of every sheet made afterwards (tests); empty: a QELBrowser.
void setRowsPartFactory(SheetPartFactory factory);

class QELDocSheet : public DocSheetApi, public ILayoutProps, public IQELCommands {
    Q_OBJECT
public:
    explicit QELDocSheet(QWidget* parent = nullptr, const SheetParts& parts = {});
    ~QELDocSheet() override;

    // --- parts ------------------------------------------------------------------------------------------
    QELGrid* docList() const { return m_list; }
    // The header when the head part is one (null for another part).
    QELHeader* docHead() const { return m_header; }
    IQELDoc* headPart() const { return m_head.doc; }
    // The rows browser when the rows part is one (null for another part).
    QELBrowser* docBrow() const { return m_browser; }
    IQELDoc* rowsPart() const { return m_rows.doc; }
    QWidget* rowsWidget() const { return m_rows.widget; }
    QSplitter* listSplitter() const { return m_splitLD; }
    QSplitter* headSplitter() const { return m_splitHB; }

    // --- IQELDoc ----------------------------------------------------------------------------------------
    bool Init(const SDObjectPtr& data, const Variant& bookmark) override;
    bool Refresh(const SDObjectPtr& data, const Variant& bookmark, const Variant& param) override;
    void Cleanup() override;
    bool SetMaster(IQELDoc* master) override;
    bool ICallBack(IQELDoc* caller, const QString& notice) override;
    bool Execute(const QString& command, Variant& param) override;
    bool AddNew() override;
    bool Update(bool ask, bool fastSave) override;
    bool CancelUpdate(bool ask) override;
    bool Delete(bool ask) override;
    bool InitLayout(const Variant& param) override;
    bool SetContainer(IQELDoc* container) override;
    int32_t GetLayoutType() override;
    bool ScanRelations() override;
    int32_t GetUID() override;
    DocWindow* Frm() override;
    DocObjectPtr DocOB() override { return m_doc; }

    // --- IQELCommands (a target of "cmdReCalculateHeader" while the sheet has the focus) -----------------
    bool Execute(const QString& command, Args& params) override;
    int32_t QueryID() override { return m_targetId; }

    // --- ILayoutProps: the sheet's designer properties (group 4) ------------------------------------------
    Variant ReadProp(int32_t group, const QString& name) override;
    bool ChangeProp(int32_t group, const QString& name, const Variant& value) override;

    // --- DocSheetApi --------------------------------------------------------------------------------------
    void PostMsg(int msgId) override;
    QString ActiveControlName() const override;
    QString ActiveSheetName(bool wanted) const override;
    Variant CellArray(const QString& part = QString()) const override;
    Variant CurrentCellInfo(const QString& part = QString()) const override;
    QString Text(const QString& part = QString()) const override;
    SDObjectPtr GetRowOB(bool first = false) const override;
    void setIsItAddNewByOld(bool on) override;
    bool IsItAddNewByOld() const { return m_addNewByOld; }
    QString OnDelete() const override { return m_onDelete; }
    QString HeaderDefaultDataScript() override;
    QString BrowserDefaultDataScript() override;
    void UpdateLayoutPrefs() override;
    void TogglePrevuserControl() override;
    void ToggleNextUserControl() override;
    Variant ParametersCollection() const override;
    bool ImportParameters(const QString& reportName, const QString& tableName) override;
    void setDocILP(ILayoutProps* props) override { m_docILP = props ? props->ref() : std::weak_ptr<ILayoutProps>(); }
    int BHeight() const override;
    void SetLanguage(const QString& language) override;

    // --- public members the windows and scripts use -------------------------------------------------------
    // Binds a document: the data object (the parts may leave another), the
    // bookmark, the form; recreate and a new document apply the layout again.
    void Init(SDObjectPtr& sheetOB, const Variant& bookmark, int32_t formId, bool recreate, bool addNew,
              bool noRequery);
    bool Lister() const { return m_lister; }
    void setLister(bool on);
    bool Editable() const { return !m_editLocked; }
    void setEditable(bool on);
    // The list's and the header's share of their splitter in percent (5
    // and less keep the splitter); the header without one (0) is as high as
    // its cells need. The split holds at every size of the sheet.
    void setLHeight(int share);
    int LHeight() const;
    void setBHeight(int share);
    // The dialogs of file and folder cells (opening, choosing; tests give
    // their own), given to the header, the list and the rows' grids.
    void setCellDialogs(grid::CellDialogs* dialogs);
    // Commits the parts' edits in progress; drops the parts' edits (asking
    // unless noAsk); false when the user kept them.
    void SaveChanges(bool noAsk = false);
    bool DiscardChanges(bool noAsk = false);
    void EvaluateAllValidScripts();
    bool IsItReport() const { return m_isReport; }
    void setIsItReport(bool on) { m_isReport = on; }
    void setDocName(const QString& name);
    QString TableName() const { return m_tableName; }
    void setTableName(const QString& name);
    void setDocNr(int nr);
    void SetLayoutPrefs();
    // The script-visible property "KeepFocusOnSave" (IQELUIObject.Properties).
    Variant Properties(const QString& name) const;
    void setProperties(const QString& name, const Variant& value);
    // The sheet as the scripts reach it ("_sheet_"): Properties(name).
    std::shared_ptr<UIObject> uiObject();
    bool KeepFocusOnSave() const { return m_keepFocusOnSave; }
    bool headChanged() const { return m_headChanged; }
    bool browChanged() const { return m_browChanged; }
    bool hasFocus() const { return m_hasFocus; }
    QString lastFocusedPart() const { return m_lastFocusedPart; }
    SDObjectPtr sheetData() const { return m_sheetOB; }
    std::shared_ptr<layout::DSInfo> layoutInfo() const { return m_layout; }
    SDObjectPtr userFieldsSource() const { return m_userFieldsSource; }

    // Script names of the layout (copied when the layout is applied; the designer changes them).
    QString When, Valid, OnAddNew, OnGetStyle;

Q_SIGNALS:
    void KeyDown(int& keyCode, int& shiftState);
    void DataChanged();
    void ChangeLHeight(double& position);
    void ChangeBHeight(double& position);

private Q_SLOTS:
    // The rows browser's events (connected by name).
    void onRowsDataChanged();
    void onAllDataSheetsDeleted();
    void onRowsKeyDown(int& keyCode, int& shiftState);
    void onRowValueCommitted();

protected:
    // The data server's side of a save, one call each (tests trace them):
    // the transaction on the document's connection and the after-save work.
    virtual void beginTransaction(ds::QELConnect& connection);
    virtual void commitTransaction(ds::QELConnect& connection);
    virtual void rollbackTransaction(ds::QELConnect& connection);
    virtual void afterUpdate(const ds::CachePtr& cache);

    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // qeldocsheet.cpp
    void makeParts(const SheetParts& parts);
    void connectParts();
    void applyLayoutSettings(int32_t formId);
    void onHeadPostEvent(int msgId);
    void handleMessage(int msgId);
    void postToSelf(int msgId);
    void partDataChanged(bool head);
    void partGotFocus(const QString& part);
    void listRowChange(Variant& bookmark, int addNewRow);
    void listPostEvent(int msgId);
    bool reloadSheet(const QString& notice);
    bool runWhen();
    Variant runScript(const QString& name, bool noError = false);
    void setListEnabled(bool on);
    bool partVisible(const QString& part) const;
    void focusPart(const QString& part);
    IQELDoc* partDoc(const QString& part) const;
    QWidget* partWidget(const QString& part) const;
    void splitterMoved(QSplitter* splitter);
    // Sizes the panes of a splitter as its share (or the header's cells) ask.
    void placeSplit(QSplitter* splitter);
    int fittedHeadHeight(int room) const;
    // The document folder and the cell dialogs to the parts that show file cells.
    void giveFileCellSettings();
    QELDocObject* containerDoc() const;
    ds::CachePtr sheetCache() const;
    void reread(bool withLinks);
    static Variant currentBookmark(const SDObjectPtr& data);

    // sheetsave.cpp
    bool saveInTransaction(bool fastSave, ds::QELConnect& connection, bool& inTransaction);
    void afterSave(bool fastSave);
    void tellNotSaved(const QString& reason);
    void deleteFailed(const Error& e);
    void moveAfterGone(const ds::CachePtr& cache);
    static bool scriptAccepts(const Variant& answer);

    // sheetcommands.cpp
    bool setBookmarkCommand(const Variant& bookmark);
    bool initializeCommand();
    bool cmdOnAddNew();
    bool selectRecordCommand(const Variant& param);
    bool clearLastFilterBySel(Variant& param);
    bool rowFilterStatus(Variant& param);
    bool afterDataSaveEx();
    // The form designer's property handler shows the list's columns.
    void attachListProps();
    bool passToActive(const QString& command, Variant& param, bool quietly);
    bool passTo(IQELDoc* part, const QString& command, Variant& param);
    bool passAlone(IQELDoc* part, const QString& command);
    void setFocusToHeader();
    void setFocusToActiveCtrl();

    // sheetlayout.cpp
    void CreateUserFields();
    void SetRTFeatures();
    // The list's columns from the layout's ListCells; the designer's added,
    // removed and moved columns are written back there.
    void initListLayout();

    QELBug m_bug;
    DocObjectPtr m_doc;
    QSplitter* m_splitLD = nullptr;
    QWidget* m_picDoc = nullptr;
    QSplitter* m_splitHB = nullptr;
    QELGrid* m_list = nullptr;
    QELHeader* m_header = nullptr;
    QELBrowser* m_browser = nullptr;
    SheetPart m_head;
    SheetPart m_rows;
    std::shared_ptr<layout::DSInfo> m_layout;
    SDObjectPtr m_sheetOB;
    Variant m_sheetBookmark;
    int32_t m_formId = 0;
    int32_t m_targetId = 0;
    std::weak_ptr<ILayoutProps> m_docILP;
    grid::CellDialogs* m_cellDialogs = nullptr;
    int m_listShare = 0;   // 0: not set yet
    int m_headShare = 0;   // 0: as high as the header's cells
    std::shared_ptr<UIObject> m_uiObject;
    // Made at the first save of a sales or purchase document, kept for the later ones.
    std::unique_ptr<CompletionDialog> m_salesDialog;
    QString m_onDelete;
    QString m_docName;
    QString m_tableName;
    bool m_lister = false;
    bool m_headerShown = true;
    bool m_browserShown = true;
    bool m_needLayout = true;
    bool m_headChanged = false;
    bool m_browChanged = false;
    bool m_editLocked = false;
    bool m_whenLocked = false;
    bool m_isReport = false;
    bool m_addNewByOld = false;
    bool m_keepFocusOnSave = false;
    bool m_hasFocus = false;
    bool m_commandRegistered = false;
    QString m_lastFocusedPart;
    int m_refreshNesting = 0;
    int m_refreshAllSkip = 0;
    // the protocol's state
    int m_bookmarkDepth = 0;
    Variant m_chosenBookmark;
    QString m_lastFilterPart;
    bool m_editCheckPending = false;
    bool m_noDocRefresh = false;
    // The refresh after this sheet's own save keeps the rows it has just written.
    bool m_rowsJustSaved = false;
    // Why the part that refused the last save refused it.
    QString m_refusal;
    SDObjectPtr m_userFieldsSource;
};

// Makes the data windows' sheets QELDocSheets (the client's main calls it).
void installDocSheet();

}  // namespace qel
