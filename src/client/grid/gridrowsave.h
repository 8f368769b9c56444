// The grid's row save and record operations (grid::GridRowSave): the row
// committed as the current cell leaves it (BeforeRowChange, BeforeUpdate,
// the list's Valid), saved through the row-edit cache with its link tables
// or into the list data, and the records added, cancelled and deleted.
#pragma once

#include "components/dataserver/cache/record_cache.h"
#include "platform/variant.h"

#include <memory>
#include <optional>

namespace qel {
class QELGrid;

namespace grid {

struct GridContext;

class GridRowSave {
public:
    explicit GridRowSave(GridContext& ctx);

    // The view asks before the current cell moves (false: it stays).
    bool mayLeaveRow(int fromRow, int toRow);
    // Commits the current row (the view's own update on leaving a row):
    // false when it stays in edit.
    bool commitRow();
    void endRowEdit();
    bool Update(bool ask, bool fastSave);
    bool AddNew();
    bool CancelUpdate(bool ask);
    bool Delete(bool ask);
    bool mayDelete();
    bool deleteSelectedRows();
    // The row left was committed and checked as it was left.
    void forgetPendingValid() { m_pendingValid.reset(); }
    // The view row of the row edit.
    void setEditRow(int row) { m_editRow = row; }
    // Rows may be deleted (the host's AllowDelete).
    bool allowDelete() const { return m_allowDelete; }
    void setAllowDelete(bool on) { m_allowDelete = on; }
    // A changed row is saved when left (the host's AutoSave, the scripts' "FullEdit"); else only when asked.
    bool autoSave() const { return m_autoSave; }
    void setAutoSave(bool on) { m_autoSave = on; }

private:
    bool beforeUpdate();
    void afterUpdate();
    // The list's Valid over a row of the list data; a full cache keeps the
    // answer in the row's valid flag (repainted when it changed). False when refused.
    bool validateListRow(const Variant& bookmark);
    bool saveRowEdit();
    void writeLinkTables(const ds::CachePtr& data, ds::QELConnect& connection);

    GridContext& m_ctx;
    QELGrid& m_grid;
    bool m_allowDelete = false;
    bool m_autoSave = true;
    bool m_saveRequested = false;
    bool m_committing = false;
    bool m_adoptRow = false;   // the saved row was new: the add-new row becomes it
    int m_editRow = -1;        // the view row of the row edit
    // The row a commit saved into the list data (not through a row-edit
    // cache) waits for the list's Valid until a save asks or the row is
    // left; the answer when the after-update step already ran it.
    struct PendingValid {
        Variant bookmark;
        std::optional<bool> answer;
    };
    std::optional<PendingValid> m_pendingValid;
};

}  // namespace grid
}  // namespace qel
