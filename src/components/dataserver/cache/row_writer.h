// One save of a server cache's rows into the database (private to the cache
// folder): the rows sorted into deletes, updates, inserts and rows whose
// linked rows alone changed, checked unchanged since they were read, written
// in one transaction level, read back where the database made values, then
// settled in memory. The writer sees the cache's rows and the description of
// its fields (WriteSet) and asks the cache the rest through RowWriter::Cache.
#pragma once

#include "components/dataserver/cache/key_reader.h"
#include "components/dataserver/cache/row_store.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace qel::ds {

struct FieldDef;
struct CacheLink;
struct ChangeMark;
class QELObjCache;
class Session;
class StoredRow;
class TypeAccess;

// What a save reads of the cache it writes.
struct WriteSet {
    Session& session;
    RowStore& rows;
    const KeyReader& reads;               // prepared
    const std::vector<FieldDef>& fields;
    const QString& type;                  // the object type
    int keySlot;                          // the key's slot in a row (-1: none)
    const CacheLink& link;                // a link cache's master
    int linkField;                        // the field of link.field (-1: none)
};

class RowWriter {
public:
    // What a save asks of the cache whose rows it writes.
    class Cache {
    public:
        // The values of a row as read.
        virtual std::span<const Variant> baseline(int32_t store) = 0;
        // The rows with the keys as the database holds them, locked (compared with what was read).
        virtual void compareByKeys(std::vector<int32_t> keys, const std::function<void(const StoredRow&)>& compare) = 0;
        // The rows with the keys as read now, by key.
        virtual QHash<int32_t, std::vector<Variant>> currentRows(const std::vector<int32_t>& keys) = 0;
        // A read row into a row's slots.
        virtual void takeValues(RowValues& values, std::vector<Variant>& read) = 0;
        // Change marks: whether a row read under mark needs no check now; the index of a mark.
        virtual bool readUnder(uint16_t mark, const ChangeMark& now) const = 0;
        virtual uint16_t markOf(const ChangeMark& mark) = 0;
        // Linked rows: whether the row has changes of its own to write; writing them.
        virtual bool hasPendingLinks(int32_t store) = 0;
        virtual void writeLinksOf(int32_t store, int32_t id, std::vector<std::pair<std::shared_ptr<QELObjCache>, int32_t>>& moved) = 0;
        // A link cache given a new master ID takes the old one back (the save failed).
        virtual void restoreMasterId(QELObjCache& link, int32_t id) = 0;
        // Settling: the rows' state kept for a caller's transaction rolled
        // back, a deleted row gone from the order, the current row in range.
        virtual void keepForRevert(const std::vector<int32_t>& stores) = 0;
        virtual void rowRemoved(int32_t store) = 0;
        virtual void settled() = 0;

    protected:
        ~Cache() = default;
    };

    RowWriter(const WriteSet& set, Cache& cache) : set(set), c(cache), rows(set.rows), reads(set.reads), s(set.session) {}
    void write(const std::vector<int32_t>& stores);

private:
    using enum RowStore::RowFlag;
    struct Inserted {
        int32_t store;
        int32_t id;
        RowValues values;
    };
    void sortRows(const std::vector<int32_t>& stores);
    // The names of the column fields a row gives (one byte per column, not 0: given).
    QStringList namesOf(const QByteArray& given) const;
    // Fails unless the rows hold what the cache read (read back, locked).
    void checkUnchanged(const std::vector<int32_t>& stores);
    // The rows to delete or update not read under the change mark.
    std::vector<int32_t> readBefore(const ChangeMark& now) const;
    // Writes the changed columns of the rows by their keys alone.
    void writeByKey(const TypeAccess& a, const std::vector<int32_t>& stores, const std::vector<int>& slots);
    // The values of the row's columns (slot per column, -1 none) that differ
    // from what was read, with the mask of which; false when none does.
    bool changedValues(int32_t st, const std::vector<int>& slots, char* mask, std::vector<Variant>& values);
    void deleteRows();
    // checked: each UPDATE checks its row (the rows were not checked before).
    void updateRows(bool checked);
    void insertRows();
    void readBackInserted();
    void writeLinkedRows();
    void settle(uint16_t mark);

    const WriteSet& set;
    Cache& c;
    RowStore& rows;           // the cache's rows
    const KeyReader& reads;   // ... and its reads by key
    Session& s;
    std::vector<int> columns;   // the column fields
    std::vector<int32_t> deletes, updates, inserts, linksOnly;
    std::vector<Inserted> inserted;
    std::vector<std::pair<std::shared_ptr<QELObjCache>, int32_t>> masterIds;   // link caches given a new master ID
};

}  // namespace qel::ds
