#include "client/grid/qelgrid.h"

#include "client/document/cellstyles.h"
#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridfooter.h"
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
// Narrower widths keep the view's default.
constexpr int MinLayoutWidthPixels = 6;
// The cache's own type name for a client cache: the host data is a full cache.
const QLatin1String ClientCacheType("QELObjCache");

bool isUnbound(const QString& field)
{
    return field.isEmpty() || field.startsWith(QLatin1String("ub_"), Qt::CaseInsensitive);
}

// The request of a script to read the rows again.
const QLatin1String RebindRequest("##rebind");

// Hands the requests of the window's scripts to the grid while it lives.
class GridScriptEvents : public ScriptDocEvents {
public:
    explicit GridScriptEvents(QELGrid& grid) : m_grid(&grid) {}
    void DoRefreshBrowser(const QString& what) override
    {
        if (m_grid)
            m_grid->DoRefreshBrowser(what);
    }
    void DoRefreshHeader(const QString&) override
    {
        if (m_grid && m_grid->rowCache)
            m_grid->RefreshRow();
    }
    void DoRefreshRow() override
    {
        if (m_grid)
            m_grid->RefreshRow();
    }
    void DoGetCache(const QString&, const QString& link, ObjectPtr& cache) override
    {
        if (m_grid)
            m_grid->DoGetCache(link, cache);
    }
    void DoCheckCache(const QString&, const QString& link, bool& exists) override
    {
        if (m_grid)
            m_grid->DoCheckCache(link, exists);
    }
    void DoOnNewRow(bool& retVal) override
    {
        if (m_grid)
            m_grid->DoOnNewRow(retVal);
    }
    void DoReloadLayout(const Variant& layout, const QString& area, bool& retVal) override
    {
        if (m_grid)
            m_grid->DoReloadLayout(layout, area, retVal);
    }

private:
    QPointer<QELGrid> m_grid;
};
}  // namespace

QELGrid::QELGrid(QWidget* parent) : QWidget(parent), m_doc(QELDocObject::create())
{
    m_bug.Register(QStringLiteral("QELGrid"));
    m_doc->ISDObject = IQELDoc::ref();
    m_cellStyles->noteAlternateRows(cellstyle::CellStyles::program().alternatingRows());
    m_model = new GridModel(this);
    m_view = new GridView(*this, m_model, this);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(m_view);
    m_footer = new grid::GridFooter(*m_view->horizontalHeader(), this);
    m_footer->hide();
    box->addWidget(m_footer);
    if (auto* header = qobject_cast<grid::GridHeader*>(m_view->horizontalHeader())) {
        header->setMarksOf([this](int col) { return headerMarks(col); });
        connect(header, &grid::GridHeader::headerClicked, this, [this](int col, bool shift) { HeaderClick(col, shift); });
    }
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex i = m_view->indexAt(at);
        if (i.isValid())
            GridMenu(i.row(), i.column())->popup(m_view->viewport()->mapToGlobal(at));
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
        noteSelectionOrder(selected, deselected);
        FooterRefresh(false);
        Q_EMIT SelChanged(SelRowCount());
    });
    m_model->setWriter([this](int row, int col, const Variant& value) {
        if (row != Row())
            return false;
        return value.kind() == Variant::Kind::Boolean ? commitCellValue(col, value) : commitCellText(col, value.toText());
    });
    m_model->setStyleHook([this](int row, int col) { return lookAt(row, col); });
    // The rest of a large set came: the sheet's count and the footer follow.
    connect(m_model, &GridModel::countCompleted, this, [this] {
        if (m_sheet)
            m_sheet->XCount = m_model->cacheRows();
        FooterRefresh(false);
    });
    initColumnTracking();
    m_model->setDisplayHook([this](int col, const Variant& bookmark, const Variant& stored) -> std::optional<Variant> {
        const auto cell = cellAt(col);
        if (!cell)
            return std::nullopt;
        const QString onDisplay = cell->text(CellInfo::OnDisplay);
        const bool scriptCell = cell->tempCType() == celltype::Expression && stored.isEmpty()
                                && !cell->text(CellInfo::Script).isEmpty();
        if (onDisplay.isEmpty() && !scriptCell)
            return std::nullopt;
        // The scripts see the row as current; the cache goes back afterwards.
        positionSheet(bookmark);
        cell->setSlot(CellInfo::DisplayValue, stored);
        ScriptCall call;
        call.name = scriptCell ? cell->text(CellInfo::Script) : onDisplay;
        call.noError = true;
        call.noLog = true;
        const Variant r = runCellScript(call);
        if (r.isNull() || r.isEmpty())
            return std::nullopt;
        return r;
    });
}

QELGrid::~QELGrid()
{
    // A window the grid opened may still name it as the target of its choice.
    if (m_target)
        QELCommands::instance().RemoveTargets(*m_target);
    m_requests->detach();
    m_model->setWriter(nullptr);
    m_model->setDisplayHook(nullptr);
    m_model->setStyleHook(nullptr);
    m_model->setTranslateHook(nullptr);
    m_model->setCaptionHook(nullptr);
    // The view calls back into the grid: it goes while the grid is whole.
    delete m_view;
    m_view = nullptr;
    // The drop-down's answers go to the look-ups, which go before the grid's children.
    if (m_drop)
        m_drop->disconnect(this);
}

// --- properties ----------------------------------------------------------------------------------------------------

void QELGrid::setLocked(bool on)
{
    m_locked = on;
    m_model->setLocked(on);
    updateAddNewRow();
}

void QELGrid::setAllowAddNew(bool on)
{
    m_allowAddNew = on;
    m_autoNew = on;
    updateAddNewRow();
}

void QELGrid::setAutoNew(bool on)
{
    if (on != m_autoNew)
        setAllowAddNew(on);
}

void QELGrid::setAllowUpdate(bool on)
{
    m_allowUpdate = on;
}

void QELGrid::setAllowRowSelect(bool on)
{
    m_allowRowSelect = on;
    if (!on)
        m_view->setSelectionMode(QAbstractItemView::SingleSelection);
}

void QELGrid::updateAddNewRow()
{
    m_model->setAddNewRow(m_allowAddNew && !EditOnly && !m_locked && m_sheet && !listCache);
}

int QELGrid::Row() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

int QELGrid::Col() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.column() : -1;
}

void QELGrid::setCurrentCell(int row, int col)
{
    m_view->setCurrentIndex(m_model->index(row, col));
}

Variant QELGrid::Bookmark() const
{
    const int row = Row();
    if (row < 0 || m_model->isAddNewRow(row))
        return Variant::null();
    return m_model->bookmarkAt(row);
}

void QELGrid::setBookmark(const Variant& bookmark)
{
    if (m_gridClosed) {
        m_deferredBookmark = bookmark;
        return;
    }
    const int row = m_model->rowOf(bookmark);
    if (row < 0) {
        m_view->setCurrentIndex(QModelIndex());
        return;
    }
    setCurrentCell(row, std::max(0, Col()));
}

int QELGrid::AddNewMode() const
{
    if (m_rowEditActive && m_editRowBookmark.isNull())
        return grid::addnew::Pending;
    if (m_newRowAdded)
        return grid::addnew::Pending;
    const int row = Row();
    return row >= 0 && m_model->isAddNewRow(row) ? grid::addnew::Current : grid::addnew::None;
}

Variant QELGrid::Value() const
{
    const int col = Col();
    const auto cell = cellAt(col);
    if (!cell)
        return Variant();
    if (cell->tempCType() == celltype::YesNo)
        return Variant(m_model->stored(Row(), col).isTrue());
    if (cell->tempCType() == celltype::Structure)
        return Variant(storedTextOf(col, Text()));   // the identifier behind the shown text
    if (!cell->text(CellInfo::OnDisplay).isEmpty())
        return m_model->stored(Row(), col);
    return Variant(Text());
}

QString QELGrid::Text() const
{
    if (auto* line = qobject_cast<QLineEdit*>(m_view->openEditor()))
        return line->text();
    const int row = Row();
    return row < 0 ? QString() : m_model->shownText(row, Col());
}

std::vector<Variant> QELGrid::SelBookmarks() const
{
    std::vector<Variant> out;
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    std::vector<int> numbers;
    for (const QModelIndex& i : rows)
        numbers.push_back(i.row());
    std::sort(numbers.begin(), numbers.end());
    for (int r : numbers)
        if (!m_model->isAddNewRow(r))
            out.push_back(m_model->bookmarkAt(r));
    return out;
}

void QELGrid::noteSelectionOrder(const QItemSelection& selected, const QItemSelection& deselected)
{
    const auto bookmarksOf = [this](const QItemSelection& s) {
        std::vector<QString> out;
        for (const QModelIndex& i : s.indexes())
            if (i.column() == 0 && !m_model->isAddNewRow(i.row()))
                out.push_back(m_model->bookmarkAt(i.row()).toText());
        return out;
    };
    for (const QString& b : bookmarksOf(deselected))
        std::erase(m_selectionOrder, b);
    if (!m_view->selectionModel()->hasSelection())
        m_selectionOrder.clear();
    for (const QString& b : bookmarksOf(selected))
        if (std::find(m_selectionOrder.begin(), m_selectionOrder.end(), b) == m_selectionOrder.end())
            m_selectionOrder.push_back(b);
}

std::vector<Variant> QELGrid::selBookmarksInSelectionOrder() const
{
    // The rows selected now, those whose selection was seen first in that
    // order (a selection made before the rows were read again: row order, last).
    std::vector<Variant> rows = SelBookmarks();
    const auto rank = [this](const Variant& b) {
        const auto at = std::find(m_selectionOrder.begin(), m_selectionOrder.end(), b.toText());
        return at - m_selectionOrder.begin();
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const Variant& a, const Variant& b) { return rank(a) < rank(b); });
    return rows;
}

std::shared_ptr<CellInfo> QELGrid::cellAt(int col) const
{
    return col >= 0 && col < cellCount() ? m_cells[std::size_t(col)] : nullptr;
}

void QELGrid::setStatus(const QString& text)
{
    m_status = text;
    docStatusMessage(text);
}

bool QELGrid::scriptRunning() const
{
    const DocObjectPtr owner = m_doc->ScriptOB();
    return (owner ? owner->inScript : m_doc->inScript) > 0;
}

Variant QELGrid::runScript(const QString& name, bool showError, bool noError)
{
    ScriptCall call;
    call.name = name;
    call.showError = showError;
    call.noError = noError;
    return docEvaluateScript(*m_doc, call);
}

// --- IQELDoc -----------------------------------------------------------------------------------------------------

bool QELGrid::SetMaster(IQELDoc* master)
{
    m_doc->Master = master ? master->ref() : std::weak_ptr<IQELDoc>();
    return true;
}

bool QELGrid::SetContainer(IQELDoc* container)
{
    m_doc->Container = container ? container->ref() : std::weak_ptr<IQELDoc>();
    return true;
}

int32_t QELGrid::GetUID()
{
    return m_doc->UID;
}

bool QELGrid::Init(const SDObjectPtr& data, const Variant& bookmark)
{
    Proc p(m_bug, QStringLiteral("QELGrid.Init"));
    return p.run(false, [&] {
        if (!data)
            qel::raise(91);
        // A full cache: the host data is itself a client record cache. A
        // second Init with other data decides again.
        m_fullCache = data->Data()->typeName().compare(ClientCacheType, Qt::CaseInsensitive) == 0;
        m_newRowAdded = false;
        m_onAddNewRan = false;
        m_rowSave->forgetPendingValid();
        m_rowSave->endRowEdit();
        m_filters->reset();
        m_data = data;
        m_doc->setDataOB(data);
        m_rowEdit.reset();
        if (listCache) {
            auto cache = ds::QELObjCache::createClient();
            cache->Attach(data->Data());
            m_sheet = SDObject::create();
            m_sheet->InitInDirect(cache, data->serverID());
        } else {
            m_sheet = data;
            if (rowCache) {
                auto cache = ds::QELObjCache::createClient();
                cache->SetProp(ds::cacheprop::RowEdit, Variant(true));
                m_rowEdit = SDObject::create();
                m_rowEdit->InitInDirect(cache, data->serverID());
                cache->SetProp(ds::cacheprop::AttachRows, Variant(0));
                cache->Attach(m_sheet->Data());
                docScriptObject(*m_doc, QStringLiteral("DocData"), m_sheet->Data());
            }
        }
        // The window's scripts reach the grid through "Doc".
        if (!m_scriptEvents)
            m_scriptEvents = std::make_shared<GridScriptEvents>(*this);
        m_scriptLink.attach(*m_doc, m_scriptEvents);
        m_doc->DataBKM = bookmark;
        // The columns learn their data types from the data's fields.
        if (m_cells.empty())
            InitLayout(Variant());
        else
            gridLoad();
        // The rows known so far: the keys of a large set are read after the first rows are shown.
        m_sheet->XCount = m_sheet->Data()->isOpen() ? m_sheet->Data()->KnownCount() : 0;
        // The headers show the order the data already has.
        if (const QString order = m_sheet->Data()->Order(); !order.isEmpty())
            PrepareSort(order);
        Rebind();
        if (!ScriptName.isEmpty())
            docScriptObject(*m_doc, ScriptName, data->Data());
        return true;
    });
}

bool QELGrid::Refresh(const SDObjectPtr& data, const Variant& bookmark, const Variant&)
{
    Proc p(m_bug, QStringLiteral("QELGrid.Refresh"));
    return p.run(false, [&] {
        m_newRowAdded = false;
        m_onAddNewRan = false;
        m_rowsReloaded = true;
        if (data) {
            m_doc->setDataOB(data);
            m_data = data;
            if (listCache)
                m_sheet->Data()->Attach(data->Data());
            else
                m_sheet = data;
        }
        m_doc->DataBKM = bookmark;
        if (m_sheet)
            PrepareSort(m_sheet->Data()->Order());
        if (!data && !bookmark.isNull()) {
            Variant target = bookmark;
            if (listCache) {
                const Variant id = m_data->Field(QStringLiteral("ID"));
                if (m_sheet->Data()->Find(QStringLiteral("ID=") + id.toText(), 0))
                    target = m_sheet->Data()->Bookmark();
                else
                    target = Variant();
            }
            if (!target.isEmpty())
                setBookmark(target);
            RefreshDisplay();
        } else {
            const int col = Col();
            reBind();
            if (col >= 0 && Row() >= 0)
                setCurrentCell(Row(), col);
        }
        return true;
    });
}

void QELGrid::Cleanup()
{
    m_scriptLink.detach();
    m_linkForms->dropLinkFormWait();
    m_listPicker->dropTreeTarget();
    SaveTreeLayout();
    m_rowSave->endRowEdit();
    m_model->setCache(nullptr);
    m_dropDowns->forgetLists();
    m_sheet.reset();
    m_rowEdit.reset();
    m_data.reset();
    m_doc->Cleanup();
}

// --- binding and refresh -----------------------------------------------------------------------------------

void QELGrid::Rebind()
{
    if (m_shown)
        reBind();
    else
        m_rebindPending = true;
}

void QELGrid::reBind()
{
    m_rebindPending = false;
    m_refreshPending = false;
    m_rowsReloaded = true;
    m_newRowAdded = false;
    m_onAddNewRan = false;
    if (!m_sheet || m_gridDisabled)
        return;
    if (DocWindow* w = m_doc->OBForm(); w && w->needCacheClearing())
        m_sheet->ClearCaches();
    m_dataChanged = false;
    for (const auto& c : m_cells)
        c->setSlot(CellInfo::Editing, Variant(false));
    if (m_cells.empty() || m_buildState != 3)
        gridLoad();
    const ds::CachePtr cache = m_sheet->Data();
    if (m_fullCache)
        cache->SetProp(ds::cacheprop::AttachRows, Variant(true));
    heldBackRows(cache);
    // Position: the document's bookmark, else the first row.
    try {
        if (m_doc->DataBKM.isNull() || m_doc->DataBKM.isEmpty()) {
            if (cache->isOpen() && cache->KnownCount() > 0)
                cache->MoveFirst();
        } else {
            cache->setBookmark(m_doc->DataBKM);
            if (cache->isBOF() || cache->isEOF())
                cache->MoveFirst();
        }
    } catch (const Error&) {
        // A remembered row the cache no longer holds: the cache stays where it is.
    }
    Variant at;
    try {
        if (cache->isOpen() && !cache->isBOF() && !cache->isEOF())
            at = cache->Bookmark();
    } catch (const Error&) {
        reportIgnoredError();
    }
    m_model->setCache(cache);
    m_sheet->XCount = m_model->cacheRows();
    updateAddNewRow();
    if (!m_deferredBookmark.isEmpty()) {
        at = m_deferredBookmark;
        m_deferredBookmark = Variant();
    }
    const int row = at.isEmpty() ? -1 : m_model->rowOf(at);
    if (row >= 0 || m_model->rowCount() > 0) {
        const int col = std::max(0, FirstCell() ? FirstCell()->number(CellInfo::Col) : 0);
        setCurrentCell(std::max(row, 0), col);
    }
}

void QELGrid::heldBackRows(const ds::CachePtr& cache)
{
    DocObjectPtr ownerPtr = m_doc->ScriptOB();
    QELDocObject& owner = ownerPtr ? *ownerPtr : *m_doc;
    int32_t held = 0;
    try {
        if (m_doc->isReport() && cache->isOpen() && cache->KnownCount() == 0)
            held = cache->GetProp(ds::cacheprop::RowCount).toLongOr(0);
    } catch (const Error&) {
        reportIgnoredError();
        held = 0;
    }
    if (held <= 0) {
        owner.isManyRows = false;
        return;
    }
    // A report's query found more rows than it shows: the user may see them
    // anyway, asked once per report run when the user wants the question.
    const QString useReport = UIStrings::GetUIString(grid::textid::TooManyRows);
    if (!owner.bShowTooManyRowsDialog || !owner.bAllowShowTooManyRowsDialog) {
        setStatus(useReport);
        return;
    }
    const bool ask = userOptionOn(QStringLiteral("Reports"), QStringLiteral("DisplayRowsDlg"));
    if (ask) {
        owner.bAllowShowTooManyRowsDialog = false;
        if (docMsgBox(UIStrings::GetUIString(grid::textid::ShowTooManyRows),
                      msgstyle::YesNo | msgstyle::Question | msgstyle::Default2)
            == answer::Yes) {
            cache->SetProp(ds::cacheprop::RowLimit, Variant(0));
            cache->Refresh(true, true);
            owner.isManyRows = false;
            // The record panel shows the rows now there beside the count the query found.
            const FormInfoPtr form = owner.FInfo();
            RecordPanel panel;
            panel.data = owner.DataOB() ? owner.DataOB() : m_data;
            panel.filtered = form && !form->RTFilter.isEmpty();
            panel.rowCount = cache->RecordCount();
            panel.rowActualCount = cache->GetProp(ds::cacheprop::RowCount).toLongOr(0);
            panel.rowFiltered = owner.isRowFilterActive || owner.isExRowFilterActive;
            docRecordPanel(panel);
            return;
        }
    }
    setStatus(useReport);
    owner.isManyRows = true;
}

void QELGrid::RefreshDisplay()
{
    if (!isVisible()) {
        m_refreshPending = true;
        return;
    }
    if (m_dataChanged) {
        RefreshRow();
    } else if (m_sheet) {
        const int row = Row(), col = Col();
        m_model->reload();
        m_sheet->XCount = m_model->cacheRows();
        if (m_model->rowCount() > 0)
            setCurrentCell(std::clamp(row, 0, m_model->rowCount() - 1), std::max(col, 0));
    }
    m_refreshPending = false;
}

void QELGrid::RefreshRow(const QString& like, bool forceReload)
{
    const int row = Row();
    if (row < 0)
        return;
    // Without pending changes the whole row is read again; with them (or
    // forced) only the cells whose expression begins with the prefix: the
    // row being edited shows the edit's values through the overlay.
    m_model->refreshRow(row, m_dataChanged || forceReload ? like : QString());
}

// --- the scripts' requests ------------------------------------------------------------------------------------

void QELGrid::DoGetCache(const QString& link, ObjectPtr& cache)
{
    if (!LinkName.isEmpty() || !m_fullCache || !m_sheet)
        return;
    try {
        if (const SDObjectPtr rows = m_sheet->GetCache(link))
            cache = rows->Data();
    } catch (const Error&) {
        reportIgnoredError();
    }
}

void QELGrid::DoCheckCache(const QString& link, bool& exists)
{
    if (!LinkName.isEmpty() || !m_fullCache || !m_sheet)
        return;
    try {
        exists = m_sheet->CheckCache(link);
    } catch (const Error&) {
        reportIgnoredError();
    }
}

void QELGrid::DoOnNewRow(bool& retVal) const
{
    const bool onAddNewRow = AddNewMode() == grid::addnew::Current;
    if (LinkName.isEmpty() && m_fullCache)
        retVal = onAddNewRow;
    else if (rowCache)
        retVal = onAddNewRow || (m_rowEditActive && m_editRowBookmark.isNull());
}

void QELGrid::DoRefreshBrowser(const QString& what)
{
    Proc p(m_bug, QStringLiteral("QELGrid.mSBEProxy_DoRefreshBrowser"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    p.run([&] {
        if (!m_browInfo && !m_fullCache && !rowCache)
            return;   // a plain list
        const bool rebind = what.compare(RebindRequest, Qt::CaseInsensitive) == 0;
        const bool named = what.isEmpty() || LinkName.startsWith(what, Qt::CaseInsensitive);   // "" names every grid
        if ((rebind && (!LinkName.isEmpty() || m_fullCache)) || named) {
            if (m_dataChanged) {
                try {
                    commitRow();
                } catch (const Error&) {
                    reportIgnoredError();
                }
            }
            if (rebind)
                Rebind();
            else
                RefreshDisplay();
            return;
        }
        const qsizetype dot = what.indexOf(QLatin1Char('.'));
        if (dot < 0 || !isVisible() || what.left(dot).compare(LinkName, Qt::CaseInsensitive) != 0)
            return;
        if (m_dataChanged)
            RefreshRow();
        else
            m_view->viewport()->update();
    });
}

void QELGrid::DoReloadLayout(const Variant& layout, const QString& area, bool& retVal)
{
    if (!m_fullCache || area.compare(LinkName, Qt::CaseInsensitive) != 0)
        return;
    try {
        retVal = InitLayout(layout);
    } catch (const Error&) {
        reportIgnoredError();
    }
}

void QELGrid::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_shown = true;
    if (!m_sheet)
        return;
    if (m_buildState != 3)
        gridLoad();
    if (m_rebindPending)
        reBind();
    if (m_refreshPending) {
        if (m_sheet->Data()->RecordCount() != m_sheet->XCount)
            reBind();
        else
            m_view->viewport()->update();
        m_refreshPending = false;
    }
    m_doc->NotifyContainer(QStringLiteral("ntfySetFocusToHeader"));
    m_treeMode->restoreTreeVisible();
}

void QELGrid::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_shown = false;
}

// --- deferred messages -----------------------------------------------------------------------------------------------

void QELGrid::PostMsg(int message)
{
    QTimer::singleShot(0, this, [this, message] { handleMessage(message); });
}

void QELGrid::PostHostMsg(int message)
{
    PostMsg(message + grid::msg::HostBase);
}

void QELGrid::handleMessage(int message)
{
    Proc p(m_bug, QStringLiteral("QELGrid.PostEvent"), Proc::LocalTop, QString::number(message));
    p.run([&] {
        if (message >= grid::msg::HostBase) {
            Q_EMIT PostEvent(message - grid::msg::HostBase);
            return;
        }
        switch (message) {
        case grid::msg::Focus:
            if (!m_gridClosed)
                m_view->setFocus();
            break;
        case grid::msg::Refresh:
            if (scriptRunning()) {
                DocObjectPtr owner = m_doc->ScriptOB();
                (owner ? *owner : *m_doc).ScheduleRefresh(*this);
            } else if (m_dataChanged) {
                RefreshRow();
            } else {
                m_view->viewport()->update();
            }
            break;
        case grid::msg::RefreshRow:
            if (scriptRunning()) {
                DocObjectPtr owner = m_doc->ScriptOB();
                (owner ? *owner : *m_doc).ScheduleRefreshRow(*this);
            } else {
                RefreshRow();
            }
            break;
        case grid::msg::Rebind:
            reBind();
            break;
        case grid::msg::MoveTo:
            if (m_requestedBookmark.isEmpty() || m_requestedBookmark.isNull())
                break;
            setBookmark(m_requestedBookmark);
            break;
        case grid::msg::RowChange:
            deliverRowChange();
            break;
        case grid::msg::LayoutChanged: {
            double height = m_view->horizontalHeader()->height();
            Q_EMIT LayOutChanged(height);
            break;
        }
        default:
            break;
        }
    });
}

void QELGrid::deliverRowChange()
{
    // The host may move on in its handler: the event follows, at most 100 times.
    for (int pass = 0; pass < grid::msg::MaxRowChangePasses; ++pass) {
        const Variant before = m_rowChangeBookmark;
        Variant bookmark = m_rowChangeBookmark;
        Q_EMIT RowChange(bookmark, AddNewMode() == grid::addnew::Current ? 1 : 0);
        if (bookmark.toText() != before.toText())
            m_rowChangeBookmark = bookmark;
        if (m_rowChangeBookmark.toText() == before.toText())
            break;
    }
    m_rowChangePending = false;
}

// --- columns from the layout ------------------------------------------------------------------------------------

bool QELGrid::InitLayout(const Variant& layoutArg)
{
    Proc p(m_bug, QStringLiteral("QELGrid.InitLayout"));
    return p.run(false, [&] {
        Variant cells;
        ObjectPtr layout;
        if (layoutArg.isObject())
            layout = layoutArg.toObject();
        else if (layoutArg.isArray())
            cells = layoutArg;
        else if (m_browInfo)
            layout = m_browInfo;   // the row sheet's cells given by "SetBrowInfo"
        else
            layout = m_doc->LayoutOB();
        if (auto ds = std::dynamic_pointer_cast<layout::DSInfo>(layout)) {
            cells = ds->cellArray();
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
            When = brow->text(layout::BrowInfo::When);
            Valid = brow->text(layout::BrowInfo::Valid);
            OnAddNew = brow->text(layout::BrowInfo::OnAddNew);
            OnDelete = brow->text(layout::BrowInfo::OnDelete);
        }
        if (layout)
            if (const auto* stored = dynamic_cast<const layout::LayoutObject*>(layout.get()))
                applyStoredLook(*stored);
        // The rows group by the link the row sheet's or the window's layout names.
        const ObjectPtr groupOwner = layout ? layout : m_browInfo ? ObjectPtr(m_browInfo) : ObjectPtr(m_doc->LayoutOB());
        if (auto ds = std::dynamic_pointer_cast<layout::DSInfo>(groupOwner))
            m_cellStyles->setGroupLink(ds->text(layout::DSInfo::GroupLink).trimmed());
        else if (auto brow = std::dynamic_pointer_cast<layout::BrowInfo>(groupOwner))
            m_cellStyles->setGroupLink(brow->text(layout::BrowInfo::GroupLink).trimmed());
        else
            m_cellStyles->setGroupLink(QString());
        m_cells.clear();
        m_designer->noteLayoutOwner(layout, cells);
        if (cells.isArray() && cells.kind() == Variant::Kind::Array)
            for (const Variant& v : cells.array().items()) {
                if (!v.isObject())
                    break;   // the first empty element ends the cells
                auto cell = std::dynamic_pointer_cast<CellInfo>(v.toObject());
                if (!cell)
                    break;
                m_cells.push_back(cell);
            }
        m_buildState = m_cells.empty() ? 0 : 1;
        gridLoad();
        // The main window's switches reach every grid (each answers false,
        // so the registry goes on to the next); copy and paste reach the grid
        // holding the focus (the others answer false).
        for (const char* cmd : {"icmdToggleTetrisMode", "icmdViewAlternatingRowStyle", "icmdRefetch", "icmdEditCopy",
                                "icmdEditPaste", "cmdEditPasteSpecial"})
            QELCommands::instance().AddTarget(QString::fromLatin1(cmd), commandTarget(), true);
        return true;
    });
}

void QELGrid::gridLoad()
{
    if (m_cells.empty()) {
        // Nothing designed: the key column of the data, or "(New)".
        auto cell = CellInfo::make();
        cell->setSlot(CellInfo::LOID, Variant(grid::StandInLoid));
        cell->setEditable(false);
        cell->setVisible(true);
        if (m_sheet) {
            cell->setType(celltype::Data);
            cell->setExpr(QStringLiteral("ID"));
            cell->setCaption(QStringLiteral("(ID)"));
        } else {
            cell->setCaption(UIStrings::GetUIString(grid::textid::New));
        }
        m_cells.push_back(cell);
        m_buildState = 2;
    } else {
        m_buildState = 3;
    }
    // The block reads name the columns they need; the cache's own field list
    // stays whole (narrowing it would re-open the host's rows and hide the
    // fields the header and the row save read).
    // Translated cells read the field of the user's language when the data has one.
    resolveTranslations();
    for (const auto& cell : m_cells)
        columnLoad(*cell);
    applyColumns();
}

void QELGrid::columnLoad(CellInfo& cell)
{
    // The kind in effect starts as the designed kind.
    cell.setSlot(CellInfo::TempCType, Variant(int(cell.type())));
    cell.setSlot(CellInfo::Editing, Variant(false));
    // A column showing a field of the group's record (GroupLink "Partner": "Partner.Name").
    cell.setSlot(CellInfo::InGroupRecord,
                 Variant(!m_cellStyles->GroupLink().isEmpty()
                         && cell.expr().startsWith(m_cellStyles->GroupLink() + QLatin1Char('.'), Qt::CaseInsensitive)));
    if (cell.type() == celltype::Currency || cell.type() == celltype::RefCurrency)
        cell.setCurrencyView(m_doc->CurrencyMode());
    const QString expr = cell.expr();
    if (cell.dataType() == datatype::Unknown && m_sheet) {
        const bool plain = !expr.contains(QLatin1Char('.')) && !expr.startsWith(QLatin1Char('@'))
                           && cell.text(CellInfo::ListShowTable).isEmpty();
        if (plain) {
            const ds::CachePtr cache = m_sheet->Data();
            const int f = cache->fieldIndex(expr);
            if (f >= 0) {
                const ds::FieldDef& def = cache->fieldDefs()[std::size_t(f)];
                cell.setSlot(CellInfo::DataType, Variant(def.daoType));
                if (datatype::isText(def.daoType) && def.size > 0)
                    cell.setSlot(CellInfo::MaxLength, Variant(def.size));
            }
        } else if (expr.contains(QLatin1String("SUM("), Qt::CaseInsensitive)) {
            cell.setSlot(CellInfo::DataType, Variant(datatype::Double));
        }
    }
    const QString format = cell.format();
    if (cell.dataType() == datatype::Unknown && m_sheet && !format.isEmpty()) {
        if (format.contains(QLatin1String("Date"), Qt::CaseInsensitive))
            cell.setSlot(CellInfo::DataType, Variant(datatype::Date));
        // A mask in braces types text ("{00-00}"), however many digits it has.
        else if (!layout::isMaskFormat(format)
                 && (format.contains(QLatin1String("Number"), Qt::CaseInsensitive)
                     || format.contains(QLatin1Char('0'))))
            cell.setSlot(CellInfo::DataType, Variant(datatype::Numeric));
    }
    cell.setSlot(CellInfo::Stale, Variant(cell.tempCType() == celltype::Select || cell.flag(CellInfo::Refresh)));
}

void QELGrid::applyColumns()
{
    std::vector<GridColumn> columns;
    const bool many = m_cells.size() > 1;
    bool required = false;
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        auto& cell = m_cells[i];
        cell->setSlot(CellInfo::Col, Variant(int(i)));
        QString field = cell->expr();
        if (cell->tempCType() == celltype::LinkTable && !cell->text(CellInfo::ValueFilter).isEmpty()
            && !cell->text(CellInfo::ValueFilterField).isEmpty())
            field = cell->text(CellInfo::ValueFilterField);
        if (isUnbound(field) && many)
            field = QStringLiteral("ID");
        columns.push_back(GridColumn{cell, field});
        required = required || cell->flag(CellInfo::Required);
    }
    m_requiredFieldsExist = required;
    m_dropDowns->forgetLists();   // kept by column index
    m_model->setColumns(std::move(columns));
    const bool all = m_doc->ViewAllFieldsMode() || m_doc->DesignMode();
    // The grid sets the widths here: nothing is written back to the cells.
    const QScopedValueRollback<bool> applying(m_applyingWidths, true);
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        const auto& cell = m_cells[i];
        applyColumnWidth(int(i));
        m_view->setColumnHidden(int(i), !(cell->visible() || all));
    }
    if (m_fixedCols > 0)
        setFixedCols(m_fixedCols);
}

void QELGrid::applyColumnWidth(int col)
{
    const int width = m_cells[std::size_t(col)]->width() / grid::TwipsPerPixel;
    const QScopedValueRollback<bool> applying(m_applyingWidths, true);
    if (width >= MinLayoutWidthPixels)
        m_view->setColumnWidth(col, std::max(width, leastWidth(col)));
}

int QELGrid::captionWidth(int col) const
{
    QHeaderView* header = m_view->horizontalHeader();
    return header->isSectionHidden(col) ? 0 : header->sectionSizeHint(col);
}

int QELGrid::leastWidth(int col) const
{
    int least = captionWidth(col);
    // A date beside the current cell's button: the whole date stays in view.
    const auto cell = cellAt(col);
    if (cell && cell->tempCType() == celltype::Data && hasCellButton(col)) {
        const QFontMetrics metrics(m_view->font());
        const int margin = m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1;
        const int date = metrics.horizontalAdvance(DatePattern::current().format(QDate(2028, 12, 28)));
        least = std::max(least, date + 2 * margin + grid::GridDelegate::ButtonSide + 2);
    }
    return least;
}

void QELGrid::widenColumnsToCaptions()
{
    const QScopedValueRollback<bool> applying(m_applyingWidths, true);
    for (int col = 0; col < m_model->columnCount(); ++col)
        if (m_view->columnWidth(col) >= MinLayoutWidthPixels && m_view->columnWidth(col) < leastWidth(col))
            m_view->setColumnWidth(col, leastWidth(col));
}

}  // namespace qel
