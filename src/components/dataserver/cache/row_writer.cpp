// The save of a server cache's rows into the database (row_writer.h).
//
// A save is one transaction level (a savepoint inside a caller's
// transaction). The rights of each action are checked once (TypeAccess).
// Nobody else may have changed a row since the cache read it. Where the
// database tells whether anything was written since a change mark
// (SQLite's data version and the rows its connection wrote), the rows read
// under the mark that still holds once the save has the write lock need no
// check; the others are read back. Elsewhere (PostgreSQL) an UPDATE writes a
// row only while it still holds the values read (they are in its WHERE, with
// the conditions of the rows the user sees), and only the rows it did not
// write are read back. A row read back is locked where the database locks
// rows and compared with what the cache read, as the rows to delete are: a
// row another user changed fails with RecordChanged, one he deleted with
// RecordDeleted, and one that holds what was read in another form (a
// Boolean stored as -1) is written by its key. Only changed columns are
// updated; new rows are read back (defaults, the shared part of documents);
// the linked rows of the rows written go in the same transaction. Any
// failure rolls the level back and leaves the cache as it was.
#include "components/dataserver/cache/row_writer.h"

#include "components/dataserver/cache/cache_parts.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/rights.h"
#include "components/dataserver/access/type_access.h"
#include "components/dataserver/core/session.h"

#include <algorithm>

namespace qel::ds {

void RowWriter::write(const std::vector<int32_t>& stores)
{
    sortRows(stores);
    for (int i = 0; i < int(set.fields.size()); ++i)
        if (set.fields[std::size_t(i)].kind == FieldKind::Column)
            columns.push_back(i);
    uint16_t written = 0;   // the change mark of the rows written
    try {
        TxLevel tx(s);
        // Under the write lock, nobody else writes until the save is over.
        const std::optional<ChangeMark> now = s.backend->changeMark();
        checkUnchanged(now ? readBefore(*now) : deletes);
        deleteRows();
        updateRows(!now);
        insertRows();
        writeLinkedRows();
        // Only a save of its own transaction: a caller's may still take it back.
        if (s.depth() == 1)
            if (const std::optional<ChangeMark> after = s.backend->changeMark())
                written = c.markOf(*after);
        tx.commit();
    } catch (...) {
        for (auto& [link, id] : masterIds)
            c.restoreMasterId(*link, id);
        throw;
    }
    settle(written);
}

void RowWriter::sortRows(const std::vector<int32_t>& stores)
{
    for (int32_t st : stores) {
        const CacheRow& r = rows.row(st);
        if (r.has(Removed))
            continue;
        if (r.has(Deleted)) {
            if (!r.has(Added))
                deletes.push_back(st);
            continue;
        }
        if (r.has(Added))
            inserts.push_back(st);
        else if (r.has(Changed))
            updates.push_back(st);
        else if (c.hasPendingLinks(st))
            linksOnly.push_back(st);
    }
}

void RowWriter::checkUnchanged(const std::vector<int32_t>& stores)
{
    // What the database holds for the rows, read back in one block inside
    // the transaction (locked where the database locks rows) and compared
    // with what the cache read as the rows come in.
    cacheparts::StoresByKey asked;
    for (int32_t st : stores)
        asked.add(rows.row(st).key, st);
    if (asked.empty())
        return;
    asked.sort();
    std::vector<char> seen(asked.size(), 0);
    c.compareByKeys(asked.keys(), [&](const StoredRow& now) {
        const int32_t key = cacheparts::keyValue(now.value(reads.keyColumn()));
        const int place = asked.placeOf(key);
        if (place < 0)
            return;
        seen[std::size_t(place)] = 1;
        const std::span<const Variant> was = c.baseline(asked.storeAt(std::size_t(place)));
        for (std::size_t i = 0; i < reads.readFields().size(); ++i) {
            const FieldDef& f = set.fields[std::size_t(reads.readFields()[i])];
            if (std::size_t(f.slot) < was.size() && !cacheparts::sameStored(now, int(i), was[std::size_t(f.slot)]))
                fail(err::RecordChanged, QStringLiteral("%1 %2: %3").arg(set.type).arg(key).arg(f.name));
        }
    });
    for (std::size_t i = 0; i < asked.size(); ++i)
        if (!seen[i])
            fail(err::RecordDeleted, QStringLiteral("%1 %2").arg(set.type).arg(asked.keyAt(i)));
}

void RowWriter::deleteRows()
{
    if (deletes.empty())
        return;
    const TypeAccess a(s, set.type, right::Delete);
    for (int32_t st : deletes)
        a.remove(rows.row(st).key, false);
}

std::vector<int32_t> RowWriter::readBefore(const ChangeMark& now) const
{
    std::vector<int32_t> out;
    for (const auto* list : {&deletes, &updates})
        for (int32_t st : *list) {
            const uint16_t mark = rows.row(st).mark;
            if (!c.readUnder(mark, now))
                out.push_back(st);
        }
    return out;
}

void RowWriter::updateRows(bool checked)
{
    // Only the changed columns; rows changing the same fields share one
    // statement (known by which of the columns they change). With checked,
    // each writes its row only while the row holds every column as read (the
    // key aside) and is one the user sees; the rows not written so, and those
    // changed to what they held, are read back and compared.
    if (updates.empty())
        return;
    const TypeAccess a(s, set.type, right::Change);
    // The slot of each column the cache writes (-1: written by the server only).
    std::vector<int> slots(columns.size(), -1);
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const FieldDef& f = set.fields[std::size_t(columns[k])];
        if (f.writable && f.slot >= 0)
            slots[k] = f.slot;
    }
    // In key order: a database that locks rows takes the locks of two
    // writers in the same order.
    std::sort(updates.begin(), updates.end(), [&](int32_t x, int32_t y) { return rows.row(x).key < rows.row(y).key; });
    if (!checked) {
        writeByKey(a, updates, slots);
        return;
    }
    QStringList compared;
    std::vector<int> comparedSlots;
    for (int field : reads.readFields()) {
        const FieldDef& f = set.fields[std::size_t(field)];
        if (f.slot != set.keySlot) {
            compared << f.name;
            comparedSlots.push_back(f.slot);
        }
    }
    QHash<QByteArray, TypeAccess::UpdateStatement> statements;
    QByteArray changed(qsizetype(columns.size()), '\0');
    std::vector<int32_t> unwritten;
    std::vector<Variant> values, was;
    was.reserve(comparedSlots.size());
    for (int32_t st : updates) {
        if (!changedValues(st, slots, changed.data(), values)) {
            unwritten.push_back(st);
            continue;
        }
        const std::span<const Variant> read = c.baseline(st);
        was.clear();
        for (int slot : comparedSlots)
            was.push_back(std::size_t(slot) < read.size() ? read[std::size_t(slot)] : Variant::null());
        auto it = statements.find(changed);
        if (it == statements.end())   // a key of its own: changedValues keeps writing into changed
            it = statements.insert(QByteArray(changed.constData(), changed.size()),
                                   a.prepareUpdate(namesOf(changed), compared, reads.visibleSqlAnd(), reads.visibleBinds()));
        if (!a.updateIfUnchanged(*it, rows.row(st).key, values, was))
            unwritten.push_back(st);
    }
    if (unwritten.empty())
        return;
    // They hold what was read: written by their key.
    checkUnchanged(unwritten);
    writeByKey(a, unwritten, slots);
}

void RowWriter::writeByKey(const TypeAccess& a, const std::vector<int32_t>& stores,
                                        const std::vector<int>& slots)
{
    QHash<QByteArray, TypeAccess::UpdateStatement> statements;
    QByteArray changed(qsizetype(slots.size()), '\0');
    std::vector<Variant> values;
    values.reserve(slots.size());
    for (int32_t st : stores) {
        if (!changedValues(st, slots, changed.data(), values))
            continue;
        auto it = statements.find(changed);
        if (it == statements.end())   // a key of its own: changedValues keeps writing into changed
            it = statements.insert(QByteArray(changed.constData(), changed.size()), a.prepareUpdate(namesOf(changed)));
        a.update(*it, rows.row(st).key, values);
    }
}

bool RowWriter::changedValues(int32_t st, const std::vector<int>& slots, char* mask,
                                           std::vector<Variant>& values)
{
    const CacheRow& r = rows.row(st);
    const std::span<const Variant> read = c.baseline(st);
    values.clear();
    for (std::size_t k = 0; k < slots.size(); ++k) {
        const std::size_t slot = std::size_t(slots[k]);
        const bool differs = slots[k] >= 0 && slot < r.values.size()
                             && !(slot < read.size() && cacheparts::sameValue(r.values[slot], read[slot]));
        mask[k] = differs ? '\1' : '\0';
        if (differs)
            values.push_back(r.values[slot]);
    }
    return !values.empty();
}

QStringList RowWriter::namesOf(const QByteArray& given) const
{
    QStringList names;
    for (std::size_t k = 0; k < columns.size(); ++k)
        if (given[qsizetype(k)])
            names << set.fields[std::size_t(columns[k])].name;
    return names;
}

void RowWriter::insertRows()
{
    // The columns given (a link cache's rows get their master's ID); rows
    // giving the same columns share one statement.
    if (inserts.empty())
        return;
    const TypeAccess a(s, set.type, right::Add);
    const CacheLink& link = set.link;
    const int linkColumn = set.linkField;
    const bool addLink = linkColumn < 0 && !link.field.isEmpty() && link.masterId != 0;
    QHash<QByteArray, TypeAccess::InsertStatement> statements;
    QByteArray given(qsizetype(columns.size()), '\0');
    std::vector<Variant> values;
    values.reserve(columns.size() + 1);
    inserted.reserve(inserts.size());
    for (int32_t st : inserts) {
        const CacheRow& r = rows.row(st);
        values.clear();
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const int i = columns[k];
            const FieldDef& f = set.fields[std::size_t(i)];
            given[qsizetype(k)] = '\0';
            if (!f.writable || std::size_t(f.slot) >= r.values.size())
                continue;
            if (i == linkColumn && link.masterId != 0) {
                given[qsizetype(k)] = '\1';
                values.push_back(Variant(int(link.masterId)));
                continue;
            }
            const Variant& v = r.values[std::size_t(f.slot)];
            if (v.isNull() || v.isEmpty())
                continue;
            given[qsizetype(k)] = '\1';
            values.push_back(v);
        }
        if (addLink)
            values.push_back(Variant(int(link.masterId)));
        auto it = statements.find(given);
        if (it == statements.end()) {
            QStringList names = namesOf(given);
            if (addLink)
                names << link.field;
            it = statements.insert(given, a.prepareInsert(names));
        }
        const int32_t id = a.insert(*it, values);
        inserted.push_back(Inserted{st, id, {}});
    }
    readBackInserted();
}

void RowWriter::readBackInserted()
{
    // What the database made of the new rows (defaults, the shared part).
    std::vector<int32_t> ids;
    for (const Inserted& in : inserted)
        ids.push_back(in.id);
    QHash<int32_t, std::vector<Variant>> fresh = c.currentRows(ids);
    rows.blocks().expect(inserted.size());
    for (Inserted& in : inserted) {
        auto it = fresh.find(in.id);
        if (it == fresh.end())
            continue;
        c.takeValues(in.values, *it);
    }
}

void RowWriter::writeLinkedRows()
{
    // The linked rows of the rows written, in the same transaction; new
    // masters' rows get the new ID.
    for (int32_t st : updates)
        c.writeLinksOf(st, rows.row(st).key, masterIds);
    for (int32_t st : linksOnly)
        c.writeLinksOf(st, rows.row(st).key, masterIds);
    for (const Inserted& in : inserted)
        c.writeLinksOf(in.store, in.id, masterIds);
}

void RowWriter::settle(uint16_t mark)
{
    // Written: the rows in memory follow. Inside a caller's transaction the
    // change is taken back when that one is rolled back.
    if (s.depth() > 0) {
        std::vector<int32_t> all = deletes;
        all.insert(all.end(), updates.begin(), updates.end());
        all.insert(all.end(), inserts.begin(), inserts.end());
        c.keepForRevert(all);
    }
    for (int32_t st : deletes) {
        CacheRow& r = rows.row(st);
        rows.byKey().remove(r.key);
        r.flags = Removed;
        c.rowRemoved(st);
    }
    for (int32_t st : updates) {
        CacheRow& r = rows.row(st);
        r.flags &= uint16_t(~Changed);
        r.mark = mark;
        if (r.x)
            r.x->original.clear();
    }
    for (Inserted& in : inserted) {
        CacheRow& r = rows.row(in.store);
        r.key = in.id;
        if (!in.values.empty())
            r.values = std::move(in.values);
        else if (set.keySlot >= 0)
            r.values[std::size_t(set.keySlot)] = Variant(int(in.id));
        r.flags = uint16_t((r.flags & ~Added) | Loaded);
        r.mark = mark;
        rows.byKey().insert(in.id, in.store);
    }
    c.settled();
}

}  // namespace qel::ds
