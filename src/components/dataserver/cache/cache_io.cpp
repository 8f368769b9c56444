// The record cache and the database: opening a source, reading keys and
// blocks of rows, the link caches, and writing pending changes (server
// caches) or handing them to the Source (client caches).
//
// Reading an object type with a key is a keyset: the keys in the set's
// order are read at Open (one small column), the rows in blocks by key when
// first needed ("WHERE ID IN (...)", padded to a few fixed sizes so the
// prepared statements are reused). No statement stays open between calls,
// so the cache never holds a read lock that would keep other users from
// writing; positioning anywhere, MoveLast, RecordCount and bookmarks need no
// further reads. Sources without a key (stored queries, SQL texts) are read
// whole at Open.
#include "components/dataserver/cache/record_cache.h"

#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/errors.h"
#include "components/dataserver/access/rights.h"
#include "components/dataserver/access/type_access.h"
#include "components/dataserver/server/server.h"
#include "components/dataserver/server/session.h"
#include "components/dataserver/access/sql_gate.h"
#include "components/sql/sql.h"

#include <QtCore/QSet>

#include <algorithm>

namespace qel::ds {

namespace {

// Limits both a key list's places and the growth of the loading block. Doubling from 64 reaches
// 2048 exactly, so ioBucket can give six list sizes, 64 to 2048, and a cache keeps at most six
// list statements in m_blockSql.
constexpr int kMaxBlock = 2048;

// A guess by shape: after trimming, a space, a line break or a leading "(" makes the text SQL. A
// single word does not pass, so a mistyped type name ends as an unknown object type instead of
// being run as a query.
bool ioLooksLikeSql(const QString& text)
{
    const QString t = text.trimmed();
    return t.contains(QLatin1Char(' ')) || t.startsWith(QLatin1Char('(')) || t.contains(QLatin1Char('\n'));
}

// Equality for two purposes: finding the columns an edit really changed, and finding out whether a
// row changed since it was read. It is strict on kinds, so a doubtful pair counts as different.
bool ioSame(const Variant& a, const Variant& b)
{
    // Null and Empty count as the same absence of a value: null against Empty is true, null
    // against 5 is false. Past this point both sides hold something.
    if (a.isNull() || a.isEmpty() || b.isNull() || b.isEmpty())
        return (a.isNull() || a.isEmpty()) == (b.isNull() || b.isEmpty());
    // Bytes equal only bytes with the same content; bytes against a text or number are different
    // without any conversion.
    if (a.kind() == Variant::Kind::ByteArray || b.kind() == Variant::Kind::ByteArray)
        return a.kind() == b.kind() && a.byteArray() == b.byteArray();
    if (a.isObject() || b.isObject())
        return Variant::sameObject(a, b);
    // A string equals only an identical string, case included. The text "5" and the number 5 are
    // different here, so replacing one by the other is written as a change.
    if (a.isString() || b.isString())
        return a.isString() && b.isString() && a.stringRef() == b.stringRef();
    // What remains is compared by value. Kinds that have no common order give an empty result or
    // an Error, and both mean different, so the caller writes the column or reports a conflict
    // rather than passing over it.
    try {
        const std::optional<int> c = Variant::compare(a, b, false);
        return c && *c == 0;
    } catch (const Error&) {
        return false;
    }
}

// Rounds a count up to 64 times a power of two: 1 gives 64, 65 gives 128, 2048 gives 2048. The
// caller must not pass more than kMaxBlock, because the result is capped there and would then have
// fewer places than keys.
int ioBucket(int n)
{
    int b = 64;
    while (b < n)
        b *= 2;
    return std::min(b, kMaxBlock);
}

}  // namespace

// --- making and opening -----------------------------------------------------------------------

CachePtr QELObjCache::createServer(const std::shared_ptr<QELServ>& server, const QString& source)
{
    // The source text is tried in a fixed order: the reserved names, then an object type of the
    // structure, then the shape of SQL. Nothing is read here; the rows come with Open.
    if (!server || !server->session())
        fail(err::NotConnected);
    const QString src = source.trimmed();
    // This branch returns before a source kind is chosen, so the cache keeps what createClient set
    // up and only gains the server and its session.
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
        c->m_kind = SourceKind::Sql;   // the SQL text comes later
    } else if (src.compare(QLatin1String("IQELObjectProxy"), Qt::CaseInsensitive) == 0) {
        c->m_kind = SourceKind::None;  // property 19 names the cache it stands for
    } else if (const ObjectType* t = c->m_session->findObjectType(src)) {
        c->m_kind = SourceKind::Type;
        // Keeps the structure's name of the type, not the caller's text, since m_type is used for
        // later lookups and in error texts.
        c->m_type = t->name;
    } else if (ioLooksLikeSql(src)) {
        // Tested after the type lookup, so a type whose name contains a space is still opened as a
        // type.
        c->m_kind = SourceKind::Sql;
        c->m_sql = src;
    } else {
        fail(err::UnknownObjectType, src);
    }
    return c;
}

// Makes the cache, sets what Open depends on, and opens it. An error from Open leaves the caller
// without a cache, as the only reference is the local one.
CachePtr QELObjCache::openServer(const std::shared_ptr<QELServ>& server, const QString& source, const QString& order,
                                 const QString& filter, const QString& fields, int mode)
{
    CachePtr c = createServer(server, source);
    // Mode and read-only state must be set before Open, because buildTypeFields works out from
    // m_readOnly which fields are writable.
    c->m_mode = mode;
    // Modes 1 and 3 read; the others read and write.
    c->m_readOnly = mode == 1 || mode == 3;
    // Order and filter go into the first key query, so they are stored before Open; setting them
    // on an open cache would read the keys a second time.
    c->m_orderText = order.trimmed();
    c->m_filterText = filter.trimmed();
    // Blank entries are dropped: "Code, ,Name" gives two fields. A list that ends up empty means
    // no choice was made, and buildTypeFields then takes the columns not marked Secret and the
    // links.
    for (const QString& f : fields.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!f.trimmed().isEmpty())
            c->m_fieldList << f.trimmed();
    c->Open();
    return c;
}

// Stores the text without running it; the query runs at the next Open. A cache of kind None
// becomes a query cache by this, while a type or attached cache refuses the text.
void QELObjCache::setSQL(const QString& text)
{
    if (m_kind != SourceKind::Sql && m_kind != SourceKind::None)
        fail(err::BadArgument, QStringLiteral("SQL belongs to a cache of a query (IQELObject)"));
    m_kind = SourceKind::Sql;
    m_sql = text;
}

// Replaces the field list. For a type the slots of the values follow from the fields, so an open
// cache is opened again with new slots and new rows; changes not yet written should be saved
// first. Query and attached caches take their fields from the result or the Source, so there the
// list is merely stored.
void QELObjCache::PrepareFields(const QStringList& fields)
{
    m_fieldList.clear();
    for (const QString& f : fields)
        if (!f.trimmed().isEmpty())
            m_fieldList << f.trimmed();
    if (m_kind == SourceKind::Type) {
        m_fields.clear();
        m_fieldIndex.clear();
        if (m_open)
            Open();
    }
}

// Chooses the way to open by the source kind. A proxy returns at once. A type or a query is read
// again on each call, while a free set is reset only the first time, so rows its callers have put
// in survive a second Open.
void QELObjCache::Open()
{
    if (m_proxy)
        return;
    switch (m_kind) {
    case SourceKind::Type: openType(); break;
    case SourceKind::Sql: openSql(); break;
    // The argument is a reference to m_base itself, so Attach must not clear m_base while it still
    // uses its source parameter.
    case SourceKind::Attached:
        if (m_base)
            Attach(m_base);
        break;
    case SourceKind::None:
        // A free set: rows come from its callers.
        if (!m_open) {
            resetRows();
            m_open = true;
        }
        break;
    }
}

// Builds m_fields in three stages: columns, links to rows, links by reference. Columns and links
// are numbered separately (m_valueSlots, m_linkSlots), because a row keeps its values and its link
// caches in two vectors. The old rows do not fit the new slots, so openType resets them right
// after this.
void QELObjCache::buildTypeFields()
{
    requireSession();
    Session& s = *m_session;
    const TypeAccess a(s, m_type, right::Read);
    const LiveTable& t = a.table();
    m_fields.clear();
    m_fieldIndex.clear();
    m_fieldsObject.reset();
    m_valueSlots = 0;
    m_linkSlots = 0;
    m_keySlot = -1;
    // Keys can be read ahead of the rows only where the table has a key and the type is no stored
    // query; other types go through readAllRows.
    m_keyset = !t.key.isEmpty() && !a.type().has(tableflag::Query);
    // A row without a key cannot be addressed by an update or delete. This stands before addColumn
    // is used, since writable is derived from m_readOnly.
    if (a.type().has(tableflag::Query) || t.key.isEmpty())
        m_readOnly = true;

    // A name already present is passed over, so the key column added first and then named again in
    // the list still makes one field.
    auto addColumn = [&](const LiveColumn& lc) {
        if (fieldIndex(lc.column.name) >= 0)
            return;
        FieldDef f;
        f.name = lc.column.name;
        f.kind = FieldKind::Column;
        f.type = lc.column.type;
        f.daoType = daoTypeCode(lc.column.type);
        f.size = lc.column.size;
        const bool isKey = lc.column.name.compare(t.key, Qt::CaseInsensitive) == 0;
        // The key, Id columns and columns the structure marks read-only are not writable.
        // writeRows and applyRowTo skip such fields, so their values are shown but not sent to the
        // database.
        f.writable = !m_readOnly && !isKey && lc.column.type != ColumnType::Id && !lc.column.has(colflag::ReadOnly);
        f.attributes = (isKey ? fieldattr::Key : 0) | (f.writable ? fieldattr::Updatable : 0);
        f.slot = m_valueSlots++;
        if (isKey)
            m_keySlot = f.slot;
        // The field's index is the size of m_fields before it is added, and the name is read
        // before f is moved away; both lines must keep this order.
        indexField(f.name, int(m_fields.size()));
        m_fields.push_back(std::move(f));
    };
    QStringList links;   // link names asked for by a field list
    if (m_fieldList.isEmpty()) {
        for (const LiveColumn& lc : t.columns)
            if (!lc.column.has(colflag::Secret))
                addColumn(lc);
    } else {
        // The key is taken even when the list does not name it: prepareReads looks for it among
        // the fields, and readByKeys refuses to run without it.
        if (const LiveColumn* k = a.column(t.key))
            addColumn(*k);
        // Sorts the names into columns and links. "IDPartner" is added as a column. "Partner" or
        // "Partner.Name" has the head "Partner"; if that is no column, the reference column
        // "IDPartner" is added when there is one, and "Partner" is noted as a link to be made
        // below.
        for (const QString& name : m_fieldList) {
            const QString head = name.section(QLatin1Char('.'), 0, 0).trimmed();
            if (const LiveColumn* c = a.column(head)) {
                if (!name.contains(QLatin1Char('.')))
                    addColumn(*c);
                continue;
            }
            // A reference link needs its ID column.
            if (const LiveColumn* id = a.column(QStringLiteral("ID") + head); id && !id->column.references.isEmpty())
                addColumn(*id);
            links << head;
        }
    }

    // Link fields: the rows of other tables that belong to or refer to a row
    // (the table's own links and those of its shared part), and the row each
    // reference column points to (IDPartner -> Partner).
    const bool wantAll = m_fieldList.isEmpty();
    auto wanted = [&](const QString& name) { return wantAll || links.contains(name, Qt::CaseInsensitive); };
    // The type's own table goes first, so where the shared part has a link of the same name, the
    // type's own link is the one kept.
    std::vector<const Table*> schemas;
    if (t.schemaTable)
        schemas.push_back(t.schemaTable);
    if (a.general() && a.general()->schemaTable)
        schemas.push_back(a.general()->schemaTable);
    const bool document = a.type().has(tableflag::Document);
    for (const Table* st : schemas) {
        for (const RowsLink& r : st->rows) {
            // A link is passed over when its table does not exist in the live database. If the
            // field list named it, the check at the end of this function raises the error.
            if (!wanted(r.name) || fieldIndex(r.name) >= 0 || !s.liveTable(r.table))
                continue;
            FieldDef f;
            f.name = r.name;
            f.kind = FieldKind::Link;
            f.link = LinkKind::Rows;
            f.daoType = 1000;
            f.attributes = fieldattr::RowsLink | (r.owned ? fieldattr::Owned : 0)
                           | (document && r.owned ? fieldattr::DocRows : 0);
            const ObjectType* lt = s.findObjectType(r.table);
            // The linked table may have no object type of its own; then the table name stands in
            // for it.
            f.linkedType = lt ? lt->name : r.table;
            f.linkColumn = r.column;
            f.slot = m_linkSlots++;
            indexField(f.name, int(m_fields.size()));
            m_fields.push_back(std::move(f));
        }
    }
    // The count is taken before the loop because the loop appends link fields to the vector it
    // walks; the new ones need no visit.
    const std::size_t columns = m_fields.size();
    for (std::size_t i = 0; i < columns; ++i) {
        // A reference into m_fields, which push_back below may move. Everything needed from c
        // (name, slot) must be read before that.
        const FieldDef& c = m_fields[i];
        // The length test leaves out a column named just "ID", which would give a link with an
        // empty name.
        if (c.kind != FieldKind::Column || c.name.size() <= 2 || !c.name.startsWith(QLatin1String("ID"), Qt::CaseInsensitive))
            continue;
        const LiveColumn* lc = t.find(c.name);
        if (!lc || lc->column.references.isEmpty())
            continue;
        // Cuts the leading "ID": the column IDPartner gives the link Partner. An existing field of
        // that name wins, so a real column is not hidden by a link.
        const QString name = c.name.mid(2);
        if (!wanted(name) || fieldIndex(name) >= 0 || !s.findObjectType(lc->column.references))
            continue;
        FieldDef f;
        f.name = name;
        f.kind = FieldKind::Link;
        f.link = LinkKind::Reference;
        f.daoType = 1000;
        f.attributes = fieldattr::Reference;
        f.linkedType = s.findObjectType(lc->column.references)->name;
        f.linkColumn = c.name;
        // Remembers the value slot of the reference column; makeLinkCache goes back from this slot
        // to the field to find which row to open.
        f.idSlot = c.slot;
        f.slot = m_linkSlots++;
        indexField(f.name, int(m_fields.size()));
        m_fields.push_back(std::move(f));
    }
    // A name from the field list that became neither a column nor a link is an error, not a
    // silently shorter field set.
    for (const QString& l : links)
        if (fieldIndex(l) < 0)
            fail(err::NoSuchColumn, m_type + QLatin1Char('.') + l);
    // The read statements list the old columns; clearing m_readSql makes the next read prepare
    // them again.
    m_readSql.clear();
    m_blockSql.clear();
}

// The order matters: fields first, because slots are derived from them, then the rows reset, then
// the keys read, then the current position, and last the first block of rows.
void QELObjCache::openType()
{
    requireSession();
    m_session->requireUser();
    // The fields are made anew: the structure or the field list may have changed.
    buildTypeFields();
    resetRows();
    m_open = true;
    readKeys();
    // Position -1 stands for an empty set. Asking for one row loads up to 64, since ensureLoaded
    // reads ahead.
    m_cur = count() > 0 ? 0 : -1;
    if (m_cur >= 0)
        ensureLoaded(0, 1);
}

// Joins the conditions of the set: the rows the user sees within the filter, the two conditions
// kept as properties, and the fixed column of a link cache. Property texts pass through
// gate::condition; the fixed condition is built here from a known column and a bound value and is
// therefore added with addOwn.
WhereClause QELObjCache::setWhere(const TypeAccess& a)
{
    Session& s = *m_session;
    WhereClause w = a.visibleRows(m_filterText);
    const QString table = a.table().name;
    w.add(gate::condition(s, table, m_props.value(cacheprop::ExtraCondition).toText()));
    w.add(gate::condition(s, table, m_props.value(cacheprop::ArchiveCondition).toText()));
    // The column is looked up first, so the name put into the SQL is one the live table has;
    // otherwise the open fails.
    if (!m_fixedColumn.isEmpty()) {
        const LiveColumn* c = a.column(m_fixedColumn);
        if (!c)
            fail(err::NoSuchColumn, m_type + QLatin1Char('.') + m_fixedColumn);
        w.addOwn(s.q(c->column.name) + QStringLiteral(" = ?"), {QVariant(m_fixedValue)});
    }
    return w;
}

// Gives the ORDER BY text and appends its binds to those already in the list. The caller must have
// put the WHERE binds there first, because placeholders are matched by their place in the
// statement.
QString QELObjCache::orderSql(const TypeAccess& a, Binds& binds)
{
    Session& s = *m_session;
    QString text = m_orderText;
    // Linked rows keep the order they are numbered in.
    if (text.isEmpty() && m_linked && a.column(QStringLiteral("SortNo")))
        text = QStringLiteral("SortNo");
    const Translated order = gate::order(s, a.table().name, text);
    binds.insert(binds.end(), order.binds.begin(), order.binds.end());
    QString sql = order.sql;
    // The key comes last to make the order complete: with the order text "Name", rows of equal
    // name follow by key and keep their places from one read to the next. Without an order text
    // the key alone sorts.
    if (a.hasKey())
        sql += (sql.isEmpty() ? QString() : QStringLiteral(", ")) + a.keySql();
    return sql.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + sql;
}

// Reads the set's keys and rebuilds m_order. With a keyset, a key already known keeps its store
// index, so bookmarks and loaded values survive a new order or filter. A changed row that drops
// out of the set leaves m_order but stays noted in m_dirty, so it is still written.
void QELObjCache::readKeys()
{
    requireSession();
    Session& s = *m_session;
    const TypeAccess a(s, m_type, right::Read);
    // Makes the next block read prepare its statements again, with the conditions on visible rows
    // as they stand now.
    m_readSql.clear();
    std::vector<int32_t> order;
    if (m_linked && m_fixedValue == 0) {
        // The rows of a master row that is not saved yet: none in the database.
    } else if (!m_keyset) {
        readAllRows(a, order);
    } else {
        const WhereClause w = setWhere(a);
        Binds binds = w.binds;
        const QString sql = QStringLiteral("SELECT ") + a.keySql() + QStringLiteral(" FROM ") + s.q(a.table().name)
                            + w.text() + orderSql(a, binds);
        // On a first read no key is known, so the lookup per row is saved.
        const bool fresh = m_byKey.isEmpty();
        s.forEachRow(sql, binds, [&](const std::vector<QVariant>& r) {
            const int32_t key = r[0].toInt();
            int32_t st = fresh ? -1 : m_byKey.value(key, -1);
            if (st < 0) {
                st = int32_t(m_store.size());
                m_store.emplace_back();
                m_store.back().key = key;
                m_byKey.insert(key, st);
            } else if (m_store[std::size_t(st)].has(Removed)) {
                // A row taken out earlier that the database returns again. Zero flags mean not
                // loaded, so its values are read anew at first use.
                m_store[std::size_t(st)].flags = 0;
            }
            order.push_back(st);
        });
    }
    // Rows added here and not written yet stay at the end.
    for (std::size_t st = 0; st < m_store.size(); ++st) {
        const Row& r = m_store[st];
        // A key of 0 marks a row the database has not given an ID yet. Such rows cannot come from
        // the query and would vanish from the set without this step.
        if (r.has(Added) && !r.has(Removed) && r.key == 0)
            order.push_back(int32_t(st));
    }
    m_heldBack = -1;
    // With a limit of 100 and 250 rows found, the set is empty and m_heldBack is 250; exactly 100
    // rows are still shown. Added rows count towards the limit.
    if (m_rowLimit > 0 && int(order.size()) > m_rowLimit) {
        // Too many rows for the caller: none are shown, property 52 tells how many.
        m_heldBack = int(order.size());
        order.clear();
    }
    m_order = std::move(order);
    m_posDirty = true;
    // No valid position equals -1, so the next load is taken as a fresh start and reads a block of
    // 64.
    m_lastLoadEnd = -1;
    m_nextBlock = 64;
}

// Reads the whole set in one query for types without a usable key. The rows are marked Loaded at
// once, as there is no key by which to fetch them later.
void QELObjCache::readAllRows(const TypeAccess& a, std::vector<int32_t>& order)
{
    Session& s = *m_session;
    QStringList cols;
    // Runs parallel to the select list: result column i belongs to defs[i]. The pointers stay good
    // because m_fields does not change in this function.
    std::vector<const FieldDef*> defs;
    for (const FieldDef& f : m_fields)
        if (f.kind == FieldKind::Column) {
            cols << s.q(f.name);
            defs.push_back(&f);
        }
    const WhereClause w = setWhere(a);
    Binds binds = w.binds;
    const QString sql = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                        + s.q(a.table().name) + w.text() + orderSql(a, binds);
    const ResultSet rs = s.query(sql, binds);
    for (const auto& r : rs.rows) {
        const int32_t st = newRow(Loaded);
        // Taken after newRow, since adding a row can move the others in memory.
        Row& row = m_store[std::size_t(st)];
        row.values.resize(std::size_t(m_valueSlots));
        for (std::size_t i = 0; i < defs.size(); ++i)
            row.values[std::size_t(defs[i]->slot)] = s.value(r[i], defs[i]->type);
        order.push_back(st);
    }
}

// Runs the query and makes fields and rows from its result. There is no keyset and no writing,
// because a result row cannot be traced back to one stored row.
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
    // The query runs before the old fields are cleared, so when it fails a cache that was open
    // keeps its fields and rows.
    const RowSet rs = server->Connection()->readSql(m_sql);
    m_fields.clear();
    m_fieldIndex.clear();
    m_fieldsObject.reset();
    m_valueSlots = 0;
    m_linkSlots = 0;
    m_keySlot = -1;
    m_keyset = false;
    m_readOnly = true;
    for (int i = 0; i < rs.fields.size(); ++i) {
        FieldDef f;
        f.name = rs.fields[i];
        f.kind = FieldKind::Column;
        f.type = rs.types[std::size_t(i)];
        f.daoType = daoTypeCode(f.type);
        f.slot = m_valueSlots++;
        // Two result columns may share a name, as in a join that selects two ID columns. The name
        // then finds the first; the second is still a field, reached by its index.
        if (fieldIndex(f.name) < 0)
            indexField(f.name, int(m_fields.size()));
        m_fields.push_back(std::move(f));
    }
    // The type of a query is the first table it reads.
    if (m_type.isEmpty()) {
        // The query has already been read, so a text this parser cannot follow is no reason to
        // fail; the type name just stays empty.
        try {
            m_type = sql::Statement::parse(m_sql, sql::Dialect::Jet).tableName();
        } catch (const Error&) {
        }
    }
    resetRows();
    m_store.reserve(rs.rows.size());
    for (const auto& values : rs.rows) {
        const int32_t st = newRow(Loaded);
        m_store[std::size_t(st)].values = values;
        // m_all keeps the order of the result. The order and filter work on the rows in memory
        // through rebuildInMemory, so changing them does not run the query again.
        m_all.push_back(st);
    }
    m_open = true;
    rebuildInMemory();
    m_cur = count() > 0 ? 0 : -1;
}

// Shows another cache's rows through shadow rows, which hold the key and the Source's store index
// but no values. Reads go through to the Source until a row is edited here. An empty source turns
// the cache into an open free set.
void QELObjCache::Attach(const CachePtr& source)
{
    if (source.get() == this)
        fail(err::BadArgument, QStringLiteral("a record cache cannot show its own rows"));
    // Follows the chain of Sources to its end. A circle would make calls that pass from cache to
    // Source, such as loadStores, run without end.
    for (QELObjCache* c = source.get(); c; c = c->m_base.get())
        if (c == this)
            fail(err::BadArgument, QStringLiteral("record caches showing each other's rows"));
    m_edit = EditState();
    if (!source) {
        m_base.reset();
        m_kind = SourceKind::None;
        resetRows();
        m_open = true;
        return;
    }
    if (!source->m_open)
        source->Open();
    m_base = source;
    m_kind = SourceKind::Attached;
    m_batch = true;   // edits stay here until the cache is saved
    m_server = source->m_server;
    if (!m_session)
        m_session = source->session();
    m_type.clear();
    // Fields and slot counts are copied unchanged, so a slot number means the same value in a
    // shadow row as in its Source row.
    m_fields = source->m_fields;
    m_fieldIndex = source->m_fieldIndex;
    m_fieldsObject.reset();
    m_valueSlots = source->m_valueSlots;
    m_linkSlots = source->m_linkSlots;
    m_keySlot = source->m_keySlot;
    m_readOnly = source->m_readOnly;
    // The rows come in the Source's order; its order text tells callers so.
    m_orderText = source->m_orderText;
    // The Source has already applied its own filter to the rows taken over; a filter set here
    // later narrows them further.
    m_filterText.clear();
    resetRows();
    // Keeps the store index, not the position, so a shadow row still finds its Source row after
    // the Source is sorted or filtered anew.
    auto shadow = [&](int32_t src) {
        const int32_t st = newRow(Shadow);
        Row& r = m_store[std::size_t(st)];
        r.key = source->row(src).key;
        r.extra().src = src;
        m_all.push_back(st);
    };
    // A row-edit cache shows just the Source's current row, any other the whole set. With
    // m_rowEditMode 0 neither takes rows over, and the set starts empty.
    if (m_rowEdit) {
        if (m_rowEditMode != 0) {
            const int32_t src = source->currentStore();
            if (src >= 0)
                shadow(src);
        }
    } else if (m_rowEditMode != 0) {
        m_store.reserve(std::size_t(source->count()));
        m_all.reserve(std::size_t(source->count()));
        for (int p = 0; p < source->count(); ++p)
            shadow(source->storeAt(p));
    }
    m_order = m_all;
    m_posDirty = true;
    m_open = true;
    m_cur = count() > 0 ? 0 : -1;
}

// --- rows in blocks ------------------------------------------------------------------------------

void QELObjCache::ensureLoaded(int position, int n)
{
    // Makes the rows from position on ready for reading. Positions outside the set are ignored and
    // n is cut at the end of the set, so callers need not check the range themselves.
    if (position < 0 || position >= count() || n <= 0)
        return;
    const int end = std::min(count(), position + n);
    if (m_kind == SourceKind::Attached) {
        std::vector<int32_t> stores;
        for (int p = position; p < end; ++p)
            stores.push_back(storeAt(p));
        loadStores(stores);
        return;
    }
    if (m_kind != SourceKind::Type || !m_keyset)
        return;
    // Only the rows asked for decide whether to read; the read-ahead by itself never causes a
    // query.
    bool missing = false;
    for (int p = position; p < end && !missing; ++p) {
        const Row& r = row(storeAt(p));
        missing = !r.has(Loaded) && !r.has(Added);
    }
    if (!missing)
        return;
    // Reading on where the last block ended reads larger blocks.
    m_nextBlock = position == m_lastLoadEnd ? std::min(m_nextBlock * 2, kMaxBlock) : 64;
    // Reading forward from the top loads rows 0 to 63, then at position 64 a block of 128, at 192
    // one of 256, up to 2048. A jump elsewhere starts again at 64, so random access stays cheap. A
    // larger n overrides the block size.
    const int want = std::max(n, m_nextBlock);
    std::vector<int32_t> stores;
    int p = position;
    // Rows already loaded or added are stepped over and do not count, so the walk may go further
    // than want positions.
    for (; p < count() && int(stores.size()) < want; ++p) {
        const int32_t st = storeAt(p);
        const Row& r = row(st);
        if (!r.has(Loaded) && !r.has(Added))
            stores.push_back(st);
    }
    // The end of the walk, not of the request: a caller arriving exactly here is taken as reading
    // on, and the block doubles.
    m_lastLoadEnd = p;
    loadStores(stores);
}

// Calls take for each row the database returns. A key without a visible row brings no call, and a
// range may bring rows nobody asked for, so callers must match by key. The keys come by value
// because they are sorted here.
void QELObjCache::readByKeys(std::vector<int32_t> keys, const std::function<void(const std::vector<QVariant>&)>& take,
                             bool lock)
{
    // The rows with the keys, in blocks: a range when the keys lie close
    // together (the key order, a set read on from where it stopped; rows of
    // the range outside the set are the caller's to skip), else a list.
    Session& s = *m_session;
    if (m_readSql.isEmpty())
        prepareReads();
    if (m_keyColumn < 0)
        fail(err::BadArgument, QStringLiteral("%1: the key is not among the fields").arg(m_type));
    // The choice between range and list below also relies on this order, since it takes the first
    // and last key of a block as its bounds.
    std::sort(keys.begin(), keys.end());
    // Rows to be written are locked where the database locks rows: only
    // those rows (a list, never a range), in key order so that two writers
    // take their locks in the same order.
    const QString lockSql = lock ? s.backend->dialect().lockRows() : QString();
    auto listSql = [&](int places) -> QString {
        return m_readSql + QStringLiteral(" WHERE ") + s.q(m_keyName) + QStringLiteral(" IN (")
               + QStringList(places, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')') + m_visibleSqlAnd;
    };
    // Works in steps of kMaxBlock: 5000 keys make blocks of 2048, 2048 and 904, and the last, if
    // read as a list, uses the statement with 1024 places.
    for (std::size_t from = 0; from < keys.size(); from += kMaxBlock) {
        const int n = int(std::min<std::size_t>(kMaxBlock, keys.size() - from));
        const int32_t lo = keys[from];
        const int32_t hi = keys[from + std::size_t(n) - 1];
        Binds binds;
        // A range is used when it spans at most twice as many keys as are wanted. Keys 10, 11, 13,
        // 14 span 5, within 8, so 10 to 14 is read and 12 comes along; keys 1 and 100 span 100,
        // above 4, and go as a list. The 64-bit arithmetic keeps the difference from overflowing.
        if (lockSql.isEmpty() && int64_t(hi) - lo + 1 <= 2 * int64_t(n)) {
            binds = {QVariant(lo), QVariant(hi)};
            // The visibility condition stands after the key condition in the statement, so its
            // binds must follow the key binds; the list below keeps the same order.
            binds.insert(binds.end(), m_visibleBinds.begin(), m_visibleBinds.end());
            s.forEachRow(m_rangeSql, binds, take);
            continue;
        }
        const int bucket = ioBucket(n);
        binds.reserve(std::size_t(bucket) + m_visibleBinds.size());
        for (int i = 0; i < n; ++i)
            binds.emplace_back(keys[from + std::size_t(i)]);
        // The places left over match nothing.
        for (int i = n; i < bucket; ++i)
            binds.emplace_back(QVariant());
        binds.insert(binds.end(), m_visibleBinds.begin(), m_visibleBinds.end());
        // The locking statement is put together for each block and not kept: m_blockSql is looked
        // up by size alone, and a locking text stored there would be reused for plain reads.
        if (!lockSql.isEmpty()) {
            s.forEachRow(listSql(bucket) + QStringLiteral(" ORDER BY ") + s.q(m_keyName) + lockSql, binds, take);
        } else {
            QString& sql = m_blockSql[bucket];
            if (sql.isEmpty())
                sql = listSql(bucket);
            s.forEachRow(sql, binds, take);
        }
    }
}

// Reads the rows as the database has them now, leaving the cached rows alone. A key that is absent
// from the answer has no row the user can see.
QHash<int32_t, std::vector<QVariant>> QELObjCache::currentRows(const std::vector<int32_t>& keys)
{
    QHash<int32_t, std::vector<QVariant>> out;
    out.reserve(qsizetype(keys.size()));
    // Needed because a range read may also deliver rows between the wanted keys.
    QSet<int32_t> wanted(keys.begin(), keys.end());
    readByKeys(keys, [&](const std::vector<QVariant>& r) {
        const int32_t key = r[std::size_t(m_keyColumn)].toInt();
        if (wanted.contains(key))
            out.insert(key, r);
    });
    return out;
}

// Fills the given rows from the database where they are not loaded yet. An attached cache has
// nothing to read itself and passes the request to its Source, through as many levels as there
// are.
void QELObjCache::loadStores(const std::vector<int32_t>& stores)
{
    if (stores.empty())
        return;
    if (m_kind == SourceKind::Attached) {
        if (!m_base)
            return;
        std::vector<int32_t> src;
        for (int32_t st : stores) {
            const Row& r = row(st);
            // A row added in the attached cache has no Source row behind it and is left out.
            if (r.has(Shadow) && r.x && r.x->src >= 0)
                src.push_back(r.x->src);
        }
        m_base->loadStores(src);
        return;
    }
    if (m_kind != SourceKind::Type || !m_keyset)
        return;
    std::vector<int32_t> keys;
    keys.reserve(stores.size());
    for (int32_t st : stores) {
        const Row& r = row(st);
        // Added rows are not in the database, and loaded ones must not be read over.
        if (!r.has(Loaded) && !r.has(Added) && r.key != 0)
            keys.push_back(r.key);
    }
    if (keys.empty())
        return;
    requireSession();
    Session& s = *m_session;
    if (m_readSql.isEmpty())
        prepareReads();
    const std::size_t columns = m_readFields.size();
    const Dialect& dialect = s.backend->dialect();
    readByKeys(keys, [&](const std::vector<QVariant>& r) {
        const int32_t st = m_byKey.value(r[std::size_t(m_keyColumn)].toInt(), -1);
        if (st < 0)
            return;   // a row of the range that is not in the set
        Row& row = m_store[std::size_t(st)];
        // A range can cover rows that were loaded before, and those may hold changes not yet
        // written; without this test the read would overwrite them.
        if (row.has(Loaded) || row.has(Added))
            return;
        row.values.resize(std::size_t(m_valueSlots));
        // m_readFields follows the select list, so column i of the result goes to the slot of the
        // field it names.
        for (std::size_t i = 0; i < columns; ++i) {
            const FieldDef& f = m_fields[std::size_t(m_readFields[i])];
            row.values[std::size_t(f.slot)] = dialect.fromStorage(r[i], f.type);
        }
        row.flags |= Loaded;
    });
    // Rows another user deleted meanwhile (or the user no longer sees) stay
    // as empty holes until the set is read again, so that positions do not
    // move under a caller; writing them fails as deleted.
    for (int32_t key : keys) {
        const int32_t st = m_byKey.value(key, -1);
        if (st < 0)
            continue;
        Row& row = m_store[std::size_t(st)];
        if (!row.has(Loaded) && !row.has(Added)) {
            // The hole is marked Loaded too, so it is not asked for again at each access, and it
            // keeps its key so callers can still tell which record it was.
            row.values.assign(std::size_t(m_valueSlots), Variant::null());
            if (m_keySlot >= 0)
                row.values[std::size_t(m_keySlot)] = Variant(int(row.key));
            row.flags |= Loaded | Gone;
        }
    }
}

void QELObjCache::prepareReads()
{
    // The statements that read rows by key, made once per set of fields and
    // rights: the columns, the range and the conditions the user sees rows by.
    requireSession();
    Session& s = *m_session;
    const TypeAccess a(s, m_type, right::Read);
    const WhereClause visible = a.visibleRows();
    m_visibleSqlAnd = visible.andText();
    m_visibleBinds = visible.binds;
    m_keyName = a.table().key;
    QStringList cols;
    m_readFields.clear();
    m_keyColumn = -1;
    // m_readFields turns a result column into a field index, and m_keyColumn is the key's place in
    // the result. It stays -1 when the key is not a field, which readByKeys reports as an error.
    for (int i = 0; i < int(m_fields.size()); ++i) {
        const FieldDef& f = m_fields[std::size_t(i)];
        if (f.kind != FieldKind::Column)
            continue;
        if (f.slot == m_keySlot)
            m_keyColumn = int(m_readFields.size());
        m_readFields.push_back(i);
        cols << s.q(f.name);
    }
    // A filled m_readSql is the sign that the whole group of read members is ready; to have them
    // made again, code clears this one.
    m_readSql = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + s.q(a.table().name);
    m_rangeSql = m_readSql + QStringLiteral(" WHERE ") + s.q(m_keyName) + QStringLiteral(" >= ? AND ") + s.q(m_keyName)
                 + QStringLiteral(" <= ?") + m_visibleSqlAnd;
    // The list texts contain the columns and the visibility condition, so they go out of date
    // together with m_readSql.
    m_blockSql.clear();
}

// Asks the database which keys meet the criteria. The cache's own filter and fixed column are not
// part of the query, and changes not yet written are not seen, so the answer has to be matched
// against the set by the caller.
QSet<int32_t> QELObjCache::matchingKeys(const QString& criteria)
{
    requireSession();
    Session& s = *m_session;
    const TypeAccess a(s, m_type, right::Read);
    const WhereClause w = a.visibleRows(criteria);
    QSet<int32_t> out;
    s.forEachRow(QStringLiteral("SELECT ") + a.keySql() + QStringLiteral(" FROM ") + s.q(a.table().name) + w.text(), w.binds,
                 [&](const std::vector<QVariant>& r) { out.insert(r[0].toInt()); });
    return out;
}

// Finds a row by key and loads it, because only the read shows whether the record is still there.
// Unknown, removed and gone rows alike give -1.
int32_t QELObjCache::storeForKey(int32_t key)
{
    const int32_t st = m_byKey.value(key, -1);
    if (st < 0 || row(st).has(Removed))
        return -1;
    loadStores({st});
    return row(st).has(Gone) ? -1 : st;
}

// Returns a row to the state of a known key without values, dropping its changes. An added row has
// nothing in the database to go back to, so it leaves the set. Link caches stay until dropLinks is
// called.
void QELObjCache::unloadRow(int32_t store)
{
    Row& r = row(store);
    if (r.has(Added)) {
        r.flags = Removed;
        removeFromOrder(store);
        return;
    }
    r.values.clear();
    r.flags &= uint16_t(~(Loaded | Changed | Deleted | Gone | Invalid));
    if (r.x) {
        r.x->original.clear();
        r.x->pseudo.clear();
    }
}

// Reads the current row or the whole set again and drops the changes held there. withLinks matters
// only for a single row; for a whole set of a type or an attached cache the link caches go in
// either case.
void QELObjCache::Refresh(bool wholeSet, bool withLinks)
{
    requireOpen();
    m_edit = EditState();
    // Noted before anything is reordered, so the same row can be found again afterwards.
    const int32_t curStore = currentStore();
    if (m_kind == SourceKind::Attached) {
        if (!m_base)
            return;
        if (wholeSet) {
            // The rows of the Source again, each client row keeping its
            // bookmark while its Source row is there; own changes go.
            if (!m_base->m_open)
                m_base->Open();
            // Maps a Source row to the row that showed it. All rows are first marked Removed and
            // take revives those whose Source row is still in the set; the rest remain Removed.
            QHash<int32_t, int32_t> bySource;
            for (std::size_t st = 0; st < m_store.size(); ++st) {
                Row& r = m_store[st];
                if (!r.has(Removed) && r.x && r.x->src >= 0)
                    bySource.insert(r.x->src, int32_t(st));
                r.flags = Removed;
            }
            m_all.clear();
            m_dirty.clear();
            auto take = [&](int32_t src) {
                int32_t st = bySource.value(src, -1);
                if (st < 0) {
                    st = newRow(Shadow);
                    row(st).extra().src = src;
                }
                // Fetched again here because newRow above may have moved the rows.
                Row& r = row(st);
                r.values.clear();
                r.flags = Shadow;
                r.key = m_base->row(src).key;
                if (r.x) {
                    r.x->original.clear();
                    r.x->pseudo.clear();
                    r.x->links.clear();
                }
                m_all.push_back(st);
            };
            if (m_rowEdit) {
                if (m_rowEditMode != 0 && m_base->currentStore() >= 0)
                    take(m_base->currentStore());
            } else if (m_rowEditMode != 0) {
                for (int p = 0; p < m_base->count(); ++p)
                    take(m_base->storeAt(p));
            }
            // The rows in the Source's order come first; rebuildInMemory then makes this cache's
            // own order from them.
            m_order = m_all;
            m_posDirty = true;
            rebuildInMemory();
            const int p = curStore >= 0 ? positionOf(curStore) : -1;
            m_cur = p >= 0 ? p : (count() > 0 ? 0 : -1);
            return;
        }
        if (curStore >= 0) {
            // The row shows its Source's row again; its own changes go.
            Row& r = row(curStore);
            if (r.x && r.x->src >= 0 && !m_base->row(r.x->src).has(Removed)) {
                r.values.clear();
                r.x->original.clear();
                r.flags = Shadow;
                if (withLinks)
                    r.x->links.clear();
            }
        }
        return;
    }
    if (m_kind == SourceKind::Sql) {
        if (!wholeSet)
            return;
        const int old = m_cur;
        openSql();
        // Keeps the old position within the new set: position 7 with five rows left becomes 4. For
        // an empty set both bounds are -1, so clamp gets a valid range.
        m_cur = std::clamp(old, count() > 0 ? 0 : -1, count() - 1);
        return;
    }
    if (m_kind != SourceKind::Type)
        return;
    if (wholeSet) {
        // The position is found again by key. A current row not yet saved has key 0 and is dropped
        // below, so then the old position is used, limited to the new set.
        const int32_t key = curStore >= 0 ? row(curStore).key : 0;
        const int old = m_cur;
        for (std::size_t st = 0; st < m_store.size(); ++st) {
            if (m_store[st].has(Removed))
                continue;
            unloadRow(int32_t(st));
            dropLinks(int32_t(st));
        }
        if (!m_keyset) {
            // Without keys the old rows cannot be matched to the new ones, so the store starts
            // afresh.
            resetRows();
            readKeys();
            m_cur = std::clamp(old, count() > 0 ? 0 : -1, count() - 1);
        } else {
            readKeys();
            const int p = key != 0 ? positionOf(m_byKey.value(key, -1)) : -1;
            m_cur = p >= 0 ? p : (count() > 0 ? std::clamp(old, 0, count() - 1) : -1);
        }
        if (m_cur >= 0)
            ensureLoaded(m_cur, 1);
        return;
    }
    // An added row has no stored version to return to, and without a keyset a single row cannot be
    // read by itself.
    if (curStore < 0 || row(curStore).has(Added) || !m_keyset)
        return;
    unloadRow(curStore);
    if (withLinks)
        dropLinks(curStore);
    loadStores({curStore});
    if (row(curStore).has(Gone)) {
        // Loading found the record deleted or no longer visible. Here the row is taken out of the
        // set instead of staying as a hole, and the caller is told by the error.
        const int32_t key = row(curStore).key;
        row(curStore).flags = Removed;
        m_byKey.remove(key);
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
    // An edit in progress is dropped first, since its row may not be in the new set.
    m_filterText = text.trimmed();
    if (!m_open)
        return;
    m_edit = EditState();
    reselect();
}

// Stays on the current row where it is still in the set, else on the first.
void QELObjCache::reselect()
{
    // Holds the store index across the new read; readKeys reuses it for a key it already knows, so
    // the position can follow the row.
    const int32_t st = currentStore();
    if (m_kind == SourceKind::Type)
        readKeys();
    else
        rebuildInMemory();
    const int p = st >= 0 ? positionOf(st) : -1;
    m_cur = p >= 0 ? p : (count() > 0 ? 0 : -1);
    if (m_cur >= 0)
        ensureLoaded(m_cur, 1);
}

// --- link caches ------------------------------------------------------------------------------------

CachePtr QELObjCache::makeLinkCache(int32_t store, int field)
{
    // Opens the cache behind a link field of one row and keeps it in the row's extra data. A rows
    // link shows the many rows that point here, a reference link the one row this row points to;
    // both are done with a fixed column and value.
    const FieldDef f = m_fields[std::size_t(field)];
    requireSession();
    auto child = std::make_shared<QELObjCache>();
    child->m_server = m_server;
    child->m_session = session();
    child->m_kind = SourceKind::Type;
    child->m_type = f.linkedType;
    child->m_batch = true;
    child->m_readOnly = m_readOnly;
    child->m_mode = m_mode;
    // For a master row not saved yet the ID is 0. readKeys then asks the database for nothing, and
    // writeRows puts in the real ID once the master is inserted.
    if (f.link == LinkKind::Rows) {
        // The rows that belong to this row; written with it.
        const int32_t id = row(store).key;
        child->m_linked = true;
        child->m_master = std::static_pointer_cast<QELObjCache>(shared_from_this());
        child->m_link = CacheLink{f.linkColumn, id};
        child->m_fixedColumn = f.linkColumn;
        child->m_fixedValue = id;
    } else {
        // The row a column of this row points to.
        const int idField = fieldOfSlot(f.idSlot);
        const Variant id = idField >= 0 ? valueAt(store, idField) : Variant();
        const LiveTable* t = m_session->liveTable(m_session->objectType(f.linkedType).table);
        child->m_fixedColumn = t ? t->key : QStringLiteral("ID");
        // A null reference becomes 0. As m_linked is not set on this path, the query still runs,
        // looking for key 0.
        child->m_fixedValue = id.toLongOr(0);
    }
    // Opened before it is stored in the row, so a link that fails to open leaves no half-made
    // cache behind.
    child->openType();
    Row& r = row(store);
    auto& links = r.extra().links;
    if (int(links.size()) < m_linkSlots)
        links.resize(std::size_t(m_linkSlots));
    links[std::size_t(f.slot)] = child;
    // The master row must be noted now: rows may be added to the link cache later without a call
    // to this cache, and pendingRows looks only at noted rows.
    noteDirty(store);
    return child;
}

// Also gives up changes waiting in those caches, since the master reaches them only through this
// vector. A caller still holding a link cache keeps the object.
void QELObjCache::dropLinks(int32_t store)
{
    Row& r = row(store);
    if (r.x)
        r.x->links.clear();
}

// --- pending changes ------------------------------------------------------------------------------

bool QELObjCache::hasPendingLinks(int32_t store)
{
    // Only links to rows count; a referenced row is a record of its own and is not written with
    // this one. The vector may be shorter than the slot when later links were not opened.
    const Row& r = row(store);
    if (!r.x)
        return false;
    for (const FieldDef& f : m_fields) {
        if (f.kind != FieldKind::Link || f.link != LinkKind::Rows || f.slot >= int(r.x->links.size()))
            continue;
        auto c = std::dynamic_pointer_cast<QELObjCache>(r.x->links[std::size_t(f.slot)]);
        if (c && c.get() != this && c->hasPending())
            return true;
    }
    return false;
}

bool QELObjCache::hasPending()
{
    // Goes through pendingRows, which also tidies m_dirty; that is why this question is not const.
    if (m_kind == SourceKind::Type)
        return !pendingRows().empty();
    for (std::size_t st = 0; st < m_store.size(); ++st) {
        const Row& r = m_store[st];
        if (r.has(Removed))
            continue;
        if (r.has(Added) || r.has(Changed) || r.has(Deleted))
            return true;
        if (r.x && !r.x->links.empty() && hasPendingLinks(int32_t(st)))
            return true;
    }
    return false;
}

std::vector<int32_t> QELObjCache::pendingRows()
{
    std::vector<int32_t> out;
    if (m_kind == SourceKind::Type) {
        // Server caches note the rows that may hold changes: a large set
        // with a few changes is not walked whole.
        std::sort(m_dirty.begin(), m_dirty.end());
        m_dirty.erase(std::unique(m_dirty.begin(), m_dirty.end()), m_dirty.end());
        // What stays noted: changed rows, and rows with link caches even when unchanged, because
        // those caches can change later unseen. A plain row whose change is gone drops out.
        std::vector<int32_t> keep;
        for (int32_t st : m_dirty) {
            const Row& r = row(st);
            if (r.has(Removed))
                continue;
            const bool links = r.x && !r.x->links.empty();
            if (links)
                keep.push_back(st);
            if (r.has(Added) || r.has(Changed) || r.has(Deleted) || (links && hasPendingLinks(st))) {
                out.push_back(st);
                if (!links)
                    keep.push_back(st);
            }
        }
        m_dirty.swap(keep);
        return out;
    }
    for (std::size_t st = 0; st < m_store.size(); ++st) {
        const Row& r = m_store[st];
        if (r.has(Removed))
            continue;
        // An unchanged row of an attached cache also counts when its Source row has link caches
        // with changes; otherwise saving here would leave those linked rows unwritten.
        if (r.has(Added) || r.has(Changed) || r.has(Deleted)
            || (r.x && !r.x->links.empty() && hasPendingLinks(int32_t(st))))
            out.push_back(int32_t(st));
        else if (m_kind == SourceKind::Attached && m_base && r.has(Shadow) && r.x && r.x->src >= 0
                 && m_base->hasPendingLinks(r.x->src))
            out.push_back(int32_t(st));
    }
    return out;
}

bool QELObjCache::writable() const
{
    return m_kind == SourceKind::Type && !m_readOnly && m_session;
}

void QELObjCache::saveRows(const std::vector<int32_t>& stores)
{
    // Attached and client caches hand their rows to another cache, others write to the database.
    // As saveClient calls this on its target, a chain of caches ends at the one that writes.
    if (m_kind == SourceKind::Attached || m_client)
        saveClient(stores);
    else
        writeRows(stores);
}

// --- writing a server cache ----------------------------------------------------------------------------

void QELObjCache::writeRows(std::vector<int32_t> stores)
{
    // Writes rows in one transaction: check, delete, update, insert, then the linked rows by
    // calling itself on their caches. The rows in memory are brought up to date only after the
    // commit, so an error leaves their state as it was before the call.
    if (stores.empty())
        return;
    if (!writable()) {
        if (m_kind == SourceKind::Sql)
            fail(err::NotSupported, QStringLiteral("the rows of a query cannot be written"));
        fail(err::PermissionDenied, QStringLiteral("%1 was opened read-only").arg(TypeName()));
    }
    requireSession();
    Session& s = *m_session;
    s.requireUser();
    s.requireWritable();
    // writeLinks puts the master's ID into the link before it calls here, so 0 means the rows were
    // to be saved ahead of their master.
    if (m_linked && m_link.masterId == 0)
        fail(err::BadArgument, QStringLiteral("the rows of %1 are written with their master row").arg(m_type));

    // Each row goes into at most one list, with Deleted taking precedence over Changed. A row both
    // added and deleted goes nowhere, because the database has not seen it.
    std::vector<int32_t> deletes, updates, inserts, linksOnly;
    for (int32_t st : stores) {
        const Row& r = row(st);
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
        else if (hasPendingLinks(st))
            linksOnly.push_back(st);
    }

    // The columns of the cache as the database has them, read back inside
    // the transaction for every row written (one block read for the batch):
    // another user must not have changed or deleted a row since it was read.
    std::vector<int> cols;
    for (int i = 0; i < int(m_fields.size()); ++i)
        if (m_fields[std::size_t(i)].kind == FieldKind::Column)
            cols.push_back(i);
    if (m_readSql.isEmpty())
        prepareReads();
    // Compares what the database holds for the rows with what the cache read:
    // one block read for the whole batch, compared as the rows come in.
    auto checkRows = [&](const std::vector<int32_t>& stores) {
        // The current rows come back in no promised order, so they are matched by key and compared
        // with what the cache read first.
        QHash<int32_t, int32_t> byKey;
        byKey.reserve(qsizetype(stores.size()));
        std::vector<int32_t> keys;
        keys.reserve(stores.size());
        for (int32_t st : stores) {
            byKey.insert(row(st).key, st);
            keys.push_back(row(st).key);
        }
        QSet<int32_t> seen;
        readByKeys(
            keys,
            [&](const std::vector<QVariant>& now) {
                const int32_t key = now[std::size_t(m_keyColumn)].toInt();
                const int32_t st = byKey.value(key, -1);
                if (st < 0)
                    return;
                seen.insert(key);
                const std::vector<Variant>& was = baseline(st);
                // Compares all columns read, not just the edited ones: if another user changed the
                // city while this user changed the name, the save still fails with RecordChanged.
                for (std::size_t i = 0; i < m_readFields.size(); ++i) {
                    const FieldDef& f = m_fields[std::size_t(m_readFields[i])];
                    if (std::size_t(f.slot) < was.size() && !ioSame(s.value(now[i], f.type), was[std::size_t(f.slot)]))
                        fail(err::RecordChanged, QStringLiteral("%1 %2: %3").arg(m_type).arg(key).arg(f.name));
                }
            },
            true);
        // A key that brought no row was deleted, or is no longer visible to the user.
        for (int32_t key : keys)
            if (!seen.contains(key))
                fail(err::RecordDeleted, QStringLiteral("%1 %2").arg(m_type).arg(key));
    };

    // New IDs and values wait here until the commit, so a failed write leaves the added rows still
    // marked as added.
    struct Inserted {
        int32_t store;
        int32_t id;
        std::vector<Variant> values;
    };
    std::vector<Inserted> inserted;
    std::vector<std::pair<CachePtr, int32_t>> masterIds;   // link caches given a new master ID
    // Stays -1 when the cache has no such field, for instance with a short field list; the insert
    // then adds the column by name.
    const int linkColumn = m_link.field.isEmpty() ? -1 : fieldIndex(m_link.field);
    try {
        TxLevel tx(s);
        if (!deletes.empty() || !updates.empty()) {
            // Deletes and updates are checked together before the first write, so a conflict in
            // the last row is found before the first is touched.
            std::vector<int32_t> checked = deletes;
            checked.insert(checked.end(), updates.begin(), updates.end());
            checkRows(checked);
        }
        if (!deletes.empty()) {
            const TypeAccess a(s, m_type, right::Delete);
            for (int32_t st : deletes)
                a.remove(row(st).key, false);
        }
        if (!updates.empty()) {
            const TypeAccess a(s, m_type, right::Change);
            // Rows changing the same fields share one statement.
            QHash<QString, TypeAccess::UpdateStatement> statements;
            QStringList names;
            std::vector<Variant> values;
            for (int32_t st : updates) {
                const Row& r = row(st);
                const std::vector<Variant>& was = baseline(st);
                names.clear();
                values.clear();
                for (int i : cols) {
                    const FieldDef& f = m_fields[std::size_t(i)];
                    if (!f.writable || std::size_t(f.slot) >= r.values.size())
                        continue;
                    const Variant& v = r.values[std::size_t(f.slot)];
                    // Only columns that differ from the values read are sent.
                    if (std::size_t(f.slot) < was.size() && ioSame(v, was[std::size_t(f.slot)]))
                        continue;
                    names << f.name;
                    values.push_back(v);
                }
                // A row marked Changed whose values were set back to the old ones needs no
                // statement; its mark is still cleared after the commit.
                if (names.isEmpty())
                    continue;
                // The column names joined are the key of the statement: ten rows changing Name
                // share one, and a row changing Name and City gets a second.
                const QString signature = names.join(QLatin1Char(','));
                auto it = statements.find(signature);
                if (it == statements.end())
                    it = statements.insert(signature, a.prepareUpdate(names));
                a.update(*it, r.key, values);
            }
        }
        if (!inserts.empty()) {
            const TypeAccess a(s, m_type, right::Add);
            for (int32_t st : inserts) {
                const Row& r = row(st);
                QStringList names;
                std::vector<Variant> values;
                for (int i : cols) {
                    const FieldDef& f = m_fields[std::size_t(i)];
                    if (!f.writable || std::size_t(f.slot) >= r.values.size())
                        continue;
                    // The link column takes the master's ID whatever the row holds, so a row
                    // copied from another master still lands under this one.
                    Variant v = r.values[std::size_t(f.slot)];
                    if (i == linkColumn)
                        v = m_link.masterId != 0 ? Variant(int(m_link.masterId)) : v;
                    // Absent values are left out of the insert, which lets the database fill in
                    // its defaults; they are read back below.
                    if (v.isNull() || v.isEmpty())
                        continue;
                    names << f.name;
                    values.push_back(v);
                }
                // Covers a cache whose fields do not include the link column; without it the new
                // row would belong to no master.
                if (linkColumn < 0 && !m_link.field.isEmpty() && m_link.masterId != 0) {
                    names << m_link.field;
                    values.push_back(Variant(int(m_link.masterId)));
                }
                const int32_t id = a.insert(names, values);
                inserted.push_back(Inserted{st, id, {}});
            }
            // What the database made of the new rows (defaults, the shared part).
            std::vector<int32_t> ids;
            for (const Inserted& in : inserted)
                ids.push_back(in.id);
            // One read for the whole batch after the last insert. It returns only rows the user
            // may see, so a new row outside his view is missing here and keeps the values entered.
            const QHash<int32_t, std::vector<QVariant>> fresh = currentRows(ids);
            for (Inserted& in : inserted) {
                auto it = fresh.constFind(in.id);
                if (it == fresh.constEnd())
                    continue;
                in.values.resize(std::size_t(m_valueSlots));
                for (std::size_t i = 0; i < m_readFields.size(); ++i) {
                    const FieldDef& f = m_fields[std::size_t(m_readFields[i])];
                    in.values[std::size_t(f.slot)] = s.value((*it)[i], f.type);
                }
            }
        }
        // The linked rows of the rows written, in the same transaction.
        auto writeLinks = [&](int32_t st, int32_t id) {
            // Runs after the row itself is written, because linked rows need the ID of their
            // master.
            Row& r = row(st);
            if (!r.x)
                return;
            for (const FieldDef& f : m_fields) {
                if (f.kind != FieldKind::Link || f.link != LinkKind::Rows || f.slot >= int(r.x->links.size()))
                    continue;
                auto c = std::dynamic_pointer_cast<QELObjCache>(r.x->links[std::size_t(f.slot)]);
                if (!c || c.get() == this || !c->hasPending())
                    continue;
                // Happens for a new master, whose link caches were made with ID 0. Both members
                // must change: masterId is written into the rows, m_fixedValue selects them at the
                // next read. The old ID is kept for the error path.
                if (c->m_link.masterId != id) {
                    masterIds.emplace_back(c, c->m_link.masterId);
                    c->m_link.masterId = id;
                    c->m_fixedValue = id;
                }
                c->writeRows(c->pendingRows());
            }
        };
        // Links of deleted rows are not written; those caches are dropped after the commit.
        for (int32_t st : updates)
            writeLinks(st, row(st).key);
        for (int32_t st : linksOnly)
            writeLinks(st, row(st).key);
        for (const Inserted& in : inserted)
            writeLinks(in.store, in.id);
        tx.commit();
    } catch (...) {
        // The IDs given above belong to rows that were not kept, so the link caches get their
        // former master back and can be saved again.
        for (auto& [c, id] : masterIds) {
            c->m_link.masterId = id;
            c->m_fixedValue = id;
        }
        throw;
    }

    // Written: the rows in memory follow. Inside a caller's transaction the
    // change is taken back when that one is rolled back.
    if (s.depth() > 0) {
        // Taken before the rows in memory change. A link cache written by writeLinks also comes
        // through here, as its master's transaction level is still open, so its rows follow if the
        // master's write fails later.
        std::vector<int32_t> all = deletes;
        all.insert(all.end(), updates.begin(), updates.end());
        all.insert(all.end(), inserts.begin(), inserts.end());
        registerRevert(snapshot(all));
    }
    for (int32_t st : deletes) {
        Row& r = row(st);
        m_byKey.remove(r.key);
        r.flags = Removed;
        removeFromOrder(st);
        dropLinks(st);
    }
    // The values just written become the state later edits are compared with, so the saved
    // originals are no longer needed.
    for (int32_t st : updates) {
        Row& r = row(st);
        r.flags &= uint16_t(~Changed);
        if (r.x)
            r.x->original.clear();
    }
    for (Inserted& in : inserted) {
        Row& r = row(in.store);
        r.key = in.id;
        // Values read back replace those entered. If the new row could not be read back, the key
        // alone is filled in and the rest stays as typed.
        if (!in.values.empty())
            r.values = std::move(in.values);
        else if (m_keySlot >= 0)
            r.values[std::size_t(m_keySlot)] = Variant(int(in.id));
        r.flags = uint16_t((r.flags & ~Added) | Loaded);
        // From here on the row can be found by key like one that was read.
        m_byKey.insert(in.id, in.store);
    }
    // When rows vanish at the end, the position moves just past the last row: with four rows left
    // it becomes 4. An empty set gives -1.
    if (m_cur >= count())
        m_cur = count() > 0 ? count() : -1;
}

// --- saving a client cache through its Source ---------------------------------------------------------

void QELObjCache::applyRowTo(const CachePtr& target, int32_t store, int32_t& t)
{
    // Copies the row's changed columns (all of them for a new row) into the
    // target's row t, making t when it is -1. Columns are matched by name.
    Row& r = row(store);
    // Without saved originals there is no telling what changed, so such a row is copied whole.
    const bool whole = t < 0 || r.has(Added) || !r.x || r.x->original.empty();
    if (t < 0) {
        // The new row is Loaded from the start because there is nothing in the database to read
        // for it; columns this cache does not have stay null.
        t = target->newRow(Added | Loaded);
        Row& tr = target->row(t);
        tr.values.assign(std::size_t(target->m_valueSlots), Variant::null());
        target->noteDirty(t);
        target->m_order.push_back(t);
        // A type cache builds its order from the keys in the database, others from m_all, so there
        // the new row must be in m_all to survive a new sort or filter.
        if (target->m_kind != SourceKind::Type)
            target->m_all.push_back(t);
        target->m_posDirty = true;
        // The linked rows of a new row go with it.
        if (r.x && !r.x->links.empty()) {
            for (const FieldDef& f : m_fields) {
                if (f.kind != FieldKind::Link || f.slot >= int(r.x->links.size()) || !r.x->links[std::size_t(f.slot)])
                    continue;
                const int tf = target->fieldIndex(f.name);
                if (tf < 0 || target->m_fields[std::size_t(tf)].kind != FieldKind::Link)
                    continue;
                auto& links = tr.extra().links;
                if (int(links.size()) < target->m_linkSlots)
                    links.resize(std::size_t(target->m_linkSlots));
                // The link cache itself is passed on, not a copy: both rows now hold the same
                // object, and its master becomes the target, which will write it.
                links[std::size_t(target->m_fields[std::size_t(tf)].slot)] = r.x->links[std::size_t(f.slot)];
                if (auto c = std::dynamic_pointer_cast<QELObjCache>(r.x->links[std::size_t(f.slot)]))
                    c->m_master = target;
            }
        }
    } else if (!target->row(t).has(Added)) {
        // Marked before its values are overwritten below. A row still marked Added needs no mark,
        // as it is inserted whole.
        target->markChanged(t);
    }
    Row& tr = target->row(t);
    if (int(tr.values.size()) < target->m_valueSlots)
        tr.values.resize(std::size_t(target->m_valueSlots));
    for (int i = 0; i < int(m_fields.size()); ++i) {
        const FieldDef& f = m_fields[std::size_t(i)];
        if (f.kind != FieldKind::Column || !f.writable || f.slot < 0 || f.slot >= int(r.values.size()))
            continue;
        // A column not edited here is left alone, so a value the target holds for it is not
        // replaced by an older copy.
        if (!whole && f.slot < int(r.x->original.size())
            && ioSame(r.values[std::size_t(f.slot)], r.x->original[std::size_t(f.slot)]))
            continue;
        const int tf = target->fieldIndex(f.name);
        if (tf < 0 || target->m_fields[std::size_t(tf)].kind != FieldKind::Column)
            continue;
        // Slots are looked up on both sides, because the two caches may have different fields or
        // another order of them.
        tr.values[std::size_t(target->m_fields[std::size_t(tf)].slot)] = r.values[std::size_t(f.slot)];
    }
}

int32_t QELObjCache::targetRowOf(const CachePtr& target, int32_t store)
{
    // The row of the target that the row was copied from (-1: a new row).
    // Raises RecordDeleted when that row is gone.
    const Row& r = row(store);
    // A shadow row knows its Source row directly; this also works for a Source row that has no key
    // yet. For another target the row is found by key.
    if (target == m_base && r.x && r.x->src >= 0) {
        if (target->row(r.x->src).has(Removed) || target->row(r.x->src).has(Gone))
            fail(err::RecordDeleted, QStringLiteral("%1 %2").arg(TypeName()).arg(r.key));
        return r.x->src;
    }
    // storeForKey may read from the database here, so a record deleted meanwhile is noticed before
    // anything is handed over.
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
    Row& r = row(store);
    // There is nothing to compare for a new row, for one whose original values were not kept, or
    // for a target row that is itself unsaved.
    if (t < 0 || !r.x || r.x->original.empty() || target->row(t).has(Added))
        return;
    // Compares with the target's baseline rather than the values it shows now.
    const std::vector<Variant>& now = target->baseline(t);
    for (const FieldDef& f : m_fields) {
        if (f.kind != FieldKind::Column || f.slot < 0 || f.slot >= int(r.x->original.size()))
            continue;
        const int tf = target->fieldIndex(f.name);
        if (tf < 0)
            continue;
        const int ts = target->m_fields[std::size_t(tf)].slot;
        if (ts < 0 || ts >= int(now.size()))
            continue;
        if (!ioSame(now[std::size_t(ts)], r.x->original[std::size_t(f.slot)]))
            fail(err::RecordChanged, QStringLiteral("%1 %2: %3").arg(TypeName()).arg(r.key).arg(f.name));
    }
}

void QELObjCache::pushRowEdit()
{
    // Moves the current row's edit into the Source, where it waits like an edit made there;
    // nothing is written to the database by this.
    const int32_t st = currentStore();
    if (st < 0 || !m_base)
        return;
    Row& r = row(st);
    if (!r.has(Added) && !r.has(Changed))
        return;
    // Matching and checking can raise an error, so they come before the snapshot and the copy,
    // while nothing has changed yet.
    int32_t t = targetRowOf(m_base, st);
    checkAgainst(m_base, st, t);
    // For a new row t is -1 and there is no Source row to save, so the snapshot is taken of an
    // empty list.
    Snapshot snap = m_base->snapshot(t >= 0 ? std::vector<int32_t>{t} : std::vector<int32_t>{});
    try {
        applyRowTo(m_base, st, t);
    } catch (...) {
        m_base->restore(snap);
        throw;
    }
    // The edit now lives in the Source's row, which this one shows again.
    Row& w = row(st);
    w.values.clear();
    w.extra().original.clear();
    // applyRowTo has replaced -1 by the new store index, so an added row becomes the shadow of the
    // Source row just made for it.
    w.x->src = t;
    w.key = m_base->row(t).key;
    w.flags = Shadow;
    // The Source leaves its own current row first and then moves to the row that received the
    // edit, so both caches stand on the same record.
    m_base->leaveRow();
    m_base->m_cur = m_base->positionOf(t);
}

void QELObjCache::saveClient(std::vector<int32_t> stores)
{
    // The save target set by the caller comes first, then the Source. A cache named as its own
    // target counts as having none, which would otherwise lead saveRows back here.
    CachePtr target = m_saveTarget.lock();
    if (!target)
        target = m_base;
    if (target.get() == this)
        target.reset();
    struct Work {
        int32_t store;
        int32_t t;
    };
    std::vector<Work> work;
    for (int32_t st : stores)
        if (!row(st).has(Removed))
            work.push_back({st, -1});
    if (work.empty())
        return;
    if (!target) {
        // A free set: nothing to write; its rows count as saved.
        for (const Work& w : work) {
            // Deleted rows leave the set; for the others the present values become the state that
            // later edits are measured against.
            Row& r = row(w.store);
            if (r.has(Deleted)) {
                r.flags = Removed;
                removeFromOrder(w.store);
            } else {
                r.flags &= uint16_t(~(Added | Changed));
                if (r.x)
                    r.x->original.clear();
            }
        }
        return;
    }

    // Every row is matched and checked before anything is handed over.
    for (Work& w : work) {
        const Row& r = row(w.store);
        // A row added and deleted again before saving is unknown to the target; it keeps t at -1
        // and is just removed at the end.
        if (r.has(Added) && r.has(Deleted))
            continue;
        w.t = targetRowOf(target, w.store);
        if (r.has(Changed) || r.has(Deleted))
            checkAgainst(target, w.store, w.t);
    }
    std::vector<int32_t> touched;
    for (const Work& w : work)
        if (w.t >= 0)
            touched.push_back(w.t);
    Snapshot targetSnap = target->snapshot(touched);
    // Rows made by applyRowTo get store indexes from here on: with ten stores before and two new
    // rows, they are 10 and 11.
    const int targetStores = int(target->m_store.size());
    std::vector<int32_t> toSave;
    try {
        for (Work& w : work) {
            Row& r = row(w.store);
            if (r.has(Added) && r.has(Deleted))
                continue;
            if (r.has(Deleted)) {
                if (w.t >= 0) {
                    Row& tr = target->row(w.t);
                    // The target has not saved this row itself, so deleting it means taking it out
                    // there; no delete statement is needed.
                    if (tr.has(Added)) {
                        tr.flags = Removed;
                        target->removeFromOrder(w.t);
                    } else {
                        tr.flags |= Deleted;
                        toSave.push_back(w.t);
                    }
                }
                continue;
            }
            // Sets w.t for a new row through the reference parameter; the lines after this rely on
            // it.
            if (r.has(Added) || r.has(Changed))
                applyRowTo(target, w.store, w.t);
            // Also reached by a row that is pending only because of its linked rows: its own
            // values are not copied, but the target must still get it to write those links.
            if (w.t >= 0)
                toSave.push_back(w.t);
        }
        // Added to the snapshot before the save, so that restore is told of the new rows as well
        // as the changed ones.
        for (int32_t st = targetStores; st < int32_t(target->m_store.size()); ++st)
            targetSnap.created.push_back(st);
        // The target writes by its own rules: a server cache goes to the database, another client
        // cache passes the rows on in the same way.
        target->saveRows(toSave);
    } catch (...) {
        target->restore(targetSnap);
        throw;
    }

    // Saved: the rows show what the target now holds.
    if (auto s = session(); s && s->depth() > 0) {
        // The target looks after its own rows; this covers the rows of this cache, taken before
        // they are changed below.
        std::vector<int32_t> mine;
        for (const Work& w : work)
            mine.push_back(w.store);
        registerRevert(snapshot(mine));
    }
    for (const Work& w : work) {
        Row& r = row(w.store);
        if (r.has(Deleted) || w.t < 0 || target->row(w.t).has(Removed)) {
            // The index entry is removed only if it points to this very row, since another row may
            // hold the key by now.
            if (r.key != 0 && m_byKey.value(r.key, -1) == w.store)
                m_byKey.remove(r.key);
            r.flags = Removed;
            removeFromOrder(w.store);
            continue;
        }
        const Row& tr = target->row(w.t);
        r.key = tr.key;
        if (target == m_base) {
            // Back to a shadow: the values are dropped and read through the Source, which now
            // holds what was saved, including what the database filled in.
            r.values.clear();
            r.extra().original.clear();
            r.x->src = w.t;
            r.flags = Shadow;
        } else {
            // The target is not the Source, so the row cannot shadow it; the saved values are
            // copied by column name, and a column the target lacks is left empty.
            std::vector<Variant> values(static_cast<std::size_t>(m_valueSlots));
            for (const FieldDef& f : m_fields) {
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
    }
    // Written through another set than the Source: the Source reads again.
    if (target != m_base && m_base && m_base->m_kind == SourceKind::Type && !m_base->hasPending())
        m_base->Refresh(true, true);
    if (m_cur >= count())
        m_cur = count() > 0 ? count() : -1;
}

}  // namespace qel::ds
