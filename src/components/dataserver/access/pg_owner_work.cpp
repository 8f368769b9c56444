#include "components/dataserver/access/pg_owner_work.h"

#include "components/dataserver/access/pg_logins.h"
#include "components/dataserver/access/pg_rights.h"
#include "components/dataserver/backends/pg_backend.h"
#include "components/dataserver/backends/pg_session.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/session.h"
#include "platform/secrets.h"

namespace qel::ds::pg {

namespace {

// Whether the session's login is a superuser, or may make roles.
bool mayMakeRoles(Session& s)
{
    const ResultSet rs = s.query(QStringLiteral("SELECT rolsuper, rolsuper OR rolcreaterole FROM pg_catalog.pg_roles "
                                                "WHERE rolname = session_user"));
    return !rs.empty() && rs.rows[0][1].toBool();
}

bool isSuper(Session& s)
{
    const ResultSet rs = s.query(QStringLiteral("SELECT rolsuper FROM pg_catalog.pg_roles WHERE rolname = session_user"));
    return !rs.empty() && rs.rows[0][0].toBool();
}

// Whether the session's login is a member of the role itself (not through
// another role); false where the role does not exist.
bool directMember(Session& s, const QString& role)
{
    return !s.query(QStringLiteral("SELECT 1 FROM pg_catalog.pg_auth_members m "
                                   "JOIN pg_catalog.pg_roles g ON g.oid = m.roleid "
                                   "JOIN pg_catalog.pg_roles u ON u.oid = m.member "
                                   "WHERE g.rolname = ? AND u.rolname = session_user"),
                    {QVariant(role)})
                .empty();
}

const QString kNeedsLogin = QStringLiteral(
    "the structure of this database is the work of its owner role, which no administrator's login may become: "
    "it needs a server login with CREATEROLE (or the server's superuser), typed for this work and never stored");

// A server login may connect to the database only as a member of its users'
// role: from the server's maintenance database it joins the role for the
// work (a login that may make roles may). True when it joined.
bool letServerLoginIn(Session& s, const ServerLogin& login, const QString& users)
{
    std::unique_ptr<PgBackend> server = makePostgresBackend();
    server->setLogin(login.name.trimmed(), login.password);
    server->openServer(s.location);
    const ResultSet rs = server->query(
        QStringLiteral("SELECT r.rolsuper OR r.rolcreaterole, r.rolsuper OR EXISTS (SELECT 1 FROM pg_catalog.pg_roles g "
                       "WHERE g.rolname = ? AND pg_catalog.pg_has_role(r.oid, g.oid, 'MEMBER')), "
                       "EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = ?) "
                       "FROM pg_catalog.pg_roles r WHERE r.rolname = session_user"),
        {QVariant(users), QVariant(users)});
    if (rs.empty() || !rs.rows[0][0].toBool())
        fail(err::PermissionDenied, kNeedsLogin);
    if (rs.rows[0][1].toBool() || !rs.rows[0][2].toBool())
        return false;
    server->exec(QStringLiteral("GRANT ") + server->escapeIdentifier(users) + QStringLiteral(" TO ")
                     + server->escapeIdentifier(server->loginRole()),
                 {});
    return true;
}

}  // namespace

OwnerWork::OwnerWork(Session& s, const ServerLoginAsk& ask) : m_s(s)
{
    if (!s.dialect().holdsRights() || !s.backend)
        return;
    if (s.depth() > 0)
        fail(err::TransactionState, QStringLiteral("the structure's work cannot run inside a transaction"));
    begin(ask);
}

void OwnerWork::begin(const ServerLoginAsk& ask)
{
    Session& s = m_s;
    // The roles as the session's own login reads their names (a typed login
    // kept from an earlier procedure is no member of the users' role any more:
    // its connection stays, but it reads no table until it works as the owner).
    m_owner = ownerRole(s);
    m_users = usersRole(s);
    // A role of such a name that the suite did not make for this database is
    // never joined, before anything changes.
    refuseForeignRoles(s);
    // A login typed for an earlier procedure of the same work, else the
    // session's own when it may, else one the administrator types now.
    std::unique_ptr<Backend> server = std::move(s.serverLogin);
    bool letIn = false;
    if (!server && !mayMakeRoles(s)) {
        std::optional<ServerLogin> typed = ask ? ask(backend(s).databaseName()) : std::nullopt;
        if (!typed || typed->name.trimmed().isEmpty())
            fail(err::PermissionDenied, kNeedsLogin);
        if (!typed->password.isEmpty())
            rememberSecret(typed->password);
        letIn = letServerLoginIn(s, *typed, m_users);
        server = open(s.location, typed->name.trimmed(), typed->password, false);
        typed->password.clear();
    }
    if (server) {
        m_ownBackend = std::move(s.backend);
        s.backend = std::move(server);
        try {
            if (!mayMakeRoles(s))
                fail(err::PermissionDenied, kNeedsLogin);
        } catch (...) {
            s.backend = std::move(m_ownBackend);
            throw;
        }
    }
    m_active = true;
    m_super = isSuper(s);
    const QString& owner = m_owner;
    m_wasUser = !letIn && directMember(s, m_users);
    // A new database gets its roles from prepareRoles, which makes the
    // login their member as this does.
    if (roleExists(s, owner)) {
        PgBackend& b = backend(s);
        s.exec(QStringLiteral("RESET ROLE"));
        if (!m_super && !directMember(s, owner))
            s.exec(QStringLiteral("GRANT ") + b.escapeIdentifier(owner) + QStringLiteral(" TO ")
                   + b.escapeIdentifier(b.loginRole()));
        s.exec(QStringLiteral("SET ROLE ") + b.escapeIdentifier(owner));
    }
}

void OwnerWork::finish(bool keepLogin)
{
    if (!m_active)
        return;
    m_active = false;
    Session& s = m_s;
    std::exception_ptr failure;
    try {
        PgBackend& b = backend(s);
        const QString me = b.escapeIdentifier(b.loginRole());
        const QString &owner = m_owner, &users = m_users;
        // A typed login that is no suite user's leaves the users' role it
        // joined for the work (the rights keep the suite users' logins there;
        // the session's own login is its user's, or will be: a new database's
        // first administrator).
        const bool suiteLogin =
            !m_ownBackend
            || (!s.query(QStringLiteral("SELECT 1 WHERE to_regclass('qel_logins') IS NOT NULL")).empty()
                && !s.query(QStringLiteral("SELECT 1 FROM qel_logins WHERE rolname = session_user::text")).empty());
        s.exec(QStringLiteral("RESET ROLE"));
        if (!m_super && directMember(s, owner))
            s.exec(QStringLiteral("REVOKE ") + b.escapeIdentifier(owner) + QStringLiteral(" FROM ") + me);
        if (!m_wasUser && !suiteLogin && directMember(s, users))
            s.exec(QStringLiteral("REVOKE ") + b.escapeIdentifier(users) + QStringLiteral(" FROM ") + me);
    } catch (...) {
        failure = std::current_exception();
    }
    const bool swapped = m_ownBackend != nullptr;
    if (swapped) {
        std::unique_ptr<Backend> server = std::move(s.backend);
        s.backend = std::move(m_ownBackend);
        if (keepLogin && !failure)
            s.serverLogin = std::move(server);
        else
            server.reset();
    } else if (!keepLogin) {
        s.serverLogin.reset();
    }
    // The session's own connection works as its login again (an older
    // arrangement's membership of the owner role went with the work).
    if (swapped && !failure) {
        try {
            enterDatabase(s);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

OwnerWork::~OwnerWork()
{
    try {
        finish(false);
    } catch (...) {
        // The work failed already; what could not be undone is reported.
        qel::reportIgnoredError();
    }
}

}  // namespace qel::ds::pg
