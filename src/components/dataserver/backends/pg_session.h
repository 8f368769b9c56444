// The work of the data server that only a PostgreSQL database (kind 2) has:
// opening the session's backend with the user's login, the server's processes
// (sp_who) and the key counters of the repair; suite users as login roles are
// access/pg_logins.h. Internal to the library; the callers branch on
// Session::kind.
#pragma once

#include "components/dataserver/core/backend.h"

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

// Whether the database of the data source exists on its server (asked by a
// bound name through the maintenance database), logging on with the login;
// raises what a refused logon raises.
bool databaseExists(const QString& dataSource, const QString& user, const QString& password);
// Drops the database of the data source through the maintenance database,
// as the login (the server lets only its owner do it). A new database whose
// making failed is taken away so.
void dropDatabase(const QString& dataSource, const QString& user, const QString& password);

// Whether the server takes functions with a standard SQL body (bound when
// made; PostgreSQL 14 and later): the translator's functions of one
// expression get one, so that they need no pinned search path and inline.
bool hasStandardBodies(Session& s);

// Statements of the server itself that callers may name as SQL sources:
// "EXECUTE sp_who" (or "sp_who") lists the server's client sessions (SPID,
// loginame, dbname, hostname, program_name, status, login_time; the server
// shows the last four of other logins' sessions only to its superusers).
// False, with out untouched, for any other text or another kind of database.
bool serverQuery(Session& s, const QString& text, Translated& out);


}  // namespace pg
}  // namespace qel::ds
