/*
 * Decides where a record cache gets its rows and where its changes go, through two families of
 * objects without fields of their own. The cache comes in as an argument, so the state lives in
 * its rows, cursor and flags, and one static object can serve many caches. The source side opens,
 * refreshes and loads. Its base versions walk the rows at hand, while the object type works with a
 * keyset and a list of dirty rows. The saving side gathers stores, the numbers by which m_rows
 * knows its rows, and passes them to the cache's writing methods; storeAt turns a shown position
 * into such a number.
 */
#include "components/dataserver/cache/cache_kind.h"

#include "components/dataserver/cache/record_cache.h"

#include <algorithm>

namespace qel::ds {

// --- what every source shares ----------------------------------------------------------------------------

void CacheSource::reselect(QELObjCache& c) const
{
    c.rebuildInMemory();
}

std::vector<int32_t> CacheSource::pendingRows(QELObjCache& c) const
{
    // Every row is walked: the rows of an in-memory set are at hand. A row
    // shown from its Source is pending when the Source row's links are.
    // A row known by its key alone (not read yet) holds nothing.
    std::vector<int32_t> out;
    // The return for a removed row ends only that row's turn; the walk goes on, since this
    // callback gives no stop signal.
    c.m_rows.rows().forEachMade([&](int32_t st, const QELObjCache::Row& r) {
        if (r.has(RowStore::Removed))
            return;
        if (r.has(RowStore::Added) || r.has(RowStore::Changed) || r.has(RowStore::Deleted)
            || (r.x && !r.x->links.empty() && c.hasPendingLinks(st)))
            out.push_back(st);
        else if (c.m_base && r.has(RowStore::Shadow) && r.x && r.x->src >= 0 && c.m_base->hasPendingLinks(r.x->src))
            out.push_back(st);
    });
    return out;
}

bool CacheSource::hasPending(QELObjCache& c) const
{
    bool pending = false;
    // Here the callback's result steers the walk: true goes on to the next row, false stops it. A
    // removed row returns true without touching the flag, and the walk ends at the first pending
    // row, so the flag still holds that row's answer afterwards. With no rows it stays false.
    c.m_rows.rows().forEachMade([&](int32_t st, const QELObjCache::Row& r) {
        if (r.has(RowStore::Removed))
            return true;
        pending = r.has(RowStore::Added) || r.has(RowStore::Changed) || r.has(RowStore::Deleted)
                  || (r.x && !r.x->links.empty() && c.hasPendingLinks(st));
        return !pending;
    });
    return pending;
}

void CacheSource::save(QELObjCache& c, std::vector<int32_t> stores) const
{
    // A client cache has its changes carried by saveClient; other caches write their own rows. The
    // list is moved on, so it must not be used after either call.
    if (c.m_client)
        c.saveClient(std::move(stores));
    else
        c.writeRows(std::move(stores));
}

QString CacheSource::typeName(const QELObjCache& c) const
{
    return c.m_type;
}

// --- an object type ------------------------------------------------------------------------------------------

class TypeSource final : public CacheSource {
public:
    bool inMemory() const override { return false; }
    bool typeFields() const override { return true; }
    void open(QELObjCache& c) const override { c.openType(); }
    void refresh(QELObjCache& c, bool wholeSet, bool withLinks) const override
    {
        // withLinks matters only for the single row; a refresh of the whole set ignores it.
        if (wholeSet)
            c.refreshSet();
        else
            c.refreshRow(withLinks);
    }
    void reselect(QELObjCache& c) const override
    {
        // The keys are read only when reselectFirstBlock reports that it could not do the work.
        if (!c.reselectFirstBlock())
            c.readKeys();
    }
    void loadRange(QELObjCache& c, int position, int end, int n) const override
    {
        // Without a keyset there is no block to read by position, so the call does nothing.
        if (c.m_keyset)
            c.readBlockAt(position, end, n);
    }
    void loadStores(QELObjCache& c, const std::vector<int32_t>& stores) const override
    {
        if (c.m_keyset)
            c.readStores(stores);
    }
    bool findsByDatabase(const QELObjCache& c) const override { return c.m_keyset; }
    std::vector<int32_t> pendingRows(QELObjCache& c) const override
    {
        // Server caches note the rows that may hold changes: a large set
        // with a few changes is not walked whole.
        std::vector<int32_t> out;
        // This is the cache's own list, taken by reference: the call sorts it, drops duplicates
        // and replaces it, although the source object is const. A row that was never noted here is
        // not found.
        std::vector<int32_t>& dirty = c.m_rows.dirty();
        std::sort(dirty.begin(), dirty.end());
        dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
        // Collects what stays noted for the next call. A row with links stays even when nothing is
        // pending now, because its links are asked again each time. A row without links stays only
        // while it is added, changed or deleted. For example, with {7, 3, 7} noted, 3 changed and
        // without links, and 7 holding links with nothing pending, the result is {3} and the list
        // becomes {3, 7}.
        std::vector<int32_t> keep;
        for (int32_t st : dirty) {
            const QELObjCache::Row& r = c.m_rows.row(st);
            if (r.has(RowStore::Removed))
                continue;
            const bool links = r.x && !r.x->links.empty();
            if (links)
                keep.push_back(st);
            if (r.has(RowStore::Added) || r.has(RowStore::Changed) || r.has(RowStore::Deleted)
                || (links && c.hasPendingLinks(st))) {
                out.push_back(st);
                // A row with links was already kept above; the test stops it from being listed
                // twice.
                if (!links)
                    keep.push_back(st);
            }
        }
        dirty.swap(keep);
        return out;
    }
    // Goes through the same list, so asking the question also tidies it.
    bool hasPending(QELObjCache& c) const override { return !pendingRows(c).empty(); }
};

// --- an SQL text ----------------------------------------------------------------------------------------------

class SqlSource final : public CacheSource {
public:
    bool query() const override { return true; }
    bool takesSql() const override { return true; }
    bool showsDefaults() const override { return false; }
    void open(QELObjCache& c) const override { c.openSql(); }
    void refresh(QELObjCache& c, bool wholeSet, bool) const override
    {
        // A single row of a query is not read again; only a refresh of the whole set runs the
        // text.
        if (!wholeSet)
            return;
        const int old = c.m_cur;
        c.openSql();
        // Keeps the cursor near its old place, using the count after the new read. From 7 with 5
        // rows left it goes to 4, and from -1 with 5 rows to 0. With no rows both limits are -1; a
        // lower limit of 0 would then lie above the upper one, which std::clamp does not allow.
        c.m_cur = std::clamp(old, c.count() > 0 ? 0 : -1, c.count() - 1);
    }
};

// --- the rows of the Source -----------------------------------------------------------------------------------

class AttachedSource final : public CacheSource {
public:
    void open(QELObjCache& c) const override
    {
        if (c.m_base)
            c.Attach(c.m_base);
    }
    void refresh(QELObjCache& c, bool wholeSet, bool withLinks) const override
    {
        c.refreshAttached(wholeSet, withLinks);
    }
    void loadRange(QELObjCache& c, int position, int end, int) const override
    {
        // Turns shown positions into stores; positions 10 to 13 give the stores at 10, 11 and 12.
        std::vector<int32_t> stores;
        for (int p = position; p < end; ++p)
            stores.push_back(c.m_rows.storeAt(p));
        c.loadStores(stores);
    }
    void loadStores(QELObjCache& c, const std::vector<int32_t>& stores) const override
    {
        // The Source reads the rows shown from it.
        if (!c.m_base)
            return;
        // Store numbers differ between the two caches, so each is translated through the row's
        // src. If row 2 is a shadow of Source row 9 and row 5 was added here, {2, 5} becomes {9}:
        // a row with no Source row behind it has nothing to read there.
        std::vector<int32_t> src;
        for (int32_t st : stores) {
            const QELObjCache::Row& r = c.m_rows.row(st);
            if (r.has(RowStore::Shadow) && r.x && r.x->src >= 0)
                src.push_back(r.x->src);
        }
        c.m_base->loadStores(src);
    }
    void save(QELObjCache& c, std::vector<int32_t> stores) const override { c.saveClient(std::move(stores)); }
    QString typeName(const QELObjCache& c) const override
    {
        // A type set on this cache wins; the Source is asked only when there is none.
        if (c.m_type.isEmpty() && c.m_base)
            return c.m_base->TypeName();
        return c.m_type;
    }
};

// --- rows from the callers ------------------------------------------------------------------------------------

class FreeSource final : public CacheSource {
public:
    bool free() const override { return true; }
    bool takesSql() const override { return true; }
    void open(QELObjCache& c) const override
    {
        // Rows are cleared only on the first open. Opening again keeps what the callers have put
        // in.
        if (!c.m_open) {
            c.resetRows();
            c.m_open = true;
        }
    }
    // There is nowhere to read the rows from again, so a refresh leaves them as they are.
    void refresh(QELObjCache&, bool, bool) const override {}
};

const CacheSource& typeSource()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // The other accessors work the same way.
    static const TypeSource kind;
    return kind;
}

const CacheSource& sqlSource()
{
    static const SqlSource kind;
    return kind;
}

const CacheSource& attachedSource()
{
    static const AttachedSource kind;
    return kind;
}

const CacheSource& freeSource()
{
    static const FreeSource kind;
    return kind;
}

// --- saving ---------------------------------------------------------------------------------------------------

class SetSaving final : public CacheSaving {
    // The rows of one head (a document's rows) come whole in one statement
    // when a client shows them all: in place of the stream of the keys after
    // the first block and the reads of those rows by key. Rows added or
    // changed here and not saved keep the set as it is.
    static void readRowsOfHead(QELObjCache& source)
    {
        if (!source.m_linked || !source.m_keys.pending() || source.m_keys.streaming() || source.hasPending())
            return;
        // The current row is noted by store, along with whether the cursor stood before the first
        // row, because the read replaces the block the cursor refers to. stayOn puts it back only
        // when the read succeeded.
        const int32_t cur = source.currentStore();
        const bool beforeFirst = source.m_cur < 0;
        if (source.readFirstBlock(0))
            source.stayOn(cur, beforeFirst);
    }

public:
    bool rowEdit() const override { return false; }
    std::vector<int32_t> shownRows(QELObjCache& source) const override
    {
        // Must come before the count is taken, since it can change which rows the set holds.
        readRowsOfHead(source);
        std::vector<int32_t> out;
        out.reserve(std::size_t(source.count()));
        for (int p = 0; p < source.count(); ++p)
            out.push_back(source.m_rows.storeAt(p));
        return out;
    }
    void update(QELObjCache& c, int32_t st) const override
    {
        if (st < 0)
            return;
        const QELObjCache::Row& r = c.m_rows.row(st);
        // Worked out before writeRows runs, so nothing is read from the row once the write has
        // begun.
        const bool pending = r.has(RowStore::Added) || r.has(RowStore::Changed) || r.has(RowStore::Deleted)
                             || c.hasPendingLinks(st);
        // During a batch the row is left pending, and updateBatch picks it up later with the
        // others. A read-only cache writes nothing here.
        if (!c.m_batch && pending && !c.m_readOnly)
            c.writeRows({st});
    }
    void updateBatch(QELObjCache& c) const override { c.saveRows(c.pendingRows()); }
    void saveAll(QELObjCache& c) const override
    {
        // The edit state is reset first, then the pending rows are gathered and saved.
        c.m_edit = QELObjCache::EditState();
        c.saveRows(c.pendingRows());
    }
};

// Holds at most one row of the Source, and its changes go into that row rather than straight to
// the database.
class RowEditSaving final : public CacheSaving {
public:
    bool rowEdit() const override { return true; }
    std::vector<int32_t> shownRows(QELObjCache& source) const override
    {
        // A Source without a current row gives an empty list, not a list holding -1.
        const int32_t src = source.currentStore();
        return src >= 0 ? std::vector<int32_t>{src} : std::vector<int32_t>{};
    }
    // Into the Source's row, as a pending change there.
    void update(QELObjCache& c, int32_t st) const override
    {
        // The store only tells whether there is a row; pushRowEdit takes no row number, as the
        // cache holds just the one.
        if (st >= 0)
            c.pushRowEdit();
    }
    void updateBatch(QELObjCache& c) const override { c.SaveAll(); }
    // The row goes into the Source's row, which the Source saves.
    void saveAll(QELObjCache& c) const override { c.saveRowEdit(); }
};

const CacheSaving& setSaving()
{
    static const SetSaving kind;
    return kind;
}

const CacheSaving& rowEditSaving()
{
    static const RowEditSaving kind;
    return kind;
}

}  // namespace qel::ds
