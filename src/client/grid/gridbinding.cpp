/*
 * Keeps the grid on its document's rows: the sheet's cache goes to the model, the current cell to
 * a remembered row, and messages posted to the grid are worked off here. reBind is the full
 * reading; rebind and refreshDisplay act at once or leave a flag that show works off later. Row
 * changes pass through noteRowChange, which posts a single message, and deliverRowChange, which
 * raises the event for the last row noted.
 */
#include "client/grid/gridbinding.h"

#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridmodel.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "platform/error.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"

#include <QtWidgets/QHeaderView>

#include <algorithm>

namespace qel::grid {

using layout::CellInfo;

GridBinding::GridBinding(QELGrid& grid, std::unique_ptr<Grid> side) : m_grid(grid), m_side(std::move(side)) {}

GridBinding::~GridBinding() = default;

void GridBinding::updateAddNewRow()
{
    // Computed from the grid's present state and not kept up by itself: after a change of the
    // lock, EditOnly, the sheet or listCache this has to run again.
    m_grid.model()->setAddNewRow(m_allowAddNew && !m_grid.EditOnly && !m_grid.Locked() && m_grid.SheetOB()
                                 && !m_grid.listCache);
}

void GridBinding::setAllowAddNew(bool on)
{
    m_allowAddNew = on;
    updateAddNewRow();
}

void GridBinding::reBind()
{
    // Both flags fall before the early return, since a full reading also covers a waiting refresh.
    m_rebindPending = false;
    m_refreshPending = false;
    m_side->rowsReadAgain();
    const SDObjectPtr sheet = m_grid.SheetOB();
    if (!sheet || m_grid.GridDisabled())
        return;
    const DocObjectPtr doc = m_grid.DocOB();
    // The caches are cleared before Data() is fetched, so the steps below work with what is there
    // after the clearing.
    if (DocWindow* w = doc->OBForm(); w && w->needCacheClearing())
        sheet->ClearCaches();
    m_side->changesDropped();
    // No cell may still count as being edited once its row is read again.
    for (const auto& c : m_grid.cells())
        c->setSlot(CellInfo::Editing, Variant(false));
    if (m_grid.cells().empty() || !m_side->columnsBuilt())
        m_side->loadColumns();
    const ds::CachePtr cache = sheet->Data();
    if (m_grid.FullCache())
        cache->SetProp(ds::cacheprop::AttachRows, Variant(true));
    // Must come before the positioning: a Yes in there refreshes the cache with more rows.
    heldBackRows(cache);
    // Position: the document's bookmark, else the first row.
    try {
        if (doc->DataBKM.isNull() || doc->DataBKM.isEmpty()) {
            if (cache->isOpen() && cache->KnownCount() > 0)
                cache->MoveFirst();
        } else {
            cache->setBookmark(doc->DataBKM);
            // A bookmark that leads before the first or past the last row falls back to the first
            // row.
            if (cache->isBOF() || cache->isEOF())
                cache->MoveFirst();
        }
    } catch (const Error&) {
        qel::reportIgnoredError();
        // A remembered row the cache no longer holds: the cache stays where it is.
    }
    // The row is noted as a bookmark before the model takes the cache, and looked up in the model
    // afterwards. It stays empty when the cache has no current row.
    Variant at;
    try {
        if (cache->isOpen() && !cache->isBOF() && !cache->isEOF())
            at = cache->Bookmark();
    } catch (const Error&) {
        reportIgnoredError();
    }
    GridModel* model = m_grid.model();
    model->setCache(cache);
    // show compares this count with the cache's to see whether rows came or went while the grid
    // was hidden.
    sheet->XCount = model->cacheRows();
    updateAddNewRow();
    // A deferred row wins over the document's own and is used up here, so the next reading follows
    // the document again.
    if (!m_deferredBookmark.isEmpty()) {
        at = m_deferredBookmark;
        m_deferredBookmark = Variant();
    }
    // A bookmark the model does not find gives -1: with 5 rows the current cell goes to row 0,
    // with none it is not set.
    const int row = at.isEmpty() ? -1 : model->rowOf(at);
    if (row >= 0 || model->rowCount() > 0) {
        const int col = std::max(0, m_grid.FirstCell() ? m_grid.FirstCell()->number(CellInfo::Col) : 0);
        m_grid.setCurrentCell(std::max(row, 0), col);
    }
}

void GridBinding::rebind()
{
    if (m_shown)
        reBind();
    else
        m_rebindPending = true;
}

void GridBinding::refreshDisplay()
{
    if (!m_grid.isVisible()) {
        m_refreshPending = true;
        return;
    }
    // A row with unsaved changes is refreshed alone; the whole model is reloaded only when there
    // are none.
    if (m_grid.DataChangedFlag()) {
        m_grid.RefreshRow();
    } else if (const SDObjectPtr sheet = m_grid.SheetOB()) {
        GridModel* model = m_grid.model();
        const int row = m_grid.Row(), col = m_grid.Col();
        model->reload();
        sheet->XCount = model->cacheRows();
        // The reload may have left fewer rows: from row 9 with 4 rows left the cell goes to row 3.
        // A column of -1 becomes 0.
        if (model->rowCount() > 0)
            m_grid.setCurrentCell(std::clamp(row, 0, model->rowCount() - 1), std::max(col, 0));
    }
    m_refreshPending = false;
}

bool GridBinding::show()
{
    m_shown = true;
    if (!m_grid.SheetOB())
        return false;
    if (!m_side->columnsBuilt())
        m_side->loadColumns();
    // reBind also clears m_refreshPending, so the rows are not shown again a second time below.
    if (m_rebindPending)
        reBind();
    if (m_refreshPending) {
        // A count that differs from the one noted at the last reading calls for a full reading;
        // otherwise a repaint is enough.
        const SDObjectPtr sheet = m_grid.SheetOB();
        if (sheet->Data()->RecordCount() != sheet->XCount)
            reBind();
        else
            m_grid.GridCtrl()->viewport()->update();
        m_refreshPending = false;
    }
    return true;
}

void GridBinding::heldBackRows(const ds::CachePtr& cache)
{
    const DocObjectPtr doc = m_grid.DocOB();
    DocObjectPtr ownerPtr = doc->ScriptOB();
    // The flags live on the script's document when there is one, so grids of documents that share
    // it also share the question asked once.
    QELDocObject& owner = ownerPtr ? *ownerPtr : *doc;
    int32_t held = 0;
    try {
        // Only an open report cache that knows no rows is asked for the count its query found.
        // KnownCount 0 with RowCount 25000 means 25000 rows held back; an error counts as none.
        if (doc->isReport() && cache->isOpen() && cache->KnownCount() == 0)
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
    // isManyRows is not touched here, so after an earlier No it stays true.
    if (!owner.bShowTooManyRowsDialog || !owner.bAllowShowTooManyRowsDialog) {
        m_side->setStatus(useReport);
        return;
    }
    const bool ask = m_side->userOptionOn(QStringLiteral("Reports"), QStringLiteral("DisplayRowsDlg"));
    if (ask) {
        // Switched off before the box appears, so rows read again while it is open do not bring up
        // a second one.
        owner.bAllowShowTooManyRowsDialog = false;
        if (docMsgBox(UIStrings::GetUIString(grid::textid::ShowTooManyRows),
                      msgstyle::YesNo | msgstyle::Question | msgstyle::Default2)
            == answer::Yes) {
            // A limit of 0 lifts the limit; it must be set before Refresh, which reads the rows
            // under it.
            cache->SetProp(ds::cacheprop::RowLimit, Variant(0));
            cache->Refresh(true, true);
            owner.isManyRows = false;
            // The record panel shows the rows now there beside the count the query found.
            const FormInfoPtr form = owner.FInfo();
            RecordPanel panel;
            panel.data = owner.DataOB() ? owner.DataOB() : m_side->data();
            panel.filtered = form && !form->RTFilter.isEmpty();
            panel.rowCount = cache->RecordCount();
            panel.rowActualCount = cache->GetProp(ds::cacheprop::RowCount).toLongOr(0);
            panel.rowFiltered = owner.isRowFilterActive || owner.isExRowFilterActive;
            docRecordPanel(panel);
            return;
        }
    }
    m_side->setStatus(useReport);
    owner.isManyRows = true;
}

void GridBinding::handleMessage(int message)
{
    Proc p(m_side->bug(), QStringLiteral("QELGrid.PostEvent"), Proc::LocalTop, QString::number(message));
    p.run([&] {
        // Host numbers start at HostBase and are handed back without it: HostBase + 3 arrives as
        // PostEvent(3).
        if (message >= grid::msg::HostBase) {
            Q_EMIT m_grid.PostEvent(message - grid::msg::HostBase);
            return;
        }
        switch (message) {
        case grid::msg::Focus:
            if (!m_side->closed())
                m_grid.GridCtrl()->setFocus();
            break;
        case grid::msg::Refresh:
            // While a script runs the refresh is left to the script's document, or to the grid's
            // own when there is none.
            if (m_side->scriptRunning()) {
                const DocObjectPtr doc = m_grid.DocOB();
                DocObjectPtr owner = doc->ScriptOB();
                (owner ? *owner : *doc).ScheduleRefresh(m_grid);
            } else if (m_grid.DataChangedFlag()) {
                m_grid.RefreshRow();
            } else {
                m_grid.GridCtrl()->viewport()->update();
            }
            break;
        case grid::msg::RefreshRow:
            if (m_side->scriptRunning()) {
                const DocObjectPtr doc = m_grid.DocOB();
                DocObjectPtr owner = doc->ScriptOB();
                (owner ? *owner : *doc).ScheduleRefreshRow(m_grid);
            } else {
                m_grid.RefreshRow();
            }
            break;
        case grid::msg::Rebind:
            reBind();
            break;
        case grid::msg::MoveTo:
            // The requested row is not cleared after the move, so a further MoveTo goes to the
            // same row again.
            if (m_requestedBookmark.isEmpty() || m_requestedBookmark.isNull())
                break;
            m_grid.setBookmark(m_requestedBookmark);
            break;
        case grid::msg::RowChange:
            deliverRowChange();
            break;
        case grid::msg::LayoutChanged: {
            double height = m_grid.GridCtrl()->horizontalHeader()->height();
            Q_EMIT m_grid.LayOutChanged(height);
            break;
        }
        default:
            break;
        }
    });
}

void GridBinding::deliverRowChange()
{
    // The host may move on in its handler: the event follows, at most 100 times.
    for (int pass = 0; pass < grid::msg::MaxRowChangePasses; ++pass) {
        // The handler gets a copy it may change, and a move within it may change
        // m_rowChangeBookmark. If the event for row A leads to B, the next pass reports B; when B
        // stays, the loop ends.
        const Variant before = m_rowChangeBookmark;
        Variant bookmark = m_rowChangeBookmark;
        Q_EMIT m_grid.RowChange(bookmark, m_grid.AddNewMode() == grid::addnew::Current ? 1 : 0);
        // A row the host wrote into the argument takes precedence over one noted during the
        // handler.
        if (bookmark.toText() != before.toText())
            m_rowChangeBookmark = bookmark;
        if (m_rowChangeBookmark.toText() == before.toText())
            break;
    }
    // Falls only after the loop, so moves made in the handler are picked up by the next pass and
    // post no further message.
    m_rowChangePending = false;
}

void GridBinding::noteRowChange(const Variant& bookmark)
{
    // Three moves before delivery post one message, and only the third bookmark is reported.
    if (!m_rowChangePending) {
        m_rowChangePending = true;
        m_grid.PostMsg(grid::msg::RowChange);
    }
    m_rowChangeBookmark = bookmark;
}

}  // namespace qel::grid
