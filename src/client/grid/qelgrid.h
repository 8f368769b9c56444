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
// gridedit.cpp (cell edit chain, row save, add, cancel, delete),
// gridkeys.cpp (keyboard and cell navigation), gridview.cpp (the view and
// its editors), gridmodel.cpp (rows and cell values), gridcolumns.cpp
// (widths written back, cell tips, translated fields, frozen columns).
#pragma once

#include "client/document/docinterfaces.h"
#include "client/document/dochooks.h"
#include "client/document/uiobject.h"
#include "client/grid/gridbutton.h"
#include "client/grid/griddesigner.h"
#include "client/grid/gridclip.h"
#include "client/grid/gridclipboard.h"
#include "client/grid/gridfilterstate.h"
#include "client/grid/gridlinkform.h"
#include "client/grid/gridlookup.h"
#include "client/grid/gridsort.h"
#include "client/grid/gridmodel.h"
#include "client/grid/gridpaste.h"
#include "client/grid/gridpopupmenu.h"
#include "client/grid/gridrequests.h"
#include "client/grid/gridrowdocument.h"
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

    // --- cell edit chain (gridedit.cpp) -----------------------------------------------------------
    // May the cell be edited (BeforeColEdit); prepares the row edit. keyAscii 0: no key.
    bool beginCellEdit(int col, int keyAscii = 0);
    // A typed text for a cell: checked, converted, written, validated. False
    // when refused (cellError() says why; nothing is written).
    bool commitCellText(int col, const QString& text);
    // A value for a cell (a check box, a choice).
    bool commitCellValue(int col, const Variant& value);
    // The check of a typed text alone (the editor keeps a refused text).
    bool acceptsText(int col, const QString& text, QString* error = nullptr) const;
    // Text is being typed into a cell's editor: the document has a change
    // (a save then meets the editor's text, and refuses a text that does not fit).
    void noteTyping();
    // Esc in a cell's editor: a document only that typing had changed is unchanged again.
    void editCancelled();
    // The cell is no longer edited (Esc in the editor).
    void endCellEdit(int col);
    // Commits the current row (the view's own update on leaving a row):
    // false when it stays in edit.
    bool commitRow();
    // Any required cell of the current row (allRows: of every row) empty.
    bool CheckRequiredFields(bool allRows);
    // Runs every cell's and the list's Valid scripts over all rows.
    void EvaluateAllValidScripts();

    // --- keyboard and navigation (gridkeys.cpp) ----------------------------------------------------
    // The next (previous) cell after (before) col that may be entered; null when none.
    std::shared_ptr<layout::CellInfo> NextCell(int col);
    std::shared_ptr<layout::CellInfo> PrevCell(int col);
    std::shared_ptr<layout::CellInfo> FirstCell() { return NextCell(-1); }
    std::shared_ptr<layout::CellInfo> LastCell() { return PrevCell(cellCount()); }
    // A key before the view handles it; true when consumed.
    bool handleKeyDown(int keyCode, int shiftState);
    // Ctrl+D in the code column of a register's list: the next free code
    // after the cell's text goes into the cell's editor (opened when
    // needed), selected. False when it is no code cell or no code can be proposed.
    bool proposeNextCode(QLineEdit* editor);

    // The view asks before the current cell moves (false: it stays).
    bool mayLeaveRow(int fromRow, int toRow);
    // After the current cell moved.
    void rowColChanged(int lastRow, int lastCol);

    // --- look-ups (griddrop.cpp) -------------------------------------------------------------------
    // Opens the look-up list of a column (-1: the current one) under its
    // cell: a value list, Yes/No or the rows of the linked register; typed
    // text starts its search. False when the cell has none or may not be edited.
    bool OpenDropDown(int col = -1, const QString& typed = QString());
    bool DropOpen() const;
    grid::DropDown* dropDown() const { return m_drop; }
    // Whether the column offers a look-up list (Yes/No, a value list, a linked register).
    bool hasDropDown(int col) const;
    // The value list of a column (a fixed list, Yes/No, a script's list);
    // nullopt for a column without one.
    std::optional<grid::ValueList> valueListOf(int col);
    // The register a link column chooses from (valid false: none).
    grid::LinkSource linkSourceOf(int col) const;
    // The register a link-table column (an N-N link, "Rows.Link.Shown")
    // chooses from; its key field is the row's LinkIDField.
    grid::LinkSource linkTableSourceOf(int col) const;
    // Either of the two.
    grid::LinkSource lookupSourceOf(int col) const;
    // The rows of a link column's register, kept per column between
    // openings (read again when stale: the register saved elsewhere, the
    // archive options changed, the cell marked Stale or Refresh). Archived
    // rows are left out as the archive filter says (not for link-table
    // columns). nullptr when the column has no register.
    std::unique_ptr<grid::LinkList> linkListOf(int col);
    const grid::LinkListStore& lookupLists() const { return m_lookupLists; }
    // Whether typed text in the column searches its look-up list (link columns).
    bool typesIntoLookup(int col) const;
    // Typed text that no row of the column's list begins with: a quick-search
    // cell (type 7) opens the quick find with it, a link cell with a link
    // form opens the form; otherwise the list stays open and the reason is
    // given. True when the quick find or the form was opened.
    bool unmatchedLookupText(int col, const QString& typed);
    // A link form opened by typed text starts on the first record of the
    // column's list whose shown value is not below the text (none: on no
    // record); the text is only ever a literal of the search.
    void startLinkFormAt(grid::CellLinkRequest& request, const QString& typed);
    // The current row's "ID" (0 for a new or missing row).
    int32_t currentRowId();
    // The drop-down was hidden: no Tab/Enter move pends; without a choice
    // the cell's edit ends with nothing written.
    void dropDownClosed();
    // A link-table row chosen: the row gets its ID and text as pseudo-fields
    // for the row save, and the column shows the text.
    bool chooseLinkTableRow(int col, const Variant& id, const QString& text);
    // The script context of a cell before a cell script runs (the window's
    // ScriptCellContext, which "Doc" shows): the cell of the column (-1 the
    // current), its kind, text, the IDs chosen last and its value (a link's
    // ID, a list's stored value, an identifier, Yes/No as a Boolean).
    // asButton: only the button cell is set.
    void initProxies(int col = -1, bool asButton = false);
    // Takes the drop-down's row as the column's value: a list entry's value,
    // or a linked row's ID into the row's key field.
    bool chooseDropRow(int col, int row);
    // A linked record's ID into the row's key field of a link column.
    bool chooseLinkId(int col, const Variant& id);

    // --- quick find (gridquickfind.cpp) --------------------------------------------------------------
    // F4 on a link cell (a record for the cell, the typed text as the
    // search's start) or on a plain cell of a register's list (a record of
    // the list), through the search subsystem's dialog (grid::quickFindDialog).
    // False when no dialog is installed or the cell offers none.
    bool quickFindPossible(int col) const;
    bool InvokeQFind(bool fromRegister, const QString& searchText = QString());
    // The quick find is open: no cell of the grid takes a value meanwhile.
    bool QuickFindOpen() const { return m_quickFindOpen; }

    // --- cell buttons (griddrop.cpp) ---------------------------------------------------------------
    QString DocumentsFolder;   // where file cells' relative names lie (set by the host)
    // Whether the column's cells carry a button (dates, memos, files, folders, addresses, links).
    bool hasCellButton(int col) const;
    // The button of a cell (F4; Shift+F4 with view: open the address or document).
    bool ButtonClick(int col, bool view = false);
    // Opens the cell's address or document through the desktop (never a program).
    bool OpenCellAddress(int col);

    // --- link and sub-object forms (gridlinkform.cpp) ------------------------------------------------
    // Opens the link form of a link cell (Shift+F4; asDocument: Ctrl+Shift+F2)
    // or the sub-object form of a sub-object cell (its button). A form the
    // cell may change answers "cmdSelectRecordID" (the picked record goes into
    // the key field) or "cmdMLinkChanged" (the row is read again; the rows
    // wait for it) with the suffix it was given. Text 618 when the cell names
    // no form. A host connected to LinkFormRequested opens the form itself.
    bool OpenLinkForm(int col, bool asDocument = false, const QString& searchText = QString());
    static bool hasLinkForm(layout::CellInfo& cell);
    // The suffix the grid waits under ("" none).
    const QString& cellLinkSuffix() const { return m_cellLinkSuffix; }
    // The IDs ("," between) chosen for the link or list cell being edited:
    // those a link or list form started on or answered with, or the typed
    // names of a list cell turned into IDs.
    const QString& LinkIDList() const { return m_linkIdList; }

    // --- CSV-list cells (gridlistpicker.cpp) ------------------------------------------------------------
    // A key typed into the editor of a CSV-list cell with a list table that
    // holds one name completes it (grid::typeAheadInEditor); false when the
    // key is the editor's.
    bool typeAhead(QLineEdit* editor, int col, QChar key);
    // The first name of the column's list table that begins with the prefix.
    std::optional<QString> csvCompletion(int col, const QString& prefix);
    // The list picker (the button or F4 of a CSV-list cell with a list
    // table): the cell's link form over the list table, on the records the
    // cell's names are; the IDs chosen there ("cmdSelectRecordID" & suffix)
    // go into the cell (as IDs, or as the list's saved field). Read-only
    // (nothing waits) with view, in a locked grid or document and on a cell
    // that cannot be edited. Text 618 when the cell names no form.
    bool OpenListPicker(int col, bool view = false);

    // --- the field-path picker of structure cells (gridlistpicker.cpp) ----------------------------------
    // Opens the program's picker (grid::pathPicker()) under the cell; the
    // grid waits for "cmdTreeDataChanged", which takes the chosen path into
    // the cell. False when locked, when no tree can be built, when no picker
    // is installed, or right after the picker closed on the same column.
    bool OpenPathPicker(int col);
    bool treeTargetAdded() const { return m_treeTargetAdded; }
    void setCellDialogs(grid::CellDialogs* dialogs) { m_dialogs = dialogs ? dialogs : &grid::standardCellDialogs(); }

    // --- row and cell styles (gridpaint.cpp) ---------------------------------------------------------
    // The style of a row from its flags ("" the grid's own) and the look of a cell.
    QString rowStyleAt(int row);
    std::optional<grid::CellLook> lookAt(int row, int col);
    // The link field whose ".ID" groups consecutive rows (the layout's GroupLink; "" none).
    const QString& GroupLink() const { return m_groupLink; }
    // The row belongs to the same group record as the row above it.
    bool sameGroupAsAbove(int row) const;
    // The cell hides a value repeated in its group's rows (SkipN1): it takes no edit.
    bool groupRepeatLocked(int row, int col);
    void setAlternateRows(bool on);
    // "icmdViewAlternatingRowStyle": the rows alternate when the design or
    // the program-wide switch asks for it (not in a sheet's document list).
    void followProgramRowStyle();
    bool alternateRows() const { return m_alternateRows; }
    // Multiple-line records (the layout's MultiRow): every row is as high as
    // MultiRowLines lines of the grid's font and long texts wrap within it.
    void setMultiRow(bool on);
    bool multiRow() const { return m_multiRow; }
    // Gives the rows the height of their lines in the current font (also the frozen columns).
    void updateRowHeight();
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
    std::shared_ptr<layout::CellInfo> stepCell(int col, bool forward, const QString& source);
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

    // griddrop.cpp
    bool beginLookupEdit(int col);
    // The ID the current row links to through the column's key field (Null none).
    Variant linkedIdOf(int col);
    Variant cellScriptValue(int col, const QString& text);

    // The "ShowAsDocument" window's choice is no longer awaited.
    void dropSelectTarget() { m_rowDocument->dropSelectTarget(); }

    // gridlinkform.cpp
    bool showCellLinkForm(const grid::CellLinkRequest& request);
    // The request of a cell's form with its lock state (read-only with view,
    // a locked grid or document, a cell that cannot be edited); nullopt and
    // text 618 when the cell names no form.
    std::optional<grid::CellLinkRequest> cellFormRequest(const std::shared_ptr<layout::CellInfo>& cell, int col,
                                                         bool view);
    // The rows of the form when the cell names their type; false when that type gives none.
    bool formRowsOfType(grid::CellLinkRequest& request);
    // Shows the form of a request (a suffix made unless read-only) and waits for its answer.
    bool openCellForm(grid::CellLinkRequest& request);
    QString cellLinkCommand() const;
    void dropLinkFormWait();
    bool linkFormAnswer(const QString& command, const Args& params);
    // The record(s) a cell's form chose into the cell; false when nothing was written.
    bool takeCellChoice(int col, const Variant& chosenId, const Variant& list);
    // Moves on to the next shown column of the row once the form is gone, as
    // the Right key (sent to the view with the keyboard's modifiers). Until
    // the cell changes a text not found in a look-up list is refused without
    // another look-up, and a Ctrl held by the user does not make that key
    // the host's Ctrl+Right.
    void leaveCellToTheRight(int col);
    // Keeps m_selectionOrder: rows newly selected go last, rows deselected go.
    void noteSelectionOrder(const QItemSelection& selected, const QItemSelection& deselected);
    // gridscript.cpp
    static void setLinkFormOpening(bool on);
    // gridcolumns.cpp: "cmdRefreshLayout": every column loaded again from its
    // cell, shown as the design and all-fields modes say; a row being edited
    // keeps its edits (only the columns' visibility follows).
    bool RefreshLayout();

    // gridlistpicker.cpp
    // The IDs of the records a CSV-list cell's names are (its list filter
    // applied); "" when none.
    QString idsOfNames(const layout::CellInfo& cell, const QString& names) const;
    // The IDs a list form chose into a CSV-list cell.
    bool takeListChoice(int col, const Variant& id, const Variant& list);
    // "cmdTreeDataChanged": the path the picker wrote goes into the cell.
    bool treeDataChangedCommand();
    void dropTreeTarget();

    // gridselect.cpp
    // The field of each row (the data left on the last one); unreadable rows are left out.
    std::vector<int32_t> fieldOfRows(const std::vector<Variant>& bookmarks, const QString& field);

    // gridedit.cpp
    // What a text pasted into a cell writes, checked as a typed text is (a
    // link's text found in its list, value lists by their texts, numbers and
    // dates in the user's format): nullopt and the reason when refused; a
    // value with no field when the cell takes none.
    std::optional<grid::paste::Value> pastedValue(int col, const QString& text, QString* error);
    bool prepareRowEdit(int col);
    bool writeCell(int col, const Variant& value, const QString& field = QString());
    void validateCell(int col);
    void cellChanged();
    bool beforeUpdate();
    void afterUpdate();
    // The list's Valid over a row of the list data; a full cache keeps the
    // answer in the row's valid flag (repainted when it changed). False when refused.
    bool validateListRow(const Variant& bookmark);
    bool saveRowEdit();
    void writeLinkTables(const ds::CachePtr& data, ds::QELConnect& connection);
    void endRowEdit();
    bool mayDelete();
    bool deleteSelectedRows();
    ds::CachePtr rowData() const;   // where the current row's edits go
    void positionSheet(const Variant& bookmark) const;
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
    bool m_alternateRows = false;
    bool m_multiRow = false;
    int m_dropColumn = -1;
    grid::LinkListStore m_lookupLists;   // the link columns' rows, by column
    bool m_lookupChoosing = false;
    std::vector<QString> m_selectionOrder;   // bookmarks (as text) of the selected rows, as they were selected
    bool m_lookupChosen = false;         // the cell's value came from a look-up (until the cell changes)
    bool m_suppressLookup = false;       // a choice was just taken: no look-up until the cell changes
    bool m_skipCtrlArrowEvent = false;   // the next Ctrl+Left/Right is the grid's own move: no KeyDown
    bool m_quickFindOpen = false;    // the quick find dialog is shown   // a look-up writes the cell: paths through links may be written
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
    QString m_groupLink;
    bool m_rowsReloaded = false;
    bool m_rowChangePending = false;
    bool m_rowEditActive = false;
    bool m_newRowAdded = false;
    bool m_onAddNewRan = false;
    bool m_saveRequested = false;
    // The row a commit saved into the list data (not through a row-edit
    // cache) waits for the list's Valid until a save asks or the row is
    // left; the answer when the after-update step already ran it.
    struct PendingValid {
        Variant bookmark;
        std::optional<bool> answer;
    };
    std::optional<PendingValid> m_pendingValid;
    bool m_dataChanged = false;    // the view's DataChanged: the current row has cell changes
    bool m_changedByOpenEdit = false;   // the document was changed by an open editor's typing alone
    bool m_inBeforeColEdit = false;
    bool m_committing = false;
    bool m_rowWhen = true;         // the list's When script allows editing the current row
    bool m_adoptRow = false;       // the saved row was new: the add-new row becomes it
    int m_cellMoveDirection = 0;
    bool m_dropHandedOn = false;   // the drop-down closes for a choice (or the quick find, a link form)
    int m_editRow = -1;            // the view row of the row edit
    Variant m_editRowBookmark;     // Null while the edited row is new
    Variant m_newRowBookmark;
    Variant m_deferredBookmark;
    Variant m_requestedBookmark;
    Variant m_rowChangeBookmark;
    Variant m_lastRowBookmark;
    int m_lastAddNewMode = 0;
    QString m_cellError;
    QString m_status;
    QString m_cellLinkSuffix;        // a link or sub-object form opened from a cell answers under it
    int m_cellLinkCol = -1;
    bool m_cellLinkSubObject = false;
    QString m_linkIdList;            // LinkIDList: the ID (or IDs) a look-up chose last
    bool m_treeTargetAdded = false;  // waiting for "cmdTreeDataChanged"
    int m_treeColumn = -1;           // the column the field-path picker was last shown for
    std::optional<QString> m_pathChosen;   // the path the picker wrote, until "cmdTreeDataChanged"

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
};

}  // namespace qel
