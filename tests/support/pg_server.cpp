/*
 * Creates, copies and removes databases and logins on the test cluster, by SQL sent over superuser
 * connections that superuser() opens from the settings in cluster(). Names from newDatabaseName()
 * share one prefix, and that prefix, together with role comments starting with "QEL ", is how
 * cleanCluster() later recognises what to drop. copyOfMadeOnce() keeps a database under a name its
 * caller chooses and clones it on each call. That name must not start with "qeltest_", or the next
 * clean-up removes it.
 */
#include "pg_server.h"

#include "raw_db.h"

#include "components/dataserver/core/errors.h"
#include "platform/error.h"

#include <QtCore/QRegularExpression>

#include <unistd.h>

namespace pgtest {

using namespace qel::ds;

// With host /tmp/pg and port 5433 this gives "/tmp/pg:5433\", to which the caller appends a
// database name.
QString serverPrefix()
{
    const Cluster& c = cluster();
    return c.host + QLatin1Char(':') + c.port + QLatin1Char('\\');
}

// The process id separates programs running side by side, the counter separates calls within one.
// In process 4242 the third call with "Copy of Orders" gives qeltest_4242_3_copy_of_orders.
// Cutting the caller's part to 24 characters keeps the whole name within PostgreSQL's 63 bytes,
// past which the server would truncate it.
QString newDatabaseName(const QString& name)
{
    static int counter = 0;
    QString clean = name.toLower();
    clean.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("_"));
    return QStringLiteral("qeltest_%1_%2_%3").arg(getpid()).arg(++counter).arg(clean.left(24));
}

std::unique_ptr<PgBackend> superuser(const QString& database)
{
    const Cluster& c = cluster();
    std::unique_ptr<PgBackend> b = makePostgresBackend();
    b->setLogin(c.user, QString());
    b->open(c.conninfo(database), false);
    return b;
}

void cleanCluster()
{
    if (!cluster().ok)
        return;
    // A session cannot drop the database it is connected to, so the work is done from "postgres".
    // In the LIKE pattern the underscore is escaped because a bare one matches any character.
    auto admin = superuser(QStringLiteral("postgres"));
    const ResultSet dbs = admin->query(
        QStringLiteral("SELECT datname FROM pg_catalog.pg_database WHERE datname LIKE 'qeltest\\_%'"), {});
    // FORCE ends sessions still open in the database; without it one forgotten connection would
    // make the drop fail.
    for (const auto& row : dbs.rows)
        admin->exec(QStringLiteral("DROP DATABASE IF EXISTS ") + admin->escapeIdentifier(row[0].toString())
                        + QStringLiteral(" WITH (FORCE)"),
                    {});
    // The logins of the tests may hold privileges in the databases made
    // once per run (a copy's source keeps what the server granted its
    // users): they go there first, so that the logins can be dropped and a
    // later test can make a login of the same name for its own database.
    const ResultSet held = admin->query(
        QStringLiteral("SELECT DISTINCT d.datname FROM pg_catalog.pg_shdepend s "
                       "JOIN pg_catalog.pg_database d ON d.oid = s.dbid "
                       "JOIN pg_catalog.pg_roles r ON r.oid = s.refobjid AND s.refclassid = 'pg_authid'::regclass "
                       "WHERE r.rolcanlogin AND NOT r.rolsuper "
                       "AND (COALESCE(shobj_description(r.oid, 'pg_authid'), '') IN ('QEL login', 'QEL test login') "
                       "OR shobj_description(r.oid, 'pg_authid') LIKE 'QEL login of %')"),
        {});
    // DROP OWNED reaches only objects of the current database, hence a connection to each database
    // in turn. An error abandons the remaining logins of that database and goes on with the next.
    for (const auto& row : held.rows) {
        try {
            auto there = superuser(row[0].toString());
            const ResultSet logins = there->query(
                QStringLiteral("SELECT rolname FROM pg_catalog.pg_roles WHERE rolcanlogin AND NOT rolsuper "
                               "AND (COALESCE(shobj_description(oid, 'pg_authid'), '') IN ('QEL login', 'QEL test login') "
                               "OR shobj_description(oid, 'pg_authid') LIKE 'QEL login of %')"),
                {});
            for (const auto& login : logins.rows)
                there->exec(QStringLiteral("DROP OWNED BY ") + there->escapeIdentifier(login[0].toString()), {});
        } catch (const qel::Error&) {
        }
    }
    const ResultSet roles = admin->query(
        QStringLiteral("SELECT rolname FROM pg_catalog.pg_roles WHERE NOT rolsuper "
                       "AND COALESCE(shobj_description(oid, 'pg_authid'), '') LIKE 'QEL %'"),
        {});
    // PostgreSQL refuses to drop a role that something still depends on, such as the owner of a
    // database that was kept. The refusal is swallowed so that the other roles still go.
    for (const auto& row : roles.rows) {
        try {
            admin->exec(QStringLiteral("DROP ROLE IF EXISTS ") + admin->escapeIdentifier(row[0].toString()), {});
        } catch (const qel::Error&) {
        }
    }
}

void makeLogin(const QString& name, const QString& password)
{
    auto admin = superuser(QStringLiteral("postgres"));
    const QString role = pgRoleName(name);
    const QString R = admin->escapeIdentifier(role);
    // A role that outlived a clean-up is altered, so it gets the new password instead of failing
    // as a duplicate.
    const bool exists = !admin->query(QStringLiteral("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = ?"),
                                      {QVariant(role)})
                             .empty();
    // Role statements accept no bound parameters, so the name and the verifier are quoted into the
    // text.
    admin->exec((exists ? QStringLiteral("ALTER ROLE ") : QStringLiteral("CREATE ROLE ")) + R
                    + QStringLiteral(" LOGIN CREATEDB CREATEROLE PASSWORD ")
                    + admin->escapeLiteral(admin->passwordVerifier(role, password)),
                {});
    // cleanCluster() finds this login by the exact text of this comment; change both together.
    admin->exec(QStringLiteral("COMMENT ON ROLE ") + R + QStringLiteral(" IS 'QEL test login'"), {});
}

namespace {

// CREATE DATABASE ... TEMPLATE copies what a database holds, not the
// database's owner nor who may connect to it: the copy gets those of the
// database it copies.
void sameOwnerAndAccess(PgBackend& admin, const QString& made, const QString& copy)
{
    const QString C = admin.escapeIdentifier(copy);
    const ResultSet owner = admin.query(
        QStringLiteral("SELECT pg_catalog.pg_get_userbyid(datdba), datacl IS NULL FROM pg_catalog.pg_database "
                       "WHERE datname = ?"),
        {QVariant(made)});
    if (owner.empty())
        return;
    // The owner is set before the early return below, so it is carried over even when the access
    // list is the default one.
    admin.exec(QStringLiteral("ALTER DATABASE ") + C + QStringLiteral(" OWNER TO ")
                   + admin.escapeIdentifier(owner.rows[0][0].toString()),
               {});
    if (owner.rows[0][1].toBool())
        return;  // the server's defaults, as the copy has them
    // A new database lets PUBLIC connect and make temporary tables. Without this revoke, a source
    // closed to PUBLIC would get an open copy.
    admin.exec(QStringLiteral("REVOKE ALL ON DATABASE ") + C + QStringLiteral(" FROM PUBLIC"), {});
    const ResultSet acl = admin.query(
        QStringLiteral("SELECT CASE WHEN a.grantee = 0 THEN NULL ELSE pg_catalog.pg_get_userbyid(a.grantee) END, "
                       "a.privilege_type FROM pg_catalog.pg_database d, pg_catalog.aclexplode(d.datacl) a "
                       "WHERE d.datname = ?"),
        {QVariant(made)});
    const QStringList kinds{QStringLiteral("CONNECT"), QStringLiteral("TEMPORARY"), QStringLiteral("CREATE")};
    // aclexplode gives one row per grantee and privilege, with grantee 0 (PUBLIC) turned into NULL
    // by the query. A row of NULL and CONNECT thus becomes GRANT CONNECT ... TO PUBLIC. The
    // privilege goes into the statement unquoted, so only the three listed words pass.
    for (const auto& row : acl.rows)
        if (kinds.contains(row[1].toString()))
            admin.exec(QStringLiteral("GRANT ") + row[1].toString() + QStringLiteral(" ON DATABASE ") + C
                           + QStringLiteral(" TO ")
                           + (row[0].isNull() ? QStringLiteral("PUBLIC") : admin.escapeIdentifier(row[0].toString())),
                       {});
}

}  // namespace

QString copyOfMadeOnce(const QString& made, const QString& name, const std::function<QString()>& make,
                       const QStringList& logins)
{
    auto admin = superuser(QStringLiteral("postgres"));
    if (admin->query(QStringLiteral("SELECT 1 FROM pg_catalog.pg_database WHERE datname = ?"), {QVariant(made)}).empty()) {
        // A maker that failed answers no name: nothing is kept, so a database
        // half made under a busy machine never becomes every later test's copy.
        const QString fresh = make();
        if (fresh.isEmpty())
            throw qel::Error(qel::ds::err::OpenFailed, QStringLiteral("pgtest"),
                             QStringLiteral("the database %1 to copy could not be made").arg(made));
        // Renaming fails while anyone is connected to the database, so make() must have closed its
        // connections before it returns.
        admin->exec(QStringLiteral("ALTER DATABASE ") + admin->escapeIdentifier(fresh) + QStringLiteral(" RENAME TO ")
                        + admin->escapeIdentifier(made),
                    {});
    }
    const QString copy = newDatabaseName(name);
    // PostgreSQL likewise refuses a template that has other sessions, so nothing may stay
    // connected to `made` between calls.
    admin->exec(QStringLiteral("CREATE DATABASE ") + admin->escapeIdentifier(copy) + QStringLiteral(" TEMPLATE ")
                    + admin->escapeIdentifier(made),
                {});
    sameOwnerAndAccess(*admin, made, copy);
    // The copy keeps the owner role of the one it was made from; the logins
    // (made again for every test) join it.
    const auto role = rawdb::serverQuery(copy, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'UserRole'"));
    // No UserRole row, or a failed query (already recorded as a test failure), means that no login
    // is granted anything.
    if (!role.empty())
        for (const QString& login : logins)
            admin->exec(QStringLiteral("GRANT ") + admin->escapeIdentifier(role[0][0].toString()) + QStringLiteral(" TO ")
                            + admin->escapeIdentifier(pgRoleName(login)),
                        {});
    // serverQuery() left a connection to the copy open. This closes it along with every other one
    // held there, so references obtained earlier from rawdb::server() are no longer valid.
    rawdb::closeServers();
    return copy;
}

}  // namespace pgtest
