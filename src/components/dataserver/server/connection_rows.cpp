// Row access of the connection with the logged-on user's rights, on top of
// TypeAccess (type_access.h), which builds the statements: every one from the
// names of the structure with every value bound; conditions and orders of
// callers, the conditions of object types and the users' row filters pass
// through the SQL gate.
//
// A document's table carries the columns of the shared part (GDocument, its
// "idfrom") as well; a new document takes its ID from GDocument, and the
// database's triggers keep the shared part in step with every write.
#include "components/dataserver/server/connection.h"

#include "components/dataserver/access/access_check.h"
#include "components/dataserver/access/folder_rights.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/rights.h"
#include "components/dataserver/access/type_access.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/access/sql_gate.h"

#include <optional>

namespace qel::ds {

RowSet QELConnect::readRows(const ReadRequest& request)
{
    Session& s = *m_session;
    s.requireUser();
    const TypeAccess a(s, request.source, right::Read);

    RowSet out;
    QStringList columns;
    auto take = [&](const LiveColumn* c) {
        columns << s.q(c->column.name);
        out.fields << c->column.name;
        out.types.push_back(c->column.type);
    };
    if (request.fields.isEmpty()) {
        for (const LiveColumn& c : a.table().columns)
            if (!c.column.has(colflag::Secret))
                take(&c);
    } else {
        for (const QString& f : request.fields) {
            const LiveColumn* c = a.column(f);
            if (!c)
                fail(err::NoSuchColumn, a.type().name + QLatin1Char('.') + f.trimmed());
            take(c);
        }
    }

    const QString table = a.table().name;
    const WhereClause w = a.visibleRows(request.filter);
    QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + s.q(table)
                  + w.text();
    Binds binds = w.binds;
    const Translated order = gate::order(s, table, request.order);
    if (!order.sql.isEmpty()) {
        sql += QStringLiteral(" ORDER BY ") + order.sql;
        binds.insert(binds.end(), order.binds.begin(), order.binds.end());
    } else if (a.hasKey()) {
        sql += QStringLiteral(" ORDER BY ") + a.keySql();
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

void QELConnect::checkRowFilter(const QString& objectType, const QString& condition, int32_t user)
{
    Session& s = *m_session;
    s.requireUser();
    s.requireAdmin();
    const TypeAccess a(s, objectType, right::Read);
    const Translated t = gate::condition(s, a.table().name, fillUid(condition, Actor{user, false, QString()}));
    if (t.sql.trimmed().isEmpty())
        fail(err::BadArgument, QStringLiteral("an empty row filter"));
    s.query(QStringLiteral("SELECT 1 FROM ") + s.q(a.table().name) + QStringLiteral(" WHERE 1 = 0 AND (") + t.sql
                + QLatin1Char(')'),
            t.binds);
}

void QELConnect::checkTerms(const QString& objectType, const QString& text, Terms kind)
{
    Session& s = *m_session;
    s.requireUser();
    const TypeAccess a(s, objectType, right::Read);
    if (text.trimmed().isEmpty())
        return;
    const QString table = a.table().name;
    const Translated t = kind == Terms::Filter ? gate::condition(s, table, text) : gate::order(s, table, text);
    QString sql = QStringLiteral("SELECT 1 FROM ") + s.q(table) + QStringLiteral(" WHERE 1 = 0");
    if (kind == Terms::Filter)
        sql += QStringLiteral(" AND (") + t.sql + QLatin1Char(')');
    else
        sql += QStringLiteral(" ORDER BY ") + t.sql;
    s.query(sql, t.binds);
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
    // A database that folds the names of its result columns: the
    // catalogue's spelling is the one callers see.
    if (s.dialect().foldsResultNames() && t.resultNames.size() == rs.columns.size())
        out.fields = t.resultNames;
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

void QELConnect::forEachSelectRow(const QString& text, const std::function<void(std::vector<Variant>& row)>& visit)
{
    Session& s = *m_session;
    s.requireUser();
    const Translated t = gate::statement(s, text);
    if (t.kind != StatementKind::Select)
        fail(err::BadArgument, QStringLiteral("a SELECT is expected"));
    if (!t.typesKnown) {
        RowSet all = readSql(text);
        for (auto& row : all.rows)
            visit(row);
        return;
    }
    s.forEachRow(t.sql, t.binds, t.resultTypes, visit);
}

int32_t QELConnect::insertRow(const QString& type, const QStringList& fields, const std::vector<Variant>& values)
{
    Session& s = *m_session;
    s.requireUser();
    s.requireWritable();
    if (fields.size() != int(values.size()))
        fail(err::BadArgument, QStringLiteral("as many values as fields"));
    const TypeAccess a(s, type, right::Add);
    TxLevel tx(s);
    const int32_t id = a.insert(fields, values);
    tx.commit();
    return id;
}

std::vector<int32_t> QELConnect::insertRows(const QString& type, const QStringList& fields,
                                            const std::vector<std::vector<Variant>>& rows)
{
    Session& s = *m_session;
    s.requireUser();
    s.requireWritable();
    for (const std::vector<Variant>& values : rows)
        if (fields.size() != int(values.size()))
            fail(err::BadArgument, QStringLiteral("as many values as fields"));
    const TypeAccess a(s, type, right::Add);
    const TypeAccess::InsertStatement st = a.prepareInsert(fields);
    std::vector<int32_t> ids;
    ids.reserve(rows.size());
    // Inside the caller's transaction the rows get no level of their own: a
    // savepoint over many rows keeps every page they touch in SQLite's
    // sub-journal, which fails once it spills to a file ("database or disk is
    // full"). A failure then leaves the rows before it in that transaction,
    // which the caller rolls back. Outside one, the rows are one transaction.
    std::optional<TxLevel> tx;
    if (s.depth() == 0)
        tx.emplace(s);
    for (const std::vector<Variant>& values : rows)
        ids.push_back(a.insert(st, values));
    if (tx)
        tx->commit();
    return ids;
}

void QELConnect::updateRow(const QString& type, int32_t id, const QStringList& fields,
                           const std::vector<Variant>& values)
{
    Session& s = *m_session;
    s.requireUser();
    s.requireWritable();
    if (fields.size() != int(values.size()))
        fail(err::BadArgument, QStringLiteral("as many values as fields"));
    const TypeAccess a(s, type, right::Change);
    TxLevel tx(s);
    a.update(id, fields, values);
    tx.commit();
}

void QELConnect::deleteRow(const QString& type, int32_t id)
{
    Session& s = *m_session;
    s.requireUser();
    s.requireWritable();
    const TypeAccess a(s, type, right::Delete);
    TxLevel tx(s);
    a.remove(id);
    tx.commit();
}

int32_t QELConnect::createFolder(int32_t parentId, const QString& name)
{
    Session& s = *m_session;
    s.requireUser();
    s.requireWritable();
    return folderops::createFolder(s, parentId, name);
}

int QELConnect::adoptFolders(int32_t parentId, const std::vector<int32_t>& folderIds)
{
    Session& s = *m_session;
    s.requireUser();
    s.requireWritable();
    return folderops::adoptFolders(s, parentId, folderIds);
}

void QELConnect::deleteFolder(int32_t folderId)
{
    Session& s = *m_session;
    s.requireUser();
    s.requireWritable();
    folderops::deleteFolder(s, folderId);
}

void QELConnect::setFolderSortNumber(int32_t rightsRowId, int32_t sortNumber)
{
    Session& s = *m_session;
    s.requireUser();
    s.requireWritable();
    folderops::setSortNumber(s, rightsRowId, sortNumber);
}

}  // namespace qel::ds
