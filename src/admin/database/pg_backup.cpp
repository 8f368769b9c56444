#include "admin/database/pg_backup.h"

#include "admin/shell/admin_texts.h"
#include "components/dataserver/core/schema.h"
#include "components/dataserver/server/connection.h"
#include "platform/error.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace qel::admin::pgbackup {

namespace {

const QString kOwnerOfDatabase = QStringLiteral(
    "SELECT pg_catalog.pg_get_userbyid(datdba) FROM pg_catalog.pg_database WHERE datname = pg_catalog.current_database()");

// prefix + database + tail within 63 bytes: the database's name shortened,
// with a hash of the whole so that shortened names stay apart.
QString fitted(const QString& database, const QString& tail)
{
    QString name = database + tail;
    if (name.toUtf8().size() <= 63)
        return name;
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(database.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    QString head = database;
    while ((head + QLatin1Char('_') + hash + tail).toUtf8().size() > 63)
        head.chop(1);
    return head + QLatin1Char('_') + hash + tail;
}

// What the backup and the restore both need first: the connection's
// keywords, a link as the login, the database and its owner role, the
// tool of the server's version (refused when older).
struct Prepared {
    pgtools::Params params;
    QString database;
    QString owner;
    QStringList dumpRole;   // pg_dump's --role
    QString tool;
    QString restoreTool;
    int serverMajor = 0;
    QString why;
    QString loginPassword;   // the typed login's, for the connections of one run
    // The login works as the owner role for the run (a login with CREATEROLE
    // is lent it on the maintenance database's link), so that the tools read
    // and make every object as the owner.
    std::unique_ptr<pgtools::Link> link;
    std::unique_ptr<pgtools::LentRoles> lent;
};

// The maintenance database of the same server, as the login.
pgtools::Params maintenance(pgtools::Params params)
{
    for (auto& [key, value] : params) {
        if (key == QLatin1String("dbname"))
            value = QStringLiteral("postgres");
    }
    return params;
}

pgtools::Params onDatabase(pgtools::Params params, const QString& database)
{
    for (auto& [key, value] : params) {
        if (key == QLatin1String("dbname"))
            value = database;
    }
    return params;
}

Prepared prepare(const QString& dataSource, const pgtools::Login& login, const QString& tool)
{
    Prepared p;
    try {
        p.params = pgtools::toolParams(ds::parsePgDataSource(dataSource), login.name);
    } catch (const Error& e) {
        p.why = e.description();
        return p;
    }
    // The owner role is lent from the server's maintenance database: a login
    // that is nobody's there may not connect to the database itself yet.
    QString named;
    for (const auto& [key, value] : p.params)
        if (key == QLatin1String("dbname"))
            named = value;
    if (!named.isEmpty()) {
        p.link = std::make_unique<pgtools::Link>(maintenance(p.params), login.password);
        const QString owner = p.link->value(
            QStringLiteral("SELECT pg_catalog.pg_get_userbyid(datdba) FROM pg_catalog.pg_database WHERE datname = $1"), {named});
        if (p.link->ok() && !owner.isEmpty()) {
            p.lent = std::make_unique<pgtools::LentRoles>(*p.link, QStringList{owner});
            if (!p.lent->why().isEmpty()) {
                p.why = p.lent->why();
                return p;
            }
        }
    }
    pgtools::Link link(p.params, login.password);
    if (!link.ok()) {
        p.why = link.error();
        return p;
    }
    p.serverMajor = link.serverMajor();
    p.database = link.value(QStringLiteral("SELECT pg_catalog.current_database()"));
    p.owner = link.value(kOwnerOfDatabase);
    if (p.owner.isEmpty()) {
        p.why = link.error();
        return p;
    }
    if (tool == QLatin1String("pg_dump")) {
        const QString role = dumpRole([&link](const QString& sql) { return link.value(sql); }, Dumper::ThisLogin);
        if (role.isEmpty()) {
            p.why = link.error().isEmpty() ? QStringLiteral("the role to back up as was not found") : link.error();
            return p;
        }
        p.dumpRole = QStringList{QStringLiteral("--role=") + role};
    }
    for (const QString& name : {tool, QStringLiteral("pg_restore")}) {
        const QString program = pgtools::findTool(name, p.serverMajor);
        const pgtools::Run v = pgtools::run(program, {QStringLiteral("--version")}, QString());
        if (!v.ok()) {
            p.why = v.why();
            return p;
        }
        p.why = pgtools::versionRefusal(program, pgtools::toolMajor(v.output), p.serverMajor);
        if (!p.why.isEmpty())
            return p;
        if (name == tool)
            p.tool = program;
        if (name == QLatin1String("pg_restore"))
            p.restoreTool = program;
    }
    return p;
}

// pg_restore --list of the file: "" when it is a dump of the suite's
// database, else why not (notSuite when it is another dump).
QString proven(const Prepared& p, const QString& file, const QString& notSuite)
{
    const pgtools::Run list = pgtools::run(p.restoreTool, {QStringLiteral("--list"), file}, QString());
    if (!list.ok())
        return list.why();
    if (!pgtools::isSuiteDump(list.output))
        return notSuite;
    return QString();
}

}  // namespace

QString dumpRole(const ValueOf& value, Dumper who)
{
    // The owner role and the route's login are read from the catalogue; the
    // mapping's own options are readable by the owner and superusers only,
    // so where they are hidden (an administrator's session) the route's
    // login is known by its comment. Whatever is chosen has the owner's
    // rights and, unless it is the owner itself, is no role that reads the
    // mapping.
    const QString super = who == Dumper::JobAgent ? QStringLiteral("true") : QStringLiteral("r.rolsuper");
    return value(QStringLiteral(
        "SELECT CASE "
        "WHEN NOT w.super AND w.me <> o.owner AND pg_catalog.pg_has_role(w.me, o.owner, 'USAGE') "
        "THEN pg_catalog.pg_get_userbyid(w.me)::text "
        "WHEN NOT w.super THEN pg_catalog.pg_get_userbyid(o.owner)::text "
        "ELSE COALESCE((SELECT r.rolname::text FROM pg_catalog.pg_roles r WHERE r.rolcanlogin AND NOT r.rolsuper "
        "AND r.oid <> o.owner AND pg_catalog.pg_has_role(r.oid, o.owner, 'USAGE') AND o.routed "
        "AND (r.rolname = o.mapped OR (o.mapped IS NULL "
        "AND pg_catalog.shobj_description(r.oid, 'pg_authid') = '%2')) ORDER BY r.rolname LIMIT 1), "
        "pg_catalog.pg_get_userbyid(o.owner)::text) END "
        "FROM (SELECT d.datdba AS owner, "
        "EXISTS (SELECT 1 FROM pg_catalog.pg_user_mappings m WHERE m.srvname = 'qel_archive' AND m.umuser = d.datdba) AS routed, "
        "(SELECT x.option_value FROM pg_catalog.pg_user_mappings m, pg_catalog.pg_options_to_table(m.umoptions) x "
        "WHERE m.srvname = 'qel_archive' AND m.umuser = d.datdba AND x.option_name = 'user') AS mapped "
        "FROM pg_catalog.pg_database d WHERE d.datname = pg_catalog.current_database()) o, "
        "(SELECT r.oid AS me, %1 AS super FROM pg_catalog.pg_roles r WHERE r.rolname = current_user) w")
                     .arg(super, kArchiveLoginComment));
}

QString defaultFile(const QString& databaseName, const QString& folder, const QDate& day)
{
    QString f = folder.trimmed();
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f + databaseName + QLatin1Char('_') + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".bak");
}

QString placed(const QString& file)
{
    const QString f = file.trimmed();
    return QDir::isAbsolutePath(f) ? QDir::cleanPath(f) : QDir::home().absoluteFilePath(f);
}

QString restoreName(const QString& database, const QDateTime& at)
{
    return fitted(database, QStringLiteral("_restore_") + at.toString(QStringLiteral("yyyyMMddHHmmss")));
}

QString asideName(const QString& database, const QDateTime& at)
{
    return fitted(database, QStringLiteral("_before_restore_") + at.toString(QStringLiteral("yyyyMMddHHmmss")));
}

QString backup(const ds::ServerPtr& server, const QString& dataSource, const pgtools::Login& login,
               const QString& file, const Hooks& hooks)
{
    const auto c = server ? server->Connection() : nullptr;
    if (!c)
        return QStringLiteral("no database is open");
    const Prepared p = prepare(dataSource, login, QStringLiteral("pg_dump"));
    if (!p.why.isEmpty())
        return p.why;
    const QString target = placed(file);
    const QFileInfo place(target);
    if (!QDir().mkpath(place.absolutePath()))
        return QStringLiteral("%1 cannot be made").arg(QDir::toNativeSeparators(place.absolutePath()));
    // Written beside the file under a name of its own; removed unless it
    // became the file.
    QTemporaryFile part(place.absolutePath() + QStringLiteral("/.") + place.fileName() + QStringLiteral(".XXXXXX"));
    if (!part.open())
        return part.errorString();
    part.close();
    const pgtools::Run dump = pgtools::run(p.tool,
                                           QStringList{QStringLiteral("--format=custom"), QStringLiteral("--no-password")}
                                               + p.dumpRole
                                               + QStringList{QStringLiteral("--file=") + part.fileName(),
                                                             QStringLiteral("--dbname=") + pgtools::connectionString(p.params)},
                                           login.password, hooks.dump);
    if (!dump.ok())
        return dump.why();
    const QString why =
        proven(p, part.fileName(), QStringLiteral("%1 is no backup of a QEL database").arg(QDir::toNativeSeparators(target)));
    if (!why.isEmpty())
        return why;
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return QStringLiteral("%1 cannot be written").arg(QDir::toNativeSeparators(target));
    part.setAutoRemove(false);
    try {
        ds::ParamsPtr r = server->NewParams();
        r->setItem(QStringLiteral("FileName"), target);
        r->setItem(QStringLiteral("Kind"), QStringLiteral("pg_dump"));
        c->RunFunction(QStringLiteral("RecordBackup"), r);
    } catch (const Error& e) {
        return e.description();
    }
    return QString();
}

QString fetchServerFile(const std::shared_ptr<ds::QELConnect>& connection, const QString& serverPath,
                        const QString& localFile, qint64 piece)
{
    if (!connection)
        return QStringLiteral("no database is open");
    QFile out(localFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return out.errorString();
    try {
        const qint64 size = connection->serverFileSize(serverPath);
        if (size < 0)
            return QStringLiteral("%1 is no file on the database server").arg(serverPath);
        for (qint64 at = 0; at < size;) {
            const QByteArray part = connection->readServerFile(serverPath, at, std::min(piece, size - at));
            if (part.isEmpty())
                return QStringLiteral("%1 ended early on the database server").arg(serverPath);
            if (out.write(part) != part.size())
                return out.errorString();
            at += part.size();
        }
    } catch (const Error& e) {
        return e.description();
    }
    if (!out.flush())
        return out.errorString();
    return QString();
}

namespace {

// Drops the restore's new database again (nothing of the live one).
void dropNew(pgtools::Link& server, const QString& name, QString& why)
{
    // Dropping is the owner's: the login works as it for this.
    const pgtools::LentRoles owner(
        server, {server.value(QStringLiteral("SELECT pg_catalog.pg_get_userbyid(datdba)::text FROM pg_catalog.pg_database "
                                             "WHERE datname = $1"),
                              {name})});
    if (!server.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + server.identifier(name)))
        why += QStringLiteral("\n") + server.error();
}

}  // namespace

namespace {

// Makes the database `fresh` of the live one's owner role, with the live
// one's connect rights, and restores the dump into it in one transaction;
// the users' marks of being logged on are cleared and those without a login
// on this server named in *missing. "" when done; else the reason, and the
// new database is dropped again.
QString restoreNew(const Prepared& p, pgtools::Link& server, const QString& dump, const QString& fresh,
                   const Hooks& hooks, QStringList* missing)
{
    QString why;
    // The new database belongs to the live one's owner role, so the rights
    // of the suite apply to it as they did.
    if (!server.exec(QStringLiteral("CREATE DATABASE %1 OWNER %2 TEMPLATE template0 ENCODING 'UTF8'")
                         .arg(server.identifier(fresh), server.identifier(p.owner))))
        return server.error();
    // Who may connect to it: as to the live one (a database's own rights
    // are not in a dump).
    const QString grants = server.value(
        QStringLiteral("SELECT pg_catalog.string_agg(pg_catalog.format('GRANT %s ON DATABASE %I TO %s', a.privilege_type, $2, "
                       "CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE pg_catalog.quote_ident(pg_catalog.pg_get_userbyid(a.grantee)) END), "
                       "E'\\n') FROM pg_catalog.pg_database d, pg_catalog.aclexplode(d.datacl) a WHERE d.datname = $1"),
        {p.database, fresh});
    if (!grants.isEmpty()) {
        bool granted = server.exec(QStringLiteral("REVOKE ALL ON DATABASE %1 FROM PUBLIC").arg(server.identifier(fresh)));
        for (const QString& grant : grants.split(QLatin1Char('\n')))
            granted = granted && server.exec(grant);
        if (!granted) {
            why = server.error();
            dropNew(server, fresh, why);
            return why;
        }
    }
    // The archive's route is the live database's own: its foreign server,
    // user mapping and tables are never restored (and postgres_fdw is a
    // superuser's to make).
    const pgtools::Run list = pgtools::run(p.restoreTool, {QStringLiteral("--list"), dump}, QString());
    if (!list.ok()) {
        why = list.why();
        dropNew(server, fresh, why);
        return why;
    }
    QTemporaryFile kept(QDir::temp().filePath(QStringLiteral("qel-restore-XXXXXX.list")));
    QStringList arguments = {QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"),
                             QStringLiteral("--no-owner"), QStringLiteral("--no-password"), QStringLiteral("--role=") + p.owner,
                             QStringLiteral("--dbname=") + pgtools::connectionString(onDatabase(p.params, fresh))};
    const QString entries = pgtools::withoutArchiveRoute(list.output);
    if (entries != list.output) {
        if (!kept.open() || kept.write(entries.toUtf8()) < 0 || !kept.flush()) {
            why = kept.errorString();
            dropNew(server, fresh, why);
            return why;
        }
        arguments << QStringLiteral("--use-list=") + kept.fileName();
    }
    arguments << dump;
    const pgtools::Run restored = pgtools::run(p.restoreTool, arguments, p.loginPassword, hooks.restore);
    if (!restored.ok()) {
        why = restored.why();
        dropNew(server, fresh, why);
        return why;
    }
    {
        // Objects the live database gives roles other than its owner (the
        // row tests', the role keeper's) get them again; what the backup
        // lacks is left to the repair.
        pgtools::Link live(p.params, p.loginPassword);
        // Each such object (its kind, name and owner role).
        const QString owned = QStringLiteral(
            "SELECT 'FUNCTION' AS k, p.oid::pg_catalog.regprocedure::text AS o, "
            "pg_catalog.pg_get_userbyid(p.proowner)::text AS r FROM pg_catalog.pg_proc p "
            "JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace, pg_catalog.pg_database d "
            "WHERE n.nspname = 'public' AND d.datname = pg_catalog.current_database() AND p.proowner <> d.datdba "
            "UNION ALL SELECT 'TABLE', c.oid::pg_catalog.regclass::text, pg_catalog.pg_get_userbyid(c.relowner)::text "
            "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace, pg_catalog.pg_database d "
            "WHERE n.nspname = 'public' AND c.relkind IN ('r', 'v', 'm', 'p') AND d.datname = pg_catalog.current_database() "
            "AND c.relowner <> d.datdba");
        const QString owners = live.value(QStringLiteral("SELECT pg_catalog.string_agg(pg_catalog.format('ALTER %s %s OWNER TO %I', "
                                                         "k, o, r), E'\\n') FROM (") + owned + QStringLiteral(") x"));
        // The login is lent the roles the objects go to (giving an object
        // to a role needs that role).
        const QString roles =
            live.value(QStringLiteral("SELECT pg_catalog.string_agg(DISTINCT r, E'\\n') FROM (") + owned + QStringLiteral(") x"));
        const pgtools::LentRoles lent(live, roles.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
        pgtools::Link made(onDatabase(p.params, fresh), p.loginPassword);
        for (const QString& statement : owners.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            made.exec(statement);
    }
    {
        // The users of the backup: their marks of being logged on are
        // cleared, and those without a login on this server are named.
        pgtools::Link made(onDatabase(p.params, fresh), p.loginPassword);
        if (made.ok()) {
            made.exec(QStringLiteral("SET ROLE ") + made.identifier(p.owner));
            made.exec(QStringLiteral("UPDATE qeluser SET mode1 = ''"));
            const QString names = made.value(QStringLiteral(
                "SELECT pg_catalog.string_agg(u.name, E'\\n' ORDER BY u.name) FROM qeluser u "
                "WHERE NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles r WHERE r.rolname = pg_catalog.lower(u.name))"));
            if (missing && !names.isEmpty())
                *missing = names.split(QLatin1Char('\n'));
        }
    }
    return QString();
}

}  // namespace

namespace {

// The restore's new database holds the suite's database of the program's
// structure or an older one (which the upgrade brings up): "" when it does.
QString structureRefusal(const Prepared& p, const QString& fresh, const QString& file)
{
    pgtools::Link made(onDatabase(p.params, fresh), p.loginPassword);
    const QString version = made.ok() && made.exec(QStringLiteral("SET ROLE ") + made.identifier(p.owner))
                                ? made.value(QStringLiteral("SELECT COALESCE((SELECT value FROM qeldbinfo "
                                                            "WHERE name = 'StructureVersion'), '0')"))
                                : QString();
    bool number = false;
    const int v = version.trimmed().toInt(&number);
    if (number && v >= 0 && v <= ds::Schema::builtIn()->version())
        return QString();
    return adminText(admintext::RestoreNotQel, {QDir::toNativeSeparators(file)});
}

// Both names changed in one transaction after the other sessions of the
// first one ended: from becomes to, then next becomes from. A session that
// came back in between makes the renaming fail, and nothing changed. ""
// when done, else the reason.
QString swapNames(pgtools::Link& server, const QString& from, const QString& to, const QString& next)
{
    // The other sessions end, then both names change in one transaction: a
    // session that came back in between makes the renaming fail, and nothing
    // changed. Ending the users' sessions is lent to the login.
    const pgtools::LentRoles signal(server, {QStringLiteral("pg_signal_backend")});
    // Renaming a database is its owner's: the login works as the owners of
    // both for the swap (a put-back too, whoever made the new one).
    const QString owners = server.value(
        QStringLiteral("SELECT pg_catalog.string_agg(DISTINCT pg_catalog.pg_get_userbyid(datdba)::text, E'\\n') "
                       "FROM pg_catalog.pg_database WHERE datname IN ($1, $2)"),
        {from, next});
    const pgtools::LentRoles owning(server, owners.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    if (!owning.why().isEmpty())
        return owning.why();
    server.value(QStringLiteral("SELECT pg_catalog.count(pg_catalog.pg_terminate_backend(pid)) FROM pg_catalog.pg_stat_activity "
                                "WHERE datname = $1 AND pid <> pg_catalog.pg_backend_pid()"),
                 {from});
    const bool swapped = server.exec(QStringLiteral("BEGIN"))
                         && server.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                                            .arg(server.identifier(from), server.identifier(to)))
                         && server.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                                            .arg(server.identifier(next), server.identifier(from)))
                         && server.exec(QStringLiteral("COMMIT"));
    if (swapped)
        return QString();
    const QString why = server.error();
    server.exec(QStringLiteral("ROLLBACK"));
    return why;
}

}  // namespace

QString copyInto(const QString& dataSource, const pgtools::Login& login, const QString& name, const Hooks& hooks)
{
    Prepared p = prepare(dataSource, login, QStringLiteral("pg_dump"));
    if (!p.why.isEmpty())
        return p.why;
    p.loginPassword = login.password;
    pgtools::Link server(maintenance(p.params), login.password);
    if (!server.ok())
        return server.error();
    if (!server.value(QStringLiteral("SELECT 1 FROM pg_catalog.pg_database WHERE datname = $1"), {name}).isEmpty())
        return QStringLiteral("the database %1 exists already").arg(name);
    // The dump lives only for the copy, in a file of its own.
    QTemporaryFile dump(QDir::temp().filePath(QStringLiteral("qel-copy-XXXXXX.dump")));
    if (!dump.open())
        return dump.errorString();
    dump.close();
    const pgtools::Run dumped = pgtools::run(p.tool,
                                             QStringList{QStringLiteral("--format=custom"), QStringLiteral("--no-password")}
                                                 + p.dumpRole
                                                 + QStringList{QStringLiteral("--file=") + dump.fileName(),
                                                               QStringLiteral("--dbname=") + pgtools::connectionString(p.params)},
                                             login.password, hooks.dump);
    if (!dumped.ok())
        return dumped.why();
    return restoreNew(p, server, dump.fileName(), name, hooks, nullptr);
}

RestoreOutcome restore(const QString& dataSource, const pgtools::Login& login, const QString& file,
                       const RestoreSteps& steps, const Hooks& hooks, const QDateTime& at)
{
    RestoreOutcome out;
    Prepared p = prepare(dataSource, login, QStringLiteral("pg_restore"));
    if (!p.why.isEmpty()) {
        out.why = p.why;
        return out;
    }
    p.loginPassword = login.password;
    const QString dump = placed(file);
    out.why = proven(p, dump, adminText(admintext::RestoreNotQel, {QDir::toNativeSeparators(dump)}));
    if (!out.why.isEmpty())
        return out;
    pgtools::Link server(maintenance(p.params), login.password);
    if (!server.ok()) {
        out.why = server.error();
        return out;
    }
    if (steps.confirm && !steps.confirm()) {
        out.result = Restored::Declined;
        return out;
    }
    const QString fresh = restoreName(p.database, at);
    const QString aside = asideName(p.database, at);
    out.why = restoreNew(p, server, dump, fresh, hooks, &out.missingLogins);
    if (!out.why.isEmpty())
        return out;
    out.why = structureRefusal(p, fresh, dump);
    if (!out.why.isEmpty()) {
        dropNew(server, fresh, out.why);
        return out;
    }
    if (steps.endOtherSessions && !steps.endOtherSessions()) {
        out.result = Restored::Declined;
        dropNew(server, fresh, out.why);
        return out;
    }
    if (steps.closeDatabase)
        steps.closeDatabase();
    out.why = swapNames(server, p.database, aside, fresh);
    if (!out.why.isEmpty()) {
        dropNew(server, fresh, out.why);
        return out;
    }
    out.aside = aside;
    out.result = Restored::Done;
    return out;
}

QString putBack(const QString& dataSource, const pgtools::Login& login, const QString& aside, const QDateTime& at)
{
    pgtools::Params params;
    QString database;
    try {
        const ds::PgTarget target = ds::parsePgDataSource(dataSource);
        params = pgtools::toolParams(target, login.name);
        database = target.database;
    } catch (const Error& e) {
        return e.description();
    }
    if (database.isEmpty())
        return QStringLiteral("%1 names no database").arg(dataSource);
    pgtools::Link server(maintenance(params), login.password);
    if (!server.ok())
        return server.error();
    const QString failed = fitted(database, QStringLiteral("_failed_restore_") + at.toString(QStringLiteral("yyyyMMddHHmmss")));
    const QString why = swapNames(server, database, failed, aside);
    if (!why.isEmpty())
        return why;
    // The restored database is the backup's, which the file still holds.
    QString dropped;
    dropNew(server, failed, dropped);
    return QString();
}

}  // namespace qel::admin::pgbackup
