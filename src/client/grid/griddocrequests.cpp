/*
 * Passes requests raised by a window's scripts on to one grid. A shared events object receives
 * each call and hands it to the request handler, which checks the grid's link name and cache mode
 * before it acts or fills an out-argument. The link registers that object between attach and
 * detach, and the handler's destructor cuts it off, so a late call does nothing. Errors caught
 * along the way are reported as ignored and do not reach the script.
 */
#include "client/grid/griddocrequests.h"

#include "client/grid/gridconst.h"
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
    // Not owned; null after forget(), and then the out-arguments keep the caller's values.
    GridDocRequests* m_requests;
};

GridDocRequests::GridDocRequests(QELGrid& grid, std::unique_ptr<Grid> side) : m_grid(grid), m_side(std::move(side)) {}

GridDocRequests::~GridDocRequests()
{
    // Detaching ends the registration; forget() is still needed because the events object is
    // shared and a remaining holder could call it after this object is gone.
    m_link.detach();
    if (m_events)
        m_events->forget();
}

void GridDocRequests::attach()
{
    // Made once and kept through detach(), so attaching again registers the same object.
    if (!m_events)
        m_events = std::make_shared<GridScriptEvents>(*this);
    m_link.attach(*m_grid.DocOB(), m_events);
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
    if (!m_grid.LinkName.isEmpty() || !m_grid.FullCache() || !m_grid.SheetOB())
        return;
    try {
        // A null result leaves the caller's cache as it was.
        if (const SDObjectPtr rows = m_grid.SheetOB()->GetCache(link))
            cache = rows->Data();
    } catch (const Error&) {
        reportIgnoredError();
    }
}

void GridDocRequests::DoCheckCache(const QString& link, bool& exists)
{
    if (!m_grid.LinkName.isEmpty() || !m_grid.FullCache() || !m_grid.SheetOB())
        return;
    try {
        exists = m_grid.SheetOB()->CheckCache(link);
    } catch (const Error&) {
        reportIgnoredError();
    }
}

// The first branch counts only the add-new row as new. A row-cache grid that does not meet its
// condition also counts a new row already started but not saved, so there retVal is true even when
// AddNewMode() is no longer Current.
void GridDocRequests::DoOnNewRow(bool& retVal) const
{
    const bool onAddNewRow = m_grid.AddNewMode() == grid::addnew::Current;
    if (m_grid.LinkName.isEmpty() && m_grid.FullCache())
        retVal = onAddNewRow;
    else if (m_grid.rowCache)
        retVal = onAddNewRow || m_side->newRowEdited();
}

void GridDocRequests::DoRefreshBrowser(const QString& what)
{
    Proc p(m_side->bug(), QStringLiteral("QELGrid.mSBEProxy_DoRefreshBrowser"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    p.run([&] {
        if (!m_grid.browInfo() && !m_grid.FullCache() && !m_grid.rowCache)
            return;   // a plain list
        const bool rebind = what.compare(RebindRequest, Qt::CaseInsensitive) == 0;
        // The request must be a beginning of the link name: "ord" names a grid linked as "Orders",
        // while "Orders.Name" does not and goes on to the field case below.
        const bool named = what.isEmpty() || m_grid.LinkName.startsWith(what, Qt::CaseInsensitive);   // "" names every grid
        if ((rebind && (!m_grid.LinkName.isEmpty() || m_grid.FullCache())) || named) {
            if (m_grid.DataChangedFlag()) {
                // A failed commit is only reported; the rebind or refresh still follows.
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
        // Here the part before the first dot must be the whole link name: "Orders.Name" gives dot
        // 6 and "Orders". The field after the dot is not looked at.
        if (dot < 0 || !m_grid.isVisible() || what.left(dot).compare(m_grid.LinkName, Qt::CaseInsensitive) != 0)
            return;
        if (m_grid.DataChangedFlag())
            m_grid.RefreshRow();
        else
            m_grid.GridCtrl()->viewport()->update();
    });
}

void GridDocRequests::DoReloadLayout(const Variant& layout, const QString& area, bool& retVal)
{
    // An empty area matches a full-cache grid without a link name. If InitLayout throws, retVal
    // stays unchanged.
    if (!m_grid.FullCache() || area.compare(m_grid.LinkName, Qt::CaseInsensitive) != 0)
        return;
    try {
        retVal = m_grid.InitLayout(layout);
    } catch (const Error&) {
        reportIgnoredError();
    }
}

}  // namespace qel::grid
