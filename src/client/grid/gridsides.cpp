// The grid context's side of the collaborators' interfaces (gridsides.h).
#include "client/grid/gridsides.h"

#include "client/grid/gridbinding.h"
#include "client/grid/gridcelledit.h"
#include "client/grid/gridcolumns.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridcontext.h"
#include "client/grid/qelgrid.h"

namespace qel::grid {

namespace {

// A row edit is under way: a change, or a new row.
bool rowEditUnderWay(const GridContext& c)
{
    // Any one flag is enough, because they are set apart from each other:
    // TreeModeSide::markDataChanged raises dataChanged alone. Sides that answer rowEditActive by
    // itself therefore ask a narrower question than rowEdited does.
    return c.rowEditActive || c.dataChanged || c.newRowAdded;
}

// Like the sides below, it keeps only a reference to the context and looks the collaborator up at
// each call. It can thus be made before the members it forwards to are set, but must not be called
// until they are, and the context has to outlive it.
class KeyboardSide final : public GridKeyboard::Grid {
public:
    explicit KeyboardSide(GridContext& ctx) : m_c(ctx) {}

    QELBug& bug() override { return m_c.bug; }
    bool allowRowSelect() const override { return m_c.allowRowSelect; }
    bool dataChanged() const override { return m_c.dataChanged; }
    // Wider than dataChanged above: with only newRowAdded set, dataChanged answers false and this
    // answers true.
    bool rowEdited() const override { return rowEditUnderWay(m_c); }
    // The reason text doubles as the flag. The refuseCell methods of the filter, view and
    // drop-down sides write the same string, so a refusal given with an empty reason does not
    // count as one here.
    bool cellRefused() const override { return !m_c.cellError.isEmpty(); }
    bool closed() const override { return m_c.requests->closed(); }
    Variant editedRowBookmark() const override { return m_c.editedRowBookmark(); }
    Variant runScript(const QString& name) override { return m_c.runScript(name); }
    void positionSheet(const Variant& bookmark) override { m_c.positionSheet(bookmark); }
    void setStatus(const QString& text) override { m_c.setStatus(text); }
    // The link source is looked up on each call and only its valid flag is passed on.
    bool isLinkCell(int col) override { return m_c.dropDowns->linkSourceOf(col).valid; }
    bool duplicateCurrentRow() override { return m_c.clipboard->duplicateCurrentRow(); }
    bool mayDelete() override { return m_c.rowSave->mayDelete(); }
    // GridRowSave answers whether the deletion went through, but that answer is dropped here, so
    // the keyboard cannot act on it.
    void deleteSelectedRows() override { m_c.rowSave->deleteSelectedRows(); }
    void lookupAfresh() override
    {
        // Lifts the suppression that LinkFormsSide::awaitOwnMove sets, and with it the chosen mark
        // that LinkFormsSide::setLookupChosen can set. Both have to go, or the next lookup would
        // start with state from the last one.
        m_c.dropDowns->suppressLookup(false);
        m_c.dropDowns->setLookupChosen(false);
    }
    void dropWaits() override
    {
        // Two separate waits, one held by the row document and one by the link forms. The list
        // picker's tree target is not among them and has dropTreeTarget below.
        m_c.rowDocument->dropSelectTarget();
        m_c.linkForms->dropLinkFormWait();
    }
    void dropTreeTarget() override { m_c.listPicker->dropTreeTarget(); }
    // Discards the bookmark waiting for the list's Valid together with any stored answer. Call it
    // only once the row left has been committed and checked, since afterwards nothing remembers
    // that the check was due.
    void rowLeft() override { m_c.rowSave->forgetPendingValid(); }
    bool rowWhen() const override { return m_c.cellEdit->rowWhen(); }
    void setRowWhen(bool allowed) override { m_c.cellEdit->setRowWhen(allowed); }
    void noteRowChange(const Variant& bookmark) override { m_c.binding->noteRowChange(bookmark); }

private:
    GridContext& m_c;
};

class FooterSide final : public GridFooterTotals::Grid {
public:
    explicit FooterSide(GridContext& ctx) : m_c(ctx) {}

    QELBug& bug() override { return m_c.bug; }
    bool closed() const override { return m_c.requests->closed(); }

private:
    GridContext& m_c;
};

class CellButtonsSide final : public GridCellButtons::Grid {
public:
    explicit CellButtonsSide(GridContext& ctx) : m_c(ctx) {}

    QELBug& bug() override { return m_c.bug; }
    // Dereferences the context's dialogs, so they must be set before the first call. The caller
    // gets a reference and owns nothing.
    CellDialogs& dialogs() override { return *m_c.dialogs; }
    void setStatus(const QString& text) override { m_c.setStatus(text); }
    bool openListPicker(int col, bool view) override { return m_c.listPicker->OpenListPicker(col, view); }
    bool openPathPicker(int col) override { return m_c.listPicker->OpenPathPicker(col); }

private:
    GridContext& m_c;
};

class PopupMenuSide final : public GridPopupMenu::Grid {
public:
    explicit PopupMenuSide(GridContext& ctx) : m_c(ctx) {}

    QELBug& bug() override { return m_c.bug; }
    CellDialogs& dialogs() override { return *m_c.dialogs; }
    bool pasteRefused() const override { return m_c.clipboard->pasteRefused(); }
    // Goes to the same clipboard method as KeyboardSide's, so the menu and the keyboard duplicate
    // a row in the same way.
    bool duplicateCurrentRow() override { return m_c.clipboard->duplicateCurrentRow(); }

private:
    GridContext& m_c;
};

class RowDocumentSide final : public GridRowDocument::Grid {
public:
    explicit RowDocumentSide(GridContext& ctx) : m_c(ctx) {}

    void positionSheet(const Variant& bookmark) override { m_c.positionSheet(bookmark); }

private:
    GridContext& m_c;
};

class FilterSide final : public GridFilterState::Grid {
public:
    explicit FilterSide(GridContext& ctx) : m_c(ctx) {}

    QELBug& bug() override { return m_c.bug; }
    bool closed() const override { return m_c.requests->closed(); }
    // Uses the wide test, so a new row that is added but not yet changed already counts as edited
    // for the filter.
    bool rowEdited() const override { return rowEditUnderWay(m_c); }
    void positionSheet(const Variant& bookmark) override { m_c.positionSheet(bookmark); }
    void setStatus(const QString& text) override { m_c.setStatus(text); }
    // Sets the shared reason that KeyboardSide::cellRefused tests. A later refusal from any side
    // overwrites an earlier one.
    void refuseCell(const QString& reason) override { m_c.cellError = reason; }
    void rebind() override { m_c.binding->reBind(); }

private:
    GridContext& m_c;
};

class ClipboardSide final : public GridClipboard::Grid {
public:
    explicit ClipboardSide(GridContext& ctx) : m_c(ctx) {}

    QELBug& bug() override { return m_c.bug; }
    // Only the row edit itself counts here: a row with just dataChanged or newRowAdded set answers
    // false, unlike the rowEdited of other sides.
    bool rowEditActive() const override { return m_c.rowEditActive; }
    void positionSheet(const Variant& bookmark) override { m_c.positionSheet(bookmark); }
    void setStatus(const QString& text) override { m_c.setStatus(text); }
    Variant runScript(const QString& name) override { return m_c.runScript(name); }
    // Passes false and true for two further arguments that runScript above leaves out; this is the
    // whole difference between the two calls.
    Variant runQuietScript(const QString& name) override { return m_c.runScript(name, false, true); }
    void rowsChanged(const QString& event) override { m_c.rowsChanged(event); }
    std::optional<paste::Value> pastedValue(int col, const QString& text, QString* error) override
    {
        // The error pointer is handed through untouched, so GridCellEdit::pastedValue decides what
        // is written to it and whether it may be null.
        return m_c.cellEdit->pastedValue(col, text, error);
    }
    void cellChanged() override { m_c.cellEdit->cellChanged(); }

private:
    GridContext& m_c;
};

class DocRequestsSide final : public GridDocRequests::Grid {
public:
    explicit DocRequestsSide(GridContext& ctx) : m_c(ctx) {}

    QELBug& bug() override { return m_c.bug; }
    // A new row is recognised by its null bookmark while a row edit is active. An edit of an
    // existing row has a bookmark and answers false, and so does an added row whose edit has not
    // begun, because newRowAdded is not consulted.
    bool newRowEdited() const override { return m_c.rowEditActive && m_c.editRowBookmark.isNull(); }

private:
    GridContext& m_c;
};

class QuickFindSide final : public GridQuickFind::Grid {
public:
    explicit QuickFindSide(GridContext& ctx) : m_c(ctx) {}

    QELBug& bug() override { return m_c.bug; }
    std::shared_ptr<QELDataGlobals> session() const override { return m_c.session(); }
    bool userOptionOn(const QString& category, const QString& name) const override
    {
        return m_c.userOptionOn(category, name);
    }
    ds::CachePtr rowData() const override { return m_c.rowData(); }
    Variant editedRowBookmark() const override { return m_c.editedRowBookmark(); }
    void positionSheet(const Variant& bookmark) override { m_c.positionSheet(bookmark); }
    bool beginLookupEdit(int col) override { return m_c.dropDowns->beginLookupEdit(col); }
    Variant linkedIdOf(int col) override { return m_c.dropDowns->linkedIdOf(col); }
    bool takeNewLinkText(int col, const QString& text) override { return m_c.dropDowns->takeNewLinkText(col, text); }
    // Forgets the list of this one column and reads nothing itself. ColumnsSide::forgetLookupLists
    // is the counterpart for the lists of all columns.
    void readListAfresh(int col) override { m_c.dropDowns->forgetList(col); }

private:
    GridContext& m_c;
};

class CellStylesSide final : public GridCellStyles::Grid {
public:
    explicit CellStylesSide(GridContext& ctx) : m_c(ctx) {}

    bool rowEditActive() const override { return m_c.rowEditActive; }
    int viewRowOfEdit() const override { return m_c.viewRowOfEdit(); }
    void positionSheet(const Variant& bookmark) override { m_c.positionSheet(bookmark); }
    QTableView* frozenView() const override { return m_c.columns->frozenView(); }

private:
    GridContext& m_c;
};

class ListPickerSide final : public GridListPicker::Grid {
public:
    explicit ListPickerSide(GridContext& ctx) : m_c(ctx) {}

    QELBug& bug() override { return m_c.bug; }
    Variant runScript(const QString& name) override { return m_c.runScript(name); }
    std::optional<CellLinkRequest> cellFormRequest(const std::shared_ptr<layout::CellInfo>& cell, int col,
                                                   bool view) override
    {
        return m_c.linkForms->cellFormRequest(cell, col, view);
    }
    bool openCellForm(CellLinkRequest& request) override
    {
        // The order matters: formRowsOfType runs first on the same request object, and the form is
        // opened only if it answers true. A false result does not tell which of the two steps
        // refused.
        return m_c.linkForms->formRowsOfType(request) && m_c.linkForms->openCellForm(request);
    }
    void setLinkIdList(const QString& ids) override { m_c.linkForms->setLinkIdList(ids); }

private:
    GridContext& m_c;
};

class LinkFormsSide final : public GridLinkForms::Grid {
public:
    explicit LinkFormsSide(GridContext& ctx) : m_c(ctx) {}

    QELBug& bug() override { return m_c.bug; }
    bool rowEditActive() const override { return m_c.rowEditActive; }
    // Kept apart from rowEditActive so that link forms can tell an added row from one whose edit
    // is active; either flag can be set without the other.
    bool newRowAdded() const override { return m_c.newRowAdded; }
    ds::CachePtr rowData() const override { return m_c.rowData(); }
    Variant editedRowBookmark() const override { return m_c.editedRowBookmark(); }
    void positionSheet(const Variant& bookmark) override { m_c.positionSheet(bookmark); }
    Variant runScript(const QString& name) override { return m_c.runScript(name); }
    void startFormAt(CellLinkRequest& request, const QString& typed) override
    {
        m_c.dropDowns->startLinkFormAt(request, typed);
    }
    bool lookupChosen() const override { return m_c.dropDowns->lookupChosen(); }
    void setLookupChosen(bool chosen) override { m_c.dropDowns->setLookupChosen(chosen); }
    bool takeListChoice(int col, const Variant& id, const Variant& list) override
    {
        return m_c.listPicker->takeListChoice(col, id, list);
    }
    void awaitOwnMove() override
    {
        // Prepares for a cell move that the link forms cause themselves: lookups are held back and
        // the keyboard is told to skip one Ctrl+arrow. Both settings outlast this call, so they
        // have to be undone if the move does not come.
        m_c.dropDowns->suppressLookup(true);
        m_c.keyboard->skipNextCtrlArrow();
    }
    // Takes back only the keyboard half of awaitOwnMove. The lookup suppression stays on until
    // suppressLookup(false), which KeyboardSide::lookupAfresh calls.
    void ownMoveDropped() override { m_c.keyboard->keepCtrlArrow(); }

private:
    GridContext& m_c;
};

class DesignerSide final : public GridDesigner::Grid {
public:
    explicit DesignerSide(GridContext& ctx) : m_c(ctx) {}

    QELBug& bug() override { return m_c.bug; }
    // Hands out the context's own vector, not a copy, so the designer's changes are seen at once
    // by whatever reads the cells. Adding or removing entries invalidates iterators into it, and
    // the columns follow only when applyColumns is called.
    std::vector<std::shared_ptr<layout::CellInfo>>& cells() override { return m_c.cells; }
    void loadColumn(layout::CellInfo& cell) override { m_c.columns->columnLoad(cell); }
    void applyColumnWidth(int col) override { m_c.columns->applyColumnWidth(col); }
    void applyColumns() override { m_c.columns->applyColumns(); }

private:
    GridContext& m_c;
};

class TreeModeSide final : public GridTreeMode::Grid {
public:
    explicit TreeModeSide(GridContext& ctx) : m_c(ctx) {}

    QELBug& bug() override { return m_c.bug; }
    void positionSheet(const Variant& bookmark) override { m_c.positionSheet(bookmark); }
    void runOnAddNew(const QString& script) override
    {
        // Set before the script runs, so code reached from the script already sees it, and it
        // stays set if the script fails. BindingSide::rowsReadAgain clears it.
        m_c.onAddNewRan = true;
        m_c.runScript(script);
    }
    std::optional<ValueList> valueListOf(int col) override { return m_c.dropDowns->valueListOf(col); }
    void rebind() override { m_c.binding->reBind(); }
    // Raises dataChanged without starting a row edit: rowEditUnderWay then answers true while
    // rowEditActive keeps its value.
    void markDataChanged() override { m_c.dataChanged = true; }

private:
    GridContext& m_c;
};

class ViewSide final : public GridView::Grid {
public:
    explicit ViewSide(GridContext& ctx) : m_c(ctx) {}

    // Asked before the current cell moves, while currentMoved below is told afterwards and gets
    // the cell that was left, not the new one.
    bool mayLeaveRow(int from, int to) override { return m_c.rowSave->mayLeaveRow(from, to); }
    bool typesIntoLookup(int col) override { return m_c.dropDowns->typesIntoLookup(col); }
    void refuseCell(const QString& reason) override { m_c.cellError = reason; }
    void currentMoved(int lastRow, int lastCol) override { m_c.keyboard->rowColChanged(lastRow, lastCol); }
    void followFont() override
    {
        // Row height and caption width both depend on the font, so a font change has to refresh
        // both.
        m_c.cellStyles->updateRowHeight();
        m_c.columns->widenColumnsToCaptions();
    }

private:
    GridContext& m_c;
};

class BindingSide final : public GridBinding::Grid {
public:
    explicit BindingSide(GridContext& ctx) : m_c(ctx) {}

    QELBug& bug() override { return m_c.bug; }
    bool closed() const override { return m_c.requests->closed(); }
    // May be null: ColumnsSide::serverID tests the same pointer before using it.
    SDObjectPtr data() const override { return m_c.data; }
    void setStatus(const QString& text) override { m_c.setStatus(text); }
    bool scriptRunning() const override { return m_c.scriptRunning(); }
    bool userOptionOn(const QString& category, const QString& name) const override
    {
        return m_c.userOptionOn(category, name);
    }
    void rowsReadAgain() override
    {
        // Rows read again no longer contain the unsaved new row, so its two flags are cleared. If
        // newRowAdded stayed set, rowEditUnderWay would go on reporting an edit. dataChanged is
        // not touched here; changesDropped clears it.
        m_c.keyboard->rowsReloaded();
        m_c.newRowAdded = false;
        m_c.onAddNewRan = false;
    }
    // Clears one flag of three, so rowEdited can still answer true through rowEditActive or
    // newRowAdded.
    void changesDropped() override { m_c.dataChanged = false; }
    bool columnsBuilt() const override { return m_c.columns->built(); }
    void loadColumns() override { m_c.columns->gridLoad(); }

private:
    GridContext& m_c;
};

class ColumnsSide final : public GridColumns::Grid {
public:
    explicit ColumnsSide(GridContext& ctx) : m_c(ctx) {}

    std::shared_ptr<QELDataGlobals> session() const override { return m_c.session(); }
    // Without a data object the answer is server 1, so columns can ask before any data is bound.
    int16_t serverID() const override { return m_c.data ? m_c.data->serverID() : int16_t(1); }
    bool userOptionOn(const QString& category, const QString& name) const override
    {
        return m_c.userOptionOn(category, name);
    }
    bool rowEdited() const override { return rowEditUnderWay(m_c); }
    // Appends at the end, so the new cell's index is the former count: with three cells present it
    // becomes index 3. The pointer is moved in, and the context's list shares ownership from then
    // on.
    void addCell(std::shared_ptr<layout::CellInfo> cell) override { m_c.cells.push_back(std::move(cell)); }
    void forgetLookupLists() override { m_c.dropDowns->forgetLists(); }

private:
    GridContext& m_c;
};

class RequestsSide final : public GridRequests::Grid {
public:
    explicit RequestsSide(GridContext& ctx) : m_c(ctx) {}

    bool answerChoice(const Variant& param) override { return m_c.rowDocument->answerChoice(param); }
    bool refreshLayout() override { return m_c.columns->RefreshLayout(); }
    void rebind() override { m_c.binding->reBind(); }
    // The deferred bookmark lives in the binding; deferTo below writes what this reads, and the
    // requests keep no copy.
    Variant deferredBookmark() const override { return m_c.binding->deferredBookmark(); }
    void deferTo(const Variant& bookmark) override { m_c.binding->deferTo(bookmark); }
    void updateAddNewRow() override { m_c.binding->updateAddNewRow(); }
    void positionSheet(const Variant& bookmark) override { m_c.positionSheet(bookmark); }
    void columnsFollowLanguage() override { m_c.columns->followLanguage(); }
    void loadColumn(layout::CellInfo& cell) override { m_c.columns->columnLoad(cell); }
    // Only lengthens the list of cells. Loading the column and applying the columns are separate
    // calls, loadColumn and applyColumns, which the caller has to make.
    void addCell(std::shared_ptr<layout::CellInfo> cell) override { m_c.cells.push_back(std::move(cell)); }
    void applyColumns() override { m_c.columns->applyColumns(); }

private:
    GridContext& m_c;
};

class DropDownsSide final : public GridDropDowns::Grid {
public:
    explicit DropDownsSide(GridContext& ctx) : m_c(ctx) {}

    QELBug& bug() override { return m_c.bug; }
    Variant runScript(const QString& name) override { return m_c.runScript(name); }
    Variant editedRowBookmark() const override { return m_c.editedRowBookmark(); }
    bool rowEditActive() const override { return m_c.rowEditActive; }
    ds::CachePtr rowData() const override { return m_c.rowData(); }
    void positionSheet(const Variant& bookmark) override { m_c.positionSheet(bookmark); }
    void setStatus(const QString& text) override { m_c.setStatus(text); }
    void refuseCell(const QString& reason) override { m_c.cellError = reason; }
    // Resets the keyboard's cell move direction to none, so a move chosen earlier is not carried
    // out after the drop-down has dealt with the cell.
    void dropPendingMove() override { m_c.keyboard->setCellMoveDirection(move::None); }
    bool writeCell(int col, const Variant& value, const QString& field) override
    {
        return m_c.cellEdit->writeCell(col, value, field);
    }
    // Reaches the same setter as ListPickerSide's, so a choice from a drop-down and one from the
    // list picker leave their IDs in one place.
    void setLinkIdList(const QString& ids) override { m_c.linkForms->setLinkIdList(ids); }
    QString storedTextOf(int col, const QString& typed) const override { return m_c.columns->storedTextOf(col, typed); }

private:
    GridContext& m_c;
};

}  // namespace

// The caller owns the side and sees only the interface, as the class is local to this file.
// Deletion goes through the interface type, which therefore needs a virtual destructor.
std::unique_ptr<GridKeyboard::Grid> keyboardSide(GridContext& ctx)
{
    return std::make_unique<KeyboardSide>(ctx);
}

std::unique_ptr<GridFooterTotals::Grid> footerSide(GridContext& ctx)
{
    return std::make_unique<FooterSide>(ctx);
}

std::unique_ptr<GridCellButtons::Grid> cellButtonsSide(GridContext& ctx)
{
    return std::make_unique<CellButtonsSide>(ctx);
}

std::unique_ptr<GridPopupMenu::Grid> popupMenuSide(GridContext& ctx)
{
    return std::make_unique<PopupMenuSide>(ctx);
}

std::unique_ptr<GridRowDocument::Grid> rowDocumentSide(GridContext& ctx)
{
    return std::make_unique<RowDocumentSide>(ctx);
}

std::unique_ptr<GridFilterState::Grid> filterSide(GridContext& ctx)
{
    return std::make_unique<FilterSide>(ctx);
}

// Each call makes a new side. Since a side has no state besides the context reference, two made
// for the same context give the same answers.
std::unique_ptr<GridClipboard::Grid> clipboardSide(GridContext& ctx)
{
    return std::make_unique<ClipboardSide>(ctx);
}

std::unique_ptr<GridDocRequests::Grid> docRequestsSide(GridContext& ctx)
{
    return std::make_unique<DocRequestsSide>(ctx);
}

std::unique_ptr<GridQuickFind::Grid> quickFindSide(GridContext& ctx)
{
    return std::make_unique<QuickFindSide>(ctx);
}

std::unique_ptr<GridCellStyles::Grid> cellStylesSide(GridContext& ctx)
{
    return std::make_unique<CellStylesSide>(ctx);
}

std::unique_ptr<GridListPicker::Grid> listPickerSide(GridContext& ctx)
{
    return std::make_unique<ListPickerSide>(ctx);
}

std::unique_ptr<GridLinkForms::Grid> linkFormsSide(GridContext& ctx)
{
    return std::make_unique<LinkFormsSide>(ctx);
}

std::unique_ptr<GridDesigner::Grid> designerSide(GridContext& ctx)
{
    return std::make_unique<DesignerSide>(ctx);
}

std::unique_ptr<GridTreeMode::Grid> treeModeSide(GridContext& ctx)
{
    return std::make_unique<TreeModeSide>(ctx);
}

std::unique_ptr<GridView::Grid> viewSide(GridContext& ctx)
{
    return std::make_unique<ViewSide>(ctx);
}

std::unique_ptr<GridBinding::Grid> bindingSide(GridContext& ctx)
{
    return std::make_unique<BindingSide>(ctx);
}

std::unique_ptr<GridColumns::Grid> columnsSide(GridContext& ctx)
{
    return std::make_unique<ColumnsSide>(ctx);
}

std::unique_ptr<GridRequests::Grid> requestsSide(GridContext& ctx)
{
    return std::make_unique<RequestsSide>(ctx);
}

// As with the other factories, the context is passed by reference and not owned, so the returned
// side must be destroyed or left unused once the context is gone.
std::unique_ptr<GridDropDowns::Grid> dropDownsSide(GridContext& ctx)
{
    return std::make_unique<DropDownsSide>(ctx);
}

}  // namespace qel::grid
