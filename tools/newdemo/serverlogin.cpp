/*
 * Holds one libpq connection and runs the small queries and statements that prepare a server for
 * the demo. connect must succeed first, because the queries, the escaping and the password hashing
 * go through m_conn. Lookups use firstRow, which reads answers as text, while exec runs statements
 * that return no rows. A failed connect, query or statement leaves its reason in m_error, and a
 * later success does not clear it.
 */
#include "serverlogin.h"

#include <libpq-fe.h>

#include <vector>

namespace newdemo {

namespace {

QString lastError(PGconn* c)
{
    // libpq returns no connection object only when it cannot allocate one. Its messages end with a
    // newline, which trimmed removes.
    return c ? QString::fromUtf8(PQerrorMessage(c)).trimmed() : QStringLiteral("out of memory");
}

// A name or text escaped by libpq for the connection's encoding.
QString escaped(PGconn* c, const QString& text, char* (*escape)(PGconn*, const char*, size_t))
{
    const QByteArray utf8 = text.toUtf8();
    char* e = escape(c, utf8.constData(), size_t(utf8.size()));
    // Empty text means the escaping failed; a successful result has at least its quotes, so
    // callers add none: the literal of Bob's is 'Bob''s'.
    const QString out = e ? QString::fromUtf8(e) : QString();
    PQfreemem(e);
    return out;
}

}  // namespace

ServerLogin::~ServerLogin()
{
    if (m_conn)
        PQfinish(m_conn);
}

bool ServerLogin::connect(const qel::ds::PgTarget& target, const QString& login, const QString& password)
{
    if (m_conn)
        PQfinish(m_conn);
    // A failed attempt must not leave the closed connection here, or the destructor would finish
    // it twice.
    m_conn = nullptr;
    m_needsPassword = false;
    QByteArrayList keys;
    QByteArrayList values;
    for (const auto& [k, v] : target.params) {
        keys << k.toUtf8();
        values << v.toUtf8();
    }
    // A later keyword wins over what the data source said.
    keys << "dbname";
    values << "postgres";
    if (!login.isEmpty()) {
        keys << "user";
        values << login.toUtf8();
    }
    if (!password.isEmpty()) {
        keys << "password";
        values << password.toUtf8();
    }
    keys << "client_encoding" << "fallback_application_name" << "connect_timeout";
    values << "UTF8" << "QEL new demo" << "15";
    std::vector<const char*> k;
    std::vector<const char*> v;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    // With conninfo set, libpq expands a first dbname that holds a connection string; the plain
    // "postgres" added later still replaces the database named in it.
    PGconn* c = PQconnectdbParams(k.data(), v.data(), target.conninfo ? 1 : 0);
    if (c && PQstatus(c) == CONNECTION_OK) {
        m_conn = c;
        return true;
    }
    // The message and the password flag live in the connection, so both are read before PQfinish
    // frees it.
    m_error = lastError(c);
    m_needsPassword = c && PQconnectionNeedsPassword(c);
    if (c)
        PQfinish(c);
    return false;
}

QString ServerLogin::login() const
{
    return m_conn ? QString::fromUtf8(PQuser(m_conn)) : QString();
}

std::optional<QStringList> ServerLogin::firstRow(const char* sql, const QByteArrayList& params)
{
    std::vector<const char*> values;
    for (const QByteArray& p : params)
        values.push_back(p.constData());
    PGresult* r = PQexecParams(m_conn, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    std::optional<QStringList> row;
    // A query that answers no row gives nullopt but leaves m_error alone. An SQL null reads as
    // empty text.
    if (r && PQresultStatus(r) == PGRES_TUPLES_OK) {
        if (PQntuples(r) > 0) {
            row = QStringList();
            for (int c = 0; c < PQnfields(r); ++c)
                *row << QString::fromUtf8(PQgetvalue(r, 0, c));
        }
    } else {
        m_error = lastError(m_conn);
    }
    PQclear(r);
    return row;
}

bool ServerLogin::mayMakeDatabasesAndLogins()
{
    const auto row = firstRow("SELECT rolsuper OR (rolcreatedb AND rolcreaterole) FROM pg_catalog.pg_roles "
                              "WHERE rolname = current_user",
                              {});
    return row && row->value(0) == QLatin1String("t");
}

bool ServerLogin::databaseExists(const QString& name)
{
    return firstRow("SELECT 1 FROM pg_catalog.pg_database WHERE datname = $1", {name.toUtf8()}).has_value();
}

std::optional<ServerLogin::Role> ServerLogin::role(const QString& name)
{
    const auto row = firstRow("SELECT rolcreatedb, COALESCE(shobj_description(oid, 'pg_authid'), '') "
                              "FROM pg_catalog.pg_roles WHERE rolname = $1",
                              {name.toUtf8()});
    if (!row)
        return std::nullopt;
    return Role{row->value(0) == QLatin1String("t"), row->value(1)};
}

bool ServerLogin::exec(const QString& sql)
{
    PGresult* r = PQexec(m_conn, sql.toUtf8().constData());
    // Only a statement without a result set counts as done: a SELECT ends in PGRES_TUPLES_OK and
    // gives false.
    const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok)
        m_error = lastError(m_conn);
    PQclear(r);
    return ok;
}

QString ServerLogin::identifier(const QString& name)
{
    return escaped(m_conn, name, PQescapeIdentifier);
}

QString ServerLogin::literal(const QString& text)
{
    return escaped(m_conn, text, PQescapeLiteral);
}

QString ServerLogin::passwordVerifier(const QString& role, const QString& password)
{
    // Naming the method keeps libpq from asking the server for its password_encryption setting. On
    // failure the result is empty and m_error stays unchanged.
    char* v = PQencryptPasswordConn(m_conn, password.toUtf8().constData(), role.toUtf8().constData(), "scram-sha-256");
    const QString out = v ? QString::fromUtf8(v) : QString();
    PQfreemem(v);
    return out;
}

}  // namespace newdemo
