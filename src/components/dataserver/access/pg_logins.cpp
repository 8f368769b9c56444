#include "components/dataserver/access/pg_logins.h"

#include "components/dataserver/access/pg_rights.h"
#include "components/dataserver/access/pg_role_keeper.h"
#include "components/dataserver/backends/pg_backend.h"
#include "components/dataserver/backends/pg_session.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/session.h"

namespace qel::ds::pg {

namespace {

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

}  // namespace

void enterDatabase(Session& s)
{
    if (!s.hasTable(QStringLiteral("QELDBInfo")))
        return;
    // A database without its roles (made by hand, or restored on a server
    // without them) is worked on as the login.
    if (s.info(QStringLiteral("UserRole")).trimmed().isEmpty())
        return;
    enterRole(s);
}

UserRow authenticate(Session& s, const QString& name)
{
    PgBackend& b = backend(s);
    const QString login = b.loginRole();
    const QString n = name.trimmed().isEmpty() ? login : name.trimmed();
    std::optional<UserRow> u;
    try {
        u = users::find(s, n);
    } catch (const Error& e) {
        // A login that may not read the users is none of them.
        if (e.number() == err::PermissionDenied)
            fail(err::BadDatabaseUserOrPassword);
        throw;
    }
    // PostgreSQL checked the password; the suite user must be the login's.
    if (!u || !u->enabled || pgRoleName(u->name) != login)
        fail(err::BadDatabaseUserOrPassword);
    return *u;
}

// The verifier of a password as the role keeper takes it (Null: none).
QString pgsVerifier(Session& s, const QString& role, const QString& password)
{
    return password.isEmpty() ? QString() : backend(s).passwordVerifier(role, password);
}

namespace {

// Whether the session's login may manage the server's logins itself.
bool pgsManagesLogins(Session& s)
{
    const ResultSet rs = s.query(QStringLiteral("SELECT rolcreaterole OR rolsuper FROM pg_catalog.pg_roles "
                                                "WHERE rolname = session_user"));
    return !rs.empty() && rs.rows[0][0].toBool();
}

}  // namespace

void addLogin(Session& s, const QString& name, const QString& password, bool)
{
    const QString role = pgsCheckedRole(name);
    // A user named as a role of the suite would be taken for that role (the
    // owner of a database made later), one named as the server's own for it.
    if (reservedLoginName(role))
        fail(err::BadArgument, QStringLiteral("the name %1 is kept for the database server's own roles: choose "
                                              "another user name")
                                   .arg(name.trimmed()));
    // The role keeper makes and changes logins (no administrator holds
    // CREATEROLE); memberships follow with the rights.
    const QHash<QString, LoginState> found = loginStates(s, {role});
    if (!found.contains(role)) {
        keeperDo(s, QStringLiteral("create"), role, pgsVerifier(s, role, password));
    } else if (found[role].ownHere && found[role].free()) {
        // This database's own login that no other database uses (one left
        // by a user removed before): this user's now.
        keeperDo(s, QStringLiteral("password"), role, pgsVerifier(s, role, password));
    } else if (!pgsManagesLogins(s)) {
        // Any other login (another database's, a disabled user's there, or
        // one made past the suite) is not this database's administrators'
        // to manage; a server login with CREATEROLE may share it.
        fail(err::RuleRefused, QStringLiteral("the server has a login %1 that is not this database's: choose another "
                                              "user name, or have the server's administrator give it access")
                                   .arg(role));
    } else if (!password.isEmpty()) {
        // A login in use elsewhere, or one the suite did not make, keeps its
        // password: setting one here would take it over.
        fail(err::RuleRefused, QStringLiteral("the server has a login %1 that other databases use: add the user "
                                              "without a password to give it access to this database")
                                   .arg(role));
    }
}

void setPassword(Session& s, const QString& name, const QString& password)
{
    std::optional<UserRow> u = users::find(s, name);
    if (!u)
        fail(err::BadArgument, QStringLiteral("no user %1").arg(name.trimmed()));
    const QString role = pgsCheckedRole(u->name);
    PgBackend& b = backend(s);
    // A login changes its own password; another's is the role keeper's work.
    if (role != b.loginRole()) {
        keeperDo(s, QStringLiteral("password"), role, pgsVerifier(s, role, password));
        return;
    }
    asLogin(s, [&] {
        s.exec(QStringLiteral("ALTER ROLE ") + b.escapeIdentifier(role) + pgsPasswordClause(s, role, password));
    });
}

void removeLogin(Session& s, const QString& name)
{
    const QString role = pgsCheckedRole(name);
    // Whatever this database gave the login goes first (the user's row is gone).
    syncRights(s, {role});
    const QHash<QString, LoginState> found = loginStates(s, {role});
    // This database's login that nothing else uses goes with the user; one
    // that still owns or may use something elsewhere stays.
    if (found.contains(role) && found[role].ownHere && found[role].free()) {
        TxLevel drop(s);
        try {
            keeperDo(s, QStringLiteral("drop"), role);
            drop.commit();
        } catch (const Error&) {
            reportIgnoredError();   // the login stays; the user is gone
        }
    }
}

}  // namespace qel::ds::pg
