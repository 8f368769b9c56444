// The logins of a database managed without CREATEROLE in administrators'
// hands (database kind 2). Internal to the library.
//
// CREATEROLE before PostgreSQL 16 reaches every role of the cluster that is
// no superuser, those of other companies' databases included. So no
// administrator's login gets it from the suite (a login the suite made loses
// it); the database's role keeper ("KeeperRole", "qelr_<database>",
// NOLOGIN, CREATEROLE, member of nobody's) owns one SECURITY DEFINER function,
// qel_role_admin(op, role, argument), with a search path of pg_catalog
// only, that only the owner role may execute: an administrator reaches it
// through the owner's function qel_manage_login (pg_owner_functions.h),
// which checks that he is one of this database's. It does this for this
// database's logins and nothing else. A login of this database is one it
// made (comment "QEL login of <users' role>", which only a login with
// CREATEROLE could write), or one made before logins were recorded (comment
// "QEL login") while it is a member of this database's owner or users' role
// and of no other suite database's roles: such a login is recorded when the
// keeper next touches it, so it stays this database's once disabled.
//   create       a new login, recorded as this database's; argument its
//                verifier;
//   password     the verifier of a login of this database that no other
//                suite database's roles hold (no CREATEROLE, CREATEDB,
//                REPLICATION or BYPASSRLS);
//   grant        membership of a login of this database, no other's, in
//                this database's users' role (no login is given the owner
//                role); a login with CREATEROLE may share any other;
//   revoke, revokeadmin
//                membership of a login in this database's owner or users'
//                role (argument the role): it takes only this database's
//                access away;
//   nocreaterole takes CREATEROLE from a login of this database alone (a
//                login with CREATEROLE: from any the suite made);
//   drop         a login of this database that no suite database uses.
// Making the keeper (a new database, or the upgrade of one) is work beyond
// this database: it needs a login with CREATEROLE (the one that makes the
// database, or a server login typed at that moment), never stored.
#pragma once

#include <QtCore/QString>

namespace qel::ds {

class Session;

namespace pg {

// The start of the keeper role's comment (the database's name follows).
QString keeperComment();

// The role keeper and its function, made or brought up to date; a login
// without CREATEROLE leaves a keeper of the current version as it is and
// fails (PermissionDenied) where there is none.
void keepKeeper(Session& s);

// One operation of the keeper (see above); PermissionDenied when it refuses.
void keeperDo(Session& s, const QString& op, const QString& role, const QString& argument = QString());

}  // namespace pg
}  // namespace qel::ds
