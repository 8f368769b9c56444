/*
 * Joins a table view, its model and a footer under one widget and passes the host's calls on to
 * the helpers held in the grid context. The constructor gives the model hooks that call back for
 * writes, styles and scripted display values, so a cell edit travels from view to model and back
 * here to be committed. Init takes the data, loads the columns (through InitLayout when there are
 * no cells yet) and only then rebinds the rows. The view's current index is the one source for row
 * and column; the bookmark, value and text are derived from it on each call. Cleanup releases the
 * data, while the destructor undoes the hooks before the view goes.
 */
#include "client/grid/qelgrid.h"

#include "client/document/cellstyles.h"
#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/grid/gridbinding.h"
#include "client/grid/gridcolumns.h"
#include "client/grid/gridconst.h"
#include "client/grid/griddocrequests.h"
#include "client/grid/gridfootertotals.h"
#include "client/grid/gridfooter.h"
#include "client/grid/gridsides.h"
#include "client/grid/gridview.h"
#include "components/layout/cellformat.h"
#include "components/layout/sheetinfo.h"
#include "platform/error.h"
#include "shared/datetyping.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"

#include <QtCore/QPointer>
#include <QtCore/QScopedValueRollback>
#include <QtCore/QTimer>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

namespace qel {

using grid::GridColumn;
using grid::GridModel;
using grid::GridView;
using layout::CellInfo;

namespace {
// The cache's own type name for a client cache: the host data is a full cache.
const QLatin1String ClientCacheType("QELObjCache");

// Keeps the selection order: rows newly selected go last, rows deselected go.
void noteSelectionOrder(grid::GridContext& ctx, const QItemSelection& selected, const QItemSelection& deselected)
{
    // A selection lists every selected cell, so only column 0 counts, giving one bookmark for each
    // row: two rows of five columns are ten indexes but two bookmarks. The add-new row is left
    // out.
    const auto bookmarksOf = [&ctx](const QItemSelection& s) {
        std::vector<QString> out;
        for (const QModelIndex& i : s.indexes())
            if (i.column() == 0 && !ctx.model->isAddNewRow(i.row()))
                out.push_back(ctx.model->bookmarkAt(i.row()).toText());
        return out;
    };
    // Removal comes before adding, so the order stays that of selecting: with A, B noted,
    // deselecting A and selecting C leaves B, C.
    for (const QString& b : bookmarksOf(deselected))
        std::erase(ctx.selectionOrder, b);
    // With nothing selected no order may remain, even for a row whose column 0 was not among the
    // deselected cells.
    if (!ctx.view->selectionModel()->hasSelection())
        ctx.selectionOrder.clear();
    // A bookmark already noted keeps its earlier place; a second report of the same row neither
    // moves nor doubles it.
    for (const QString& b : bookmarksOf(selected))
        if (std::find(ctx.selectionOrder.begin(), ctx.selectionOrder.end(), b) == ctx.selectionOrder.end())
            ctx.selectionOrder.push_back(b);
}

}  // namespace

// Builds the parts in the order they depend on each other: the model before the view that shows
// it, the view before the connections to its header and selection model. The hooks set here
// capture this grid, which is why the destructor has to clear them.
QELGrid::QELGrid(QWidget* parent) : QWidget(parent), m_ctx(std::make_unique<grid::GridContext>(*this))
{
    m_ctx->bug.Register(QStringLiteral("QELGrid"));
    m_ctx->doc->ISDObject = IQELDoc::ref();
    m_ctx->cellStyles->noteAlternateRows(cellstyle::CellStyles::program().alternatingRows());
    m_ctx->model = new GridModel(this);
    m_ctx->view = new GridView(*this, grid::viewSide(*m_ctx), m_ctx->model, this);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(m_ctx->view);
    box->addWidget(m_ctx->footer->create());
    // The marks and the click handler need the grid's own header class; with another header the
    // cast gives null and both are left out.
    if (auto* header = qobject_cast<grid::GridHeader*>(m_ctx->view->horizontalHeader())) {
        header->setMarksOf([this](int col) { return headerMarks(col); });
        connect(header, &grid::GridHeader::headerClicked, this, [this](int col, bool shift) { HeaderClick(col, shift); });
    }
    m_ctx->view->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling view Qt reports this point in viewport coordinates, so both the cell look-up
    // and the mapping to the screen use the viewport. A click beyond the cells opens no menu.
    connect(m_ctx->view, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex i = m_ctx->view->indexAt(at);
        if (i.isValid())
            GridMenu(i.row(), i.column())->popup(m_ctx->view->viewport()->mapToGlobal(at));
    });
    // The order is noted and the footer refreshed before SelChanged goes out, so a listener
    // already finds both up to date.
    connect(m_ctx->view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
        noteSelectionOrder(*m_ctx, selected, deselected);
        FooterRefresh(false);
        Q_EMIT SelChanged(SelRowCount());
    });
    // The commit calls take only a column and act on the current row, so a write meant for another
    // row is refused rather than landing in the wrong one. A Boolean is committed as a value;
    // everything else goes through the text commit.
    m_ctx->model->setWriter([this](int row, int col, const Variant& value) {
        if (row != Row())
            return false;
        return value.kind() == Variant::Kind::Boolean ? commitCellValue(col, value) : commitCellText(col, value.toText());
    });
    m_ctx->model->setStyleHook([this](int row, int col) { return lookAt(row, col); });
    // The rest of a large set came: the sheet's count and the footer follow.
    connect(m_ctx->model, &GridModel::countCompleted, this, [this] {
        // The count can complete while no sheet is held, as after Cleanup; then only the footer is
        // refreshed.
        if (m_ctx->sheet)
            m_ctx->sheet->XCount = m_ctx->model->cacheRows();
        FooterRefresh(false);
    });
    m_ctx->columns->initColumnTracking();
    // Gives the model a scripted value to show in place of the stored one; nullopt means no script
    // has a say. The stored value is passed to the script through the cell's DisplayValue slot and
    // the result goes back to the caller, without a write to the row here.
    m_ctx->model->setDisplayHook([this](int col, const Variant& bookmark, const Variant& stored) -> std::optional<Variant> {
        const auto cell = m_ctx->cellAt(col);
        if (!cell)
            return std::nullopt;
        const QString onDisplay = cell->text(CellInfo::OnDisplay);
        // An Expression cell runs its own Script only while nothing is stored for it. If it also
        // has an OnDisplay, the Script wins in that case; once a value is stored, OnDisplay is the
        // one that runs.
        const bool scriptCell = cell->tempCType() == celltype::Expression && stored.isEmpty()
                                && !cell->text(CellInfo::Script).isEmpty();
        if (onDisplay.isEmpty() && !scriptCell)
            return std::nullopt;
        // The scripts see the row as current; the cache goes back afterwards.
        m_ctx->positionSheet(bookmark);
        // Must be set before the call, since this slot belongs to the column's cell and would
        // otherwise still hold the value of the row drawn before.
        cell->setSlot(CellInfo::DisplayValue, stored);
        ScriptCall call;
        call.name = scriptCell ? cell->text(CellInfo::Script) : onDisplay;
        call.noError = true;
        call.noLog = true;
        const Variant r = m_ctx->runCellScript(call);
        // A script that returns nothing leaves the stored value on show instead of blanking the
        // cell.
        if (r.isNull() || r.isEmpty())
            return std::nullopt;
        return r;
    });
}

// The model is a child of this widget, so it outlives the context, which goes as a member before
// Qt deletes the children. The hooks use that context and are therefore cleared first; then the
// view is deleted by hand while its callbacks can still be answered.
QELGrid::~QELGrid()
{
    // A window the grid opened may still name it as the target of its choice.
    if (m_target)
        QELCommands::instance().RemoveTargets(*m_target);
    m_ctx->requests->detach();
    m_ctx->docRequests->detach();
    m_ctx->model->setWriter(nullptr);
    m_ctx->model->setDisplayHook(nullptr);
    m_ctx->model->setStyleHook(nullptr);
    m_ctx->model->setTranslateHook(nullptr);
    m_ctx->model->setCaptionHook(nullptr);
    // The view calls back into the grid: it goes while the grid is whole.
    delete m_ctx->view;
    m_ctx->view = nullptr;
    // The drop-down's answers go to the look-ups, which go before the grid's children.
    if (grid::DropDown* drop = m_ctx->dropDowns->dropDown())
        drop->disconnect(this);
}

// --- properties ----------------------------------------------------------------------------------------------------

void QELGrid::setLocked(bool on)
{
    // The context and the model each keep the flag, so both are set before the add-new row is
    // brought up to date.
    m_ctx->locked = on;
    m_ctx->model->setLocked(on);
    m_ctx->binding->updateAddNewRow();
}

void QELGrid::setAllowAddNew(bool on)
{
    m_ctx->binding->setAllowAddNew(on);
}

void QELGrid::setAutoNew(bool on)
{
    // AutoNew is AllowAddNew under another name.
    if (on != m_ctx->binding->allowAddNew())
        setAllowAddNew(on);
}

void QELGrid::setAllowUpdate(bool on)
{
    m_ctx->allowUpdate = on;
}

// Switching it off drops to single selection at once; switching it on only records the flag and
// leaves the view's selection mode as it is.
void QELGrid::setAllowRowSelect(bool on)
{
    m_ctx->allowRowSelect = on;
    if (!on)
        m_ctx->view->setSelectionMode(QAbstractItemView::SingleSelection);
}

int QELGrid::Row() const
{
    const QModelIndex i = m_ctx->view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

int QELGrid::Col() const
{
    const QModelIndex i = m_ctx->view->currentIndex();
    return i.isValid() ? i.column() : -1;
}

// The move passes through the view's selection model, which may refuse it over a rejected text or
// a failed row commit. A caller that depends on the move should read Row() and Col() afterwards.
void QELGrid::setCurrentCell(int row, int col)
{
    m_ctx->view->setCurrentIndex(m_ctx->model->index(row, col));
}

Variant QELGrid::Bookmark() const
{
    const int row = Row();
    if (row < 0 || m_ctx->model->isAddNewRow(row))
        return Variant::null();
    return m_ctx->model->bookmarkAt(row);
}

// A closed binding only remembers the bookmark for later. Otherwise an unknown bookmark clears the
// current cell, and a known one keeps the current column, or takes column 0 when there is none
// (Col() is -1, and the larger of 0 and -1 is 0).
void QELGrid::setBookmark(const Variant& bookmark)
{
    if (m_ctx->requests->closed()) {
        m_ctx->binding->deferTo(bookmark);
        return;
    }
    const int row = m_ctx->model->rowOf(bookmark);
    if (row < 0) {
        m_ctx->view->setCurrentIndex(QModelIndex());
        return;
    }
    setCurrentCell(row, std::max(0, Col()));
}

// Pending is tested first and wins wherever the current cell stands: a row edit without a bookmark
// is a new row not yet stored. Only when nothing is pending does standing on the add-new row give
// Current.
int QELGrid::AddNewMode() const
{
    if (m_ctx->rowEditActive && m_ctx->editRowBookmark.isNull())
        return grid::addnew::Pending;
    if (m_ctx->newRowAdded)
        return grid::addnew::Pending;
    const int row = Row();
    return row >= 0 && m_ctx->model->isAddNewRow(row) ? grid::addnew::Current : grid::addnew::None;
}

// The cell's type decides what counts as its value: a YesNo cell gives a Boolean, a Structure cell
// the stored identifier, a cell with OnDisplay the stored value because its shown text comes from
// a script, and other cells the text itself. The YesNo and OnDisplay cases read the model, so text
// still in an open editor does not show in them.
Variant QELGrid::Value() const
{
    const int col = Col();
    const auto cell = m_ctx->cellAt(col);
    if (!cell)
        return Variant();
    if (cell->tempCType() == celltype::YesNo)
        return Variant(m_ctx->model->stored(Row(), col).isTrue());
    if (cell->tempCType() == celltype::Structure)
        return Variant(m_ctx->columns->storedTextOf(col, Text()));   // the identifier behind the shown text
    if (!cell->text(CellInfo::OnDisplay).isEmpty())
        return m_ctx->model->stored(Row(), col);
    return Variant(Text());
}

QString QELGrid::Text() const
{
    // An open line editor comes first, so the caller sees what is being typed before it is
    // committed.
    if (auto* line = qobject_cast<QLineEdit*>(m_ctx->view->openEditor()))
        return line->text();
    const int row = Row();
    return row < 0 ? QString() : m_ctx->model->shownText(row, Col());
}

// The bookmarks come in row order, not in the order of selecting, which the context keeps apart in
// selectionOrder. Qt lists the rows by selection range, hence the sort: rows picked as 7, 2, 5
// come back as 2, 5, 7.
std::vector<Variant> QELGrid::SelBookmarks() const
{
    std::vector<Variant> out;
    const QModelIndexList rows = m_ctx->view->selectionModel()->selectedRows();
    std::vector<int> numbers;
    for (const QModelIndex& i : rows)
        numbers.push_back(i.row());
    std::sort(numbers.begin(), numbers.end());
    for (int r : numbers)
        if (!m_ctx->model->isAddNewRow(r))
            out.push_back(m_ctx->model->bookmarkAt(r));
    return out;
}


// --- IQELDoc -----------------------------------------------------------------------------------------------------

bool QELGrid::SetMaster(IQELDoc* master)
{
    // Held weakly, so the grid does not keep its master alive; a null master empties the link.
    m_ctx->doc->Master = master ? master->ref() : std::weak_ptr<IQELDoc>();
    return true;
}

bool QELGrid::SetContainer(IQELDoc* container)
{
    m_ctx->doc->Container = container ? container->ref() : std::weak_ptr<IQELDoc>();
    return true;
}

int32_t QELGrid::GetUID()
{
    return m_ctx->doc->UID;
}

// Clears what an earlier Init left behind, chooses the sheet, loads the columns, takes the known
// row count and sort order, and rebinds last, when all of these are in place. With listCache the
// sheet is a client cache of its own attached to the host's data; without it the sheet is the
// host's object itself.
bool QELGrid::Init(const SDObjectPtr& data, const Variant& bookmark)
{
    Proc p(m_ctx->bug, QStringLiteral("QELGrid.Init"));
    return p.run(false, [&] {
        if (!data)
            qel::raise(91);
        // A full cache: the host data is itself a client record cache. A
        // second Init with other data decides again.
        m_ctx->fullCache = data->Data()->typeName().compare(ClientCacheType, Qt::CaseInsensitive) == 0;
        // Pending new rows, validations and filters belong to the former data and must not carry
        // over to the new.
        m_ctx->newRowAdded = false;
        m_ctx->onAddNewRan = false;
        m_ctx->rowSave->forgetPendingValid();
        m_ctx->rowSave->endRowEdit();
        m_ctx->filters->reset();
        m_ctx->data = data;
        m_ctx->doc->setDataOB(data);
        // Made again below only when rowCache is set and listCache is not; in the other cases the
        // grid has no separate row cache.
        m_ctx->rowEdit.reset();
        if (listCache) {
            auto cache = ds::QELObjCache::createClient();
            cache->Attach(data->Data());
            m_ctx->sheet = SDObject::create();
            m_ctx->sheet->InitInDirect(cache, data->serverID());
        } else {
            m_ctx->sheet = data;
            if (rowCache) {
                auto cache = ds::QELObjCache::createClient();
                cache->SetProp(ds::cacheprop::RowEdit, Variant(true));
                m_ctx->rowEdit = SDObject::create();
                m_ctx->rowEdit->InitInDirect(cache, data->serverID());
                // This property and RowEdit are set before Attach so that they are in force when
                // the sheet's data is attached.
                cache->SetProp(ds::cacheprop::AttachRows, Variant(0));
                cache->Attach(m_ctx->sheet->Data());
                docScriptObject(*m_ctx->doc, QStringLiteral("DocData"), m_ctx->sheet->Data());
            }
        }
        // The window's scripts reach the grid through "Doc".
        m_ctx->docRequests->attach();
        m_ctx->doc->DataBKM = bookmark;
        // The columns learn their data types from the data's fields.
        if (m_ctx->cells.empty())
            InitLayout(Variant());
        else
            m_ctx->columns->gridLoad();
        // The rows known so far: the keys of a large set are read after the first rows are shown.
        m_ctx->sheet->XCount = m_ctx->sheet->Data()->isOpen() ? m_ctx->sheet->Data()->KnownCount() : 0;
        // The headers show the order the data already has.
        if (const QString order = m_ctx->sheet->Data()->Order(); !order.isEmpty())
            PrepareSort(order);
        // Needs the columns, the count and the sort marks set above.
        Rebind();
        if (!ScriptName.isEmpty())
            docScriptObject(*m_ctx->doc, ScriptName, data->Data());
        return true;
    });
}

// Works in two ways. A bookmark without data moves to that row and redraws; new data, or neither
// argument, binds the rows anew. In both cases the pending new-row state is dropped first.
bool QELGrid::Refresh(const SDObjectPtr& data, const Variant& bookmark, const Variant&)
{
    Proc p(m_ctx->bug, QStringLiteral("QELGrid.Refresh"));
    return p.run(false, [&] {
        m_ctx->newRowAdded = false;
        m_ctx->onAddNewRan = false;
        m_ctx->keyboard->rowsReloaded();
        if (data) {
            m_ctx->doc->setDataOB(data);
            m_ctx->data = data;
            // The sheet made by Init stays and its cache is attached to the new data; without
            // listCache the sheet is simply replaced by the new object.
            if (listCache)
                m_ctx->sheet->Data()->Attach(data->Data());
            else
                m_ctx->sheet = data;
        }
        m_ctx->doc->DataBKM = bookmark;
        if (m_ctx->sheet)
            PrepareSort(m_ctx->sheet->Data()->Order());
        if (!data && !bookmark.isNull()) {
            Variant target = bookmark;
            // The list's cache has bookmarks of its own, so the row is found by its ID instead:
            // with the host data standing on ID 42, the search is "ID=42" and the list's own
            // bookmark becomes the target. When the row is not in the list, the target stays empty
            // and the current cell does not move.
            if (listCache) {
                const Variant id = m_ctx->data->Field(QStringLiteral("ID"));
                if (m_ctx->sheet->Data()->Find(QStringLiteral("ID=") + id.toText(), 0))
                    target = m_ctx->sheet->Data()->Bookmark();
                else
                    target = Variant();
            }
            if (!target.isEmpty())
                setBookmark(target);
            RefreshDisplay();
        } else {
            // The column is read before the rebind, which may lose it, and is then set again on
            // whichever row is current afterwards.
            const int col = Col();
            m_ctx->binding->reBind();
            if (col >= 0 && Row() >= 0)
                setCurrentCell(Row(), col);
        }
        return true;
    });
}

// The order matters: the tree layout is saved and the row edit ended while the data is still
// there, and the model gives up its cache before the sheet is released. The document part is
// cleaned up last.
void QELGrid::Cleanup()
{
    m_ctx->docRequests->detach();
    m_ctx->linkForms->dropLinkFormWait();
    m_ctx->listPicker->dropTreeTarget();
    m_ctx->treeMode->SaveTreeLayout();
    m_ctx->rowSave->endRowEdit();
    m_ctx->model->setCache(nullptr);
    m_ctx->dropDowns->forgetLists();
    m_ctx->sheet.reset();
    m_ctx->rowEdit.reset();
    m_ctx->data.reset();
    m_ctx->doc->Cleanup();
}

// --- binding and refresh -----------------------------------------------------------------------------------

void QELGrid::Rebind()
{
    m_ctx->binding->rebind();
}

void QELGrid::RefreshDisplay()
{
    m_ctx->binding->refreshDisplay();
}

void QELGrid::RefreshRow(const QString& like, bool forceReload)
{
    const int row = Row();
    if (row < 0)
        return;
    // Without pending changes the whole row is read again; with them (or
    // forced) only the cells whose expression begins with the prefix: the
    // row being edited shows the edit's values through the overlay.
    m_ctx->model->refreshRow(row, m_ctx->dataChanged || forceReload ? like : QString());
}

void QELGrid::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_ctx->binding->show())
        return;
    // Reached only when the binding's show() answers true, so a show event it turns down neither
    // notifies the container nor restores the tree.
    m_ctx->doc->NotifyContainer(QStringLiteral("ntfySetFocusToHeader"));
    m_ctx->treeMode->restoreTreeVisible();
}

void QELGrid::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_ctx->binding->hide();
}

// --- deferred messages -----------------------------------------------------------------------------------------------

void QELGrid::PostMsg(int message)
{
    // Handled from the event loop after the present call has returned. The grid is the timer's
    // context, so a message still waiting when the grid is destroyed is dropped.
    QTimer::singleShot(0, this, [this, message] { m_ctx->binding->handleMessage(message); });
}

void QELGrid::PostHostMsg(int message)
{
    // The offset keeps the host's numbers apart from the grid's own in the shared handler: host
    // message 2 arrives as HostBase + 2.
    PostMsg(message + grid::msg::HostBase);
}

// --- columns from the layout ------------------------------------------------------------------------------------

bool QELGrid::InitLayout(const Variant& layoutArg)
{
    Proc p(m_ctx->bug, QStringLiteral("QELGrid.InitLayout"));
    return p.run(false, [&] {
        // The cells come from the first source that applies: the object passed, the array passed,
        // the row sheet's layout, then the document's. A bare array brings no layout object, so
        // the scripts and the stored look stay as they were and only the cells and the group link
        // change.
        Variant cells;
        ObjectPtr layout;
        if (layoutArg.isObject())
            layout = layoutArg.toObject();
        else if (layoutArg.isArray())
            cells = layoutArg;
        else if (m_ctx->requests->browInfo())
            layout = m_ctx->requests->browInfo();  // the row sheet's cells given by "SetBrowInfo"
        else
            layout = m_ctx->doc->LayoutOB();
        if (auto ds = std::dynamic_pointer_cast<layout::DSInfo>(layout)) {
            cells = ds->cellArray();
            // This kind of layout fills in only the scripts still empty, so one the host has set
            // beforehand is kept.
            if (When.isEmpty())
                When = ds->text(layout::DSInfo::When);
            if (Valid.isEmpty())
                Valid = ds->text(layout::DSInfo::Valid);
            if (OnAddNew.isEmpty())
                OnAddNew = ds->text(layout::DSInfo::OnAddNew);
            if (OnDelete.isEmpty())
                OnDelete = ds->text(layout::DSInfo::OnDelete);
        } else if (auto brow = std::dynamic_pointer_cast<layout::BrowInfo>(layout)) {
            cells = brow->slot(layout::BrowInfo::CellArray);
            // Here all four scripts are overwritten, even by empty texts, so none of a former
            // layout remains.
            When = brow->text(layout::BrowInfo::When);
            Valid = brow->text(layout::BrowInfo::Valid);
            OnAddNew = brow->text(layout::BrowInfo::OnAddNew);
            OnDelete = brow->text(layout::BrowInfo::OnDelete);
        }
        if (layout)
            if (const auto* stored = dynamic_cast<const layout::LayoutObject*>(layout.get()))
                applyStoredLook(*stored);
        // The rows group by the link the row sheet's or the window's layout names.
        const ObjectPtr groupOwner = layout                        ? layout
                                     : m_ctx->requests->browInfo() ? ObjectPtr(m_ctx->requests->browInfo())
                                                                   : ObjectPtr(m_ctx->doc->LayoutOB());
        // One of the three branches always sets the link, the last one to an empty text, so the
        // grouping of an earlier layout cannot linger.
        if (auto ds = std::dynamic_pointer_cast<layout::DSInfo>(groupOwner))
            m_ctx->cellStyles->setGroupLink(ds->text(layout::DSInfo::GroupLink).trimmed());
        else if (auto brow = std::dynamic_pointer_cast<layout::BrowInfo>(groupOwner))
            m_ctx->cellStyles->setGroupLink(brow->text(layout::BrowInfo::GroupLink).trimmed());
        else
            m_ctx->cellStyles->setGroupLink(QString());
        m_ctx->cells.clear();
        m_ctx->designer->noteLayoutOwner(layout, cells);
        if (cells.isArray() && cells.kind() == Variant::Kind::Array)
            for (const Variant& v : cells.array().items()) {
                if (!v.isObject())
                    break;   // the first empty element ends the cells
                auto cell = std::dynamic_pointer_cast<CellInfo>(v.toObject());
                // An object that is not a cell ends the list just as an empty element does: with
                // five elements and the third unusable, the grid gets two cells.
                if (!cell)
                    break;
                m_ctx->cells.push_back(cell);
            }
        // Runs after the list is complete, and also when it is empty, so the columns always follow
        // the cells just taken.
        m_ctx->columns->gridLoad();
        // The main window's switches reach every grid (each answers false,
        // so the registry goes on to the next); copy and paste reach the grid
        // holding the focus (the others answer false).
        for (const char* cmd : {"icmdToggleTetrisMode", "icmdViewAlternatingRowStyle", "icmdRefetch", "icmdEditCopy",
                                "icmdEditPaste", "cmdEditPasteSpecial"})
            QELCommands::instance().AddTarget(QString::fromLatin1(cmd), commandTarget(), true);
        return true;
    });
}

}  // namespace qel

namespace qel {

void QELGrid::DoOnNewRow(bool& retVal) const
{
    // The answer comes back through retVal, which also carries the caller's starting value in.
    m_ctx->docRequests->DoOnNewRow(retVal);
}

}  // namespace qel
