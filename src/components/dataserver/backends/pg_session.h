// The work of the data server that only a PostgreSQL database (kind 2) has:
// opening the session's backend with the user's login, the database's users'
// role, suite users as login roles, the server's processes (sp_who) and the
// key counters of the repair. Internal to the library; the callers branch on
// Session::kind.
//
// Roles: every database has one role of its users (NOLOGIN, named in
// QELDBInfo "UserRole", "qel_<database>" when made); it owns the database's
// tables and functions, and may connect. A suite user is a login role (the
// user's name folded to lower case) that is a member of it: PostgreSQL checks
// the password at logon (SCRAM), then the session works as the users' role
// (SET ROLE), and QELUser carries the suite's own flags and rights. Disabling
// a user takes the membership away, so he cannot connect any more.
#pragma once

#include "components/dataserver/backends/backend.h"
#include "components/dataserver/access/users.h"

#include <QtCore/QString>

#include <memory>

namespace qel::ds {

class Session;
class PgBackend;
struct Translated;

namespace pg {

// The backend of a kind-2 session (throws NotConnected for another kind).
PgBackend& backend(Session& s);

// Opens a backend on the data source with the login. With create a missing
// database is made. missing tells whether the database does not exist (the
// open then throws OpenFailed).
std::unique_ptr<Backend> open(const QString& dataSource, const QString& user, const QString& password, bool create,
                              bool* missing = nullptr);

// The data source as messages may show it: server and database, never a
// password that a connection string may hold.
QString describe(const QString& dataSource);

// After connecting to a database with the structure: the session works as
// the users' role. A login that is no user of the database is refused.
void enterDatabase(Session& s);

// Before the structure is made or brought up to date: citext, the users'
// role with its rights on the database, the support functions of the
// translator. After it: the role is remembered in QELDBInfo. Tables a
// database administrator makes past the suite need their rights granted to
// the users' role (the suite's own definitions are made as that role).
void prepareDatabase(Session& s);
void finishDatabase(Session& s);

// The logged-on user: PostgreSQL checked the password; the QELUser row of
// the name (empty: of the login role) must exist and be enabled.
UserRow authenticate(Session& s, const QString& name);

// Suite users as login roles (administrators only; checked by the callers).
void addLogin(Session& s, const QString& name, const QString& password, bool admin);
void setPassword(Session& s, const QString& name, const QString& password);
void removeLogin(Session& s, const QString& name);
void setEnabled(Session& s, const QString& name, bool enabled);
void setAdmin(Session& s, const QString& name, bool admin);

// Statements of the server itself that callers may name as SQL sources:
// "EXECUTE sp_who" (or "sp_who") lists the server's client sessions (SPID,
// loginame, dbname, hostname, program_name, status, login_time; the server
// shows the last four of other logins' sessions only to its superusers).
bool serverQuery(Session& s, const QString& text, Translated& out);

// The repair's FixID: every key counter is set past the highest key in use.
void fixKeyCounters(Session& s);

}  // namespace pg
}  // namespace qel::ds
