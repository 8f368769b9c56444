// One save of a client cache's rows through its target (private to the cache
// folder; the target is the cache of property 42, else the Source): every row
// is matched with the target's row and checked against it before anything is
// handed over; the target writes them; the rows then show what the target
// holds. A failing write restores the target and leaves the client cache as it
// was. Without a target (a free set) the rows count as saved. The save sees
// the client cache's rows (RowStore) and asks the rest of the two caches
// through ClientSave::Cache and ClientSave::Target.
#pragma once

#include "components/dataserver/cache/row_store.h"

#include <cstdint>
#include <vector>

namespace qel::ds {

class ClientSave {
public:
    // What the save asks of the client cache whose rows it saves.
    class Cache {
    public:
        // The target's row a row was copied from (-1: a new row); raises
        // RecordDeleted when that row is gone.
        virtual int32_t targetRowOf(int32_t store) = 0;
        // Raises RecordChanged when the target's row changed since the row was copied.
        virtual void checkAgainst(int32_t store, int32_t t) = 0;
        // The row's changes into the target's row t (made when -1).
        virtual void applyRow(int32_t store, int32_t& t) = 0;
        // Inside a caller's transaction: the rows' state kept to take back.
        virtual void keepForRevert(const std::vector<int32_t>& stores) = 0;
        // A row left the set.
        virtual void rowRemoved(int32_t store) = 0;
        // The row holds the values of the target's row t (a target other than the Source).
        virtual void showTargetRow(int32_t store, int32_t t) = 0;
        // After the rows show what was saved: the Source read again when
        // written through another cache, the current row in range.
        virtual void settled() = 0;

    protected:
        ~Cache() = default;
    };
    // What the save asks of its target.
    class Target {
    public:
        // The target is the client cache's Source (its rows are shown through shadows).
        virtual bool isSource() const = 0;
        virtual CacheRow& row(int32_t t) = 0;
        // A new row of the target that was deleted before it was written leaves it.
        virtual void removeRow(int32_t t) = 0;
        // The hand-over begins: the target's rows touched are kept to take back.
        virtual void begin(const std::vector<int32_t>& touched) = 0;
        // The rows handed over are written; inside a caller's transaction
        // rolled back later the target gives them back.
        virtual void save(const std::vector<int32_t>& stores) = 0;
        // The write failed: the target is as it was before begin.
        virtual void undo() = 0;

    protected:
        ~Target() = default;
    };

    // target: null for a free set.
    ClientSave(RowStore& rows, Cache& cache, Target* target) : rows(rows), c(cache), target(target) {}
    void save(const std::vector<int32_t>& stores);

private:
    using enum RowStore::RowFlag;
    struct Work {
        int32_t store;
        int32_t t;   // the target's row, -1 for a new one
    };
    void settleFreeSet();
    void matchRows();
    void handOver();
    void handOverRow(Work& w, std::vector<int32_t>& toSave);
    void showSaved();
    void showSavedRow(const Work& w);

    RowStore& rows;   // the client cache's rows
    Cache& c;
    Target* target;
    std::vector<Work> work;
};

}  // namespace qel::ds
