// Reading a record cache's rows: making and opening a source, the fields of
// an object type, keys and blocks of rows, Refresh, Order and Filter.
//
// Reading an object type with a key is a keyset: Open reads the first rows
// whole, the keys in the set's order (one small column) when a caller needs
// them, the other rows in blocks by key when first needed ("WHERE ID IN
// (...)", padded to a few fixed sizes so the prepared statements are
// reused). No statement stays open between calls, so the cache never holds
// a read lock that would keep other users from writing; once the keys are
// read, positioning anywhere, MoveLast, RecordCount and bookmarks need no
// further reads. Sources without a key (stored queries, SQL texts) are read
// whole at Open.
#include "components/dataserver/cache/record_cache.h"

#include "components/dataserver/cache/link_order.h"
#include "components/dataserver/cache/order_place.h"

#include "components/dataserver/cache/cache_parts.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/core/user_columns.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/rights.h"
#include "components/dataserver/access/type_access.h"
#include "components/dataserver/server/server.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/access/sql_gate.h"
#include "components/sql/sql.h"

#include <QtCore/QSet>

#include <algorithm>
#include <limits>

namespace qel::ds {

using cacheparts::keyValue;

namespace {

// The order of a keyed set as the database reads it: the caller's text (a
// linked set without one keeps the order its rows are numbered in) with its
// fields through reference links turned into sub-queries.
// fieldsOf: the cache's typeFields.
QString databaseOrder(const QELObjCache& c, const std::function<CachePtr(const QString&)>& fieldsOf, const TypeAccess& a,
                 const QString& orderText, bool linked)
{
    QString text = orderText;
    if (text.isEmpty() && linked && a.column(QStringLiteral("SortNo")))
        text = QStringLiteral("SortNo");
    return orderOverLinks(a.session(), c, fieldsOf, text, a.table().name, a.table().key);
}

// Whether the order's first term goes through a reference link: no index
// serves its sub-query, so the database sorts the whole set for every
// statement in that order.
bool firstTermThroughLink(const QELObjCache& c, const QString& order)
{
    const QString first = order.section(QLatin1Char(','), 0, 0).trimmed().section(QLatin1Char(' '), 0, 0);
    return first.contains(QLatin1Char('.')) && isReferencePath(c, first.split(QLatin1Char('.')));
}

bool readLooksLikeSql(const QString& text)
{
    const QString t = text.trimmed();
    return t.contains(QLatin1Char(' ')) || t.startsWith(QLatin1Char('(')) || t.contains(QLatin1Char('\n'));
}

}  // namespace

int cacheparts::blockBucket(int n)
{
    int b = 64;
    while (b < n)
        b *= 2;
    return std::min(b, kMaxBlock);
}

int cacheparts::unreadFrom(const RowStore& rows, int position, int step, int limit)
{
    const std::vector<int32_t>& placed = rows.placed();
    int unread = 0;
    for (int p = position; p >= 0 && p < rows.known() && unread <= limit; p += step) {
        const int32_t st = placed[std::size_t(p)];
        if (st < 0 || !rows.rows().made(std::size_t(st)) || !rows.row(st).has(RowStore::Loaded | RowStore::Added))
            ++unread;
    }
    return unread;
}

// --- making and opening -----------------------------------------------------------------------

CachePtr QELObjCache::createServer(const std::shared_ptr<QELServ>& server, const QString& source)
{
    if (!server || !server->session())
        fail(err::NotConnected);
    const QString src = source.trimmed();
    if (src.compare(QLatin1String("QELObjCache"), Qt::CaseInsensitive) == 0) {
        CachePtr c = createClient();
        c->m_server = server;
        c->m_session = server->session();
        return c;
    }
    auto c = std::make_shared<QELObjCache>();
    c->m_server = server;
    c->m_session = server->session();
    c->requireSession();
    c->m_session->requireUser();
    if (src.compare(QLatin1String("IQELObject"), Qt::CaseInsensitive) == 0) {
        c->m_source = &sqlSource();   // the SQL text comes later
    } else if (src.compare(QLatin1String("IQELObjectProxy"), Qt::CaseInsensitive) == 0) {
        c->m_source = &freeSource();  // property 19 names the cache it stands for
    } else if (const ObjectType* t = c->m_session->findObjectType(src)) {
        c->m_source = &typeSource();
        c->m_type = t->name;
    } else if (readLooksLikeSql(src)) {
        c->m_source = &sqlSource();
        c->m_sql = src;
    } else {
        fail(err::UnknownObjectType, src);
    }
    return c;
}

CachePtr QELObjCache::openServer(const std::shared_ptr<QELServ>& server, const QString& source, const QString& order,
                                 const QString& filter, const QString& fields, int mode)
{
    CachePtr c = createServer(server, source);
    c->m_mode = mode;
    // Modes 1 and 3 read; the others read and write.
    c->m_readOnly = mode == 1 || mode == 3;
    c->m_orderText = order.trimmed();
    c->m_filterText = filter.trimmed();
    for (const QString& f : fields.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!f.trimmed().isEmpty())
            c->m_fieldList << f.trimmed();
    c->Open();
    return c;
}

void QELObjCache::setSQL(const QString& text)
{
    if (!m_source->takesSql())
        fail(err::BadArgument, QStringLiteral("SQL belongs to a cache of a query (IQELObject)"));
    m_source = &sqlSource();
    m_sql = text;
}

void QELObjCache::PrepareFields(const QStringList& fields)
{
    m_fieldList.clear();
    for (const QString& f : fields)
        if (!f.trimmed().isEmpty())
            m_fieldList << f.trimmed();
    if (m_source->typeFields()) {
        m_fields.clear();
        m_fieldIndex.clear();
        if (m_open)
            Open();
    }
}

void QELObjCache::Open()
{
    if (!m_members->ownRows())
        return;
    m_source->open(*this);
}

void QELObjCache::clearFields()
{
    m_fields.clear();
    m_fieldIndex.clear();
    m_fieldsObject.reset();
    m_valueSlots = 0;
    m_linkSlots = 0;
    m_keySlot = -1;
}

void QELObjCache::buildTypeFields()
{
    requireSession();
    const TypeAccess a(*m_session, m_type, right::Read);
    const LiveTable& t = a.table();
    clearFields();
    m_keyset = !t.key.isEmpty() && !a.type().has(tableflag::Query);
    if (a.type().has(tableflag::Query) || t.key.isEmpty())
        m_readOnly = true;
    const QStringList links = addTypeColumns(a);
    addLinkFields(a, links);
    for (const QString& l : links)
        if (fieldIndex(l) < 0)
            fail(err::NoSuchColumn, m_type + QLatin1Char('.') + l);
    m_reads.clear();
}

void QELObjCache::addColumnField(const TypeAccess& a, const LiveColumn& lc)
{
    if (fieldIndex(lc.column.name) >= 0)
        return;
    FieldDef f;
    f.name = lc.column.name;
    f.kind = FieldKind::Column;
    f.type = lc.column.type;
    f.daoType = daoTypeCode(lc.column.type);
    f.size = lc.column.size;
    const bool isKey = lc.column.name.compare(a.table().key, Qt::CaseInsensitive) == 0;
    f.writable = !m_readOnly && !isKey && lc.column.type != ColumnType::Id && !lc.column.has(colflag::ReadOnly);
    f.attributes = (isKey ? fieldattr::Key : 0) | (f.writable ? fieldattr::Updatable : 0);
    f.slot = m_valueSlots++;
    if (isKey)
        m_keySlot = f.slot;
    indexField(f.name, int(m_fields.size()));
    m_fields.push_back(std::move(f));
}

QStringList QELObjCache::addTypeColumns(const TypeAccess& a)
{
    // Every column but secret ones, or the key and the columns of the field
    // list; the answer is the links the field list asks for.
    const LiveTable& t = a.table();
    QStringList links;
    if (m_fieldList.isEmpty()) {
        for (const LiveColumn& lc : t.columns)
            if (!lc.column.has(colflag::Secret))
                addColumnField(a, lc);
        return links;
    }
    if (const LiveColumn* k = a.column(t.key))
        addColumnField(a, *k);
    for (const QString& name : m_fieldList) {
        const QString head = name.section(QLatin1Char('.'), 0, 0).trimmed();
        if (const LiveColumn* c = a.column(head)) {
            if (!name.contains(QLatin1Char('.')))
                addColumnField(a, *c);
            continue;
        }
        // A reference link needs its ID column (an administrator's link its link column).
        if (const LiveColumn* id = a.column(QStringLiteral("ID") + head); id && !id->column.references.isEmpty())
            addColumnField(a, *id);
        else if (const LiveColumn* own = a.column(usercolumns::linkColumnOf(head)))
            addColumnField(a, *own);
        links << head;
    }
    return links;
}

void QELObjCache::openType()
{
    requireSession();
    m_session->requireUser();
    // The fields are made anew: the structure or the field list may have changed.
    buildTypeFields();
    resetRows();
    m_open = true;
    // The first rows are shown at once; the keys after them are read when
    // a caller needs them (RecordCount, MoveLast, reading on).
    if (!readFirstBlock())
        readKeys();
    m_cur = m_rows.known() > 0 ? 0 : -1;
    if (m_cur >= 0)
        ensureLoaded(0, 1);
}

bool QELObjCache::readFirstBlock(int limit)
{
    // The rows of the first block in the set's order, read whole: one
    // statement with the conditions and order of the keys and a limit. When
    // they are all the set has, the set is complete.
    if (!m_keyset || m_rowLimit > 0 || (m_linked && m_fixedValue == 0))
        return false;
    Session& s = *m_session;
    const TypeAccess a(s, m_type, right::Read);
    if (!m_reads.prepared())
        prepareReads();
    if (m_reads.keyColumn() < 0)
        return false;
    const WhereClause w = setWhere(a);
    Binds binds = w.binds;
    const QString sql = m_reads.readSql() + w.text() + orderSql(a, binds)
                        + (limit > 0 ? s.backend->dialect().limit(limit) : QString());
    m_keys.readFirst(s, m_reads, m_fields, m_valueSlots, sql, binds, limit);
    return true;
}

bool QELObjCache::reselectFirstBlock()
{
    // Rows added here and not saved yet stay at the end of the whole order,
    // so a set holding any is read whole, as is one with a row limit.
    if (!m_keyset || m_rowLimit > 0 || (m_linked && m_fixedValue == 0) || hasPending())
        return false;
    const int32_t cur = currentStore();
    const int32_t key = cur >= 0 ? m_rows.row(cur).key : 0;
    m_keys.stop();
    m_reads.clear();
    m_heldBack = -1;
    if (key != 0) {
        // The list stays on its row, most often one near the top: the first
        // keys alone (their rows are read by key as they are shown), one
        // ordering the database stops early; a row further down is placed
        // by the stream of the keys (placeOf).
        readFirstKeys(Keyset::kFirstKeys);
        return true;
    }
    if (!readFirstBlock())
        return false;
    m_keys.restartBlocks(m_rows.known());
    return true;
}

void QELObjCache::readFirstKeys(int limit)
{
    requireSession();
    Session& s = *m_session;
    const TypeAccess a(s, m_type, right::Read);
    Binds binds;
    const QString sql = keysSql(a, binds) + s.backend->dialect().limit(limit);
    m_keys.readFirstKeys(s, sql, binds, limit);
}

int QELObjCache::TotalCount()
{
    requireOpen();
    if (!m_keys.pending())
        return m_rows.known();
    if (m_keys.counted() < 0) {
        requireSession();
        const TypeAccess a(*m_session, m_type, right::Read);
        m_keys.setCounted(countInSet(*m_session, a, setWhere(a)));
    }
    return std::max(m_rows.known(), m_keys.counted());
}

int QELObjCache::placeOf(int32_t store)
{
    if (store < 0)
        return -1;
    const int p = m_rows.positionOf(store);
    if (p >= 0 || !m_keys.pending() || m_rows.row(store).has(Removed))
        return p;
    return placeOfKey(m_rows.row(store).key);
}

int QELObjCache::placeOfKey(int32_t key)
{
    // The keys are read a slice at a time until the key came; the order
    // read so far becomes the rows known (its first places are the whole
    // order's), the rest stays pending.
    constexpr int kSlice = 4096;
    const int32_t cur = m_cur >= 0 && m_cur < m_rows.known() ? m_rows.storeAt(m_cur) : -1;
    const bool beforeFirst = m_cur < 0;
    if (m_keys.pending() && !m_keys.streaming() && m_rows.known() < Keyset::kFirstKeys && !hasPending()) {
        // A row near the top (the common case) comes with the first keys
        // alone: a limited read the database orders without ordering all.
        readFirstKeys(Keyset::kFirstKeys);
        stayOn(cur, beforeFirst);
        const int p = m_rows.positionOf(m_rows.byKey().value(key, -1));
        if (p >= 0 || !m_keys.pending())
            return p;
    }
    // Placing a row by the database (the last keys, a count of the rows
    // before it, the keys around it) costs a sort of the whole set each
    // where the order's first term goes through a link: there the keys
    // come in one ordered read instead, up to the row (below).
    if (m_keys.pending() && !m_keys.streaming() && !hasPending() && !m_rows.hasGap()
        && !firstTermThroughLink(*this, m_orderText)) {
        requireSession();
        const TypeAccess a(*m_session, m_type, right::Read);
        Binds binds;
        const QString sql = keysSql(a, binds);
        const auto limit = [this](int rows, int offset) { return m_session->backend->dialect().limit(rows, offset); };
        // The keys of a gap, or of its first part, and the key after it or
        // before it: that it is the same key tells no row came or went
        // before it meanwhile, else every key is read again.
        const auto fill = [this, sql, binds, limit](int gapFrom, int gapTo) {
            requireSession();
            if (!m_keys.fillGap(*m_session, sql, binds, limit, gapFrom, gapTo))
                readKeysAtOnce();
        };
        // A row near the end (the order turned round) comes with the last
        // keys, read backwards (limited, as the first), and the set's count;
        // the places between are a gap.
        Binds back;
        const QString lastSql = keysSql(a, back, true) + limit(Keyset::kFirstKeys, 0);
        const std::vector<int32_t> last = m_keys.lastKeys(*m_session, lastSql, back);
        if (std::find(last.begin(), last.end(), key) != last.end()) {
            if (!m_keys.placeLastKeys(last, TotalCount(), fill))
                readKeysAtOnce();
        } else {
            // Further in: the database counts the rows before it (by an
            // index range open at one end where the order's first term has
            // an index), and the keys from a little before it on come in
            // one ordered read (the places between the rows known and them
            // are a gap).
            const auto fieldsOf = [this](const QString& type) { return typeFields(type); };
            const int place = placeInOrder(*m_session, a, setWhere(a),
                                           databaseOrder(*this, fieldsOf, a, m_orderText, m_linked), key);
            if (place < 0)
                return -1;
            if (place >= m_rows.known()) {
                const int from = std::max(m_rows.known(), place - Keyset::kFirstKeys / 2);
                m_keys.readKeysAfterGap(*m_session, sql + limit(Keyset::kFirstKeys, from), binds, from,
                                        Keyset::kFirstKeys, fill);
            }
        }
        stayOn(cur, beforeFirst);
        const int p = m_rows.positionOf(m_rows.byKey().value(key, -1));
        if (p >= 0 || !m_keys.pending())
            return p;
    }
    std::size_t seen = 0;
    bool came = false;
    while (m_keys.pending()) {
        if (!m_keys.streaming())
            startKeyStream();
        if (!m_keys.streaming())
            break;
        int read = 0;
        const RowStream::State state = m_keys.slice(kSlice, read, true);
        if (state == RowStream::State::Done) {
            finishKeyStream();
            break;
        }
        if (state == RowStream::State::Lost) {
            readKeysAtOnce();
            break;
        }
        const std::size_t streamed = m_keys.streamedCount();
        for (; !came && seen < streamed; ++seen)
            came = m_rows.rows().keyOf(std::size_t(m_keys.streamedStore(seen))) == key;
        if (came && streamed >= std::size_t(m_rows.known())) {
            m_rows.setOrder(m_keys.streamedOrder());
            stayOn(cur, beforeFirst);
            break;
        }
    }
    const int32_t st = m_rows.byKey().value(key, -1);
    return st >= 0 ? m_rows.positionOf(st) : -1;
}

void QELObjCache::completeKeys()
{
    // The rest of a count under way, or the whole of one, at once.
    while (m_keys.pending()) {
        if (!m_keys.streaming())
            startKeyStream();
        if (!m_keys.streaming())
            return;   // the count completed while it began
        CountSlice(std::numeric_limits<int>::max());
    }
}

void QELObjCache::stayOn(int32_t store, bool beforeFirst)
{
    const int p = store >= 0 ? m_rows.positionOf(store) : -1;
    m_cur = p >= 0 ? p : (beforeFirst ? -1 : std::min(m_cur, m_rows.known()));
}

void QELObjCache::readKeysAtOnce()
{
    // The keys of the whole set; the rows read already keep their stores
    // and the current row its place.
    m_keys.stop();
    const int32_t st = m_cur >= 0 && m_cur < m_rows.known() ? m_rows.storeAt(m_cur) : -1;
    const bool beforeFirst = m_cur < 0;
    const int loaded = m_rows.known();
    readKeys();
    stayOn(st, beforeFirst);
    if (m_keys.lastLoadEnd() < 0)
        m_keys.setLastLoadEnd(loaded);
}

int QELObjCache::CountSlice(int maxKeys)
{
    if (!m_keys.pending())
        return -1;
    requireSession();
    if (!m_keys.streaming())
        startKeyStream();
    int read = 0;
    switch (m_keys.slice(maxKeys, read)) {
    case RowStream::State::More: return read;
    case RowStream::State::Done: finishKeyStream(); return -1;
    case RowStream::State::Lost: break;
    }
    // The connection wrote meanwhile: the keys are read again, at once.
    readKeysAtOnce();
    return -1;
}

void QELObjCache::startKeyStream()
{
    Session& s = *m_session;
    s.requireOpen();
    const TypeAccess a(s, m_type, right::Read);
    Binds binds;
    const QString sql = keysSql(a, binds);
    m_keys.startStream(s, sql, binds);
}

void QELObjCache::finishKeyStream()
{
    // The order the stream read; the current row keeps its place.
    const int32_t cur = m_cur >= 0 && m_cur < m_rows.known() ? m_rows.storeAt(m_cur) : -1;
    const bool beforeFirst = m_cur < 0;
    const int loaded = m_rows.known();
    m_heldBack = -1;
    m_keys.finishStream();
    m_reads.clear();
    m_keys.restartBlocks(loaded);
    if (cur >= 0 && m_cur < m_rows.known() && m_rows.order()[std::size_t(m_cur)] == cur)
        return;
    stayOn(cur, beforeFirst);
}

QString QELObjCache::keysSql(const TypeAccess& a, Binds& binds, bool reversed)
{
    const WhereClause w = setWhere(a);
    binds = w.binds;
    return QStringLiteral("SELECT ") + a.keySql() + QStringLiteral(" FROM ") + m_session->q(a.table().name) + w.text()
           + orderSql(a, binds, reversed);
}

WhereClause QELObjCache::setWhere(const TypeAccess& a)
{
    Session& s = *m_session;
    WhereClause w = a.visibleRows(filterOverLinks(m_filterText, a.table().key));
    const QString table = a.table().name;
    w.add(gate::condition(s, table, m_props.value(cacheprop::ExtraCondition).toText()));
    w.add(gate::condition(s, table, m_props.value(cacheprop::ArchiveCondition).toText()));
    if (!m_fixedColumn.isEmpty()) {
        const LiveColumn* c = a.column(m_fixedColumn);
        if (!c)
            fail(err::NoSuchColumn, m_type + QLatin1Char('.') + m_fixedColumn);
        w.addOwn(s.q(c->column.name) + QStringLiteral(" = ?"), {QVariant(m_fixedValue)});
    }
    return w;
}

QString QELObjCache::orderSql(const TypeAccess& a, Binds& binds, bool reversed)
{
    Session& s = *m_session;
    const auto fieldsOf = [this](const QString& type) { return typeFields(type); };
    const QString text = databaseOrder(*this, fieldsOf, a, m_orderText, m_linked);
    const QString table = a.table().name;
    const Translated order = !a.hasKey() ? gate::order(s, table, text)
                             : reversed  ? gate::reversedKeyedOrder(s, table, text, a.keySql())
                                         : gate::keyedOrder(s, table, text, a.keySql());
    binds.insert(binds.end(), order.binds.begin(), order.binds.end());
    return order.sql.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order.sql;
}

void QELObjCache::readKeys()
{
    m_keys.stop();
    requireSession();
    Session& s = *m_session;
    const TypeAccess a(s, m_type, right::Read);
    m_reads.clear();
    std::vector<int32_t> order;
    if (m_linked && m_fixedValue == 0) {
        // The rows of a master row that is not saved yet: none in the database.
    } else if (!m_keyset) {
        readAllRows(a, order);
    } else {
        Binds binds;
        const QString sql = keysSql(a, binds);
        order = m_keys.readAll(s, sql, binds);
    }
    // Rows added here and not written yet stay at the end (a row known by
    // its key alone is none of them).
    m_rows.rows().forEachMade([&](int32_t st, const Row& r) {
        if (r.has(Added) && !r.has(Removed) && r.key == 0)
            order.push_back(st);
    });
    m_heldBack = -1;
    if (m_rowLimit > 0 && int(order.size()) > m_rowLimit) {
        // Too many rows for the caller: none are shown, property 52 tells how many.
        m_heldBack = int(order.size());
        order.clear();
    }
    m_rows.setOrder(std::move(order));
    m_keys.restartBlocks(-1);
}

void QELObjCache::readAllRows(const TypeAccess& a, std::vector<int32_t>& order)
{
    Session& s = *m_session;
    QStringList cols;
    std::vector<ColumnType> types;
    std::vector<int> slots;
    for (const FieldDef& f : m_fields)
        if (f.kind == FieldKind::Column) {
            cols << s.q(f.name);
            types.push_back(f.type);
            slots.push_back(f.slot);
        }
    const WhereClause w = setWhere(a);
    Binds binds = w.binds;
    const QString sql = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                        + s.q(a.table().name) + w.text() + orderSql(a, binds);
    const uint16_t mark = m_keys.markNow(m_session.get());
    m_rows.blocks().expect(1024);
    std::vector<Variant> inSlots;
    s.forEachRow(sql, binds, types, [&](std::vector<Variant>& r) {
        const int32_t st = m_rows.add(Loaded);
        Row& row = m_rows.rows()[std::size_t(st)];
        row.mark = mark;
        inSlots.assign(std::size_t(m_valueSlots), Variant());
        for (std::size_t i = 0; i < slots.size(); ++i)
            inSlots[std::size_t(slots[i])] = std::move(r[i]);
        m_rows.blocks().place(row.values, inSlots);
        order.push_back(st);
    });
}

void QELObjCache::openSql()
{
    requireSession();
    Session& s = *m_session;
    s.requireUser();
    if (m_sql.trimmed().isEmpty())
        fail(err::BadArgument, QStringLiteral("the query has no SQL text"));
    auto server = m_server.lock();
    if (!server || !server->Connection())
        fail(err::NotConnected);
    const RowSet rs = server->Connection()->readSql(m_sql);
    clearFields();
    m_keyset = false;
    m_readOnly = true;
    for (int i = 0; i < rs.fields.size(); ++i) {
        FieldDef f;
        f.name = rs.fields[i];
        f.kind = FieldKind::Column;
        f.type = rs.types[std::size_t(i)];
        f.daoType = daoTypeCode(f.type);
        f.slot = m_valueSlots++;
        if (fieldIndex(f.name) < 0)
            indexField(f.name, int(m_fields.size()));
        m_fields.push_back(std::move(f));
    }
    // The type of a query is the first table it reads.
    if (m_type.isEmpty()) {
        try {
            m_type = sql::Statement::parse(m_sql, sql::Dialect::Jet).tableName();
        } catch (const Error&) {
            reportIgnoredError();   // a query without a type of its own
        }
    }
    resetRows();
    m_rows.rows().reserve(rs.rows.size());
    m_rows.blocks().expect(rs.rows.size());
    for (const auto& values : rs.rows) {
        const int32_t st = m_rows.add(Loaded);
        m_rows.blocks().place(m_rows.rows()[std::size_t(st)].values, values);
        m_rows.all().push_back(st);
    }
    m_open = true;
    rebuildInMemory();
    m_cur = count() > 0 ? 0 : -1;
}

// --- rows in blocks ------------------------------------------------------------------------------

void QELObjCache::ensureLoaded(int position, int n)
{
    if (position < 0 || n <= 0 || !within(position))
        return;
    if (m_keys.pending() && position + n > m_rows.known())
        completeKeys();
    const int end = std::min(m_rows.known(), position + n);
    m_source->loadRange(*this, position, end, n);
}

void QELObjCache::readBlockAt(int position, int end, int n)
{
    bool missing = false;
    for (int p = position; p < end && !missing; ++p) {
        const Row& r = m_rows.row(m_rows.storeAt(p));
        missing = !r.has(Loaded) && !r.has(Added);
    }
    if (!missing)
        return;
    // Reading on where the last block ended reads larger blocks; the rows
    // read beyond those asked for stop at a gap of the order, whose keys
    // are read only when one of its places is asked for.
    const int want = std::max(n, m_keys.nextBlock(position));
    const int stop = std::max(end, m_rows.gapAhead(position));
    std::vector<int32_t> stores;
    int p = position;
    for (; p < stop && int(stores.size()) < want; ++p) {
        const int32_t st = m_rows.storeAt(p);
        const Row& r = m_rows.row(st);
        if (!r.has(Loaded) && !r.has(Added))
            stores.push_back(st);
    }
    m_keys.setLastLoadEnd(p);
    loadStores(stores);
}

void QELObjCache::readByKeys(std::vector<int32_t> keys, const std::function<void(std::vector<Variant>&)>& take,
                             bool lock)
{
    Session& s = *m_session;
    if (!m_reads.prepared())
        prepareReads();
    m_reads.forEachKeyBlock(s, std::move(keys), lock, [&](const QString& sql, const Binds& binds) {
        s.forEachRow(sql, binds, m_reads.readTypes(), take);
    });
}

void QELObjCache::compareByKeys(std::vector<int32_t> keys, const std::function<void(const StoredRow&)>& compare)
{
    Session& s = *m_session;
    if (!m_reads.prepared())
        prepareReads();
    m_reads.forEachKeyBlock(s, std::move(keys), true, [&](const QString& sql, const Binds& binds) {
        s.forEachStoredRow(sql, binds, m_reads.readTypes(), compare);
    });
}

QHash<int32_t, std::vector<Variant>> QELObjCache::currentRows(const std::vector<int32_t>& keys)
{
    QHash<int32_t, std::vector<Variant>> out;
    out.reserve(qsizetype(keys.size()));
    QSet<int32_t> wanted(keys.begin(), keys.end());
    readByKeys(keys, [&](std::vector<Variant>& r) {
        const int32_t key = keyValue(r[std::size_t(m_reads.keyColumn())]);
        if (wanted.contains(key))
            out.insert(key, std::move(r));
    });
    return out;
}

void QELObjCache::loadStores(const std::vector<int32_t>& stores)
{
    if (!stores.empty())
        m_source->loadStores(*this, stores);
}

void QELObjCache::readStores(const std::vector<int32_t>& stores)
{
    cacheparts::StoresByKey wanted;
    for (int32_t st : stores) {
        const Row& r = m_rows.row(st);
        if (!r.has(Loaded) && !r.has(Added) && r.key != 0)
            wanted.add(r.key, st);
    }
    if (wanted.empty())
        return;
    wanted.sort();
    requireSession();
    if (!m_reads.prepared())
        prepareReads();
    const uint16_t mark = m_keys.markNow(m_session.get());
    m_rows.blocks().expect(wanted.size());
    readByKeys(wanted.keys(), [&](std::vector<Variant>& r) {
        const int32_t key = keyValue(r[std::size_t(m_reads.keyColumn())]);
        const int place = wanted.placeOf(key);
        // A row of the range not asked for (taken too where its store is at
        // hand), or not in the set at all.
        const int32_t st = place >= 0 ? wanted.storeAt(std::size_t(place)) : m_rows.byKey().ifAtHand(key);
        if (st < 0)
            return;
        Row& row = m_rows.rows()[std::size_t(st)];
        if (row.has(Loaded) || row.has(Added))
            return;
        takeValues(row.values, r);
        row.flags |= Loaded;
        row.mark = mark;
    });
    // Rows another user deleted meanwhile (or the user no longer sees) stay
    // as empty holes until the set is read again, so that positions do not
    // move under a caller; writing them fails as deleted.
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        Row& row = m_rows.rows()[std::size_t(wanted.storeAt(i))];
        if (!row.has(Loaded) && !row.has(Added)) {
            row.values.assign(std::size_t(m_valueSlots), Variant::null());
            if (m_keySlot >= 0)
                row.values[std::size_t(m_keySlot)] = Variant(int(row.key));
            row.flags |= Loaded | Gone;
        }
    }
}

void QELObjCache::prepareReads()
{
    requireSession();
    m_reads.prepare(*m_session, m_type, m_fields, m_keySlot, m_valueSlots);
}

QSet<int32_t> QELObjCache::matchingKeys(const QString& criteria)
{
    requireSession();
    Session& s = *m_session;
    const TypeAccess a(s, m_type, right::Read);
    const WhereClause w = a.visibleRows(criteria);
    QSet<int32_t> out;
    s.forEachRow(QStringLiteral("SELECT ") + a.keySql() + QStringLiteral(" FROM ") + s.q(a.table().name) + w.text(), w.binds,
                 {ColumnType::Id}, [&](std::vector<Variant>& r) { out.insert(keyValue(r[0])); });
    return out;
}

int QELObjCache::findFirstByDatabase(const QString& criteria, const std::function<bool(int32_t)>& test)
{
    // Rows read here are tested here: the database answers only while none
    // holds a change of this cache and many rows are unread.
    constexpr int kScanBlock = 2048;
    if (hasPending())
        return -2;
    if (!m_keys.pending() && cacheparts::unreadFrom(m_rows, 0, 1, kScanBlock) <= kScanBlock)
        return -2;
    requireSession();
    Session& s = *m_session;
    const TypeAccess a(s, m_type, right::Read);
    WhereClause w = setWhere(a);
    w.add(gate::condition(s, a.table().name, criteria));
    Binds binds = w.binds;
    const QString sql = QStringLiteral("SELECT ") + a.keySql() + QStringLiteral(" FROM ") + s.q(a.table().name)
                        + w.text() + orderSql(a, binds) + s.backend->dialect().limit(1);
    std::optional<int32_t> key;
    s.forEachRow(sql, binds, {ColumnType::Id}, [&](std::vector<Variant>& r) { key = keyValue(r[0]); });
    if (!key)
        return -1;
    const int32_t had = m_rows.byKey().value(*key, -1);
    const int p = had >= 0 ? placeOf(had) : placeOfKey(*key);
    if (p < 0)
        return -2;   // a row the set does not hold (saved by another user since it was read)
    // A row read before another user changed it is what the cache shows.
    const int32_t st = m_rows.storeAt(p);
    const Row& r = m_rows.row(st);
    if (test && (r.has(Loaded) || r.has(Added)) && !test(st))
        return -2;
    return p;
}

int32_t QELObjCache::storeForKey(int32_t key)
{
    const int32_t st = m_rows.byKey().value(key, -1);
    if (st < 0 || m_rows.row(st).has(Removed))
        return -1;
    loadStores({st});
    return m_rows.row(st).has(Gone) ? -1 : st;
}

void QELObjCache::unloadRow(int32_t store)
{
    Row& r = m_rows.row(store);
    if (r.has(Added)) {
        r.flags = Removed;
        removeFromOrder(store);
        return;
    }
    r.values.clear();
    r.mark = 0;
    r.flags &= uint16_t(~(Loaded | Changed | Deleted | Gone | Invalid));
    if (r.x) {
        r.x->original.clear();
        r.x->pseudo.clear();
    }
}

void QELObjCache::Refresh(bool wholeSet, bool withLinks)
{
    requireOpen();
    m_edit = EditState();
    m_source->refresh(*this, wholeSet, withLinks);
}

void QELObjCache::refreshSet()
{
    // Every row is read again; a keyset stays on the current row's key.
    const int32_t curStore = currentStore();
    const int32_t key = curStore >= 0 ? m_rows.row(curStore).key : 0;
    const int old = m_cur;
    // A row known by its key alone holds nothing to let go.
    m_rows.rows().forEachMade([&](int32_t st, const Row& r) {
        if (r.has(Removed))
            return;
        unloadRow(st);
        dropLinks(st);
    });
    if (!m_keyset) {
        resetRows();
        readKeys();
        m_cur = std::clamp(old, count() > 0 ? 0 : -1, count() - 1);
    } else {
        readKeys();
        const int p = key != 0 ? m_rows.positionOf(m_rows.byKey().value(key, -1)) : -1;
        m_cur = p >= 0 ? p : (count() > 0 ? std::clamp(old, 0, count() - 1) : -1);
    }
    if (m_cur >= 0)
        ensureLoaded(m_cur, 1);
}

void QELObjCache::refreshRow(bool withLinks)
{
    // The current row of a keyset is read again; one another user deleted
    // leaves the set.
    const int32_t curStore = currentStore();
    if (curStore < 0 || m_rows.row(curStore).has(Added) || !m_keyset)
        return;
    unloadRow(curStore);
    if (withLinks)
        dropLinks(curStore);
    loadStores({curStore});
    if (m_rows.row(curStore).has(Gone)) {
        const int32_t key = m_rows.row(curStore).key;
        m_rows.row(curStore).flags = Removed;
        m_rows.byKey().remove(key);
        removeFromOrder(curStore);
        fail(err::RecordDeleted, QStringLiteral("%1 %2").arg(m_type).arg(key));
    }
}

// --- order and filter --------------------------------------------------------------------------

void QELObjCache::setOrder(const QString& text)
{
    m_orderText = text.trimmed();
    if (m_open)
        reselect();
}

void QELObjCache::setFilter(const QString& text)
{
    m_filterText = text.trimmed();
    if (!m_open)
        return;
    m_edit = EditState();
    reselect();
}

// Stays on the current row where it is still in the set, else on the first.
void QELObjCache::reselect()
{
    const int32_t st = currentStore();
    m_source->reselect(*this);
    const int p = placeOf(st);
    m_cur = p >= 0 ? p : (count() > 0 ? 0 : -1);
    if (m_cur >= 0)
        ensureLoaded(m_cur, 1);
}

}  // namespace qel::ds
