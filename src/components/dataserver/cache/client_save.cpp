// One save of a client cache's rows through its target (client_save.h).
#include "components/dataserver/cache/client_save.h"

namespace qel::ds {

// The work list is a member that this call fills and does not empty, so one object serves one
// save.
void ClientSave::save(const std::vector<int32_t>& stores)
{
    for (int32_t st : stores)
        if (!rows.row(st).has(Removed))
            work.push_back({st, -1});
    if (work.empty())
        return;
    if (!target) {
        settleFreeSet();
        return;
    }
    // Matching can raise, so it runs before the target's begin: a conflict in the last row leaves
    // the target's rows unwritten.
    matchRows();
    handOver();
    showSaved();
}

void ClientSave::settleFreeSet()
{
    // A free set: nothing to write; its rows count as saved.
    for (const Work& w : work) {
        CacheRow& r = rows.row(w.store);
        if (r.has(Deleted)) {
            // Assigning replaces all flags, so a later save skips the row by its Removed mark.
            r.flags = Removed;
            c.rowRemoved(w.store);
        } else {
            r.flags &= uint16_t(~(Added | Changed));
            if (r.x)
                r.x->original.clear();
        }
    }
}

void ClientSave::matchRows()
{
    // Every row is matched and checked before anything is handed over.
    for (Work& w : work) {
        const CacheRow& r = rows.row(w.store);
        // A row added and deleted here has nothing to hand over; its t stays -1, and showSavedRow
        // then drops it.
        if (r.has(Added) && r.has(Deleted))
            continue;
        w.t = c.targetRowOf(w.store);
        if (r.has(Changed) || r.has(Deleted))
            c.checkAgainst(w.store, w.t);
    }
}

void ClientSave::handOver()
{
    std::vector<int32_t> touched;
    for (const Work& w : work)
        if (w.t >= 0)
            touched.push_back(w.t);
    // Begin stands outside the try, so undo only follows a begin that succeeded.
    target->begin(touched);
    std::vector<int32_t> toSave;
    try {
        for (Work& w : work)
            handOverRow(w, toSave);
        target->save(toSave);
    } catch (...) {
        target->undo();
        throw;
    }
}

void ClientSave::handOverRow(Work& w, std::vector<int32_t>& toSave)
{
    CacheRow& r = rows.row(w.store);
    if (r.has(Added) && r.has(Deleted))
        return;
    if (r.has(Deleted)) {
        if (w.t < 0)
            return;
        CacheRow& tr = target->row(w.t);
        // The target has not written this row itself yet, so it leaves there at once and is not
        // put in toSave.
        if (tr.has(Added)) {
            tr.flags = Removed;
            target->removeRow(w.t);
        } else {
            tr.flags |= Deleted;
            toSave.push_back(w.t);
        }
        return;
    }
    // applyRow sets w.t for a new row, so the test below and showSavedRow see the row it made.
    if (r.has(Added) || r.has(Changed))
        c.applyRow(w.store, w.t);
    if (w.t >= 0)
        toSave.push_back(w.t);
}

void ClientSave::showSaved()
{
    // Saved: the rows show what the target now holds.
    std::vector<int32_t> mine;
    mine.reserve(work.size());
    for (const Work& w : work)
        mine.push_back(w.store);
    // The state is kept before showSavedRow overwrites flags, keys and values.
    c.keepForRevert(mine);
    for (const Work& w : work)
        showSavedRow(w);
    c.settled();
}

void ClientSave::showSavedRow(const Work& w)
{
    CacheRow& r = rows.row(w.store);
    if (r.has(Deleted) || w.t < 0 || target->row(w.t).has(Removed)) {
        // The key's entry goes only if it still points to this row; another row may hold that key
        // now.
        if (r.key != 0 && rows.byKey().value(r.key, -1) == w.store)
            rows.byKey().remove(r.key);
        r.flags = Removed;
        c.rowRemoved(w.store);
        return;
    }
    r.key = target->row(w.t).key;
    if (target->isSource()) {
        // The Source's row again, through a shadow.
        r.values.clear();
        r.extra().original.clear();
        r.x->src = w.t;
        r.flags = Shadow;
        return;
    }
    c.showTargetRow(w.store, w.t);
}

}  // namespace qel::ds
