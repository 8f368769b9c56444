/*
 * Builds an archive database on the PostgreSQL server of the open live database: a copy of it, a
 * login of its own, and a route of foreign tables from the live database into it. createOnServer
 * drives the work and settles postgres_fdw first, so that a refusal comes before anything is
 * copied. One Making object then carries the owner, role name and password from step to step; its
 * begin must come before the copy, run after it, and end on either outcome. Failures travel as
 * text, an empty string meaning success.
 */
#include "admin/archive/archive_server.h"

#include "admin/database/pg_backup.h"
#include "components/dataserver/backends/pg_backend.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/server/archive_link.h"
#include "components/dataserver/server/connection.h"
#include "platform/error.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QRandomGenerator>

namespace qel::admin::archive {

namespace {

// Answers for the database the link is connected to, so it has to be asked on the live link. The
// owner found here is the role that the later SET ROLE and GRANT statements name.
const QString kOwnerOfDatabase = QStringLiteral(
    "SELECT pg_catalog.pg_get_userbyid(datdba) FROM pg_catalog.pg_database WHERE datname = pg_catalog.current_database()");

// Works on its own copy of the parameters, so the caller's still point at the live database. It
// replaces an existing dbname entry and adds none when there is none.
pgtools::Params withDatabase(pgtools::Params params, const QString& database)
{
    for (auto& [key, value] : params)
        if (key == QLatin1String("dbname"))
            value = database;
    return params;
}

// A password no one types: 32 random bytes from the system's source.
QString randomPassword()
{
    // The size must stay a multiple of four, since the generator fills whole 32-bit words: 32
    // bytes are eight of them.
    QByteArray bytes(32, '\0');
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(bytes.data()),
                                         reinterpret_cast<quint32*>(bytes.data() + bytes.size()));
    // 32 bytes give 43 characters once the padding is dropped, all letters, digits, '-' or '_', so
    // nothing in the password needs quoting.
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The work after the copy, undone as far as it went when a step fails.
class Making {
public:
    // The role name follows from the archive's name at once, but m_owner stays empty until begin
    // has asked the server; run and end rely on it.
    Making(const pgtools::Params& live, const pgtools::Login& login, const QString& name)
        : m_live(live), m_login(login), m_name(name), m_role(archiveLoginName(name))
    {
    }

    // The typed login works as the owner for this work only (the copy
    // too: pg_dump works as the owner role).
    QString begin(pgtools::Link& live)
    {
        if (!live.ok())
            return live.error();
        m_owner = live.value(kOwnerOfDatabase);
        if (m_owner.isEmpty())
            return live.error();
        const bool super = live.value(QStringLiteral("SELECT rolsuper::text FROM pg_catalog.pg_roles WHERE rolname = current_user"))
                           == QLatin1String("true");
        const bool member = live.value(QStringLiteral("SELECT pg_catalog.pg_has_role(current_user, $1, 'MEMBER')::text"), {m_owner})
                            == QLatin1String("true");
        // A superuser or an existing member can already take the owner role. Anyone else is
        // granted it here, and the flag is set only after the grant succeeded, so end never
        // revokes a membership that was there before.
        if (!super && !member) {
            if (!live.exec(QStringLiteral("GRANT %1 TO CURRENT_USER").arg(live.identifier(m_owner))))
                return live.error();
            m_memberForWork = true;
        }
        return QString();
    }

    QString run(pgtools::Link& live)
    {
        // The order matters: the import in makeRoute logs in to the archive with the password
        // makeLogin set, and it can only see tables that markArchive has already committed. The
        // first failing step stops the rest.
        QString why = makeLogin(live);
        if (why.isEmpty())
            why = markArchive();
        if (why.isEmpty())
            why = makeRoute(live);
        return why;
    }

    void end(pgtools::Link& live)
    {
        if (m_memberForWork)
            live.exec(QStringLiteral("REVOKE %1 FROM CURRENT_USER").arg(live.identifier(m_owner)));
        // Cleared so that a second call does nothing.
        m_memberForWork = false;
    }

    // What this work made: the login (when it made it).
    void undo(pgtools::Link& server)
    {
        // A role that existed before this run is left in place. The archive database has to be
        // dropped first, because its CONNECT grant to the role would make DROP ROLE fail.
        if (m_madeRole)
            server.exec(QStringLiteral("DROP ROLE IF EXISTS ") + server.identifier(m_role));
    }

private:
    QString makeLogin(pgtools::Link& live)
    {
        const QString password = randomPassword();
        // The statements below carry this verifier, so the password itself does not appear in
        // their text.
        const QString verifier = live.verifier(m_role, password);
        m_password = password;
        if (verifier.isEmpty())
            return live.error().isEmpty() ? QStringLiteral("no password could be made for %1").arg(m_role) : live.error();
        const QString R = live.identifier(m_role);
        const bool exists = !live.value(QStringLiteral("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = $1"), {m_role}).isEmpty();
        // The verifier is a literal: a role's password takes no parameter.
        const QString literal = QLatin1Char('\'') + QString(verifier).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        // Roles belong to the whole server, so one from an earlier archive of the same name may
        // still be there; it gets the new password, and m_madeRole stays false for it.
        if (exists) {
            if (!live.exec(QStringLiteral("ALTER ROLE %1 LOGIN PASSWORD %2").arg(R, literal)))
                return live.error();
        } else {
            if (!live.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2").arg(R, literal)))
                return live.error();
            m_madeRole = true;
        }
        // Membership in the owner role lets the login reach the owner's tables in the copy.
        if (!live.exec(QStringLiteral("COMMENT ON ROLE %1 IS '%2'").arg(R, pgbackup::kArchiveLoginComment))
            || !live.exec(QStringLiteral("GRANT %1 TO %2").arg(live.identifier(m_owner), R))
            || !live.exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(live.identifier(m_name), R)))
            return live.error();
        return QString();
    }

    QString markArchive()
    {
        // A second connection is needed because a PostgreSQL session cannot change its database.
        pgtools::Link made(withDatabase(m_live, m_name), m_login.password);
        if (!made.ok())
            return made.error();
        // The copy brought over the live database's options, so its entries of these names go
        // before the archive's mark is written. SET ROLE makes the keys table belong to the owner.
        // The chain stops at the first failure, before COMMIT, so the steps take effect together
        // or not at all.
        const bool ok
            = made.exec(QStringLiteral("SET ROLE ") + made.identifier(m_owner)) && made.exec(QStringLiteral("BEGIN"))
              && made.exec(QStringLiteral("DELETE FROM qeloption WHERE category = 'Database' AND name IN ('Archive', "
                                          "'ArchivePath')"))
              && made.exec(QStringLiteral("INSERT INTO qeloption (id, idqeluser, category, name, optvalue) "
                                          "VALUES (%1, 0, 'Database', 'Archive', '1')")
                               .arg(ds::archive::nextOwnOptionKey(QStringLiteral("qeloption"))))
              && made.exec(QStringLiteral("CREATE UNLOGGED TABLE %1 (id integer PRIMARY KEY)")
                               .arg(made.identifier(ds::archive::keysTableName())))
              && made.exec(QStringLiteral("COMMIT"));
        return ok ? QString() : made.error();
    }

    // The foreign server, the owner's mapping holding the login's password,
    // and the schema of foreign tables, made in one transaction.
    QString makeRoute(pgtools::Link& live)
    {
        QString why;
        // Once a step has failed, the later ones do nothing, so the list below can run straight
        // through and why keeps the first error.
        auto step = [&](const QString& sql, const QStringList& values = {}) {
            if (why.isEmpty() && !live.exec(sql, values))
                why = live.error();
        };
        const QString server = live.identifier(ds::archive::foreignServerName());
        const QString schema = live.identifier(ds::archive::schemaName());
        // The server reaches itself on its own socket when the login may
        // read where it is, else as the workstation reached it.
        QString host = live.value(QStringLiteral(
            "SELECT pg_catalog.btrim(pg_catalog.split_part(setting, ',', 1)) FROM pg_catalog.pg_settings "
            "WHERE name = 'unix_socket_directories'"));
        // The row is hidden from a login without the right to read it, which gives an empty answer
        // and no error. For a list of hosts the first is taken: "db1,db2" gives "db1".
        if (host.isEmpty())
            for (const auto& [key, value] : m_live)
                if (key == QLatin1String("host") || key == QLatin1String("hostaddr"))
                    host = value.split(QLatin1Char(',')).value(0);
        if (host.isEmpty())
            host = QStringLiteral("localhost");
        step(QStringLiteral("SET client_min_messages = warning"));   // not every dropped foreign table told
        step(QStringLiteral("SET ROLE ") + live.identifier(m_owner));
        step(QStringLiteral("BEGIN"));
        // CASCADE takes an earlier route's user mapping and foreign tables along. Being inside the
        // transaction, the old route comes back if a later step fails.
        step(QStringLiteral("DROP SERVER IF EXISTS %1 CASCADE").arg(server));
        step(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
        const QString create = why.isEmpty() ? live.value(QStringLiteral(
            "SELECT pg_catalog.format('CREATE SERVER %I FOREIGN DATA WRAPPER postgres_fdw OPTIONS (host %L, port %L, "
            "dbname %L, batch_size %L, use_remote_estimate %L, fetch_size %L)', $1::text, $2::text, "
            "pg_catalog.current_setting('port'), $3::text, '1000', 'true', '10000')"),
            {ds::archive::foreignServerName(), host, m_name}) : QString();
        if (why.isEmpty() && create.isEmpty())
            why = live.error();
        step(create);
        // The password reaches the mapping through a setting of this
        // transaction, never in a statement's text.
        step(QStringLiteral("SELECT pg_catalog.set_config('qel.archive_login', $1, true), "
                            "pg_catalog.set_config('qel.archive_secret', $2, true)"),
             {m_role, m_password});
        step(QStringLiteral("DO $$BEGIN EXECUTE pg_catalog.format('CREATE USER MAPPING FOR %I SERVER %I OPTIONS (user %L, "
                            "password %L)', current_user, '%1', pg_catalog.current_setting('qel.archive_login'), "
                            "pg_catalog.current_setting('qel.archive_secret')); END$$")
                 .arg(ds::archive::foreignServerName()));
        step(QStringLiteral("SELECT pg_catalog.set_config('qel.archive_secret', '', true)"));
        step(QStringLiteral("CREATE SCHEMA %1").arg(schema));
        step(QStringLiteral("REVOKE ALL ON SCHEMA %1 FROM PUBLIC").arg(schema));
        // This connects to the archive through the new mapping, so a wrong host or password shows
        // here and undoes the whole route.
        step(QStringLiteral("IMPORT FOREIGN SCHEMA public FROM SERVER %1 INTO %2 OPTIONS (import_default 'true')").arg(server, schema));
        step(QStringLiteral("COMMIT"));
        m_password.fill(QLatin1Char(' '));
        // A failed transaction refuses everything but its end, so ROLLBACK must precede RESET
        // ROLE. The reset is needed after success too, since end revokes the membership as the
        // typed login.
        if (!why.isEmpty())
            live.exec(QStringLiteral("ROLLBACK"));
        live.exec(QStringLiteral("RESET ROLE"));
        return why;
    }

    pgtools::Params m_live;
    pgtools::Login m_login;
    QString m_name, m_role, m_owner, m_password;
    // True only between a grant made by begin and the call of end.
    bool m_memberForWork = false;
    bool m_madeRole = false;
};

// postgres_fdw made for the owner role by the typed login when it may: a
// superuser, or a login with CREATE on the database while the extension is
// trusted (postgres_fdw is not, but a server may say so), and the USAGE
// granted by one who may grant it. "" when done; else the reason, with
// *refused set when the login may not (the statement stays a superuser's).
QString makeWrapper(pgtools::Link& live, const QString& statement, bool* refused)
{
    if (!live.ok())
        return live.error();
    const QString owner = live.value(kOwnerOfDatabase);
    if (owner.isEmpty())
        return live.error();
    const QString may = live.value(QStringLiteral(
        "SELECT (r.rolsuper OR (pg_catalog.has_database_privilege(pg_catalog.current_database(), 'CREATE') "
        "AND EXISTS (SELECT 1 FROM pg_catalog.pg_available_extension_versions v WHERE v.name = 'postgres_fdw' "
        "AND v.trusted)))::text FROM pg_catalog.pg_roles r WHERE r.rolname = current_user"));
    // An empty answer alone is no verdict; with an error it means the question failed, which is
    // reported as such and not as a refusal.
    if (may.isEmpty() && !live.error().isEmpty())
        return live.error();
    const bool made = live.value(QStringLiteral("SELECT 1 FROM pg_catalog.pg_extension WHERE extname = 'postgres_fdw'")) == QLatin1String("1");
    auto refuse = [&] {
        *refused = true;
        return QStringLiteral("a superuser of the server runs first: %1").arg(statement);
    };
    if (!made && may != QLatin1String("true"))
        return refuse();
    if (!made && !live.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS postgres_fdw")))
        return live.error();
    // Asked only now because the privilege function raises an error while the wrapper does not
    // exist. An extension made earlier by someone else may still leave this login unable to pass
    // USAGE on.
    const QString grantable = live.value(QStringLiteral(
        "SELECT (r.rolsuper OR pg_catalog.has_foreign_data_wrapper_privilege('postgres_fdw', 'USAGE WITH GRANT OPTION'))::text "
        "FROM pg_catalog.pg_roles r WHERE r.rolname = current_user"));
    if (grantable != QLatin1String("true"))
        return refuse();
    if (!live.exec(QStringLiteral("GRANT USAGE ON FOREIGN DATA WRAPPER postgres_fdw TO %1").arg(live.identifier(owner))))
        return live.error();
    return QString();
}

}  // namespace

QString proposedServerLocation(const QString& liveDatabase)
{
    const QString tail = QStringLiteral("_arhiiv");
    QString head = liveDatabase;
    // PostgreSQL cuts names at 63 bytes, not characters. The tail takes 7, leaving 56: a name of
    // 60 ASCII letters loses 4, while one of 30 letters "ä" (60 bytes) is cut to 28.
    while (!head.isEmpty() && (head + tail).toUtf8().size() > 63)
        head.chop(1);
    return head + tail;
}

QString archiveLoginName(const QString& archiveDatabase)
{
    // Five characters and 16 hex digits make 21, well within the name limit however long the
    // database name is. The same archive name gives the same login again, which is how makeLogin
    // finds an existing one.
    return QStringLiteral("qela_")
           + QString::fromLatin1(QCryptographicHash::hash(archiveDatabase.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

QString createOnServer(ds::QELConnect& connection, const pgtools::Login& login, const QString& name, bool* routeRefused)
{
    bool refused = false;
    // A caller that does not ask for the flag gets a local one, so the code below can write
    // through the pointer.
    if (!routeRefused)
        routeRefused = &refused;
    *routeRefused = false;
    const auto s = connection.session();
    if (!s || s->dialect().kind() != ds::dbkind::PostgreSQL)
        return QStringLiteral("no database on a server is open");
    s->requireAdmin();
    if (name.trimmed().isEmpty())
        return QStringLiteral("no archive database is named");
    const QString dataSource = s->location;
    pgtools::Params live;
    try {
        live = pgtools::toolParams(ds::parsePgDataSource(dataSource), login.name);
    } catch (const Error& e) {
        return e.description();
    }
    Making making(live, login, name);
    pgtools::Link liveLink(live, login.password);
    if (const QString missing = ds::archive::missingRouteStatement(connection); !missing.isEmpty()) {
        if (const QString why = makeWrapper(liveLink, missing, routeRefused); !why.isEmpty())
            return why;
    }
    QString why = making.begin(liveLink);
    if (!why.isEmpty()) {
        making.end(liveLink);
        return why;
    }
    why = pgbackup::copyInto(dataSource, login, name);
    // Only the membership is taken back here. The DROP DATABASE further down is reached only after
    // a successful copy, so a database whose name made the copy fail is not dropped.
    if (!why.isEmpty()) {
        making.end(liveLink);
        return why;
    }
    why = making.run(liveLink);
    making.end(liveLink);
    if (why.isEmpty())
        return why;
    // Nothing of a half made archive stays.
    pgtools::Link server(withDatabase(live, QStringLiteral("postgres")), login.password);
    // Run from the postgres database, since a database cannot be dropped by a session connected to
    // it. The reason returned stays that of the failed step, whatever this cleanup reports.
    server.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + server.identifier(name));
    making.undo(server);
    return why;
}

}  // namespace qel::admin::archive
