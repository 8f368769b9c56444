#include "client/grid/griddocrequests.h"

#include "client/grid/gridconst.h"
#include "client/grid/gridcontext.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "platform/error.h"

namespace qel::grid {

namespace {
// The request of a script to read the rows again.
const QLatin1String RebindRequest("##rebind");
}  // namespace

// Hands the requests of the window's scripts to the grid while it lives.
class GridScriptEvents : public ScriptDocEvents {
public:
    explicit GridScriptEvents(GridDocRequests& requests) : m_requests(&requests) {}
    // The grid goes: later requests find no one.
    void forget() { m_requests = nullptr; }
    void DoRefreshBrowser(const QString& what) override
    {
        if (m_requests)
            m_requests->DoRefreshBrowser(what);
    }
    void DoRefreshHeader(const QString&) override
    {
        if (m_requests)
            m_requests->DoRefreshHeader();
    }
    void DoRefreshRow() override
    {
        if (m_requests)
            m_requests->DoRefreshRow();
    }
    void DoGetCache(const QString&, const QString& link, ObjectPtr& cache) override
    {
        if (m_requests)
            m_requests->DoGetCache(link, cache);
    }
    void DoCheckCache(const QString&, const QString& link, bool& exists) override
    {
        if (m_requests)
            m_requests->DoCheckCache(link, exists);
    }
    void DoOnNewRow(bool& retVal) override
    {
        if (m_requests)
            m_requests->DoOnNewRow(retVal);
    }
    void DoReloadLayout(const Variant& layout, const QString& area, bool& retVal) override
    {
        if (m_requests)
            m_requests->DoReloadLayout(layout, area, retVal);
    }

private:
    GridDocRequests* m_requests;
};

GridDocRequests::GridDocRequests(GridContext& ctx) : m_ctx(ctx), m_grid(ctx.face) {}

GridDocRequests::~GridDocRequests()
{
    m_link.detach();
    if (m_events)
        m_events->forget();
}

void GridDocRequests::attach()
{
    if (!m_events)
        m_events = std::make_shared<GridScriptEvents>(*this);
    m_link.attach(*m_ctx.doc, m_events);
}

void GridDocRequests::detach()
{
    m_link.detach();
}

void GridDocRequests::DoRefreshHeader()
{
    if (m_grid.rowCache)
        m_grid.RefreshRow();
}

void GridDocRequests::DoRefreshRow()
{
    m_grid.RefreshRow();
}

void GridDocRequests::DoGetCache(const QString& link, ObjectPtr& cache)
{
    if (!m_grid.LinkName.isEmpty() || !m_ctx.fullCache || !m_ctx.sheet)
        return;
    try {
        if (const SDObjectPtr rows = m_ctx.sheet->GetCache(link))
            cache = rows->Data();
    } catch (const Error&) {
        reportIgnoredError();
    }
}

void GridDocRequests::DoCheckCache(const QString& link, bool& exists)
{
    if (!m_grid.LinkName.isEmpty() || !m_ctx.fullCache || !m_ctx.sheet)
        return;
    try {
        exists = m_ctx.sheet->CheckCache(link);
    } catch (const Error&) {
        reportIgnoredError();
    }
}

void GridDocRequests::DoOnNewRow(bool& retVal) const
{
    const bool onAddNewRow = m_grid.AddNewMode() == grid::addnew::Current;
    if (m_grid.LinkName.isEmpty() && m_ctx.fullCache)
        retVal = onAddNewRow;
    else if (m_grid.rowCache)
        retVal = onAddNewRow || (m_ctx.rowEditActive && m_ctx.editRowBookmark.isNull());
}

void GridDocRequests::DoRefreshBrowser(const QString& what)
{
    Proc p(m_ctx.bug, QStringLiteral("QELGrid.mSBEProxy_DoRefreshBrowser"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    p.run([&] {
        if (!m_ctx.browInfo && !m_ctx.fullCache && !m_grid.rowCache)
            return;   // a plain list
        const bool rebind = what.compare(RebindRequest, Qt::CaseInsensitive) == 0;
        const bool named = what.isEmpty() || m_grid.LinkName.startsWith(what, Qt::CaseInsensitive);   // "" names every grid
        if ((rebind && (!m_grid.LinkName.isEmpty() || m_ctx.fullCache)) || named) {
            if (m_ctx.dataChanged) {
                try {
                    m_grid.commitRow();
                } catch (const Error&) {
                    reportIgnoredError();
                }
            }
            if (rebind)
                m_grid.Rebind();
            else
                m_grid.RefreshDisplay();
            return;
        }
        const qsizetype dot = what.indexOf(QLatin1Char('.'));
        if (dot < 0 || !m_grid.isVisible() || what.left(dot).compare(m_grid.LinkName, Qt::CaseInsensitive) != 0)
            return;
        if (m_ctx.dataChanged)
            m_grid.RefreshRow();
        else
            m_ctx.view->viewport()->update();
    });
}

void GridDocRequests::DoReloadLayout(const Variant& layout, const QString& area, bool& retVal)
{
    if (!m_ctx.fullCache || area.compare(m_grid.LinkName, Qt::CaseInsensitive) != 0)
        return;
    try {
        retVal = m_grid.InitLayout(layout);
    } catch (const Error&) {
        reportIgnoredError();
    }
}

}  // namespace qel::grid
