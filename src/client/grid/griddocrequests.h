// The scripts' requests through the window's "Doc" (grid::GridDocRequests).
// Init registers the grid with the window's script owner: every grid of the
// window gets every request; these conditions pick the grids that answer (a
// grid that does not leaves the out-arguments as they are).
#pragma once

#include "client/document/dochooks.h"
#include "platform/variant.h"

#include <QtCore/QString>

#include <memory>

namespace qel {
class QELBug;
class QELGrid;

namespace grid {

class GridScriptEvents;

class GridDocRequests {
public:
    // What the requests read of the grid beyond its face; the grid's
    // context answers (gridsides.cpp).
    class Grid {
    public:
        virtual ~Grid() = default;
        virtual QELBug& bug() = 0;
        // A new row is being edited (started, not yet saved).
        virtual bool newRowEdited() const = 0;
    };

    GridDocRequests(QELGrid& grid, std::unique_ptr<Grid> side);
    ~GridDocRequests();
    GridDocRequests(const GridDocRequests&) = delete;
    GridDocRequests& operator=(const GridDocRequests&) = delete;

    // Registers the grid's answers with the document's script owner; detach ends that.
    void attach();
    void detach();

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
    // RefreshHeader: a row-cache grid re-reads its current row.
    void DoRefreshHeader();
    // RefreshRow: every grid re-reads its current row.
    void DoRefreshRow();
    // Full-cache grid whose link name is the area (any letter case): new columns; retVal: taken.
    void DoReloadLayout(const Variant& layout, const QString& area, bool& retVal);

private:
    QELGrid& m_grid;
    std::unique_ptr<Grid> m_side;
    std::shared_ptr<GridScriptEvents> m_events;   // the grid's answers to "Doc"
    ScriptEventsLink m_link;                      // registered with the window's script owner
};

}  // namespace grid
}  // namespace qel
