#include "components/dataserver/server/archive_pg.h"

#include "components/dataserver/access/pg_rights.h"
#include "components/dataserver/backends/pg_backend.h"
#include "components/dataserver/backends/pg_session.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/session.h"

namespace qel::ds::archive {

PgRoute::~PgRoute()
{
    archive.reset();   // the archive's lock goes with its connection
    owner.reset();     // the session works as its own login again
}

namespace pgroute {

namespace {

// A value for a libpq connection string, quoted.
QString conninfoValue(const QString& v)
{
    QString q = v;
    q.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    q.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// The live data source's connection with another database.
QString conninfoFor(const QString& dataSource, const QString& database)
{
    const PgTarget t = parsePgDataSource(dataSource);
    QStringList parts;
    for (const auto& [key, value] : t.params) {
        if (key == QLatin1String("dbname") || key == QLatin1String("user") || key == QLatin1String("password"))
            continue;
        parts << key + QLatin1Char('=') + conninfoValue(value);
    }
    parts << QStringLiteral("dbname=") + conninfoValue(database);
    return parts.join(QLatin1Char(' '));
}

}  // namespace

QString routedDatabase(Session& s)
{
    const ResultSet rs = s.query(QStringLiteral(
        "SELECT o.option_value FROM pg_catalog.pg_foreign_server f, "
        "pg_catalog.pg_options_to_table(f.srvoptions) o WHERE f.srvname = ? AND o.option_name = 'dbname'"),
        {QVariant(foreignServerName())});
    return rs.empty() ? QString() : rs.rows[0][0].toString();
}

bool databaseExists(Session& s, const QString& name)
{
    return !s.query(QStringLiteral("SELECT 1 FROM pg_catalog.pg_database WHERE datname = ?"), {QVariant(name)}).empty();
}

void plannerCosts(Session& s)
{
    const ResultSet rs = s.query(QStringLiteral(
        "SELECT 1 FROM pg_catalog.pg_foreign_server f, pg_catalog.pg_options_to_table(f.srvoptions) o "
        "WHERE f.srvname = ? AND o.option_name = 'options'"),
        {QVariant(foreignServerName())});
    if (rs.empty())
        s.exec(QStringLiteral("ALTER SERVER %1 OPTIONS (ADD options '-c random_page_cost=1.1')").arg(s.q(foreignServerName())));
}

void importArchive(Session& s)
{
    const QString S = s.q(schemaName());
    s.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(S));
    s.exec(QStringLiteral("CREATE SCHEMA %1").arg(S));
    s.exec(QStringLiteral("REVOKE ALL ON SCHEMA %1 FROM PUBLIC").arg(S));
    // With the columns' defaults, so a row written through a foreign table
    // gets them as a row written in the archive would (keys aside: identity
    // is no default).
    s.exec(QStringLiteral("IMPORT FOREIGN SCHEMA public FROM SERVER %1 INTO %2 OPTIONS (import_default 'true')")
               .arg(s.q(foreignServerName()), S));
}

std::unique_ptr<Backend> openArchive(Session& s, const QString& database)
{
    // The mapping of the owner role (the session works as it) is readable
    // by it alone: the archive login and its password, held only here.
    const ResultSet rs = s.query(QStringLiteral(
        "SELECT o.option_name, o.option_value FROM pg_catalog.pg_user_mappings m, "
        "pg_catalog.pg_options_to_table(m.umoptions) o WHERE m.srvname = ? AND m.usename = current_user "
        "AND o.option_name IN ('user', 'password')"),
        {QVariant(foreignServerName())});
    QString user, password;
    for (const auto& row : rs.rows)
        (row[0].toString() == QLatin1String("user") ? user : password) = row[1].toString();
    if (user.isEmpty())
        fail(err::PermissionDenied, QStringLiteral("the archive has no login on this server"));
    std::unique_ptr<Backend> b = pg::open(conninfoFor(s.location, database), user, password, false);
    password.fill(QLatin1Char(' '));
    PgBackend& pb = static_cast<PgBackend&>(*b);
    b->exec(QStringLiteral("SET ROLE ") + pb.escapeIdentifier(pg::ownerRole(s)));
    // One link at a time on an archive: the keys table is the run's.
    if (!b->query(QStringLiteral("SELECT pg_catalog.pg_try_advisory_lock(pg_catalog.hashtext(?))"),
                  {QVariant(keysTableName())})
             .rows[0][0]
             .toBool())
        fail(err::DatabaseLocked, QStringLiteral("the archive is in use by another run"));
    b->exec(QStringLiteral("CREATE UNLOGGED TABLE IF NOT EXISTS %1 (id integer PRIMARY KEY)").arg(pb.escapeIdentifier(keysTableName())));
    dropRowsTables(*b);   // a run that ended without its clean-up left them
    return b;
}

QString rowsTablePrefix()
{
    return QStringLiteral("qel_arc_rows_");
}

void dropRowsTables(Backend& archive)
{
    const ResultSet rs = archive.query(QStringLiteral(
        "SELECT c.relname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = 'public' AND c.relkind = 'r' AND pg_catalog.starts_with(c.relname::text, ?)"),
        {QVariant(rowsTablePrefix())});
    for (const auto& row : rs.rows)
        archive.exec(QStringLiteral("DROP TABLE IF EXISTS public.%1").arg(archive.dialect().quote(row[0].toString())));
}

QStringList archiveTables(Backend& archive)
{
    const ResultSet rs = archive.query(QStringLiteral(
        "SELECT c.relname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = 'public' AND c.relkind = 'r' ORDER BY c.relname"));
    QStringList out;
    for (const auto& row : rs.rows)
        out << row[0].toString();
    return out;
}

std::optional<std::vector<DeclaredColumn>> columnsOf(Backend& b, const QString& table)
{
    // A domain (a user text's length) is declared as its base type: the
    // archive may lack the domain.
    const ResultSet rs = b.query(QStringLiteral(
        "SELECT a.attname, pg_catalog.format_type(CASE WHEN t.typtype = 'd' THEN t.typbasetype ELSE a.atttypid END, "
        "CASE WHEN t.typtype = 'd' THEN t.typtypmod ELSE a.atttypmod END), a.attnotnull "
        "FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
        "WHERE a.attrelid = pg_catalog.to_regclass(?) AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
        {QVariant(QStringLiteral("public.") + b.dialect().quote(table))});
    if (rs.empty())
        return std::nullopt;
    std::vector<DeclaredColumn> out;
    out.reserve(rs.rows.size());
    for (const auto& row : rs.rows)
        out.push_back({row[0].toString(), row[1].toString(), row[2].toBool()});
    return out;
}

}  // namespace pgroute
}  // namespace qel::ds::archive
