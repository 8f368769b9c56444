// A client cache's own work: showing the rows of its Source (Attach, shadow
// rows that read through and are copied on first change), keeping its edits,
// and handing them to its Source or the cache of property 42 when it is
// saved (ClientSave); the row-edit cache (property 23) puts its one row into
// the Source's row as a pending change.
#include "components/dataserver/cache/record_cache.h"

#include "components/dataserver/cache/cache_parts.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/session.h"

#include <algorithm>

namespace qel::ds {

// --- showing the Source's rows ----------------------------------------------------------------------------

void QELObjCache::Attach(const CachePtr& source)
{
    if (source.get() == this)
        fail(err::BadArgument, QStringLiteral("a record cache cannot show its own rows"));
    for (QELObjCache* c = source.get(); c; c = c->m_base.get())
        if (c == this)
            fail(err::BadArgument, QStringLiteral("record caches showing each other's rows"));
    m_edit = EditState();
    if (!source) {
        m_base.reset();
        m_source = &freeSource();
        resetRows();
        m_open = true;
        return;
    }
    if (!source->m_open)
        source->Open();
    m_base = source;
    m_source = &attachedSource();
    m_batch = true;   // edits stay here until the cache is saved
    m_server = source->m_server;
    if (!m_session)
        m_session = source->session();
    m_type.clear();
    m_fields = source->m_fields;
    m_fieldIndex = source->m_fieldIndex;
    m_fieldsObject.reset();
    m_valueSlots = source->m_valueSlots;
    m_linkSlots = source->m_linkSlots;
    m_keySlot = source->m_keySlot;
    m_readOnly = source->m_readOnly;
    // The rows come in the Source's order; its order text tells callers so.
    m_orderText = source->m_orderText;
    m_filterText.clear();
    resetRows();
    auto shadow = [&](int32_t src) {
        const int32_t st = m_rows.add(Shadow);
        Row& r = m_rows.rows()[std::size_t(st)];
        r.key = source->m_rows.row(src).key;
        r.extra().src = src;
        m_rows.all().push_back(st);
    };
    if (m_rowEditMode != 0) {
        const std::vector<int32_t> shown = m_saving->shownRows(*source);
        m_rows.rows().reserve(shown.size());
        m_rows.all().reserve(shown.size());
        for (int32_t src : shown)
            shadow(src);
    }
    m_rows.order() = m_rows.all();
    m_rows.orderChanged();
    m_open = true;
    m_cur = count() > 0 ? 0 : -1;
}

void QELObjCache::refreshAttached(bool wholeSet, bool withLinks)
{
    if (!m_base)
        return;
    const int32_t curStore = currentStore();
    if (!wholeSet) {
        // The row shows its Source's row again; its own changes go.
        if (curStore < 0)
            return;
        Row& r = m_rows.row(curStore);
        if (r.x && r.x->src >= 0 && !m_base->m_rows.row(r.x->src).has(Removed)) {
            r.values.clear();
            r.x->original.clear();
            r.flags = Shadow;
            if (withLinks)
                r.x->links.clear();
        }
        return;
    }
    // The rows of the Source again, each client row keeping its bookmark
    // while its Source row is there; own changes go.
    if (!m_base->m_open)
        m_base->Open();
    QHash<int32_t, int32_t> bySource;
    for (std::size_t st = 0; st < m_rows.rows().size(); ++st) {
        Row& r = m_rows.rows()[st];
        if (!r.has(Removed) && r.x && r.x->src >= 0)
            bySource.insert(r.x->src, int32_t(st));
        r.flags = Removed;
    }
    m_rows.all().clear();
    m_rows.dirty().clear();
    auto take = [&](int32_t src) {
        int32_t st = bySource.value(src, -1);
        if (st < 0) {
            st = m_rows.add(Shadow);
            m_rows.row(st).extra().src = src;
        }
        Row& r = m_rows.row(st);
        r.values.clear();
        r.flags = Shadow;
        r.key = m_base->m_rows.row(src).key;
        if (r.x) {
            r.x->original.clear();
            r.x->pseudo.clear();
            r.x->links.clear();
        }
        m_rows.all().push_back(st);
    };
    if (m_rowEditMode != 0)
        for (int32_t src : m_saving->shownRows(*m_base))
            take(src);
    m_rows.order() = m_rows.all();
    m_rows.orderChanged();
    rebuildInMemory();
    const int p = curStore >= 0 ? m_rows.positionOf(curStore) : -1;
    m_cur = p >= 0 ? p : (count() > 0 ? 0 : -1);
}

// --- copying rows into the target ---------------------------------------------------------------------------

int32_t QELObjCache::newTargetRow(const CachePtr& target, int32_t store)
{
    // A new row of the target for a row of this cache; the linked rows of
    // the row go with it.
    const int32_t t = target->m_rows.add(Added | Loaded);
    Row& tr = target->m_rows.row(t);
    tr.values.assign(std::size_t(target->m_valueSlots), Variant::null());
    target->m_rows.noteDirty(t);
    target->m_rows.order().push_back(t);
    if (target->m_source->inMemory())
        target->m_rows.all().push_back(t);
    target->m_rows.orderChanged();
    const Row& r = m_rows.row(store);
    if (!r.x || r.x->links.empty())
        return t;
    for (const FieldDef& f : m_fields) {
        if (f.kind != FieldKind::Link || f.slot >= int(r.x->links.size()) || !r.x->links[std::size_t(f.slot)])
            continue;
        const int tf = target->fieldIndex(f.name);
        if (tf < 0 || target->m_fields[std::size_t(tf)].kind != FieldKind::Link)
            continue;
        auto& links = target->m_rows.row(t).extra().links;
        if (int(links.size()) < target->m_linkSlots)
            links.resize(std::size_t(target->m_linkSlots));
        links[std::size_t(target->m_fields[std::size_t(tf)].slot)] = r.x->links[std::size_t(f.slot)];
        if (auto c = std::dynamic_pointer_cast<QELObjCache>(r.x->links[std::size_t(f.slot)]))
            c->m_master = target;
    }
    return t;
}

void QELObjCache::applyRowTo(const CachePtr& target, int32_t store, int32_t& t)
{
    // Copies the row's changed columns (all of them for a new row) into the
    // target's row t, making t when it is -1. Columns are matched by name.
    const bool whole = t < 0 || m_rows.row(store).has(Added) || !m_rows.row(store).x || m_rows.row(store).x->original.empty();
    if (t < 0)
        t = newTargetRow(target, store);
    else if (!target->m_rows.row(t).has(Added))
        target->markChanged(t);
    const Row& r = m_rows.row(store);
    Row& tr = target->m_rows.row(t);
    if (int(tr.values.size()) < target->m_valueSlots)
        tr.values.resize(std::size_t(target->m_valueSlots));
    for (const FieldDef& f : m_fields) {
        if (f.kind != FieldKind::Column || !f.writable || f.slot < 0 || f.slot >= int(r.values.size()))
            continue;
        if (!whole && f.slot < int(r.x->original.size())
            && cacheparts::sameValue(r.values[std::size_t(f.slot)], r.x->original[std::size_t(f.slot)]))
            continue;
        const int tf = target->fieldIndex(f.name);
        if (tf < 0 || target->m_fields[std::size_t(tf)].kind != FieldKind::Column)
            continue;
        const int ts = target->m_fields[std::size_t(tf)].slot;
        tr.values[std::size_t(ts)] = r.values[std::size_t(f.slot)];
        // A reference's cached row follows its ID column, as in setField.
        target->dropReferenceLinks(t, ts);
    }
}

int32_t QELObjCache::targetRowOf(const CachePtr& target, int32_t store)
{
    // The row of the target that the row was copied from (-1: a new row).
    // Raises RecordDeleted when that row is gone.
    const Row& r = m_rows.row(store);
    if (target == m_base && r.x && r.x->src >= 0) {
        if (target->m_rows.row(r.x->src).has(Removed) || target->m_rows.row(r.x->src).has(Gone))
            fail(err::RecordDeleted, QStringLiteral("%1 %2").arg(TypeName()).arg(r.key));
        return r.x->src;
    }
    if (r.key != 0) {
        const int32_t t = target->storeForKey(r.key);
        if (t < 0)
            fail(err::RecordDeleted, QStringLiteral("%1 %2").arg(TypeName()).arg(r.key));
        return t;
    }
    return -1;
}

void QELObjCache::checkAgainst(const CachePtr& target, int32_t store, int32_t t)
{
    // The row must not have changed in the target since it was copied.
    Row& r = m_rows.row(store);
    if (t < 0 || !r.x || r.x->original.empty() || target->m_rows.row(t).has(Added))
        return;
    const std::span<const Variant> now = target->baseline(t);
    for (const FieldDef& f : m_fields) {
        if (f.kind != FieldKind::Column || f.slot < 0 || f.slot >= int(r.x->original.size()))
            continue;
        const int tf = target->fieldIndex(f.name);
        if (tf < 0)
            continue;
        const int ts = target->m_fields[std::size_t(tf)].slot;
        if (ts < 0 || ts >= int(now.size()))
            continue;
        if (!cacheparts::sameValue(now[std::size_t(ts)], r.x->original[std::size_t(f.slot)]))
            fail(err::RecordChanged, QStringLiteral("%1 %2: %3").arg(TypeName()).arg(r.key).arg(f.name));
    }
}

void QELObjCache::pushRowEdit()
{
    const int32_t st = currentStore();
    if (st < 0 || !m_base)
        return;
    Row& r = m_rows.row(st);
    if (!r.has(Added) && !r.has(Changed))
        return;
    int32_t t = targetRowOf(m_base, st);
    checkAgainst(m_base, st, t);
    Snapshot snap = m_base->snapshot(t >= 0 ? std::vector<int32_t>{t} : std::vector<int32_t>{});
    try {
        applyRowTo(m_base, st, t);
    } catch (...) {
        m_base->restore(snap);
        throw;
    }
    // The edit now lives in the Source's row, which this one shows again.
    Row& w = m_rows.row(st);
    w.values.clear();
    w.extra().original.clear();
    w.x->src = t;
    w.key = m_base->m_rows.row(t).key;
    w.flags = Shadow;
    m_base->leaveRow();
    m_base->m_cur = m_base->m_rows.positionOf(t);
}

// --- saving through the target -------------------------------------------------------------------------------

// One save of a client cache's rows through its target (property 42, else
// the Source): every row is matched with the target's row and checked
// against it before anything is handed over; the target writes them; the
// rows then show what the target holds. A failing write restores the
// target and leaves this cache as it was.
class QELObjCache::ClientSave {
public:
    ClientSave(QELObjCache& cache, CachePtr target) : c(cache), rows(cache.m_rows), target(std::move(target)) {}
    void save(const std::vector<int32_t>& stores);

private:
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

    QELObjCache& c;
    RowStore& rows;   // the cache's rows
    CachePtr target;
    std::vector<Work> work;
};

void QELObjCache::saveClient(std::vector<int32_t> stores)
{
    CachePtr target = m_saveTarget.lock();
    if (!target)
        target = m_base;
    if (target.get() == this)
        target.reset();
    ClientSave(*this, target).save(stores);
}

void QELObjCache::ClientSave::save(const std::vector<int32_t>& stores)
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
    matchRows();
    handOver();
    showSaved();
}

void QELObjCache::ClientSave::settleFreeSet()
{
    // A free set: nothing to write; its rows count as saved.
    for (const Work& w : work) {
        Row& r = rows.row(w.store);
        if (r.has(Deleted)) {
            r.flags = Removed;
            c.removeFromOrder(w.store);
        } else {
            r.flags &= uint16_t(~(Added | Changed));
            if (r.x)
                r.x->original.clear();
        }
    }
}

void QELObjCache::ClientSave::matchRows()
{
    // Every row is matched and checked before anything is handed over.
    for (Work& w : work) {
        const Row& r = rows.row(w.store);
        if (r.has(Added) && r.has(Deleted))
            continue;
        w.t = c.targetRowOf(target, w.store);
        if (r.has(Changed) || r.has(Deleted))
            c.checkAgainst(target, w.store, w.t);
    }
}

void QELObjCache::ClientSave::handOver()
{
    std::vector<int32_t> touched;
    for (const Work& w : work)
        if (w.t >= 0)
            touched.push_back(w.t);
    Snapshot targetSnap = target->snapshot(touched);
    const int targetStores = int(target->m_rows.rows().size());
    std::vector<int32_t> toSave;
    try {
        for (Work& w : work)
            handOverRow(w, toSave);
        for (int32_t st = targetStores; st < int32_t(target->m_rows.rows().size()); ++st)
            targetSnap.created.push_back(st);
        target->saveRows(toSave);
        // Inside a caller's transaction that is rolled back, the target gives
        // the handed-over rows back (the rows made for them go) after its own
        // write is undone: this set keeps them pending, so a later save writes
        // them once.
        target->registerRevert(targetSnap);
    } catch (...) {
        target->restore(targetSnap);
        throw;
    }
}

void QELObjCache::ClientSave::handOverRow(Work& w, std::vector<int32_t>& toSave)
{
    Row& r = rows.row(w.store);
    if (r.has(Added) && r.has(Deleted))
        return;
    if (r.has(Deleted)) {
        if (w.t < 0)
            return;
        Row& tr = target->m_rows.row(w.t);
        if (tr.has(Added)) {
            tr.flags = Removed;
            target->removeFromOrder(w.t);
        } else {
            tr.flags |= Deleted;
            toSave.push_back(w.t);
        }
        return;
    }
    if (r.has(Added) || r.has(Changed))
        c.applyRowTo(target, w.store, w.t);
    if (w.t >= 0)
        toSave.push_back(w.t);
}

void QELObjCache::ClientSave::showSaved()
{
    // Saved: the rows show what the target now holds.
    if (auto s = c.session(); s && s->depth() > 0) {
        std::vector<int32_t> mine;
        for (const Work& w : work)
            mine.push_back(w.store);
        c.registerRevert(c.snapshot(mine));
    }
    for (const Work& w : work)
        showSavedRow(w);
    // Written through another set than the Source: the Source reads again.
    const CachePtr& base = c.m_base;
    if (target != base && base && base->m_source->typeFields() && !base->hasPending())
        base->Refresh(true, true);
    if (c.m_cur >= c.count())
        c.m_cur = c.count() > 0 ? c.count() : -1;
}

void QELObjCache::ClientSave::showSavedRow(const Work& w)
{
    Row& r = rows.row(w.store);
    if (r.has(Deleted) || w.t < 0 || target->m_rows.row(w.t).has(Removed)) {
        if (r.key != 0 && rows.byKey().value(r.key, -1) == w.store)
            rows.byKey().remove(r.key);
        r.flags = Removed;
        c.removeFromOrder(w.store);
        return;
    }
    const Row& tr = target->m_rows.row(w.t);
    r.key = tr.key;
    if (target == c.m_base) {
        // The Source's row again, through a shadow.
        r.values.clear();
        r.extra().original.clear();
        r.x->src = w.t;
        r.flags = Shadow;
        return;
    }
    std::vector<Variant> values(static_cast<std::size_t>(c.m_valueSlots));
    for (const FieldDef& f : c.m_fields) {
        if (f.kind != FieldKind::Column || f.slot < 0)
            continue;
        const int tf = target->fieldIndex(f.name);
        if (tf >= 0 && target->m_fields[std::size_t(tf)].kind == FieldKind::Column)
            values[std::size_t(f.slot)] = target->valueAt(w.t, tf);
    }
    r.values = std::move(values);
    if (r.x)
        r.x->original.clear();
    r.flags = Loaded;
}

}  // namespace qel::ds
