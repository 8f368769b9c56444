// Row access with the logged-on user's rights: the paths record caches read
// and write through. Every statement here is built from the names of the
// structure and binds every value; conditions and orders of callers, the
// conditions of object types and the users' row filters pass through the SQL
// gate.
//
// A document's table carries the columns of the shared part (GDocument, its
// "idfrom") as well; a new document takes its ID from GDocument, and the
// database's triggers keep the shared part in step with every write.
#include "components/dataserver/connection.h"

#include "components/dataserver/access.h"
#include "components/dataserver/dserrors.h"
#include "components/dataserver/rights.h"
#include "components/dataserver/session.h"
#include "components/dataserver/sqlgate.h"

namespace qel::ds {

namespace {

struct Access {
    const ObjectType* type = nullptr;
    const LiveTable* table = nullptr;
    const LiveTable* general = nullptr;   // the shared part of a document, or nullptr
    QString rowFilter;   // with the user's ID in place of "#UID"
};

// One column of the rows of a type: of the table itself or of its shared part.
struct SourceColumn {
    const LiveColumn* column = nullptr;
    bool general = false;
};

// The table under an object type and the check of one right.
Access access(Session& s, const QString& typeName, int32_t needed)
{
    Access a;
    a.type = &s.objectType(typeName);
    a.table = s.liveTable(a.type->table);
    if (!a.table)
        fail(err::UnknownObjectType, typeName);
    if (a.table->schemaTable && !a.table->schemaTable->idFrom.isEmpty()) {
        a.general = s.liveTable(a.table->schemaTable->idFrom);
        if (!a.general)
            fail(err::UnknownObjectType, a.table->schemaTable->idFrom);
    }
    a.rowFilter = checkRight(s, *a.type, *a.table, needed);
    return a;
}

// The columns of the rows of a type, in order.
std::vector<SourceColumn> columnsOf(const Access& a)
{
    std::vector<SourceColumn> out;
    for (const LiveColumn& c : a.table->columns)
        out.push_back({&c, false});
    return out;
}

SourceColumn findColumn(const Access& a, const QString& name)
{
    if (const LiveColumn* c = a.table->find(name))
        return {c, false};
    return {};
}

QString fromSql(Session& s, const Access& a)
{
    return s.q(a.table->name);
}

const Column& writable(const Access& a, const SourceColumn& sc, const QString& name)
{
    if (!sc.column || sc.column->column.has(colflag::Secret))
        fail(err::NoSuchColumn, a.type->name + QLatin1Char('.') + name);
    const Column& c = sc.column->column;
    if (c.type == ColumnType::Id)
        fail(err::BadArgument, QStringLiteral("the ID of a row is given by the server"));
    if (c.has(colflag::ReadOnly))
        fail(err::PermissionDenied, QStringLiteral("%1.%2 is written by the server only").arg(a.type->name, name));
    return c;
}

// WHERE text and binds of the conditions that decide which rows a user sees.
struct Where {
    QStringList parts;
    Binds binds;
    void add(const Translated& t)
    {
        if (t.sql.isEmpty())
            return;
        parts << QLatin1Char('(') + t.sql + QLatin1Char(')');
        binds.insert(binds.end(), t.binds.begin(), t.binds.end());
    }
    void addOwn(const QString& sql, const Binds& b)
    {
        parts << QLatin1Char('(') + sql + QLatin1Char(')');
        binds.insert(binds.end(), b.begin(), b.end());
    }
    QString text() const
    {
        return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    }
};

// The rows of a system table that a user who is no administrator may see.
void addSystemRestriction(Session& s, const Access& a, Where& w)
{
    const QString restriction = systemRestriction(s, a.table->name);
    if (!restriction.isEmpty())
        w.addOwn(restriction, {});
}

// The condition on a table's key column.
QString keyIs(Session& s, const LiveTable& t)
{
    if (t.key.isEmpty())
        fail(err::BadArgument, QStringLiteral("%1 has no key").arg(t.name));
    return s.q(t.key) + QStringLiteral(" = ?");
}

int64_t countWhere(Session& s, const Access& a, const Where& w)
{
    ResultSet rs = s.query(QStringLiteral("SELECT COUNT(*) FROM ") + fromSql(s, a) + w.text(), w.binds);
    return rs.empty() ? 0 : rs.rows[0][0].toLongLong();
}

// True when the row with the ID is one the user sees through the type.
bool rowVisible(Session& s, const Access& a, int32_t id)
{
    Where w;
    w.addOwn(keyIs(s, *a.table), {QVariant(id)});
    w.add(gate::condition(s, a.table->name, a.type->where));
    w.add(gate::condition(s, a.table->name, a.rowFilter));
    addSystemRestriction(s, a, w);
    return countWhere(s, a, w) > 0;
}

// After a write the row must still lie within the user's row filter.
void checkStaysVisible(Session& s, const Access& a, int32_t id)
{
    if (a.rowFilter.isEmpty())
        return;
    Where w;
    w.addOwn(keyIs(s, *a.table), {QVariant(id)});
    w.add(gate::condition(s, a.table->name, a.rowFilter));
    if (countWhere(s, a, w) == 0)
        fail(err::PermissionDenied, QStringLiteral("the row would leave the user's row filter"));
}

QString insertSql(Session& s, const QString& table, const QStringList& names)
{
    if (names.isEmpty())
        return QStringLiteral("INSERT INTO ") + s.q(table) + QStringLiteral(" DEFAULT VALUES");
    return QStringLiteral("INSERT INTO ") + s.q(table) + QStringLiteral(" (") + names.join(QStringLiteral(", "))
           + QStringLiteral(") VALUES (") + QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))
           + QLatin1Char(')');
}

// Required columns the caller leaves out take their defaults.
void addDefaults(Session& s, const LiveTable& t, const QStringList& given, QStringList& names, Binds& binds)
{
    for (const LiveColumn& c : t.columns) {
        if (c.column.type == ColumnType::Id || !c.column.has(colflag::Required) || c.column.defaultValue.isEmpty())
            continue;
        if (given.contains(c.column.name, Qt::CaseInsensitive))
            continue;
        names << s.q(c.column.name);
        binds.push_back(s.backend->dialect().defaultValue(c.column));
    }
}

}  // namespace

RowSet QELConnect::readRows(const ReadRequest& request)
{
    Session& s = *m_session;
    s.requireUser();
    const Access a = access(s, request.source, right::Read);

    RowSet out;
    QStringList columns;
    auto take = [&](const SourceColumn& c) {
        columns << s.q(c.column->column.name);
        out.fields << c.column->column.name;
        out.types.push_back(c.column->column.type);
    };
    if (request.fields.isEmpty()) {
        for (const SourceColumn& c : columnsOf(a))
            if (!c.column->column.has(colflag::Secret))
                take(c);
    } else {
        for (const QString& f : request.fields) {
            const SourceColumn c = findColumn(a, f.trimmed());
            if (!c.column || c.column->column.has(colflag::Secret))
                fail(err::NoSuchColumn, a.type->name + QLatin1Char('.') + f.trimmed());
            take(c);
        }
    }

    const QString table = a.table->name;
    Where w;
    w.add(gate::condition(s, table, a.type->where));
    w.add(gate::condition(s, table, a.rowFilter));
    w.add(gate::condition(s, table, request.filter));
    addSystemRestriction(s, a, w);
    QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                  + fromSql(s, a) + w.text();
    Binds binds = w.binds;
    const Translated order = gate::order(s, table, request.order);
    if (!order.sql.isEmpty()) {
        sql += QStringLiteral(" ORDER BY ") + order.sql;
        binds.insert(binds.end(), order.binds.begin(), order.binds.end());
    } else if (!a.table->key.isEmpty()) {
        sql += QStringLiteral(" ORDER BY ") + s.q(a.table->key);
    }
    if (request.limit >= 0)
        sql += s.backend->dialect().limit(request.limit);

    ResultSet rs = s.query(sql, binds);
    out.rows.reserve(rs.rows.size());
    for (const auto& row : rs.rows) {
        std::vector<Variant> values;
        values.reserve(row.size());
        for (std::size_t i = 0; i < row.size(); ++i)
            values.push_back(s.value(row[i], out.types[i]));
        out.rows.push_back(std::move(values));
    }
    return out;
}

RowSet QELConnect::readSql(const QString& text)
{
    Session& s = *m_session;
    s.requireUser();
    const Translated t = gate::statement(s, text);
    if (t.kind != StatementKind::Select)
        fail(err::BadArgument, QStringLiteral("a SELECT is expected"));
    ResultSet rs = s.query(t.sql, t.binds);
    RowSet out;
    out.fields = rs.columns;
    for (int i = 0; i < rs.columns.size(); ++i)
        out.types.push_back(std::size_t(i) < t.resultTypes.size() ? t.resultTypes[std::size_t(i)] : ColumnType::Memo);
    out.rows.reserve(rs.rows.size());
    for (const auto& row : rs.rows) {
        std::vector<Variant> values;
        values.reserve(row.size());
        for (std::size_t i = 0; i < row.size(); ++i) {
            const bool typed = t.typesKnown && i < t.resultTypes.size();
            values.push_back(typed ? s.value(row[i], t.resultTypes[i]) : s.backend->dialect().fromStorageUntyped(row[i]));
        }
        out.rows.push_back(std::move(values));
    }
    return out;
}

int32_t QELConnect::insertRow(const QString& type, const QStringList& fields, const std::vector<Variant>& values)
{
    Session& s = *m_session;
    s.requireUser();
    s.requireWritable();
    if (fields.size() != int(values.size()))
        fail(err::BadArgument, QStringLiteral("as many values as fields"));
    const Access a = access(s, type, right::Add);

    QStringList names, given;
    Binds binds;
    for (int i = 0; i < fields.size(); ++i) {
        const QString name = fields[i].trimmed();
        const Column& c = writable(a, findColumn(a, name), name);
        names << s.q(c.name);
        binds.push_back(s.bind(values[std::size_t(i)], c));
        given << c.name;
    }
    if (a.general) {
        // The kind of the document, unless the caller names it: its table,
        // and the type it was added through.
        const std::pair<const char*, QString> kinds[] = {{"RefType", a.table->name}, {"DocName", a.type->name}};
        for (const auto& [col, value] : kinds) {
            if (a.table->find(QLatin1String(col)) && !given.contains(QLatin1String(col), Qt::CaseInsensitive)) {
                names << s.q(QLatin1String(col));
                binds.push_back(QVariant(value));
                given << QLatin1String(col);
            }
        }
    }
    addDefaults(s, *a.table, given, names, binds);

    TxLevel tx(s);
    int32_t id = 0;
    if (a.general) {
        // The shared part first: its ID is the document's; the insert
        // trigger of the document's table fills in the rest.
        s.exec(QStringLiteral("INSERT INTO ") + s.q(a.general->name) + QStringLiteral(" (RefType) VALUES (?)"),
               {QVariant(a.table->name)});
        id = int32_t(s.backend->lastInsertId());
        names.prepend(s.q(a.table->key));
        binds.insert(binds.begin(), QVariant(id));
        s.exec(insertSql(s, a.table->name, names), binds);
    } else {
        s.exec(insertSql(s, a.table->name, names), binds);
        id = int32_t(s.backend->lastInsertId());
    }
    checkStaysVisible(s, a, id);
    s.noteWrite(a.type->name, id, 8);
    tx.commit();
    return id;
}

void QELConnect::updateRow(const QString& type, int32_t id, const QStringList& fields,
                           const std::vector<Variant>& values)
{
    Session& s = *m_session;
    s.requireUser();
    s.requireWritable();
    if (fields.size() != int(values.size()))
        fail(err::BadArgument, QStringLiteral("as many values as fields"));
    const Access a = access(s, type, right::Change);

    QStringList sets;
    Binds binds;
    for (int i = 0; i < fields.size(); ++i) {
        const QString name = fields[i].trimmed();
        const Column& c = writable(a, findColumn(a, name), name);
        sets << s.q(c.name) + QStringLiteral(" = ?");
        binds.push_back(s.bind(values[std::size_t(i)], c));
    }
    TxLevel tx(s);
    if (!rowVisible(s, a, id))
        fail(err::RecordDeleted, QStringLiteral("%1 %2").arg(a.type->name).arg(id));
    if (!sets.isEmpty()) {
        binds.push_back(QVariant(id));
        s.exec(QStringLiteral("UPDATE ") + s.q(a.table->name) + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
                   + QStringLiteral(" WHERE ") + keyIs(s, *a.table),
               binds);
    }
    checkStaysVisible(s, a, id);
    s.noteWrite(a.type->name, id, 4);
    tx.commit();
}

void QELConnect::deleteRow(const QString& type, int32_t id)
{
    Session& s = *m_session;
    s.requireUser();
    s.requireWritable();
    const Access a = access(s, type, right::Delete);
    const LiveTable& t = *a.table;
    TxLevel tx(s);
    if (!rowVisible(s, a, id))
        fail(err::RecordDeleted, QStringLiteral("%1 %2").arg(a.type->name).arg(id));
    // The rows of a head go with it.
    if (t.schemaTable) {
        for (const RowsLink& r : t.schemaTable->rows) {
            if (!r.owned)
                continue;
            const LiveTable* rt = s.liveTable(r.table);
            if (rt && rt->find(r.column))
                s.exec(QStringLiteral("DELETE FROM ") + s.q(rt->name) + QStringLiteral(" WHERE ") + s.q(r.column)
                           + QStringLiteral(" = ?"),
                       {QVariant(id)});
        }
    }
    // The delete trigger takes the shared part along.
    s.exec(QStringLiteral("DELETE FROM ") + s.q(t.name) + QStringLiteral(" WHERE ") + keyIs(s, t), {QVariant(id)});
    s.noteWrite(a.type->name, id, 16);
    tx.commit();
}

}  // namespace qel::ds
