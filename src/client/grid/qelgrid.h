// QELGrid: the data grid. It shows the rows of one data object (SDObject)
// with columns from the layout's cell descriptions, lets the user edit cells
// with validation and saves rows through the record cache. It is the list of
// every list window, the rows browser's sheets and the document sheet.
//
// The inner control is our own QTableView (GridView) over GridModel, which
// reads the rows from the record cache in blocks by position; the grid gives
// it the events and properties the hosts use:
//   - veto events (a bool& cancel the host may set): BeforeColEdit,
//     BeforeColUpdate, BeforeUpdate, BeforeRowChange, BeforeDelete;
//   - AfterColEdit, AfterColUpdate, AfterUpdate, AfterDelete, RowColChange,
//     RowChange (deferred), DataChanged, KeyDown (consumable: keyCode 0),
//     SelChanged, LayOutChanged, PostEvent (the host's deferred messages);
//   - the add-new row, selected bookmarks, the current cell's Value/Text.
//
// Data modes (set by the host before Init):
//   - rowCache: edits go into a row-edit cache (a client record cache with
//     property 23 over SheetOB's cache) and are saved from there with the
//     link-table statements in one transaction;
//   - full cache (the host data is itself a client record cache): edits go
//     into its rows, Update saves them all;
//   - listCache: the grid shows a client cache of its own over the host data;
//   - plain: neither.
//
// Files: qelgrid.cpp (life, properties, the current cell and rows, Init,
// Refresh, columns from a layout), gridview.cpp (the view and its editors),
// gridmodel.cpp (rows and cell values). The state the grid's parts share and
// its collaborators of one job each live in a grid::GridContext
// (gridcontext.h) the grid owns and hands to each of them: the binding, the
// columns, the footer totals, the scripts' "Doc" requests, the sub-commands,
// filters, clipboard, tree mode, designer, row document, pop-up menu, the
// cell edit chain, the row save, keys, drop-downs, quick find, cell buttons,
// link forms, the list picker and cell styles. The members here that do
// their work are one-line forwards.
#pragma once

#include "client/document/docinterfaces.h"
#include "client/document/dochooks.h"
#include "client/document/uiobject.h"
#include "client/grid/gridbinding.h"
#include "client/grid/gridbutton.h"
#include "client/grid/gridcellbuttons.h"
#include "client/grid/gridcelledit.h"
#include "client/grid/gridcellstyles.h"
#include "client/grid/gridclip.h"
#include "client/grid/gridclipboard.h"
#include "client/grid/gridcontext.h"
#include "client/grid/griddesigner.h"
#include "client/grid/griddropdowns.h"
#include "client/grid/gridfilterstate.h"
#include "client/grid/gridkeyboard.h"
#include "client/grid/gridlinkform.h"
#include "client/grid/gridlistpicker.h"
#include "client/grid/gridlookup.h"
#include "client/grid/gridsort.h"
#include "client/grid/gridmodel.h"
#include "client/grid/gridpaste.h"
#include "client/grid/gridpopupmenu.h"
#include "client/grid/gridquickfind.h"
#include "client/grid/gridrequests.h"
#include "client/grid/gridrowdocument.h"
#include "client/grid/gridrowsave.h"
#include "client/grid/gridtreemode.h"
#include "shared/commands.h"
#include "shared/qelbug.h"

#include <QtCore/QSet>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qel {

class QELDataGlobals;

namespace layout {
class BrowInfo;
class LayoutObject;
}

namespace grid {
class GridView;
class GridFooter;
class RowTree;
}

class QELGrid;
}  // namespace qel

class QLineEdit;
class QMenu;
class QTableView;
class QTreeWidget;

namespace qel {

class QELGrid : public QWidget, public IQELDoc, public RefreshTarget, public ILayoutProps {
    Q_OBJECT
public:
    explicit QELGrid(QWidget* parent = nullptr);
    ~QELGrid() override;

    // --- host switches, set before Init ------------------------------------------------------
    bool listCache = false;
    bool rowCache = false;
    QString LinkName;
    QString ScriptName;     // Init publishes the data to the scripts under this name
    QString When, Valid, OnAddNew, OnDelete, OnGetStyle;   // list-level scripts
    bool EditOnly = false;  // rows may be edited, not added or deleted
    bool FullEdit = false;
    // The tree description: the level field, the caption field ("Description"
    // when empty) and the fields the tree's properties box offers.
    QString TreeSrc, TreeName, TreeFields;
    // A row sheet of a rows browser: its description and names ("SetBrowInfo").
    QString SheetName, DocName;
    int DocNr = 0;
    std::shared_ptr<layout::BrowInfo> browInfo() const { return m_ctx->requests->browInfo(); }
    // Set by "cmdGridDisable" until "cmdGridEnable": the rows take no edits.
    bool GridDisabled() const { return m_ctx->requests->disabled(); }

    // --- the form designer (grid::GridDesigner, griddesigner.h) ------------------------------------------------
    // Group 2 (propgroup::Column) is the grid's columns, the selected one the
    // current column; other groups go to the host's layout properties.
    ILayoutProps* ILP() { return this; }
    void setBrowseILP(ILayoutProps* host) { m_ctx->designer->setBrowseILP(host); }
    // Binds the form designer's property handler to the grid.
    void InitPropH() { m_ctx->designer->InitPropH(); }
    Variant ReadProp(int32_t group, const QString& name) override { return m_ctx->designer->ReadProp(group, name); }
    bool ChangeProp(int32_t group, const QString& name, const Variant& value) override
    {
        return m_ctx->designer->ChangeProp(group, name, value);
    }
    bool AddPropOB(int32_t group, int32_t& layoutId) override { return m_ctx->designer->AddPropOB(group, layoutId); }
    bool RemovePropOB(int32_t group) override { return m_ctx->designer->RemovePropOB(group); }
    bool ShiftPropOB(int32_t group, int32_t direction) override { return m_ctx->designer->ShiftPropOB(group, direction); }
    int32_t GetLayoutID(int32_t group) override { return m_ctx->designer->GetLayoutID(group); }
    int16_t GetServerID() override;
    QString GetPropOBName(int32_t group, int16_t position) override
    {
        return m_ctx->designer->GetPropOBName(group, position);
    }
    bool SelectProbOB(int32_t group, int16_t position) override { return m_ctx->designer->SelectProbOB(group, position); }
    int16_t GetSelectedPropOB(int32_t group) override { return m_ctx->designer->GetSelectedPropOB(group); }
    SDObjectPtr GetMasterSDO(int32_t group) override { return m_ctx->designer->GetMasterSDO(group); }
    // The layout id of the column the last ShiftPropOB changed places with (0: nothing moved).
    int32_t lastShiftedLoid() const { return m_ctx->designer->lastShiftedLoid(); }
    // Where added, removed and moved columns are written when the cells came
    // as a bare array (no layout object or row-sheet description owns them).
    std::function<void(const Variant& cellArray)> cellArrayWriter;

    // --- properties ---------------------------------------------------------------------------
    bool FullCache() const { return m_ctx->fullCache; }
    bool Locked() const { return m_ctx->locked; }
    void setLocked(bool on);
    bool AllowAddNew() const { return m_ctx->binding->allowAddNew(); }
    void setAllowAddNew(bool on);
    bool AllowDelete() const { return m_ctx->rowSave->allowDelete(); }
    void setAllowDelete(bool on) { m_ctx->rowSave->setAllowDelete(on); }
    bool AllowUpdate() const { return m_ctx->allowUpdate; }
    void setAllowUpdate(bool on);
    void setAllowRowSelect(bool on);
    // The view's scroll bars (grid::scrollbars) and the border around the rows (grid::border).
    int ScrollBars() const;
    void setScrollBars(int mode);
    int BorderStyle() const;
    void setBorderStyle(int style);
    // The font of the cells (drop-downs and frozen columns included) and of the column headers.
    QFont GridFont() const;
    void setGridFont(const QFont& font);
    QFont HeadFont() const;
    void setHeadFont(const QFont& font);
    // The scroll bars, border and fonts a layout (DSInfo or BrowInfo) stores for its grid.
    void applyStoredLook(const layout::LayoutObject& layout);
    bool AutoSave() const { return m_ctx->rowSave->autoSave(); }
    void setAutoSave(bool on) { m_ctx->rowSave->setAutoSave(on); }
    void setAutoNew(bool on);
    bool RequiredFieldsExist() const { return m_ctx->requiredFieldsExist; }
    void setRequiredFieldsExist(bool on) { m_ctx->requiredFieldsExist = on; }

    SDObjectPtr SheetOB() const { return m_ctx->sheet; }
    SDObjectPtr rowEditData() const { return m_ctx->rowEdit; }
    grid::GridView* GridCtrl() const { return m_ctx->view; }
    grid::GridModel* model() const { return m_ctx->model; }

    // The cell descriptions (CellArray) and the column count.
    const std::vector<std::shared_ptr<layout::CellInfo>>& cells() const { return m_ctx->cells; }
    int cellCount() const { return int(m_ctx->cells.size()); }

    // --- the current cell and rows ------------------------------------------------------------
    int Row() const;                  // -1: none
    int Col() const;
    void setCurrentCell(int row, int col);
    Variant Bookmark() const;         // the current row's (Null on the add-new row or none)
    void setBookmark(const Variant& bookmark);
    // 0 none, 1 the current row is the add-new row, 2 a new row is being edited.
    int AddNewMode() const;
    // The current cell's value as the scripts read it, and its text.
    Variant Value() const;
    QString Text() const;
    // The bookmarks of the selected rows, in row order.
    std::vector<Variant> SelBookmarks() const;
    // The same in the order the rows were selected.
    std::vector<Variant> selBookmarksInOrder() const;
    // The current row has cell changes not yet committed.
    bool DataChangedFlag() const { return m_ctx->dataChanged; }
    // The message of the last refused value ("" after an accepted one).
    const QString& cellError() const { return m_ctx->cellError; }
    const QString& statusText() const { return m_ctx->status; }

    // --- IQELDoc --------------------------------------------------------------------------------
    bool Init(const SDObjectPtr& data, const Variant& bookmark) override;
    bool Refresh(const SDObjectPtr& data, const Variant& bookmark, const Variant& param) override;
    void Cleanup() override;
    bool SetMaster(IQELDoc* master) override;
    bool SetContainer(IQELDoc* container) override;
    int32_t GetUID() override;
    DocObjectPtr DocOB() override { return m_ctx->doc; }
    bool AddNew() override;
    bool Update(bool ask, bool fastSave) override;
    bool CancelUpdate(bool ask) override;
    bool Delete(bool ask) override;
    // The columns from a layout object (DSInfo, BrowInfo), a cell array, or
    // (Empty) the document's layout.
    bool InitLayout(const Variant& layout) override;
    // The document sub-commands (gridscript.cpp): "setFilter", "setOrder",
    // "listSetID", "listSelectRecords", "SelectAllRecords", "setBookmark",
    // "getBookmark", "cmdCloseGrid", "cmdReOpenGrid", "getFilterBySel",
    // "getRowFilter", "getExRowFilter", "clearFilterBySel",
    // "clearLastFilterBySel", "cmdClearSelection", "cmdCellUpdate",
    // "cmdViewRefresh", "cmdViewRefreshAll", "setValueTexts", "getActiveCell".
    bool Execute(const QString& command, Variant& param) override;
    // Typed requests (docinterfaces.h), the work of "setBookmark", "cmdViewRefreshAll" and "setLanguage".
    bool showBookmark(const Variant& bookmark) override;
    bool refreshAll() override;
    void applyLanguage(const Variant& language) override;

    // The report parameter rows as keyed values (gridscript.cpp): Name, ReportData, Amount..Amount12.
    std::vector<std::pair<QString, Variant>> ParametersCollection();
    // Adds a row for every parameter of the stored report (the report table's
    // row of that name kept for the table) that no row names yet, through the
    // installed report engine (gridreport.cpp). False when there is no
    // engine or no such report.
    bool ImportParameters(const QString& reportName, const QString& tableName);

    // --- the tree pane (grid::GridTreeMode, gridtreemode.h) ---------------------------------------------------
    using TreeAction = grid::TreeAction;
    // Shows or hides the tree of the rows (needs TreeSrc); true when shown.
    bool ToggleTree() { return m_ctx->treeMode->ToggleTree(); }
    bool TreeShown() const { return m_ctx->treeMode->TreeShown(); }
    // Rebuilds the tree from the rows (skipLayout: the stored expanded nodes untouched).
    bool TreePopulate(bool skipLayout = false) { return m_ctx->treeMode->TreePopulate(skipLayout); }
    // The properties box of the current row (the fields of TreeFields); true when confirmed and written.
    bool TreeProperties(const Variant& source = Variant()) { return m_ctx->treeMode->TreeProperties(source); }
    // The expanded nodes' full paths, CR LF between them; whether the user changed them since read or written.
    QString GetExpandedNodes() const { return m_ctx->treeMode->GetExpandedNodes(); }
    bool treeLayoutChanged() const { return m_ctx->treeMode->treeLayoutChanged(); }
    // A key in the tree pane; true when consumed.
    bool treeKeyDown(int16_t keyCode, int16_t shift) { return m_ctx->treeMode->treeKeyDown(keyCode, shift); }
    QTreeWidget* treePane() const { return m_ctx->treeMode->pane(); }
    QMenu* treeMenu() { return m_ctx->treeMode->treeMenu(); }
    bool treeActionPossible(TreeAction action) const { return m_ctx->treeMode->treeActionPossible(action); }
    bool TreeCommand(TreeAction action) { return m_ctx->treeMode->TreeCommand(action); }

    // --- the pop-up menu (grid::GridPopupMenu, gridpopupmenu.h) ---------------------------------------------
    using MenuItem = grid::MenuItem;
    // The menu for a right click on a cell, its items enabled for that cell.
    QMenu* GridMenu(int row, int col) { return m_ctx->popupMenu->GridMenu(row, col); }
    bool gridMenuEnabled(MenuItem item) const { return m_ctx->popupMenu->gridMenuEnabled(item); }
    bool GridMenuClick(MenuItem item) { return m_ctx->popupMenu->GridMenuClick(item); }

    // --- the grid as a command target (gridscript.cpp) ----------------------------------------------
    // "cmdViewTree", "icmdEditCopy", "icmdEditPaste" and "cmdEditPasteSpecial"
    // (with the focus in the grid), "icmdViewAlternatingRowStyle" and "icmdRefetch" (which
    // answer false, so that further targets get them too).
    // "cmdSelectRecordID" followed by the suffix of the window that
    // "ShowAsDocument" opened: the grid moves to the record chosen there.
    bool RunCommand(const QString& command, Args& params);
    IQELCommands& commandTarget();

    // --- the current row's document (gridscript.cpp) ---------------------------------------------------
    // The look-up of the document form behind the current record of a data
    // object (the program installs the shell's); the link gets the form found.
    using DocumentFormFinder = std::function<std::optional<int32_t>(const SDObjectPtr&, layout::LinkInfo*)>;
    static void setDocumentFormFinder(DocumentFormFinder finder);
    // Set while a link form is being opened from a grid.
    static bool linkFormOpening();
    static void setLinkFormOpening(bool on);
    // "ShowAsDocument": opens the current row in its own form through the
    // owning window's form cache (grid::GridRowDocument): the list's link form
    // over the grid's data (the grid then follows the record chosen there),
    // or else the document form of the record. Refused (false) while the row
    // or the document has unsaved changes, on the add-new row, when the
    // handle is not the grid's view or its editor, or when no form is found.
    bool ShowAsDocument(const Variant& windowHandle) { return m_ctx->rowDocument->ShowAsDocument(windowHandle); }
    // "UnloadLinkForm": unloads the window "ShowAsDocument" opened; false when none.
    bool UnloadLinkForm() { return m_ctx->rowDocument->UnloadLinkForm(); }
    bool docSelectTargetAdded() const { return m_ctx->rowDocument->docSelectTargetAdded(); }
    // A double click on a row's selector or on a cell that cannot be edited
    // (and Enter on a whole selected row) runs "cmdViewAsDoc".
    bool openRowAsDocument() { return m_ctx->rowDocument->openRowAsDocument(); }

    // --- script properties (gridscript.cpp) ------------------------------------------------------------
    // Get: "Cells", "EditOnly", "Active", "Enabled"; let: "EditOnly",
    // "Active", "Enabled", "FullEdit"; set: "ColumnInfo", "TreeInfo".
    Variant GetProperty(const QString& name);
    void LetProperty(const QString& name, const Variant& value);
    void SetPropertyObject(const QString& name, const ds::ParamsPtr& bag);

    // --- binding and refresh ------------------------------------------------------------------
    void Rebind();
    void RefreshDisplay();
    void RefreshRow(const QString& like = QString(), bool forceReload = false);

    // --- the scripts' requests through the window's "Doc" (grid::GridDocRequests, griddocrequests.h) ----------
    // Full-cache grid without a link name, or row-cache grid: on a new row.
    void DoOnNewRow(bool& retVal) const;

    // --- deferred messages ----------------------------------------------------------------------
    // The grid's own message (refresh 5, row refresh 6, ...), handled after
    // the running event chain; the document object posts 5 and 6 too.
    void PostMsg(int message) override;
    // A message of the host, handed back as PostEvent(message).
    void PostHostMsg(int message);
    void setRequestedBookmark(const Variant& bookmark) { m_ctx->binding->requestMove(bookmark); }

    // --- cell edit chain (grid::GridCellEdit, gridcelledit.h; the row save grid::GridRowSave, gridrowsave.h) -----
    bool beginCellEdit(int col, int keyAscii = 0) { return m_ctx->cellEdit->beginCellEdit(col, keyAscii); }
    bool commitCellText(int col, const QString& text) { return m_ctx->cellEdit->commitCellText(col, text); }
    bool commitCellValue(int col, const Variant& value) { return m_ctx->cellEdit->commitCellValue(col, value); }
    bool acceptsText(int col, const QString& text, QString* error = nullptr) const
    {
        return m_ctx->cellEdit->acceptsText(col, text, error);
    }
    void noteTyping() { m_ctx->cellEdit->noteTyping(); }
    void editCancelled() { m_ctx->cellEdit->editCancelled(); }
    void endCellEdit(int col) { m_ctx->cellEdit->endCellEdit(col); }
    bool commitRow() { return m_ctx->rowSave->commitRow(); }
    void EvaluateAllValidScripts() { m_ctx->cellEdit->EvaluateAllValidScripts(); }

    // --- keyboard and navigation (grid::GridKeyboard, gridkeyboard.h) ---------------------------------------
    // The next (previous) cell after (before) col that may be entered; null when none.
    std::shared_ptr<layout::CellInfo> NextCell(int col) { return m_ctx->keyboard->NextCell(col); }
    std::shared_ptr<layout::CellInfo> PrevCell(int col) { return m_ctx->keyboard->PrevCell(col); }
    std::shared_ptr<layout::CellInfo> FirstCell() { return NextCell(-1); }
    std::shared_ptr<layout::CellInfo> LastCell() { return PrevCell(cellCount()); }
    // A key before the view handles it; true when consumed.
    bool handleKeyDown(int keyCode, int shiftState) { return m_ctx->keyboard->handleKeyDown(keyCode, shiftState); }
    bool proposeNextCode(QLineEdit* editor) { return m_ctx->keyboard->proposeNextCode(editor); }

    // --- look-ups (grid::GridDropDowns, griddropdowns.h) -----------------------------------------------------
    bool OpenDropDown(int col = -1, const QString& typed = QString()) { return m_ctx->dropDowns->OpenDropDown(col, typed); }
    bool DropOpen() const { return m_ctx->dropDowns->DropOpen(); }
    grid::DropDown* dropDown() const { return m_ctx->dropDowns->dropDown(); }
    bool hasDropDown(int col) const { return m_ctx->dropDowns->hasDropDown(col); }
    grid::LinkSource linkSourceOf(int col) const { return m_ctx->dropDowns->linkSourceOf(col); }
    grid::LinkSource linkTableSourceOf(int col) const { return m_ctx->dropDowns->linkTableSourceOf(col); }
    grid::LinkSource lookupSourceOf(int col) const { return m_ctx->dropDowns->lookupSourceOf(col); }
    std::unique_ptr<grid::LinkList> linkListOf(int col) { return m_ctx->dropDowns->linkListOf(col); }
    const grid::LinkListStore& lookupLists() const { return m_ctx->dropDowns->lookupLists(); }
    void initProxies(int col = -1, bool asButton = false) { m_ctx->dropDowns->initProxies(col, asButton); }
    bool chooseLinkId(int col, const Variant& id) { return m_ctx->dropDowns->chooseLinkId(col, id); }

    // --- quick find (grid::GridQuickFind, gridquickfind.h) ---------------------------------------------------
    bool quickFindPossible(int col) const { return m_ctx->quickFind->quickFindPossible(col); }
    bool InvokeQFind(bool fromRegister, const QString& searchText = QString())
    {
        return m_ctx->quickFind->InvokeQFind(fromRegister, searchText);
    }
    bool QuickFindOpen() const { return m_ctx->quickFind->QuickFindOpen(); }

    // --- cell buttons (grid::GridCellButtons, gridcellbuttons.h) ---------------------------------------------
    QString DocumentsFolder;   // where file cells' relative names lie (set by the host)
    bool hasCellButton(int col) const { return m_ctx->cellButtons->hasCellButton(col); }
    bool ButtonClick(int col, bool view = false) { return m_ctx->cellButtons->ButtonClick(col, view); }
    bool OpenCellAddress(int col) { return m_ctx->cellButtons->OpenCellAddress(col); }

    // --- link and sub-object forms (grid::GridLinkForms, gridlinkform.h) -------------------------------------
    bool OpenLinkForm(int col, bool asDocument = false, const QString& searchText = QString())
    {
        return m_ctx->linkForms->OpenLinkForm(col, asDocument, searchText);
    }
    static bool hasLinkForm(layout::CellInfo& cell);
    const QString& cellLinkSuffix() const { return m_ctx->linkForms->cellLinkSuffix(); }
    const QString& LinkIDList() const { return m_ctx->linkForms->LinkIDList(); }

    // --- CSV-list cells and the field-path picker (grid::GridListPicker, gridlistpicker.h) -------------------
    bool typeAhead(QLineEdit* editor, int col, QChar key) { return m_ctx->listPicker->typeAhead(editor, col, key); }
    std::optional<QString> csvCompletion(int col, const QString& prefix) { return m_ctx->listPicker->csvCompletion(col, prefix); }
    bool treeTargetAdded() const { return m_ctx->listPicker->treeTargetAdded(); }
    void setCellDialogs(grid::CellDialogs* dialogs) { m_ctx->dialogs = dialogs ? dialogs : &grid::standardCellDialogs(); }

    // --- row and cell styles (grid::GridCellStyles, gridcellstyles.h) ----------------------------------------
    QString rowStyleAt(int row) { return m_ctx->cellStyles->rowStyleAt(row); }
    std::optional<grid::CellLook> lookAt(int row, int col) { return m_ctx->cellStyles->lookAt(row, col); }
    const QString& GroupLink() const { return m_ctx->cellStyles->GroupLink(); }
    bool sameGroupAsAbove(int row) const { return m_ctx->cellStyles->sameGroupAsAbove(row); }
    bool groupRepeatLocked(int row, int col) { return m_ctx->cellStyles->groupRepeatLocked(row, col); }
    void setAlternateRows(bool on) { m_ctx->cellStyles->setAlternateRows(on); }
    bool alternateRows() const { return m_ctx->cellStyles->alternateRows(); }
    void setMultiRow(bool on) { m_ctx->cellStyles->setMultiRow(on); }
    bool multiRow() const { return m_ctx->cellStyles->multiRow(); }
    void setStyleColours(const grid::StyleColours& colours) { m_ctx->cellStyles->setColours(colours); }

    // --- selection, sorting, filters, footer, copy and paste (gridselect.cpp) ------------------------
    int32_t SelRowCount() const;
    // The idField ("" the ID) of each selected row, or of the current row when
    // none is selected; selCount gets the number of selected rows.
    std::vector<int32_t> MakeIDArray(const QString& idField, int32_t* selCount = nullptr);
    // The ID of each selected row in the order of the selection; {0} when
    // none is selected. The data stays on the grid's current row.
    std::vector<int32_t> MakeDocIDArray();
    // Sorting and filters (grid::GridFilterState, gridfilterstate.h).
    // Marks the columns from an order text (the header's sort arrows).
    bool PrepareSort(const QString& orderText) { return m_ctx->filters->PrepareSort(orderText); }
    // A click on a column's header: the next order of the column (Shift: kept
    // beside the other columns' order). False when the rows cannot be sorted now.
    bool HeaderClick(int col, bool shift) { return m_ctx->filters->HeaderClick(col, shift); }
    grid::GridHeader::Marks headerMarks(int col) const { return m_ctx->filters->headerMarks(col); }
    // The filter-by-selection condition of the current cell's selection (col
    // -1) or of a column's value; "" when none can be made (a text that does
    // not fit the column gives its reason through CellError).
    QString FilterBySel(const QString& qualifier, bool rowFilter, bool exclude, int col = -1,
                        const QString& value = QString())
    {
        return m_ctx->filters->FilterBySel(qualifier, rowFilter, exclude, col, value);
    }
    // Narrows the rows to the condition ("" none); the column (-1 the current) gets the mark.
    bool LetRowFilter(const QString& filter, int col = -1) { return m_ctx->filters->LetRowFilter(filter, col); }
    const QString& RowFilter() const { return m_ctx->filters->RowFilter(); }
    // The footer totals (grid::GridFooterTotals, gridfootertotals.h; F9 shows and hides them).
    bool ToggleFooter();
    bool FooterShown() const;
    bool FooterRefresh(bool force = false);
    grid::GridFooter* footer() const;
    // Copy and paste (grid::GridClipboard, gridclipboard.h).
    // Copies the selected rows to the clipboard (text and the program's own form).
    bool CopyRows() { return m_ctx->clipboard->CopyRows(); }
    // Adds the copied rows of the same database as new rows (only the
    // fields of the user's paste-special choice, when there is one).
    bool EditPaste() { return m_ctx->clipboard->EditPaste(); }

    // --- paste special and duplicated rows (grid::GridClipboard) ----------------------------------------------
    // Ctrl+Shift+V: the user chooses the fields to paste (kept per form
    // shortcut), then the rows are pasted. False (the key not taken) when
    // the grid may not paste or the clipboard holds no copied rows.
    bool PasteSpecial() { return m_ctx->clipboard->PasteSpecial(); }
    // Copies the current row of the data (with its child rows where they
    // belong to it) right after it; the copy's bookmark, Empty when none.
    Variant DuplicateRows(const SDObjectPtr& data) { return m_ctx->clipboard->DuplicateRows(data); }
    // Ctrl+Enter in full-cache mode: the current row duplicated and made current.
    bool duplicatePossible() const { return m_ctx->clipboard->duplicatePossible(); }

    // --- column widths, cell tips, translated fields, frozen columns (grid::GridColumns, gridcolumns.h) ------
    // The displayed width of a column in twips (0 when there is none). A
    // column the user resizes writes its width into its cell (so the layout
    // keeps it) and the grid raises LayOutChanged.
    double ColWidth(int col) const;
    // The header text of a column: its cell's caption with the placeholders
    // "[category#name#default]" filled from the database's options.
    QString columnCaption(int col) const;
    // The tip of a cell: with the window's tool tips on, the cell's text over
    // its field's name (and description); otherwise the text only when the
    // cell does not show it whole ("" no tip).
    QString CellTip(int row, int col, bool fullyShown);
    // Columns frozen at the left (0 none): they stay while the rest scroll.
    int FixedCols() const;
    void setFixedCols(int count);

Q_SIGNALS:
    void KeyDown(int& keyCode, int& shiftState);
    void BeforeColEdit(int col, int keyAscii, bool& cancel);
    void AfterColEdit(int col);
    void BeforeColUpdate(int col, const qel::Variant& oldValue, qel::Variant& newValue, bool& cancel);
    void AfterColUpdate(int col);
    void BeforeUpdate(bool& cancel);
    void AfterUpdate();
    void BeforeRowChange(const qel::Variant& bookmark, bool& cancel);
    void BeforeDelete(bool& cancel);
    void AfterDelete();
    // Rows were deleted, undeleted or pasted: what depends on every row ran
    // once (the document's event script), as after a typed value.
    void RowsChanged();
    void RowColChange(const qel::Variant& lastRow, int lastCol);
    void RowChange(qel::Variant& bookmark, int addNewRow);
    void DataChanged();
    void SelChanged(int rowCount);
    void LayOutChanged(double& height);
    void PostEvent(int message);
    // A typed value was refused; the text says why.
    void CellError(int col, const QString& text);
    // A link or sub-object form is to be opened (a host that shows it sets shown).
    void LinkFormRequested(const qel::grid::CellLinkRequest& request, bool& shown);

public:
    // The state the collaborators share (a collaborator made on its own, as in a test, is made over it).
    grid::GridContext& context() { return *m_ctx; }
    // A host shows the grid's link forms (LinkFormRequested is connected).
    bool linkFormHostConnected() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The state and the collaborators (gridcontext.h).
    std::unique_ptr<grid::GridContext> m_ctx;
    std::unique_ptr<IQELCommands> m_target;
};

namespace grid {
// The cell description of the grid's column; null outside the columns.
inline std::shared_ptr<layout::CellInfo> cellAt(const QELGrid& grid, int col)
{
    return col >= 0 && col < grid.cellCount() ? grid.cells()[std::size_t(col)] : nullptr;
}
}  // namespace grid

}  // namespace qel
