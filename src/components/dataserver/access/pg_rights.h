// The suite's rights kept by PostgreSQL itself (database kind 2), so that a
// user who connects past the suite with his own login and password gets no
// more than the data server gives him. Internal to the library.
//
// Roles of a database (their names kept in QELDBInfo):
//   - the owner role ("UserRole", "qel_<database>", NOLOGIN) owns the
//     database, everything in its schema (tables, views, functions,
//     triggers) and may create there. No suite user's login is its member:
//     the structure's work runs under a login that may make roles, a member
//     for that work only (pg_owner_work.h), and what an administrator does
//     beyond the rows goes through the owner's functions
//     (pg_owner_functions.h). A login found a member (the older
//     arrangement, or a database administrator's grant past the suite)
//     works as the owner until the structure's work or the rights take the
//     membership away. Nobody holds the admin option or, from the suite,
//     CREATEROLE: logins are managed by the role keeper (pg_role_keeper.h).
//   - the users' role ("UsersRole", "qelu_<database>", NOLOGIN) may connect
//     and use the schema, nothing more. Every enabled suite user's login is
//     its member; disabling a user takes that away.
//   - the row tests' role ("FilterRole", "qelf_<database>", NOLOGIN) owns
//     the functions that test a row against a limit of the rights and reads
//     every row of every table, nothing more; only the owner is its member.
//   - a suite user's login works as itself, an administrator's too: he
//     gets every privilege but TRUNCATE, REFERENCES and TRIGGER on every
//     table and sees every row. What an ordinary user may do in each table
//     comes from the suite's rights (access_check.h, asked for that user):
//     SELECT, INSERT, UPDATE, DELETE (TRUNCATE where deleting is not
//     limited) on the table, or on its columns other than the secret ones;
//     the limits of his rows become row-level security policies, made by the
//     translator from the same conditions ("#UID" is the session's user,
//     qel_uid(): the login mapped to its suite user), each limit a row test
//     (qel_rls_<hash>); a row filter that reads other tables is tested as
//     the row tests' role, so it sees those tables as the data server does.
// syncRights brings all of it in step with QELUser and QELUrights; the data
// server runs it inside the transaction of every write that changes rights,
// users or the structure (Session::rightsChanged). What the data server
// writes for an ordinary user beyond his rights goes through functions of
// the owner that do only that: the audit log (INSERT of his own entries),
// the session mark (Mode1 of his own QELUser row), the shared part of a
// new document and the link of a follow-up document to its source.
#pragma once

#include "components/dataserver/core/rights.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QtCore/QHash>

#include <cstdint>
#include <functional>
#include <optional>

namespace qel::ds {

class Session;

namespace pg {

QString ownerRole(Session& s);
QString usersRole(Session& s);
// The role of the row tests (see above).
QString filterRole(Session& s);
// The role keeper of the database's logins (pg_role_keeper.h).
QString keeperRole(Session& s);
bool roleExists(Session& s, const QString& role);
// A PostgreSQL array literal of texts (a null QString an element NULL),
// bound as one value.
QString textArray(const QStringList& items);
// The comment of the logins AddUser made (kept cluster-wide with the role)
// before they were recorded by database; the record of a login made for the
// database whose users' role is named: only a login with CREATEROLE can
// write a role's comment, so an administrator cannot forge it.
QString suiteLoginComment();
QString loginRecord(const QString& usersRole);
// Login names no user gets: those of the suite's roles ("qel_", "qelu_",
// "qelf_", "qelr_", "qela_": a user so named could be taken for a later
// database's role) and the server's own ("pg_", "postgres"). The pattern
// (a regular expression, case-insensitive) is the role keeper's too.
QString reservedLoginPattern();
bool reservedLoginName(const QString& role);

// Runs role statements as the login (CREATEROLE, the admin option and the
// right to change one's own password are the login's); the session works as
// before afterwards, also when they fail. A refusal says what the login lacks.
void asLogin(Session& s, const std::function<void()>& f);

// What the server knows of logins, as far as the suite cares; roles that do
// not exist are not in the answer.
struct LoginState {
    bool super = false;
    bool createRole = false;
    bool madeBySuite = false;      // made by AddUser (comment "QEL login", or its record of a database)
    int otherDatabases = 0;        // roles of other suite databases it belongs to
    // Recorded as this database's, or made before the record and a member
    // of this database's roles and no other's: the logins its
    // administrators manage.
    bool ownHere = false;
    std::optional<bool> users;     // member of this database's users' role (the value: with the admin option)
    std::optional<bool> owner;     // member of its owner role
    bool free() const { return !super && otherDatabases == 0; }
};
QHash<QString, LoginState> loginStates(Session& s, const QStringList& roles);

// The session works as the owner role when its login is a member of it
// (administrators), otherwise as the login itself.
void enterRole(Session& s);

// The roles of the database that QELDBInfo does not name yet (a new
// database, or one older than the role): an existing role of such a name is
// taken only when the suite made it for this database (its comment says so,
// it cannot log on, has no power of its own and no members). Any other (a
// login made under the name a later database's role gets) is refused,
// PermissionDenied naming it, before anything of it changes.
void refuseForeignRoles(Session& s);

// Before the structure is made or brought up to date: the owner, users' and
// row tests' roles, the rights on the database and its schema, citext; the
// session (a login that may make roles, pg_owner_work.h) works as the owner
// afterwards. After it: the functions the policies and
// the server's own writes use, the rights in step, the role names and the
// version of this arrangement in QELDBInfo.
void prepareRoles(Session& s);
void finishRights(Session& s);

// Whether the database still has the arrangement of an older server (users'
// or administrators' logins members of the owner role): it needs the create
// procedures, as an older structure does.
bool rightsOutOfDate(Session& s);

// Brings privileges, policies, memberships and the login map in step with
// the suite's rights and users (administrators only). Logins in gone lose
// whatever this database gave them (a user being deleted). A scope short of
// everything brings only the logins of its users (every user's for all
// users) on the tables of its objects in step: their privileges and their
// place in the policies of those tables, and their memberships; the login
// map and the row tests' role stay.
void syncRights(Session& s, const QStringList& gone = {}, const RightsScope& scope = RightsScope::everything());

// The shared part of a new document (its ID), made for a user who may add
// rows to table.
int32_t newSharedId(Session& s, const QString& general, const QString& table);
// The link (GDocRel) of a follow-up document to its source, written through
// the owner's view that lets the login write it only for a source it sees and
// a type it may add; PermissionDenied otherwise.
void linkDocuments(Session& s, int32_t previous, const QString& previousType, int32_t next, const QString& nextType);
// The session mark (QELUser.Mode1) of the logged-on user; false when it
// could not be written.
bool markSession(Session& s, const QString& mark);

}  // namespace pg
}  // namespace qel::ds
