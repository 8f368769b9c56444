#include "components/dataserver/backends/pg_session.h"

#include "components/dataserver/server/errors.h"
#include "components/dataserver/backends/pg_backend.h"
#include "components/dataserver/server/session.h"
#include "components/dataserver/access/sql_gate.h"
#include "components/sql/sql.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QRegularExpression>

namespace qel::ds::pg {

namespace {

// Comments on roles are kept cluster-wide, so every database can tell the
// users' roles of the suite's databases and the logins the suite made.
const QString kUsersRoleComment = QStringLiteral("QEL users of database ");
const QString kLoginComment = QStringLiteral("QEL login");

QString pgsIdent(Session& s, const QString& name)
{
    return backend(s).escapeIdentifier(name);
}

// The users' role of the database: as QELDBInfo names it, else the name a
// new database gets.
QString pgsUsersRole(Session& s)
{
    if (s.hasTable(QStringLiteral("QELDBInfo"))) {
        const QString stored = s.info(QStringLiteral("UserRole")).trimmed();
        if (!stored.isEmpty())
            return stored;
    }
    const QString db = backend(s).databaseName();
    QString name = QStringLiteral("qel_") + db;
    if (name.toUtf8().size() > 63) {
        // Role names have at most 63 bytes: a shortened name with a hash of the whole.
        const QString hash = QString::fromLatin1(QCryptographicHash::hash(db.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
        QString head = db;
        while ((QStringLiteral("qel_") + head + QLatin1Char('_') + hash).toUtf8().size() > 63)
            head.chop(1);
        name = QStringLiteral("qel_") + head + QLatin1Char('_') + hash;
    }
    return name;
}

bool pgsRoleExists(Session& s, const QString& role)
{
    return !s.query(QStringLiteral("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = ?"), {QVariant(role)}).empty();
}

void pgsSetRole(Session& s, const QString& role)
{
    s.exec(QStringLiteral("SET ROLE ") + pgsIdent(s, role));
}

// Role statements run as the login (CREATEROLE and the right to change one's
// own password are the login's, not the users' role's); the session works
// as the users' role again afterwards, also when they fail.
template <class F>
void pgsAsLogin(Session& s, const QString& usersRole, F&& f)
{
    s.exec(QStringLiteral("RESET ROLE"));
    try {
        f();
    } catch (...) {
        try {
            if (pgsRoleExists(s, usersRole))
                pgsSetRole(s, usersRole);
        } catch (...) {
            // A failed transaction restores the role when it is rolled back.
            qel::reportIgnoredError();
        }
        throw;
    }
    if (pgsRoleExists(s, usersRole))
        pgsSetRole(s, usersRole);
}

struct PgsLogin {
    bool exists = false;
    bool super = false;
    bool madeBySuite = false;
    int otherDatabases = 0;   // users' roles of other databases it belongs to
    bool member = false;      // of this database's users' role
    bool free() const { return !super && otherDatabases == 0; }
};

PgsLogin pgsLogin(Session& s, const QString& role, const QString& usersRole)
{
    PgsLogin l;
    ResultSet rs = s.query(
        QStringLiteral("SELECT r.rolsuper, COALESCE(shobj_description(r.oid, 'pg_authid'), '') = ?, "
                       "(SELECT count(*) FROM pg_catalog.pg_auth_members m JOIN pg_catalog.pg_roles g ON g.oid = m.roleid "
                       "WHERE m.member = r.oid AND g.rolname <> ? "
                       "AND COALESCE(shobj_description(g.oid, 'pg_authid'), '') LIKE ?), "
                       "EXISTS (SELECT 1 FROM pg_catalog.pg_auth_members m JOIN pg_catalog.pg_roles g ON g.oid = m.roleid "
                       "WHERE m.member = r.oid AND g.rolname = ?) "
                       "FROM pg_catalog.pg_roles r WHERE r.rolname = ?"),
        {QVariant(kLoginComment), QVariant(usersRole), QVariant(kUsersRoleComment + QLatin1Char('%')), QVariant(usersRole),
         QVariant(role)});
    if (rs.empty())
        return l;
    l.exists = true;
    l.super = rs.rows[0][0].toBool();
    l.madeBySuite = rs.rows[0][1].toBool();
    l.otherDatabases = rs.rows[0][2].toInt();
    l.member = rs.rows[0][3].toBool();
    return l;
}

QString pgsPasswordClause(Session& s, const QString& role, const QString& password)
{
    if (password.isEmpty())
        return QStringLiteral(" PASSWORD NULL");
    PgBackend& b = backend(s);
    return QStringLiteral(" PASSWORD ") + b.escapeLiteral(b.passwordVerifier(role, password));
}

QString pgsCheckedRole(const QString& name)
{
    const QString role = pgRoleName(name);
    if (role.isEmpty())
        fail(err::BadArgument, QStringLiteral("a user needs a name"));
    if (role.toUtf8().size() > 63)
        fail(err::BadArgument, QStringLiteral("a user of a database server has a name of at most 63 bytes"));
    return role;
}

// A failure of a role statement that says what the login lacks.
template <class F>
void pgsRoleStatement(F&& f)
{
    try {
        f();
    } catch (const Error& e) {
        if (e.number() == err::PermissionDenied)
            fail(err::PermissionDenied,
                 QStringLiteral("the administrator's login may not manage the server's logins (CREATEROLE): ")
                     + e.description());
        throw;
    }
}

}  // namespace

PgBackend& backend(Session& s)
{
    auto* b = s.kind == 2 && s.backend ? dynamic_cast<PgBackend*>(s.backend.get()) : nullptr;
    if (!b)
        fail(err::NotConnected);
    return *b;
}

std::unique_ptr<Backend> open(const QString& dataSource, const QString& user, const QString& password, bool create,
                              bool* missing)
{
    std::unique_ptr<PgBackend> b = makePostgresBackend();
    b->setLogin(user, password);
    if (missing)
        *missing = false;
    try {
        b->open(dataSource, create);
    } catch (...) {
        if (missing)
            *missing = b->databaseMissing();
        throw;
    }
    return b;
}

QString describe(const QString& dataSource)
{
    try {
        return parsePgDataSource(dataSource).display();
    } catch (const Error&) {
        return QString();
    }
}

void enterDatabase(Session& s)
{
    if (!s.hasTable(QStringLiteral("QELDBInfo")))
        return;
    const QString role = s.info(QStringLiteral("UserRole")).trimmed();
    // A database without a users' role (made by hand, or restored on a
    // server without it) is worked on as the login.
    if (role.isEmpty() || !pgsRoleExists(s, role))
        return;
    try {
        pgsSetRole(s, role);
    } catch (const Error& e) {
        if (e.number() == err::PermissionDenied)
            fail(err::BadDatabaseUserOrPassword);
        throw;
    }
}

void prepareDatabase(Session& s)
{
    PgBackend& b = backend(s);
    const QString role = pgsUsersRole(s);
    const QString R = b.escapeIdentifier(role);
    s.exec(QStringLiteral("RESET ROLE"));
    try {
        s.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"));
    } catch (const Error& e) {
        fail(e.number(), QStringLiteral("the extension citext cannot be made (the database's owner makes the "
                                        "structure): ") + e.description());
    }
    if (!pgsRoleExists(s, role)) {
        pgsRoleStatement([&] { s.exec(QStringLiteral("CREATE ROLE ") + R + QStringLiteral(" NOLOGIN")); });
        s.exec(QStringLiteral("COMMENT ON ROLE ") + R + QStringLiteral(" IS ")
               + b.escapeLiteral(kUsersRoleComment + b.databaseName()));
    }
    // The login that makes the structure works as the users' role too.
    ResultSet member = s.query(QStringLiteral("SELECT pg_has_role(session_user, ?, 'MEMBER'), session_user"),
                               {QVariant(role)});
    if (!member.empty() && !member.rows[0][0].toBool())
        pgsRoleStatement([&] {
            s.exec(QStringLiteral("GRANT ") + R + QStringLiteral(" TO ") + b.escapeIdentifier(member.rows[0][1].toString()));
        });
    // Only the users' role connects (besides the owner and superusers); it
    // owns what is made in the schema. Granting on the database and schema
    // is for their owner: for anyone else PostgreSQL only warns.
    const QString db = b.escapeIdentifier(b.databaseName());
    s.exec(QStringLiteral("GRANT CONNECT, TEMPORARY ON DATABASE ") + db + QStringLiteral(" TO ") + R);
    s.exec(QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE ") + db + QStringLiteral(" FROM PUBLIC"));
    ResultSet schema = s.query(QStringLiteral("SELECT current_schema()"));
    if (!schema.empty() && !schema.rows[0][0].isNull())
        s.exec(QStringLiteral("GRANT USAGE, CREATE ON SCHEMA ") + b.escapeIdentifier(schema.rows[0][0].toString())
               + QStringLiteral(" TO ") + R);
    pgsSetRole(s, role);
    s.exec(sql::postgresSupportSql());
}

void finishDatabase(Session& s)
{
    const QString role = pgsUsersRole(s);
    if (s.info(QStringLiteral("UserRole")).trimmed().isEmpty())
        s.setInfo(QStringLiteral("UserRole"), role);
}

UserRow authenticate(Session& s, const QString& name)
{
    PgBackend& b = backend(s);
    const QString login = b.loginRole();
    const QString n = name.trimmed().isEmpty() ? login : name.trimmed();
    std::optional<UserRow> u = users::find(s, n);
    // PostgreSQL checked the password; the suite user must be the login's.
    if (!u || !u->enabled || pgRoleName(u->name) != login)
        fail(err::BadDatabaseUserOrPassword);
    return *u;
}

void addLogin(Session& s, const QString& name, const QString& password, bool admin)
{
    const QString role = pgsCheckedRole(name);
    const QString usersRole = pgsUsersRole(s);
    PgBackend& b = backend(s);
    const QString R = b.escapeIdentifier(role);
    pgsAsLogin(s, usersRole, [&] {
        const PgsLogin l = pgsLogin(s, role, usersRole);
        pgsRoleStatement([&] {
            if (!l.exists) {
                s.exec(QStringLiteral("CREATE ROLE ") + R + QStringLiteral(" LOGIN") + pgsPasswordClause(s, role, password)
                       + (admin ? QStringLiteral(" CREATEROLE") : QString()));
                s.exec(QStringLiteral("COMMENT ON ROLE ") + R + QStringLiteral(" IS ") + b.escapeLiteral(kLoginComment));
            } else if (l.free()) {
                // A login no other database of the suite uses: it is this user's now.
                s.exec(QStringLiteral("ALTER ROLE ") + R + QStringLiteral(" LOGIN") + pgsPasswordClause(s, role, password)
                       + (admin ? QStringLiteral(" CREATEROLE") : QString()));
            } else if (!password.isEmpty()) {
                // A login in use elsewhere keeps its password: setting one here
                // would take it over in the other databases.
                fail(err::RuleRefused, QStringLiteral("the server has a login %1 that other databases use: add the user "
                                                      "without a password to give it access to this database")
                                           .arg(role));
            }
            s.exec(QStringLiteral("GRANT ") + b.escapeIdentifier(usersRole) + QStringLiteral(" TO ") + R);
        });
    });
}

void setPassword(Session& s, const QString& name, const QString& password)
{
    std::optional<UserRow> u = users::find(s, name);
    if (!u)
        fail(err::BadArgument, QStringLiteral("no user %1").arg(name.trimmed()));
    const QString role = pgsCheckedRole(u->name);
    PgBackend& b = backend(s);
    pgsAsLogin(s, pgsUsersRole(s), [&] {
        pgsRoleStatement([&] {
            s.exec(QStringLiteral("ALTER ROLE ") + b.escapeIdentifier(role) + pgsPasswordClause(s, role, password));
        });
    });
}

void removeLogin(Session& s, const QString& name)
{
    const QString role = pgsCheckedRole(name);
    const QString usersRole = pgsUsersRole(s);
    PgBackend& b = backend(s);
    pgsAsLogin(s, usersRole, [&] {
        const PgsLogin l = pgsLogin(s, role, usersRole);
        if (!l.exists)
            return;
        pgsRoleStatement([&] {
            if (l.member)
                s.exec(QStringLiteral("REVOKE ") + b.escapeIdentifier(usersRole) + QStringLiteral(" FROM ")
                       + b.escapeIdentifier(role));
        });
        // A login the suite made and nothing else uses goes with the user;
        // one that still owns or may use something elsewhere stays.
        if (l.madeBySuite && l.free()) {
            TxLevel drop(s);
            try {
                s.exec(QStringLiteral("DROP ROLE ") + b.escapeIdentifier(role));
                drop.commit();
            } catch (const Error&) {
            }
        }
    });
}

void setEnabled(Session& s, const QString& name, bool enabled)
{
    const QString role = pgsCheckedRole(name);
    const QString usersRole = pgsUsersRole(s);
    PgBackend& b = backend(s);
    pgsAsLogin(s, usersRole, [&] {
        const PgsLogin l = pgsLogin(s, role, usersRole);
        if (!l.exists || l.member == enabled)
            return;
        pgsRoleStatement([&] {
            s.exec((enabled ? QStringLiteral("GRANT ") : QStringLiteral("REVOKE ")) + b.escapeIdentifier(usersRole)
                   + (enabled ? QStringLiteral(" TO ") : QStringLiteral(" FROM ")) + b.escapeIdentifier(role));
        });
    });
}

void setAdmin(Session& s, const QString& name, bool admin)
{
    const QString role = pgsCheckedRole(name);
    const QString usersRole = pgsUsersRole(s);
    PgBackend& b = backend(s);
    pgsAsLogin(s, usersRole, [&] {
        const PgsLogin l = pgsLogin(s, role, usersRole);
        // Administrators manage the logins of their users; the right is taken
        // back only from a login that no other database uses.
        if (!l.exists || l.super || (!admin && !l.free()))
            return;
        pgsRoleStatement([&] {
            s.exec(QStringLiteral("ALTER ROLE ") + b.escapeIdentifier(role)
                   + (admin ? QStringLiteral(" CREATEROLE") : QStringLiteral(" NOCREATEROLE")));
        });
    });
}

bool serverQuery(Session& s, const QString& text, Translated& out)
{
    static const QRegularExpression spWho(QStringLiteral("^\\s*(exec(ute)?\\s+)?(dbo\\.)?sp_who2?\\s*;?\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (s.kind != 2 || !spWho.match(text).hasMatch())
        return false;
    s.requireUser();
    out = Translated();
    out.kind = StatementKind::Select;
    out.sql = QStringLiteral(
        "SELECT pid AS \"SPID\", usename::text AS \"loginame\", datname::text AS \"dbname\", "
        "COALESCE(client_hostname, host(client_addr), 'local')::text AS \"hostname\", "
        "application_name::text AS \"program_name\", state::text AS \"status\", "
        "date_trunc('second', backend_start)::timestamp AS \"login_time\" "
        "FROM pg_catalog.pg_stat_activity WHERE datname IS NOT NULL AND usename IS NOT NULL ORDER BY pid");
    out.resultNames = {QStringLiteral("SPID"),         QStringLiteral("loginame"), QStringLiteral("dbname"),
                       QStringLiteral("hostname"),     QStringLiteral("program_name"), QStringLiteral("status"),
                       QStringLiteral("login_time")};
    out.resultTypes = {ColumnType::Long, ColumnType::Memo, ColumnType::Memo, ColumnType::Memo,
                       ColumnType::Memo, ColumnType::Memo, ColumnType::Date};
    out.typesKnown = true;
    return true;
}

void fixKeyCounters(Session& s)
{
    PgBackend& b = backend(s);
    ResultSet rs = s.query(QStringLiteral(
        "SELECT c.relname, a.attname, pg_get_serial_sequence(quote_ident(c.relname), a.attname) "
        "FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = current_schema() AND c.relkind = 'r' AND a.attnum > 0 AND NOT a.attisdropped "
        "AND (a.attidentity <> '' OR pg_get_serial_sequence(quote_ident(c.relname), a.attname) IS NOT NULL)"));
    for (const auto& row : rs.rows) {
        if (row[2].isNull())
            continue;
        const QString key = b.escapeIdentifier(row[1].toString());
        s.query(QStringLiteral("SELECT setval(CAST(? AS regclass), m) FROM (SELECT max(%1) AS m FROM %2) x "
                               "WHERE m IS NOT NULL AND m > COALESCE(pg_sequence_last_value(CAST(? AS regclass)), 0)")
                    .arg(key, b.escapeIdentifier(row[0].toString())),
                {row[2], row[2]});
    }
}

}  // namespace qel::ds::pg
