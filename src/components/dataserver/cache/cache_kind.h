// What a record cache is (private to the cache folder), as objects the cache
// asks per operation, never per value read:
//   - its source (CacheSource): an object type read as a keyset, an SQL
//     text, the rows of another cache it shows (a client cache attached to
//     its Source), or rows its callers give (a free set); the source decides
//     how the cache opens, refreshes and reads rows, whether filter and order
//     are applied in memory, and where a save goes;
//   - its saving (CacheSaving): the rows of the set, or the one row a
//     row-edit cache (property 23) holds of its Source.
// A proxy (property 19) hands every member to the cache it stands for before
// either is asked (QELObjCache::get/set/call).
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace qel::ds {

class QELObjCache;

class CacheSource {
public:
    virtual ~CacheSource() = default;

    // --- what the source is (the questions the cache's shared code asks) ---
    // The rows are all at hand: filter and order apply in memory over the
    // rows kept before them; false for a keyset whose order the database gives.
    virtual bool inMemory() const { return true; }
    // The fields come from an object type, built when first needed.
    virtual bool typeFields() const { return false; }
    // The rows of a query: read-only, values kept as read.
    virtual bool query() const { return false; }
    // The rows come from the callers: a name set on a row becomes a field.
    virtual bool free() const { return false; }
    // SQL may be given (a query, or a set that has no source yet).
    virtual bool takesSql() const { return false; }
    // The database's defaults are shown in new rows.
    virtual bool showsDefaults() const { return true; }

    // --- what the source does ---
    virtual void open(QELObjCache& c) const = 0;
    virtual void refresh(QELObjCache& c, bool wholeSet, bool withLinks) const = 0;
    // The rows under a new order or filter.
    virtual void reselect(QELObjCache& c) const;
    // Reads the rows between the positions (end not included) not read yet;
    // n: the rows the caller asked for.
    virtual void loadRange(QELObjCache&, int /*position*/, int /*end*/, int /*n*/) const {}
    virtual void loadStores(QELObjCache&, const std::vector<int32_t>& /*stores*/) const {}
    // Whether a condition the cache cannot test itself is asked of the database.
    virtual bool findsByDatabase(const QELObjCache&) const { return false; }
    virtual std::vector<int32_t> pendingRows(QELObjCache& c) const;
    virtual bool hasPending(QELObjCache& c) const;
    // Saves the rows: into the database, or through the target of a client cache.
    virtual void save(QELObjCache& c, std::vector<int32_t> stores) const;
    // The object type of the rows.
    virtual QString typeName(const QELObjCache& c) const;
};

// The four sources; each one object for every cache.
const CacheSource& typeSource();       // an object type, a keyset when it has a key
const CacheSource& sqlSource();        // an SQL text
const CacheSource& attachedSource();   // the rows of the Source (a client cache)
const CacheSource& freeSource();       // rows from the callers

class CacheSaving {
public:
    virtual ~CacheSaving() = default;
    // Property 23.
    virtual bool rowEdit() const = 0;
    // The rows of the Source shown (Source stores), at Attach and a refresh.
    virtual std::vector<int32_t> shownRows(QELObjCache& source) const = 0;
    // Update on the row (-1: none) the cache stood on or edited.
    virtual void update(QELObjCache& c, int32_t store) const = 0;
    // UpdateBatch.
    virtual void updateBatch(QELObjCache& c) const = 0;
    // Properties 9 and -59 (the outcome kept by the cache): what is pending is saved.
    virtual void saveAll(QELObjCache& c) const = 0;
};

const CacheSaving& setSaving();       // the rows of the set
const CacheSaving& rowEditSaving();   // the one row of the Source

}  // namespace qel::ds
