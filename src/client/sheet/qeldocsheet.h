// QELDocSheet: the document sheet. One document form as a whole: the list
// of the form's documents (DocList, a QELGrid), the header of the current
// document (DocHead, a QELHeader) and its rows (DocBrow, the rows browser),
// arranged by two splitters (list | header over rows).
//
// The sheet is a participant of the document-object tree: its own document
// object has the window's as container and the three parts' as layout
// children. It is the face the windows and scripts call; the work is done by
// collaborators of one job each, over the state they share (SheetState):
//   SheetBinding     binding a document, refresh, reload, editability (sheetbinding.*)
//   SheetCommands    the sub-commands of Execute (sheetcommands.*)
//   SheetSave        save, new, delete, cancel; the save's one transaction (sheetsave.*)
//   SheetLayoutPass  user fields, run-time features, layout preferences (sheetlayout.*)
//   SheetDesignProps the designer properties of group 4 (sheetprops.*)
//   SheetFocus       the active part and the focus cycle (sheetfocus.*)
//   SheetSplit       the two splitters' shares (sheetsplit.*)
// The sheet itself keeps its life, the parts' notices and events, the
// deferred messages and the members of the parts (qeldocsheet.cpp).
//
// The header and the rows are reached through IQELDoc and SheetPartOps
// (sheetparts.h), so the sequence runs (and is tested) with other parts in
// their place (SheetParts). The data windows see the sheet only as DocSheetApi.
#pragma once

#include "client/browser/qelbrowser.h"
#include "client/document/docobject.h"
#include "client/document/uiobject.h"
#include "client/grid/qelgrid.h"
#include "client/header/qelheader.h"
#include "client/sheet/docsheetapi.h"
#include "client/sheet/sheetparts.h"
#include "client/sheet/sheetstate.h"
#include "components/layout/sheetinfo.h"
#include "shared/commands.h"
#include "shared/qelbug.h"

#include <QtCore/QPointer>

#include <functional>
#include <memory>

class QSplitter;

namespace qel {

class SheetBinding;
class SheetCommands;
class SheetDesignProps;
class SheetFocus;
class SheetLayoutPass;
class SheetSave;
class SheetSplit;

class QELDocSheet : public DocSheetApi, public ILayoutProps, public IQELCommands {
    Q_OBJECT
public:
    explicit QELDocSheet(QWidget* parent = nullptr, const SheetParts& parts = {});
    ~QELDocSheet() override;

    // --- parts ------------------------------------------------------------------------------------------
    QELGrid* docList() const { return m_state.parts.list; }
    // The header when the head part is one (null for another part).
    QELHeader* docHead() const { return m_state.parts.header; }
    // The rows browser when the rows part is one (null for another part).
    QELBrowser* docBrow() const { return m_state.parts.browser; }
    QWidget* rowsWidget() const { return m_state.parts.rows.widget; }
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
    DocObjectPtr DocOB() override { return m_state.doc; }
    // The typed requests the windows make (docinterfaces.h): the same work as the sub-commands of those names.
    bool showBookmark(const Variant& bookmark) override;
    void setRowBookmark(const Variant& bookmark) override;
    QString rowFilterStatus() override;
    int selectedRowCount() override;
    bool refreshAll() override;
    bool hasOpenDropDown() override;
    void applyLanguage(const Variant& language) override;

    // --- IQELCommands (a target of "cmdReCalculateHeader" while the sheet has the focus) -----------------
    bool Execute(const QString& command, Args& params) override;
    int32_t QueryID() override { return m_targetId; }

    // --- ILayoutProps: the sheet's designer properties (group 4) ------------------------------------------
    Variant ReadProp(int32_t group, const QString& name) override;
    bool ChangeProp(int32_t group, const QString& name, const Variant& value) override;
    // The page items are the window's (its tabs); without a window none.
    bool AddPropOB(int32_t group, int32_t& loid) override;
    bool RemovePropOB(int32_t group) override;
    QString GetPropOBName(int32_t group, int16_t position) override;
    bool SelectProbOB(int32_t group, int16_t position) override;
    int16_t GetSelectedPropOB(int32_t group) override;
    bool ShiftPropOB(int32_t group, int32_t direction) override;
    SDObjectPtr GetMasterSDO(int32_t group) override;
    int16_t GetServerID() override;

    // --- DocSheetApi --------------------------------------------------------------------------------------
    void PostMsg(int msgId) override;
    QString ActiveControlName() const override;
    QString ActiveSheetName(bool wanted) const override;
    Variant CellArray(const QString& part = QString()) const override;
    Variant CurrentCellInfo(const QString& part = QString()) const override;
    QString Text(const QString& part = QString()) const override;
    SDObjectPtr GetRowOB(bool first = false) const override;
    void setIsItAddNewByOld(bool on) override;
    QString OnDelete() const override { return m_state.onDelete; }
    QString HeaderDefaultDataScript() override;
    QString BrowserDefaultDataScript() override;
    void UpdateLayoutPrefs() override;
    void TogglePrevuserControl() override;
    void ToggleNextUserControl() override;
    Variant ParametersCollection() const override;
    bool ImportParameters(const QString& reportName, const QString& tableName) override;
    void setDocILP(ILayoutProps* props) override;
    int BHeight() const override;
    void SetLanguage(const QString& language) override;

    // --- public members the windows and scripts use -------------------------------------------------------
    // Binds a document: the data object (the parts may leave another), the
    // bookmark, the form; recreate and a new document apply the layout again.
    void Init(SDObjectPtr& sheetOB, const Variant& bookmark, int32_t formId, bool recreate, bool addNew,
              bool noRequery);
    void setLister(bool on);
    bool Editable() const { return !m_state.editLocked; }
    void setEditable(bool on);
    // The list's share of its splitter in percent.
    int LHeight() const;
    // The dialogs of file and folder cells (opening, choosing; tests give
    // their own), given to the header, the list and the rows' grids.
    void setCellDialogs(grid::CellDialogs* dialogs);
    // Drops the parts' edits (asking unless noAsk); false when the user kept them.
    bool DiscardChanges(bool noAsk = false);
    // A report form: laid out at every binding, never a new record, list and rows hidden.
    bool IsItReport() const { return m_state.isReport; }
    void setIsItReport(bool on) { m_state.isReport = on; }
    // The script-visible property "KeepFocusOnSave" (IQELUIObject.Properties).
    Variant Properties(const QString& name) const;
    void setProperties(const QString& name, const Variant& value);
    bool KeepFocusOnSave() const { return m_state.keepFocusOnSave; }
    bool headChanged() const { return m_state.headChanged; }
    bool hasFocus() const;
    QString lastFocusedPart() const;
    SDObjectPtr sheetData() const { return m_state.sheetOB; }
    std::shared_ptr<layout::DSInfo> layoutInfo() const { return m_state.layout; }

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
    // The save runs the transaction calls; setBookmark posts the edit check.
    friend class SheetSave;
    friend class SheetCommands;

    void makeParts(const SheetParts& parts);
    void connectParts();
    void onHeadPostEvent(int msgId);
    void handleMessage(int msgId);
    void postToSelf(int msgId);
    void postEditCheck();
    void partDataChanged(bool head);
    void listRowChange(Variant& bookmark, int addNewRow);
    void listPostEvent(int msgId);
    void splitterMoved(QSplitter* splitter);
    // The sheet as the scripts reach it ("_sheet_"): Properties(name).
    std::shared_ptr<UIObject> uiObject();

    QELBug m_bug;
    // Runs a request in the frame of the sheet's sub-commands; false after an error.
    bool request(const std::function<bool()>& body);
    SheetState m_state;
    QSplitter* m_splitLD = nullptr;
    QSplitter* m_splitHB = nullptr;
    std::unique_ptr<SheetSplit> m_split;
    std::unique_ptr<SheetFocus> m_focus;
    std::unique_ptr<SheetCommands> m_commands;
    std::unique_ptr<SheetSave> m_save;
    std::unique_ptr<SheetLayoutPass> m_layoutPass;
    std::unique_ptr<SheetDesignProps> m_props;
    std::unique_ptr<SheetBinding> m_binding;
    int32_t m_targetId = 0;
    std::shared_ptr<UIObject> m_uiObject;
    bool m_commandRegistered = false;
};

// Makes the data windows' sheets QELDocSheets (the client's main calls it).
void installDocSheet();

}  // namespace qel
