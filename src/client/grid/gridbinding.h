// The grid's binding to its rows (grid::GridBinding): reading the rows
// again (a report's rows held back by its limit; while the grid is hidden,
// once it shows), the add-new row, and the grid's deferred messages
// (refresh, row refresh, rebind, move, RowChange, LayOutChanged, the host's
// own).
#pragma once

#include "components/dataserver/cache/record_cache.h"
#include "platform/variant.h"

#include <QtCore/QString>

#include <memory>

namespace qel {
class QELBug;
class QELGrid;
class SDObject;

namespace grid {

class GridBinding {
public:
    // What the binding reads of the grid beyond its face and asks of the
    // other parts; the grid's context answers (gridsides.cpp).
    class Grid {
    public:
        virtual ~Grid() = default;
        virtual QELBug& bug() = 0;
        // The grid is closed (the scripts' "CloseGrid").
        virtual bool closed() const = 0;
        // The host's data object.
        virtual std::shared_ptr<SDObject> data() const = 0;
        virtual void setStatus(const QString& text) = 0;
        // A script of the document runs now (the grid's refreshes wait for it).
        virtual bool scriptRunning() const = 0;
        virtual bool userOptionOn(const QString& category, const QString& name) const = 0;
        // The rows are read again: no new row is being added, and the keys start afresh.
        virtual void rowsReadAgain() = 0;
        // The current row's cell changes are gone (the view's DataChanged off).
        virtual void changesDropped() = 0;
        // The columns are built from the cells; build them.
        virtual bool columnsBuilt() const = 0;
        virtual void loadColumns() = 0;
    };

    GridBinding(QELGrid& grid, std::unique_ptr<Grid> side);
    ~GridBinding();

    // Reads the rows again now and puts the grid on the document's row (else the first).
    void reBind();
    // Reads the rows again now when the grid is shown, else once it shows.
    void rebind();
    // Shows the rows read again (the row being edited: that row); while the
    // grid is hidden, once it shows.
    void refreshDisplay();
    // The grid shows: the columns built, the rows read again as asked while
    // it was hidden. False without shown data.
    bool show();
    void hide() { m_shown = false; }
    // The add-new row shows when rows may be added.
    void updateAddNewRow();
    // Rows may be added (the host's AllowAddNew).
    bool allowAddNew() const { return m_allowAddNew; }
    void setAllowAddNew(bool on);
    // The row the next reading of the rows goes to (a closed grid's move waits for it).
    void deferTo(const Variant& bookmark) { m_deferredBookmark = bookmark; }
    const Variant& deferredBookmark() const { return m_deferredBookmark; }
    // The row the deferred move (grid::msg::MoveTo) goes to.
    void requestMove(const Variant& bookmark) { m_requestedBookmark = bookmark; }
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

    QELGrid& m_grid;
    std::unique_ptr<Grid> m_side;
    bool m_allowAddNew = false;
    bool m_shown = false;
    bool m_rebindPending = false;  // the rows are read again once the grid shows
    bool m_refreshPending = false;  // the rows are shown again once the grid shows
    Variant m_deferredBookmark;
    Variant m_requestedBookmark;
    bool m_rowChangePending = false;   // RowChange is posted and not delivered yet
    Variant m_rowChangeBookmark;       // the row it is for
};

}  // namespace grid
}  // namespace qel
