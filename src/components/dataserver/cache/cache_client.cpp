// A client cache's own work: showing the rows of its Source (Attach, shadow
// rows that read through and are copied on first change), keeping its edits,
// and handing them to its Source or the cache of property 42 when it is
// saved (the cache's side of ClientSave, client_save.h); the row-edit cache
// (property 23) puts its one row into the Source's row as a pending change.
#include "components/dataserver/cache/record_cache.h"

#include "components/dataserver/cache/cache_parts.h"
#include "components/dataserver/cache/client_save.h"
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

// --- the client cache and its target -------------------------------------------------------------------------

// What a save through the target (ClientSave) and a row-edit cache's Update
// ask of the client cache and of its target: rows matched, checked and copied
// into the target, columns matched by name.
class QELObjCache::ClientHooks final : public ClientSave::Cache, public ClientSave::Target {
public:
    ClientHooks(QELObjCache& cache, CachePtr target) : c(cache), target(std::move(target)) {}

    // --- the client cache ---
    int32_t targetRowOf(int32_t store) override;
    void checkAgainst(int32_t store, int32_t t) override;
    void applyRow(int32_t store, int32_t& t) override;
    void keepForRevert(const std::vector<int32_t>& stores) override
    {
        if (auto s = c.session(); s && s->depth() > 0)
            c.registerRevert(c.snapshot(stores));
    }
    void rowRemoved(int32_t store) override { c.removeFromOrder(store); }
    void showTargetRow(int32_t store, int32_t t) override
    {
        std::vector<Variant> values(static_cast<std::size_t>(c.m_valueSlots));
        for (const FieldDef& f : c.m_fields) {
            if (f.kind != FieldKind::Column || f.slot < 0)
                continue;
            const int tf = target->fieldIndex(f.name);
            if (tf >= 0 && target->m_fields[std::size_t(tf)].kind == FieldKind::Column)
                values[std::size_t(f.slot)] = target->valueAt(t, tf);
        }
        Row& r = c.m_rows.row(store);
        r.values = std::move(values);
        if (r.x)
            r.x->original.clear();
        r.flags = Loaded;
    }
    void settled() override
    {
        // Written through another set than the Source: the Source reads again.
        const CachePtr& base = c.m_base;
        if (target != base && base && base->m_source->typeFields() && !base->hasPending())
            base->Refresh(true, true);
        if (c.m_cur >= c.count())
            c.m_cur = c.count() > 0 ? c.count() : -1;
    }

    // --- the target ---
    bool isSource() const override { return target == c.m_base; }
    CacheRow& row(int32_t t) override { return target->m_rows.row(t); }
    void removeRow(int32_t t) override { target->removeFromOrder(t); }
    void begin(const std::vector<int32_t>& touched) override
    {
        m_snap = target->snapshot(touched);
        m_stores = int32_t(target->m_rows.rows().size());
    }
    void save(const std::vector<int32_t>& stores) override
    {
        for (int32_t st = m_stores; st < int32_t(target->m_rows.rows().size()); ++st)
            m_snap.created.push_back(st);
        target->saveRows(stores);
        // Inside a caller's transaction that is rolled back, the target gives
        // the handed-over rows back (the rows made for them go) after its own
        // write is undone: this set keeps them pending, so a later save writes
        // them once.
        target->registerRevert(m_snap);
    }
    void undo() override { target->restore(m_snap); }

private:
    int32_t newTargetRow(int32_t store);

    QELObjCache& c;
    CachePtr target;
    Snapshot m_snap;
    int32_t m_stores = 0;
};

int32_t QELObjCache::ClientHooks::newTargetRow(int32_t store)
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
    const Row& r = c.m_rows.row(store);
    if (!r.x || r.x->links.empty())
        return t;
    for (const FieldDef& f : c.m_fields) {
        if (f.kind != FieldKind::Link || f.slot >= int(r.x->links.size()) || !r.x->links[std::size_t(f.slot)])
            continue;
        const int tf = target->fieldIndex(f.name);
        if (tf < 0 || target->m_fields[std::size_t(tf)].kind != FieldKind::Link)
            continue;
        auto& links = target->m_rows.row(t).extra().links;
        if (int(links.size()) < target->m_linkSlots)
            links.resize(std::size_t(target->m_linkSlots));
        links[std::size_t(target->m_fields[std::size_t(tf)].slot)] = r.x->links[std::size_t(f.slot)];
        if (auto link = std::dynamic_pointer_cast<QELObjCache>(r.x->links[std::size_t(f.slot)]))
            link->m_master = target;
    }
    return t;
}

void QELObjCache::ClientHooks::applyRow(int32_t store, int32_t& t)
{
    // Copies the row's changed columns (all of them for a new row) into the
    // target's row t, making t when it is -1. Columns are matched by name.
    const Row& mine = c.m_rows.row(store);
    const bool whole = t < 0 || mine.has(Added) || !mine.x || mine.x->original.empty();
    if (t < 0)
        t = newTargetRow(store);
    else if (!target->m_rows.row(t).has(Added))
        target->markChanged(t);
    const Row& r = c.m_rows.row(store);
    Row& tr = target->m_rows.row(t);
    if (int(tr.values.size()) < target->m_valueSlots)
        tr.values.resize(std::size_t(target->m_valueSlots));
    for (const FieldDef& f : c.m_fields) {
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

int32_t QELObjCache::ClientHooks::targetRowOf(int32_t store)
{
    // The row of the target that the row was copied from (-1: a new row).
    // Raises RecordDeleted when that row is gone.
    const Row& r = c.m_rows.row(store);
    if (target == c.m_base && r.x && r.x->src >= 0) {
        if (target->m_rows.row(r.x->src).has(Removed) || target->m_rows.row(r.x->src).has(Gone))
            fail(err::RecordDeleted, QStringLiteral("%1 %2").arg(c.TypeName()).arg(r.key));
        return r.x->src;
    }
    if (r.key != 0) {
        const int32_t t = target->storeForKey(r.key);
        if (t < 0)
            fail(err::RecordDeleted, QStringLiteral("%1 %2").arg(c.TypeName()).arg(r.key));
        return t;
    }
    return -1;
}

void QELObjCache::ClientHooks::checkAgainst(int32_t store, int32_t t)
{
    // The row must not have changed in the target since it was copied.
    Row& r = c.m_rows.row(store);
    if (t < 0 || !r.x || r.x->original.empty() || target->m_rows.row(t).has(Added))
        return;
    const std::span<const Variant> now = target->baseline(t);
    for (const FieldDef& f : c.m_fields) {
        if (f.kind != FieldKind::Column || f.slot < 0 || f.slot >= int(r.x->original.size()))
            continue;
        const int tf = target->fieldIndex(f.name);
        if (tf < 0)
            continue;
        const int ts = target->m_fields[std::size_t(tf)].slot;
        if (ts < 0 || ts >= int(now.size()))
            continue;
        if (!cacheparts::sameValue(now[std::size_t(ts)], r.x->original[std::size_t(f.slot)]))
            fail(err::RecordChanged, QStringLiteral("%1 %2: %3").arg(c.TypeName()).arg(r.key).arg(f.name));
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
    ClientHooks source(*this, m_base);
    int32_t t = source.targetRowOf(st);
    source.checkAgainst(st, t);
    Snapshot snap = m_base->snapshot(t >= 0 ? std::vector<int32_t>{t} : std::vector<int32_t>{});
    try {
        source.applyRow(st, t);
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

void QELObjCache::saveRowEdit()
{
    const int32_t st = currentStore();
    if (st < 0 || !m_base) {
        m_edit = EditState();
        return;
    }
    // What the hand-over changes in both caches, to take back: the Source's
    // row (or the row made for a new one) and this cache's row with its edit.
    auto before = std::make_shared<std::pair<Snapshot, Snapshot>>();
    const EditState edit = m_edit;
    const Row& r = m_rows.row(st);
    const int32_t was = r.x ? r.x->src : -1;
    before->first = snapshot({st});
    before->second = m_base->snapshot(was >= 0 ? std::vector<int32_t>{was} : std::vector<int32_t>{});
    const int32_t made = int32_t(m_base->m_rows.rows().size());
    // A row that holds its own values (being edited, or handed back by a
    // save that did not hold) goes into the Source's row first.
    pushRowEdit();
    m_edit = EditState();
    for (int32_t s = made; s < int32_t(m_base->m_rows.rows().size()); ++s)
        before->second.created.push_back(s);
    const Row& shown = m_rows.row(st);
    const int32_t src = shown.x ? shown.x->src : -1;
    if (src < 0)
        return;
    const CachePtr base = m_base;
    const auto takeBack = [edit](QELObjCache& self, QELObjCache& source, std::pair<Snapshot, Snapshot>& snaps) {
        source.restore(snaps.second);
        self.restore(snaps.first);
        self.m_edit = edit;
    };
    try {
        base->saveRows({src});
    } catch (...) {
        takeBack(*this, *base, *before);
        throw;
    }
    m_rows.row(st).key = base->m_rows.row(src).key;
    // Inside a caller's transaction that is rolled back the Source's own
    // revert puts the row back as pending first (registered earlier, run
    // earlier); then the hand-over goes, so the Source holds what the
    // database holds and the typing is this cache's again.
    if (auto s = session(); s && s->depth() > 0) {
        std::weak_ptr<QELObjCache> self = std::static_pointer_cast<QELObjCache>(shared_from_this());
        std::weak_ptr<QELObjCache> source = base;
        s->onLevelEnd([self, source, before, takeBack](bool kept) {
            if (kept)
                return;
            const auto c = self.lock();
            const auto b = source.lock();
            if (c && b)
                takeBack(*c, *b, *before);
        });
    }
}

// --- saving through the target -------------------------------------------------------------------------------

void QELObjCache::saveClient(std::vector<int32_t> stores)
{
    CachePtr target = m_saveTarget.lock();
    if (!target)
        target = m_base;
    if (target.get() == this)
        target.reset();
    ClientHooks hooks(*this, target);
    ClientSave(m_rows, hooks, target ? &hooks : nullptr).save(stores);
}

}  // namespace qel::ds
