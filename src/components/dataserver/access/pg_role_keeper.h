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
// database's logins and nothing else:
//   create       a new login (comment "QEL login"), argument its verifier;
//   password     the verifier of a login of this database alone (a member
//                of its owner or users' role, or one the suite made, and of
//                no other suite database's roles; no CREATEROLE, CREATEDB,
//                REPLICATION or BYPASSRLS);
//   grant        membership of a login in this database's users' role (no
//                login is given the owner role);
//   revoke, revokeadmin
//                membership of a login in this database's owner or users'
//                role (argument the role);
//   nocreaterole takes CREATEROLE from a login the suite made;
//   drop         a login the suite made that no suite database uses.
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
