// The structure's work on a database server (database kind 2): making a
// database's structure, bringing it, its roles and the owner's functions up
// to date. Internal to the library.
//
// That work is the owner role's, and no administrator's login is a member
// of it (pg_owner_functions.h has what an administrator's session does
// through the owner's functions). So it runs under a login that may make
// roles: the session's own login when it is a superuser or has CREATEROLE
// (the login that makes a new database), otherwise a server login that the
// administrator types at that moment, asked for through the connection's
// callback (IQELCallback.InputBox with the items "Login" and "Password"),
// as the logon asks for a password. The typed login works on a connection
// of its own that the session uses for the work; it stays open for the next
// of the create procedures and is closed when they are done (or the session
// ends): its password is kept nowhere else and never written. The login is a
// member of the owner role during the work only: the membership is taken
// away afterwards, and a database that gave its administrators' logins the
// owner role (the older arrangement) has that taken away by the same work.
#pragma once

#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

namespace qel::ds {

class Backend;
class Session;

namespace pg {

struct ServerLogin {
    QString name;
    QString password;
};
// Asks for a server login for the work on the database named; nothing when
// none is given.
using ServerLoginAsk = std::function<std::optional<ServerLogin>(const QString& database)>;

class OwnerWork {
public:
    // The session works as the owner from here (nothing on a database that
    // keeps no rights itself). PermissionDenied when no login that may do
    // the work is at hand; TransactionState inside a transaction.
    OwnerWork(Session& s, const ServerLoginAsk& ask);
    ~OwnerWork();
    OwnerWork(const OwnerWork&) = delete;
    OwnerWork& operator=(const OwnerWork&) = delete;

    // The work is done: the login leaves the owner role and the session works
    // as its own login again. keepLogin: a typed login's connection stays
    // for the next procedure of the structure's work.
    void finish(bool keepLogin);

private:
    void begin(const ServerLoginAsk& ask);
    Session& m_s;
    bool m_active = false;
    bool m_super = false;
    bool m_wasUser = false;                  // the login was a member of the users' role before
    QString m_owner, m_users;                // the roles, named before the work
    std::unique_ptr<Backend> m_ownBackend;   // the session's connection while a typed login's works
};

}  // namespace pg
}  // namespace qel::ds
