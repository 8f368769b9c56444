#include "client/grid/gridbinding.h"

#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/grid/gridcolumns.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridcontext.h"
#include "client/grid/gridkeyboard.h"
#include "client/grid/gridmodel.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "platform/error.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"

#include <QtWidgets/QHeaderView>

namespace qel::grid {

using layout::CellInfo;

GridBinding::GridBinding(GridContext& ctx) : m_ctx(ctx), m_grid(ctx.face) {}

void GridBinding::updateAddNewRow()
{
    m_ctx.model->setAddNewRow(m_ctx.allowAddNew && !m_grid.EditOnly && !m_ctx.locked && m_ctx.sheet && !m_grid.listCache);
}

void GridBinding::reBind()
{
    m_ctx.rebindPending = false;
    m_ctx.refreshPending = false;
    m_ctx.keyboard->rowsReloaded();
    m_ctx.newRowAdded = false;
    m_ctx.onAddNewRan = false;
    if (!m_ctx.sheet || m_ctx.gridDisabled)
        return;
    if (DocWindow* w = m_ctx.doc->OBForm(); w && w->needCacheClearing())
        m_ctx.sheet->ClearCaches();
    m_ctx.dataChanged = false;
    for (const auto& c : m_ctx.cells)
        c->setSlot(CellInfo::Editing, Variant(false));
    if (m_ctx.cells.empty() || m_ctx.buildState != 3)
        m_ctx.columns->gridLoad();
    const ds::CachePtr cache = m_ctx.sheet->Data();
    if (m_ctx.fullCache)
        cache->SetProp(ds::cacheprop::AttachRows, Variant(true));
    heldBackRows(cache);
    // Position: the document's bookmark, else the first row.
    try {
        if (m_ctx.doc->DataBKM.isNull() || m_ctx.doc->DataBKM.isEmpty()) {
            if (cache->isOpen() && cache->KnownCount() > 0)
                cache->MoveFirst();
        } else {
            cache->setBookmark(m_ctx.doc->DataBKM);
            if (cache->isBOF() || cache->isEOF())
                cache->MoveFirst();
        }
    } catch (const Error&) {
        qel::reportIgnoredError();
        // A remembered row the cache no longer holds: the cache stays where it is.
    }
    Variant at;
    try {
        if (cache->isOpen() && !cache->isBOF() && !cache->isEOF())
            at = cache->Bookmark();
    } catch (const Error&) {
        reportIgnoredError();
    }
    m_ctx.model->setCache(cache);
    m_ctx.sheet->XCount = m_ctx.model->cacheRows();
    updateAddNewRow();
    if (!m_ctx.deferredBookmark.isEmpty()) {
        at = m_ctx.deferredBookmark;
        m_ctx.deferredBookmark = Variant();
    }
    const int row = at.isEmpty() ? -1 : m_ctx.model->rowOf(at);
    if (row >= 0 || m_ctx.model->rowCount() > 0) {
        const int col = std::max(0, m_grid.FirstCell() ? m_grid.FirstCell()->number(CellInfo::Col) : 0);
        m_grid.setCurrentCell(std::max(row, 0), col);
    }
}

void GridBinding::heldBackRows(const ds::CachePtr& cache)
{
    DocObjectPtr ownerPtr = m_ctx.doc->ScriptOB();
    QELDocObject& owner = ownerPtr ? *ownerPtr : *m_ctx.doc;
    int32_t held = 0;
    try {
        if (m_ctx.doc->isReport() && cache->isOpen() && cache->KnownCount() == 0)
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
        m_ctx.setStatus(useReport);
        return;
    }
    const bool ask = m_ctx.userOptionOn(QStringLiteral("Reports"), QStringLiteral("DisplayRowsDlg"));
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
            panel.data = owner.DataOB() ? owner.DataOB() : m_ctx.data;
            panel.filtered = form && !form->RTFilter.isEmpty();
            panel.rowCount = cache->RecordCount();
            panel.rowActualCount = cache->GetProp(ds::cacheprop::RowCount).toLongOr(0);
            panel.rowFiltered = owner.isRowFilterActive || owner.isExRowFilterActive;
            docRecordPanel(panel);
            return;
        }
    }
    m_ctx.setStatus(useReport);
    owner.isManyRows = true;
}

void GridBinding::handleMessage(int message)
{
    Proc p(m_ctx.bug, QStringLiteral("QELGrid.PostEvent"), Proc::LocalTop, QString::number(message));
    p.run([&] {
        if (message >= grid::msg::HostBase) {
            Q_EMIT m_grid.PostEvent(message - grid::msg::HostBase);
            return;
        }
        switch (message) {
        case grid::msg::Focus:
            if (!m_ctx.gridClosed)
                m_ctx.view->setFocus();
            break;
        case grid::msg::Refresh:
            if (m_ctx.scriptRunning()) {
                DocObjectPtr owner = m_ctx.doc->ScriptOB();
                (owner ? *owner : *m_ctx.doc).ScheduleRefresh(m_grid);
            } else if (m_ctx.dataChanged) {
                m_grid.RefreshRow();
            } else {
                m_ctx.view->viewport()->update();
            }
            break;
        case grid::msg::RefreshRow:
            if (m_ctx.scriptRunning()) {
                DocObjectPtr owner = m_ctx.doc->ScriptOB();
                (owner ? *owner : *m_ctx.doc).ScheduleRefreshRow(m_grid);
            } else {
                m_grid.RefreshRow();
            }
            break;
        case grid::msg::Rebind:
            reBind();
            break;
        case grid::msg::MoveTo:
            if (m_ctx.requestedBookmark.isEmpty() || m_ctx.requestedBookmark.isNull())
                break;
            m_grid.setBookmark(m_ctx.requestedBookmark);
            break;
        case grid::msg::RowChange:
            deliverRowChange();
            break;
        case grid::msg::LayoutChanged: {
            double height = m_ctx.view->horizontalHeader()->height();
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
        const Variant before = m_rowChangeBookmark;
        Variant bookmark = m_rowChangeBookmark;
        Q_EMIT m_grid.RowChange(bookmark, m_grid.AddNewMode() == grid::addnew::Current ? 1 : 0);
        if (bookmark.toText() != before.toText())
            m_rowChangeBookmark = bookmark;
        if (m_rowChangeBookmark.toText() == before.toText())
            break;
    }
    m_rowChangePending = false;
}

void GridBinding::noteRowChange(const Variant& bookmark)
{
    if (!m_rowChangePending) {
        m_rowChangePending = true;
        m_grid.PostMsg(grid::msg::RowChange);
    }
    m_rowChangeBookmark = bookmark;
}

}  // namespace qel::grid
