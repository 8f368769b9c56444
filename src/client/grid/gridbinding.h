// The grid's binding to its rows (grid::GridBinding): reading the rows
// again (a report's rows held back by its limit), the add-new row, and the
// grid's deferred messages (refresh, row refresh, rebind, move, RowChange,
// LayOutChanged, the host's own).
#pragma once

#include "components/dataserver/cache/record_cache.h"

namespace qel {
class QELGrid;

namespace grid {

struct GridContext;

class GridBinding {
public:
    explicit GridBinding(GridContext& ctx);

    // Reads the rows again now and puts the grid on the document's row (else the first).
    void reBind();
    // The add-new row shows when rows may be added.
    void updateAddNewRow();
    // One of the grid's own messages (grid::msg) or a host's (handed back as PostEvent).
    void handleMessage(int message);
    // The current row changed to the row: RowChange follows from the event
    // loop, once for any number of moves before it (for the last row moved to).
    void noteRowChange(const Variant& bookmark);

private:
    // A report whose query found more rows than it may show shows none: the
    // status line says so, or the user is asked once whether to see them.
    void heldBackRows(const ds::CachePtr& cache);
    void deliverRowChange();

    GridContext& m_ctx;
    QELGrid& m_grid;
    bool m_rowChangePending = false;   // RowChange is posted and not delivered yet
    Variant m_rowChangeBookmark;       // the row it is for
};

}  // namespace grid
}  // namespace qel
