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
// Files: qelgrid.cpp (life, properties, messages, binding, columns),
// gridview.cpp (the view and its editors), gridmodel.cpp (rows and cell
// values), gridcolumns.cpp (widths written back, cell tips, translated
// fields, frozen columns). Collaborators of one job each, made with a
// reference to the grid: grid::GridCellEdit (the cell edit chain),
// grid::GridRowSave (row save, add, cancel, delete), grid::GridKeyboard (keys, cell navigation),
// grid::GridDropDowns (look-up lists), grid::GridQuickFind,
// grid::GridCellButtons, grid::GridLinkForms (link and sub-object forms),
// grid::GridListPicker (CSV-list cells, the field-path picker) and
// grid::GridCellStyles (row and cell styles).
#pragma once

#include "client/document/docinterfaces.h"
#include "client/document/dochooks.h"
#include "client/document/uiobject.h"
#include "client/grid/gridbutton.h"
#include "client/grid/gridcellbuttons.h"
#include "client/grid/gridcelledit.h"
#include "client/grid/gridcellstyles.h"
#include "client/grid/gridclip.h"
#include "client/grid/gridclipboard.h"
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
    std::shared_ptr<layout::BrowInfo> browInfo() const { return m_browInfo; }
    // Set by "cmdGridDisable" until "cmdGridEnable": the rows take no edits.
    bool GridDisabled() const { return m_gridDisabled; }

    // --- the form designer (grid::GridDesigner, griddesigner.h) ------------------------------------------------
    // Group 2 (propgroup::Column) is the grid's columns, the selected one the
    // current column; other groups go to the host's layout properties.
    ILayoutProps* ILP() { return this; }
    void setBrowseILP(ILayoutProps* host) { m_designer->setBrowseILP(host); }
    // Binds the form designer's property handler to the grid.
    void InitPropH() { m_designer->InitPropH(); }
    Variant ReadProp(int32_t group, const QString& name) override { return m_designer->ReadProp(group, name); }
    bool ChangeProp(int32_t group, const QString& name, const Variant& value) override
    {
        return m_designer->ChangeProp(group, name, value);
    }
    bool AddPropOB(int32_t group, int32_t& layoutId) override { return m_designer->AddPropOB(group, layoutId); }
    bool RemovePropOB(int32_t group) override { return m_designer->RemovePropOB(group); }
    bool ShiftPropOB(int32_t group, int32_t direction) override { return m_designer->ShiftPropOB(group, direction); }
    int32_t GetLayoutID(int32_t group) override { return m_designer->GetLayoutID(group); }
    int16_t GetServerID() override;
    QString GetPropOBName(int32_t group, int16_t position) override
    {
        return m_designer->GetPropOBName(group, position);
    }
    bool SelectProbOB(int32_t group, int16_t position) override { return m_designer->SelectProbOB(group, position); }
    int16_t GetSelectedPropOB(int32_t group) override { return m_designer->GetSelectedPropOB(group); }
    SDObjectPtr GetMasterSDO(int32_t group) override { return m_designer->GetMasterSDO(group); }
    // The layout id of the column the last ShiftPropOB changed places with (0: nothing moved).
    int32_t lastShiftedLoid() const { return m_designer->lastShiftedLoid(); }
    // Where added, removed and moved columns are written when the cells came
    // as a bare array (no layout object or row-sheet description owns them).
    std::function<void(const Variant& cellArray)> cellArrayWriter;

    // --- properties ---------------------------------------------------------------------------
    bool FullCache() const { return m_fullCache; }
    bool Locked() const { return m_locked; }
    void setLocked(bool on);
    bool AllowAddNew() const { return m_allowAddNew; }
    void setAllowAddNew(bool on);
    bool AllowDelete() const { return m_allowDelete; }
    void setAllowDelete(bool on) { m_allowDelete = on; }
    bool AllowUpdate() const { return m_allowUpdate; }
    void setAllowUpdate(bool on);
    bool AllowRowSelect() const { return m_allowRowSelect; }
    void setAllowRowSelect(bool on);
    // The view's scroll bars (grid::scrollbars) and the border around the rows (grid::border).
    int ScrollBars() const { return m_scrollBars; }
    void setScrollBars(int mode);
    int BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(int style);
    // The font of the cells (drop-downs and frozen columns included) and of the column headers.
    QFont GridFont() const;
    void setGridFont(const QFont& font);
    QFont HeadFont() const;
    void setHeadFont(const QFont& font);
    // The scroll bars, border and fonts a layout (DSInfo or BrowInfo) stores for its grid.
    void applyStoredLook(const layout::LayoutObject& layout);
    bool AutoSave() const { return m_autoSave; }
    void setAutoSave(bool on) { m_autoSave = on; }
    bool AutoNew() const { return m_autoNew; }
    void setAutoNew(bool on);
    bool RequiredFieldsExist() const { return m_requiredFieldsExist; }
    void setRequiredFieldsExist(bool on) { m_requiredFieldsExist = on; }

    SDObjectPtr SheetOB() const { return m_sheet; }
    void setSheetOB(const SDObjectPtr& sheet) { m_sheet = sheet; }
    SDObjectPtr rowEditData() const { return m_rowEdit; }
    grid::GridView* GridCtrl() const { return m_view; }
    grid::GridModel* model() const { return m_model; }

    // The cell descriptions (CellArray) and the column count.
    const std::vector<std::shared_ptr<layout::CellInfo>>& cells() const { return m_cells; }
    int cellCount() const { return int(m_cells.size()); }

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
    // The current row has cell changes not yet committed.
    bool DataChangedFlag() const { return m_dataChanged; }
    // The message of the last refused value ("" after an accepted one).
    const QString& cellError() const { return m_cellError; }
    const QString& statusText() const { return m_status; }

    // --- IQELDoc --------------------------------------------------------------------------------
    bool Init(const SDObjectPtr& data, const Variant& bookmark) override;
    bool Refresh(const SDObjectPtr& data, const Variant& bookmark, const Variant& param) override;
    void Cleanup() override;
    bool SetMaster(IQELDoc* master) override;
    bool SetContainer(IQELDoc* container) override;
    int32_t GetUID() override;
    DocObjectPtr DocOB() override { return m_doc; }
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
    bool ToggleTree() { return m_treeMode->ToggleTree(); }
    bool TreeShown() const { return m_treeMode->TreeShown(); }
    // Rebuilds the tree from the rows (skipLayout: the stored expanded nodes untouched).
    bool TreePopulate(bool skipLayout = false) { return m_treeMode->TreePopulate(skipLayout); }
    // The properties box of the current row (the fields of TreeFields); true when confirmed and written.
    bool TreeProperties(const Variant& source = Variant()) { return m_treeMode->TreeProperties(source); }
    // The expanded nodes' full paths, CR LF between them; whether the user changed them since read or written.
    QString GetExpandedNodes() const { return m_treeMode->GetExpandedNodes(); }
    bool treeLayoutChanged() const { return m_treeMode->treeLayoutChanged(); }
    // Writes the expanded nodes when the user changed them.
    bool SaveTreeLayout() { return m_treeMode->SaveTreeLayout(); }
    // A key in the tree pane; true when consumed.
    bool treeKeyDown(int16_t keyCode, int16_t shift) { return m_treeMode->treeKeyDown(keyCode, shift); }
    QTreeWidget* treePane() const { return m_treeMode->pane(); }
    QMenu* treeMenu() { return m_treeMode->treeMenu(); }
    bool treeActionPossible(TreeAction action) const { return m_treeMode->treeActionPossible(action); }
    bool TreeCommand(TreeAction action) { return m_treeMode->TreeCommand(action); }

    // --- the pop-up menu (grid::GridPopupMenu, gridpopupmenu.h) ---------------------------------------------
    using MenuItem = grid::MenuItem;
    // The menu for a right click on a cell, its items enabled for that cell.
    QMenu* GridMenu(int row, int col) { return m_popupMenu->GridMenu(row, col); }
    bool gridMenuEnabled(MenuItem item) const { return m_popupMenu->gridMenuEnabled(item); }
    bool GridMenuClick(MenuItem item) { return m_popupMenu->GridMenuClick(item); }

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
    // "ShowAsDocument": opens the current row in its own form through the
    // owning window's form cache (grid::GridRowDocument): the list's link form
    // over the grid's data (the grid then follows the record chosen there),
    // or else the document form of the record. Refused (false) while the row
    // or the document has unsaved changes, on the add-new row, when the
    // handle is not the grid's view or its editor, or when no form is found.
    bool ShowAsDocument(const Variant& windowHandle) { return m_rowDocument->ShowAsDocument(windowHandle); }
    // "UnloadLinkForm": unloads the window "ShowAsDocument" opened; false when none.
    bool UnloadLinkForm() { return m_rowDocument->UnloadLinkForm(); }
    bool docSelectTargetAdded() const { return m_rowDocument->docSelectTargetAdded(); }
    // A double click on a row's selector or on a cell that cannot be edited
    // (and Enter on a whole selected row) runs "cmdViewAsDoc".
    bool openRowAsDocument() { return m_rowDocument->openRowAsDocument(); }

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

    // --- the scripts' requests through the window's "Doc" -----------------------------------------
    // Init registers the grid with the window's script owner: every grid of
    // the window gets every request; these conditions pick the grids that
    // answer (a grid that does not leaves the out-arguments as they are).
    // Full-cache grid without a link name: its data's secondary cache of the link.
    void DoGetCache(const QString& link, ObjectPtr& cache);
    void DoCheckCache(const QString& link, bool& exists);
    // Full-cache grid without a link name, or row-cache grid: on a new row.
    void DoOnNewRow(bool& retVal) const;
    // Grids with a row-sheet description or a cache mode: "##rebind" rebinds
    // those with a link name and full-cache grids; a text (any letter case)
    // that begins their link name ("" all) refreshes them (pending cell changes
    // committed first); a link name, "." and a field repaints or re-reads the
    // current row of the visible grid of that link name.
    void DoRefreshBrowser(const QString& what);
    // Full-cache grid whose link name is the area (any letter case): new columns; retVal: taken.
    void DoReloadLayout(const Variant& layout, const QString& area, bool& retVal);

    // --- deferred messages ----------------------------------------------------------------------
    // The grid's own message (refresh 5, row refresh 6, ...), handled after
    // the running event chain; the document object posts 5 and 6 too.
    void PostMsg(int message) override;
    // A message of the host, handed back as PostEvent(message).
    void PostHostMsg(int message);
    void setRequestedBookmark(const Variant& bookmark) { m_requestedBookmark = bookmark; }

    // --- cell edit chain (grid::GridCellEdit, gridcelledit.h; the row save grid::GridRowSave, gridrowsave.h) -----
    bool beginCellEdit(int col, int keyAscii = 0) { return m_cellEdit->beginCellEdit(col, keyAscii); }
    bool commitCellText(int col, const QString& text) { return m_cellEdit->commitCellText(col, text); }
    bool commitCellValue(int col, const Variant& value) { return m_cellEdit->commitCellValue(col, value); }
    bool acceptsText(int col, const QString& text, QString* error = nullptr) const
    {
        return m_cellEdit->acceptsText(col, text, error);
    }
    void noteTyping() { m_cellEdit->noteTyping(); }
    void editCancelled() { m_cellEdit->editCancelled(); }
    void endCellEdit(int col) { m_cellEdit->endCellEdit(col); }
    bool commitRow() { return m_rowSave->commitRow(); }
    bool CheckRequiredFields(bool allRows) { return m_cellEdit->CheckRequiredFields(allRows); }
    void EvaluateAllValidScripts() { m_cellEdit->EvaluateAllValidScripts(); }

    // --- keyboard and navigation (grid::GridKeyboard, gridkeyboard.h) ---------------------------------------
    // The next (previous) cell after (before) col that may be entered; null when none.
    std::shared_ptr<layout::CellInfo> NextCell(int col) { return m_keyboard->NextCell(col); }
    std::shared_ptr<layout::CellInfo> PrevCell(int col) { return m_keyboard->PrevCell(col); }
    std::shared_ptr<layout::CellInfo> FirstCell() { return NextCell(-1); }
    std::shared_ptr<layout::CellInfo> LastCell() { return PrevCell(cellCount()); }
    // A key before the view handles it; true when consumed.
    bool handleKeyDown(int keyCode, int shiftState) { return m_keyboard->handleKeyDown(keyCode, shiftState); }
    bool proposeNextCode(QLineEdit* editor) { return m_keyboard->proposeNextCode(editor); }
    // The view asks before the current cell moves (false: it stays).
    bool mayLeaveRow(int fromRow, int toRow) { return m_rowSave->mayLeaveRow(fromRow, toRow); }

    // --- look-ups (grid::GridDropDowns, griddropdowns.h) -----------------------------------------------------
    bool OpenDropDown(int col = -1, const QString& typed = QString()) { return m_dropDowns->OpenDropDown(col, typed); }
    bool DropOpen() const { return m_dropDowns->DropOpen(); }
    grid::DropDown* dropDown() const { return m_drop; }
    bool hasDropDown(int col) const { return m_dropDowns->hasDropDown(col); }
    std::optional<grid::ValueList> valueListOf(int col) { return m_dropDowns->valueListOf(col); }
    grid::LinkSource linkSourceOf(int col) const { return m_dropDowns->linkSourceOf(col); }
    grid::LinkSource linkTableSourceOf(int col) const { return m_dropDowns->linkTableSourceOf(col); }
    grid::LinkSource lookupSourceOf(int col) const { return m_dropDowns->lookupSourceOf(col); }
    std::unique_ptr<grid::LinkList> linkListOf(int col) { return m_dropDowns->linkListOf(col); }
    const grid::LinkListStore& lookupLists() const { return m_dropDowns->lookupLists(); }
    bool typesIntoLookup(int col) const { return m_dropDowns->typesIntoLookup(col); }
    void initProxies(int col = -1, bool asButton = false) { m_dropDowns->initProxies(col, asButton); }
    bool chooseDropRow(int col, int row) { return m_dropDowns->chooseDropRow(col, row); }
    bool chooseLinkId(int col, const Variant& id) { return m_dropDowns->chooseLinkId(col, id); }

    // --- quick find (grid::GridQuickFind, gridquickfind.h) ---------------------------------------------------
    bool quickFindPossible(int col) const { return m_quickFind->quickFindPossible(col); }
    bool InvokeQFind(bool fromRegister, const QString& searchText = QString())
    {
        return m_quickFind->InvokeQFind(fromRegister, searchText);
    }
    bool QuickFindOpen() const { return m_quickFind->QuickFindOpen(); }

    // --- cell buttons (grid::GridCellButtons, gridcellbuttons.h) ---------------------------------------------
    QString DocumentsFolder;   // where file cells' relative names lie (set by the host)
    bool hasCellButton(int col) const { return m_cellButtons->hasCellButton(col); }
    bool ButtonClick(int col, bool view = false) { return m_cellButtons->ButtonClick(col, view); }
    bool OpenCellAddress(int col) { return m_cellButtons->OpenCellAddress(col); }

    // --- link and sub-object forms (grid::GridLinkForms, gridlinkform.h) -------------------------------------
    bool OpenLinkForm(int col, bool asDocument = false, const QString& searchText = QString())
    {
        return m_linkForms->OpenLinkForm(col, asDocument, searchText);
    }
    static bool hasLinkForm(layout::CellInfo& cell);
    const QString& cellLinkSuffix() const { return m_linkForms->cellLinkSuffix(); }
    const QString& LinkIDList() const { return m_linkForms->LinkIDList(); }

    // --- CSV-list cells and the field-path picker (grid::GridListPicker, gridlistpicker.h) -------------------
    bool typeAhead(QLineEdit* editor, int col, QChar key) { return m_listPicker->typeAhead(editor, col, key); }
    std::optional<QString> csvCompletion(int col, const QString& prefix) { return m_listPicker->csvCompletion(col, prefix); }
    bool treeTargetAdded() const { return m_listPicker->treeTargetAdded(); }
    void setCellDialogs(grid::CellDialogs* dialogs) { m_dialogs = dialogs ? dialogs : &grid::standardCellDialogs(); }

    // --- row and cell styles (grid::GridCellStyles, gridcellstyles.h) ----------------------------------------
    QString rowStyleAt(int row) { return m_cellStyles->rowStyleAt(row); }
    std::optional<grid::CellLook> lookAt(int row, int col) { return m_cellStyles->lookAt(row, col); }
    const QString& GroupLink() const { return m_cellStyles->GroupLink(); }
    bool sameGroupAsAbove(int row) const { return m_cellStyles->sameGroupAsAbove(row); }
    bool groupRepeatLocked(int row, int col) { return m_cellStyles->groupRepeatLocked(row, col); }
    void setAlternateRows(bool on) { m_cellStyles->setAlternateRows(on); }
    void followProgramRowStyle() { m_cellStyles->followProgramRowStyle(); }
    bool alternateRows() const { return m_cellStyles->alternateRows(); }
    void setMultiRow(bool on) { m_cellStyles->setMultiRow(on); }
    bool multiRow() const { return m_cellStyles->multiRow(); }
    void updateRowHeight() { m_cellStyles->updateRowHeight(); }
    // Widens the columns narrower than their least width in the current font
    // (on a font change); the cells keep their designed widths.
    void widenColumnsToCaptions();
    void setStyleColours(const grid::StyleColours& colours) { m_colours = colours; }

    // --- selection, sorting, filters, footer, copy and paste (gridselect.cpp) ------------------------
    int32_t SelRowCount() const;
    // The idField ("" the ID) of each selected row, or of the current row when
    // none is selected; selCount gets the number of selected rows.
    std::vector<int32_t> MakeIDArray(const QString& idField, int32_t* selCount = nullptr);
    // The ID of each selected row in the order of the selection; {0} when
    // none is selected. The data stays on the grid's current row.
    std::vector<int32_t> MakeDocIDArray();
    // The selected rows' bookmarks in the order they were selected.
    std::vector<Variant> selBookmarksInSelectionOrder() const;
    // Sorting and filters (grid::GridFilterState, gridfilterstate.h).
    // Marks the columns from an order text (the header's sort arrows).
    bool PrepareSort(const QString& orderText) { return m_filters->PrepareSort(orderText); }
    // A click on a column's header: the next order of the column (Shift: kept
    // beside the other columns' order). False when the rows cannot be sorted now.
    bool HeaderClick(int col, bool shift) { return m_filters->HeaderClick(col, shift); }
    grid::GridHeader::Marks headerMarks(int col) const { return m_filters->headerMarks(col); }
    // The filter-by-selection condition of the current cell's selection (col
    // -1) or of a column's value; "" when none can be made (a text that does
    // not fit the column gives its reason through CellError).
    QString FilterBySel(const QString& qualifier, bool rowFilter, bool exclude, int col = -1,
                        const QString& value = QString())
    {
        return m_filters->FilterBySel(qualifier, rowFilter, exclude, col, value);
    }
    // Narrows the rows to the condition ("" none); the column (-1 the current) gets the mark.
    bool LetRowFilter(const QString& filter, int col = -1) { return m_filters->LetRowFilter(filter, col); }
    const QString& RowFilter() const { return m_filters->RowFilter(); }
    // The footer totals (F9 shows and hides them).
    bool ToggleFooter();
    bool FooterShown() const;
    bool FooterRefresh(bool force = false);
    grid::GridFooter* footer() const { return m_footer; }
    // Copy and paste (grid::GridClipboard, gridclipboard.h).
    // Copies the selected rows to the clipboard (text and the program's own form).
    bool CopyRows() { return m_clipboard->CopyRows(); }
    // Adds the copied rows of the same database as new rows (only the
    // fields of the user's paste-special choice, when there is one).
    bool EditPaste() { return m_clipboard->EditPaste(); }

    // --- paste special and duplicated rows (grid::GridClipboard) ----------------------------------------------
    // Ctrl+Shift+V: the user chooses the fields to paste (kept per form
    // shortcut), then the rows are pasted. False (the key not taken) when
    // the grid may not paste or the clipboard holds no copied rows.
    bool PasteSpecial() { return m_clipboard->PasteSpecial(); }
    // Copies the current row of the data (with its child rows where they
    // belong to it) right after it; the copy's bookmark, Empty when none.
    Variant DuplicateRows(const SDObjectPtr& data) { return m_clipboard->DuplicateRows(data); }
    // Ctrl+Enter in full-cache mode: the current row duplicated and made current.
    bool duplicateCurrentRow() { return m_clipboard->duplicateCurrentRow(); }
    bool duplicatePossible() const { return m_clipboard->duplicatePossible(); }

    // --- column widths, cell tips, translated fields, frozen columns (gridcolumns.cpp) ----------------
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
    int FixedCols() const { return m_fixedCols; }
    void setFixedCols(int count);
    // "_" and the user's language code when the user works with translated
    // fields (the user option "FieldTranslation" of "GDocument"), else "".
    QString fieldTranslationSuffix() const;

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

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class grid::GridView;

    // qelgrid.cpp: the column's designed width, when it has one, at least
    // its least width.
    void applyColumnWidth(int col);
    int captionWidth(int col) const;
    // The least width of a shown column: its caption's in the header's font;
    // for a date column with the cell button, also its date beside the button.
    int leastWidth(int col) const;

    // gridcolumns.cpp
    void initColumnTracking();
    // A user option of the grid's database that is on ("True", "1", "-1"); off when missing.
    bool userOptionOn(const QString& category, const QString& name) const;
    // The logged-on database the grid's rows come from.
    std::shared_ptr<QELDataGlobals> session() const;
    void columnResized(int col, int pixels);
    // A translated cell learns its field's suffix once ("*" until then); true when it changed.
    bool resolveTranslation(layout::CellInfo& cell, const QString& suffix);
    // Every translated cell not yet resolved (the user's option read once); true when a field changed.
    bool resolveTranslations();
    Variant translatedValue(int col, const Variant& stored);
    // A text typed into an identifier or list cell in the form it is shown, as the cell stores it.
    QString storedTextOf(int col, const QString& typed) const;
    void syncFrozen();
    bool m_applyingWidths = false;   // the grid itself sets the widths: nothing is written back
    int m_fixedCols = 0;
    QTableView* m_frozen = nullptr;  // the frozen columns' view over the same rows

    // qelgrid.cpp
    void handleMessage(int message);
    void reBind();
    // A report whose query found more rows than it may show shows none: the
    // status line says so, or the user is asked once whether to see them.
    void heldBackRows(const ds::CachePtr& cache);
    void gridLoad();
    void columnLoad(layout::CellInfo& cell);
    void applyColumns();
    void updateAddNewRow();
    void deliverRowChange();
    void setStatus(const QString& text);
    bool scriptRunning() const;
    Variant runScript(const QString& name, bool showError = false, bool noError = false);
    // A cell's script or display script, run by the script manager (which
    // counts the engine as busy meanwhile).
    Variant runCellScript(const ScriptCall& call);

    // The "ShowAsDocument" window's choice is no longer awaited.
    void dropSelectTarget() { m_rowDocument->dropSelectTarget(); }

    // Keeps m_selectionOrder: rows newly selected go last, rows deselected go.
    void noteSelectionOrder(const QItemSelection& selected, const QItemSelection& deselected);
    // gridscript.cpp
    static void setLinkFormOpening(bool on);
    // gridcolumns.cpp: "cmdRefreshLayout": every column loaded again from its
    // cell, shown as the design and all-fields modes say; a row being edited
    // keeps its edits (only the columns' visibility follows).
    bool RefreshLayout();


    // gridselect.cpp
    // The field of each row (the data left on the last one); unreadable rows are left out.
    std::vector<int32_t> fieldOfRows(const std::vector<Variant>& bookmarks, const QString& field);

    // gridedit.cpp
    std::optional<grid::paste::Value> pastedValue(int col, const QString& text, QString* error)
    {
        return m_cellEdit->pastedValue(col, text, error);
    }
    void cellChanged() { m_cellEdit->cellChanged(); }
    ds::CachePtr rowData() const;   // where the current row's edits go
    void positionSheet(const Variant& bookmark) const;
    // The row being edited: the new row while it is being added, else the current one.
    Variant editedRowBookmark() const { return m_newRowAdded ? m_newRowBookmark : Bookmark(); }
    std::shared_ptr<layout::CellInfo> cellAt(int col) const;
    int viewRowOfEdit() const;

    QELBug m_bug;
    DocObjectPtr m_doc;
    std::shared_ptr<ScriptDocEvents> m_scriptEvents;   // the grid's answers to "Doc"
    ScriptEventsLink m_scriptLink;                     // registered with the window's script owner
    std::unique_ptr<IQELCommands> m_target;
    grid::DropDown* m_drop = nullptr;
    grid::GridFooter* m_footer = nullptr;
    std::vector<bool> m_summable;   // per column: the footer sums it
    grid::StyleColours m_colours = grid::StyleColours::program();
    grid::CellDialogs* m_dialogs = &grid::standardCellDialogs();
    std::vector<QString> m_selectionOrder;   // bookmarks (as text) of the selected rows, as they were selected
    grid::GridView* m_view = nullptr;
    grid::GridModel* m_model = nullptr;
    SDObjectPtr m_data;      // the host's data object
    SDObjectPtr m_sheet;     // the data shown (SheetOB)
    SDObjectPtr m_rowEdit;   // the row-edit cache (rowCache mode)
    std::vector<std::shared_ptr<layout::CellInfo>> m_cells;
    int m_buildState = 0;    // 0 not counted, 1 counted, 2 nothing to show, 3 built

    bool m_fullCache = false;
    bool m_locked = false;
    bool m_allowAddNew = false;
    bool m_allowDelete = false;
    bool m_allowUpdate = true;
    bool m_allowRowSelect = true;
    int m_scrollBars = 4;    // grid::scrollbars::Automatic
    int m_borderStyle = 1;   // grid::border::Single
    bool m_layoutFonts = false;   // the fonts in force came from a layout
    bool m_autoSave = true;
    bool m_autoNew = false;
    bool m_requiredFieldsExist = true;

    bool m_shown = false;
    bool m_rebindPending = false;
    bool m_refreshPending = false;
    bool m_gridClosed = false;
    bool m_gridDisabled = false;
    std::shared_ptr<layout::BrowInfo> m_browInfo;
    bool m_rowsReloaded = false;
    bool m_rowChangePending = false;
    bool m_rowEditActive = false;
    bool m_newRowAdded = false;
    bool m_onAddNewRan = false;
    bool m_dataChanged = false;    // the view's DataChanged: the current row has cell changes
    Variant m_editRowBookmark;     // Null while the edited row is new
    Variant m_newRowBookmark;
    Variant m_deferredBookmark;
    Variant m_requestedBookmark;
    Variant m_rowChangeBookmark;
    QString m_cellError;
    QString m_status;
    // --- collaborators (filter, tree, design, scripts) ---
    // The sub-commands and script properties by name (gridrequests.h).
    friend class grid::GridRequests;
    grid::GridRequests& requests() { return *m_requests; }
    std::unique_ptr<grid::GridRequests> m_requests = std::make_unique<grid::GridRequests>(*this);
    // The tree pane, its menu and stored layout (gridtreemode.h).
    friend class grid::GridTreeMode;
    std::unique_ptr<grid::GridTreeMode> m_treeMode = std::make_unique<grid::GridTreeMode>(*this);
    // The form designer's work on the columns (griddesigner.h).
    friend class grid::GridDesigner;
    std::unique_ptr<grid::GridDesigner> m_designer = std::make_unique<grid::GridDesigner>(*this);
    // The order, filter by selection and row filter (gridfilterstate.h).
    friend class grid::GridFilterState;
    std::unique_ptr<grid::GridFilterState> m_filters = std::make_unique<grid::GridFilterState>(*this);
    // Copy, paste and duplicated rows (gridclipboard.h).
    friend class grid::GridClipboard;
    std::unique_ptr<grid::GridClipboard> m_clipboard = std::make_unique<grid::GridClipboard>(*this);
    // The current row opened as a document and the choices answered (gridrowdocument.h).
    friend class grid::GridRowDocument;
    std::unique_ptr<grid::GridRowDocument> m_rowDocument = std::make_unique<grid::GridRowDocument>(*this);
    // The pop-up menu (gridpopupmenu.h).
    friend class grid::GridPopupMenu;
    std::unique_ptr<grid::GridPopupMenu> m_popupMenu = std::make_unique<grid::GridPopupMenu>(*this);

    // --- collaborators (edit, keys, look-ups) ---
    // The objects the grid's work is done by; each reaches the grid through
    // the reference it is made with.
    friend class grid::GridKeyboard;
    friend class grid::GridDropDowns;
    friend class grid::GridQuickFind;
    friend class grid::GridCellButtons;
    friend class grid::GridLinkForms;
    friend class grid::GridListPicker;
    friend class grid::GridCellStyles;
    friend class grid::GridCellEdit;
    friend class grid::GridRowSave;
    bool linkFormAnswer(const QString& command, const Args& params) { return m_linkForms->linkFormAnswer(command, params); }
    bool treeDataChangedCommand() { return m_listPicker->treeDataChangedCommand(); }
    // After the cell moved (the view tells): the row change and the script context follow.
    void rowColChanged(int lastRow, int lastCol) { m_keyboard->rowColChanged(lastRow, lastCol); }
    std::unique_ptr<grid::GridCellEdit> m_cellEdit = std::make_unique<grid::GridCellEdit>(*this);
    std::unique_ptr<grid::GridRowSave> m_rowSave = std::make_unique<grid::GridRowSave>(*this);
    std::unique_ptr<grid::GridKeyboard> m_keyboard = std::make_unique<grid::GridKeyboard>(*this);
    std::unique_ptr<grid::GridDropDowns> m_dropDowns = std::make_unique<grid::GridDropDowns>(*this);
    std::unique_ptr<grid::GridQuickFind> m_quickFind = std::make_unique<grid::GridQuickFind>(*this);
    std::unique_ptr<grid::GridCellButtons> m_cellButtons = std::make_unique<grid::GridCellButtons>(*this);
    std::unique_ptr<grid::GridLinkForms> m_linkForms = std::make_unique<grid::GridLinkForms>(*this);
    std::unique_ptr<grid::GridListPicker> m_listPicker = std::make_unique<grid::GridListPicker>(*this);
    std::unique_ptr<grid::GridCellStyles> m_cellStyles = std::make_unique<grid::GridCellStyles>(*this);
};

}  // namespace qel
