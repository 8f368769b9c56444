// Writing a server cache: what is pending, the values a save compares, and
// the cache's side of a save into the database (RowWriter, row_writer.h).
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
#include "components/dataserver/cache/record_cache.h"

#include "components/dataserver/cache/cache_parts.h"
#include "components/dataserver/cache/row_writer.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/rights.h"
#include "components/dataserver/access/type_access.h"
#include "components/dataserver/core/session.h"


#include <algorithm>

namespace qel::ds {

bool cacheparts::sameValue(const Variant& a, const Variant& b)
{
    // The common cases first: a key or number against one of its kind, a
    // text against a text (often the very copy an edit kept).
    if (a.kind() == b.kind()) {
        if (a.kind() == Variant::Kind::Long)
            return a.rawLong() == b.rawLong();
        if (a.kind() == Variant::Kind::String) {
            const QString& x = a.stringRef();
            const QString& y = b.stringRef();
            return x.size() == y.size() && (x.constData() == y.constData() || x == y);
        }
    }
    if (a.isNull() || a.isEmpty() || b.isNull() || b.isEmpty())
        return (a.isNull() || a.isEmpty()) == (b.isNull() || b.isEmpty());
    if (a.kind() == Variant::Kind::ByteArray || b.kind() == Variant::Kind::ByteArray)
        return a.kind() == b.kind() && a.byteArray() == b.byteArray();
    if (a.isObject() || b.isObject())
        return Variant::sameObject(a, b);
    if (a.isString() || b.isString())
        return a.isString() && b.isString() && a.stringRef() == b.stringRef();
    try {
        const std::optional<int> c = Variant::compare(a, b, false);
        return c && *c == 0;
    } catch (const Error&) {
        return false;
    }
}

bool cacheparts::sameStored(const StoredRow& now, int column, const Variant& was)
{
    if (was.isNull() || was.isEmpty()) {
        if (now.isNull(column))
            return true;
    } else if (was.isString()) {
        if (const std::optional<bool> same = now.equalsText(column, was.stringRef()))
            return *same;
    }
    return sameValue(now.value(column), was);
}

// --- pending changes ------------------------------------------------------------------------------

bool QELObjCache::hasPending()
{
    return m_source->hasPending(*this);
}

std::vector<int32_t> QELObjCache::pendingRows()
{
    return m_source->pendingRows(*this);
}

bool QELObjCache::writable() const
{
    return m_source->typeFields() && !m_readOnly && m_session;
}

void QELObjCache::saveRows(const std::vector<int32_t>& stores)
{
    m_source->save(*this, stores);
}

// --- writing a server cache ----------------------------------------------------------------------------

// What a save of the cache's rows asks of it.
class QELObjCache::WriteHooks final : public RowWriter::Cache {
public:
    explicit WriteHooks(QELObjCache& cache) : m_c(cache) {}
    std::span<const Variant> baseline(int32_t store) override { return m_c.baseline(store); }
    void compareByKeys(std::vector<int32_t> keys, const std::function<void(const StoredRow&)>& compare) override
    {
        m_c.compareByKeys(std::move(keys), compare);
    }
    QHash<int32_t, std::vector<Variant>> currentRows(const std::vector<int32_t>& keys) override
    {
        return m_c.currentRows(keys);
    }
    void takeValues(RowValues& values, std::vector<Variant>& read) override { m_c.takeValues(values, read); }
    bool readUnder(uint16_t mark, const ChangeMark& now) const override { return m_c.m_keys.readUnder(mark, now); }
    uint16_t markOf(const ChangeMark& mark) override { return m_c.m_keys.markOf(mark); }
    bool hasPendingLinks(int32_t store) override { return m_c.hasPendingLinks(store); }
    void writeLinksOf(int32_t store, int32_t id, std::vector<std::pair<CachePtr, int32_t>>& moved) override
    {
        m_c.writeLinksOf(store, id, moved);
    }
    void restoreMasterId(QELObjCache& link, int32_t id) override
    {
        link.m_link.masterId = id;
        link.m_fixedValue = id;
    }
    void keepForRevert(const std::vector<int32_t>& stores) override { m_c.registerRevert(m_c.snapshot(stores)); }
    void rowRemoved(int32_t store) override
    {
        m_c.removeFromOrder(store);
        m_c.dropLinks(store);
    }
    void settled() override
    {
        if (m_c.m_cur >= m_c.m_rows.known() && m_c.m_cur >= m_c.count())
            m_c.m_cur = m_c.count() > 0 ? m_c.count() : -1;
    }

private:
    QELObjCache& m_c;
};

void QELObjCache::writeRows(std::vector<int32_t> stores)
{
    if (stores.empty())
        return;
    if (!writable()) {
        if (m_source->query())
            fail(err::NotSupported, QStringLiteral("the rows of a query cannot be written"));
        fail(err::PermissionDenied, QStringLiteral("%1 was opened read-only").arg(TypeName()));
    }
    requireSession();
    m_session->requireUser();
    m_session->requireWritable();
    if (m_linked && m_link.masterId == 0)
        fail(err::BadArgument, QStringLiteral("the rows of %1 are written with their master row").arg(m_type));
    // The order of a count whose keys all came is made first: the rows
    // written now are not among the keys it read.
    if (m_keys.handingOver())
        finishKeyStream();
    // The set's count changes with the write: it is read again when asked.
    m_keys.setCounted(-1);
    if (!m_reads.prepared())
        prepareReads();
    const WriteSet set{*m_session, m_rows,     m_reads, m_fields, m_type, m_keySlot, m_link,
                       m_link.field.isEmpty() ? -1 : fieldIndex(m_link.field)};
    WriteHooks hooks(*this);
    RowWriter(set, hooks).write(stores);
}

}  // namespace qel::ds
