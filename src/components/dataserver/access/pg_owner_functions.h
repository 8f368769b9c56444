// The owner's work of an administrator's session on a database server
// (database kind 2), through functions of the owner. Internal to the library.
//
// No administrator's login is a member of the database's owner role, so a
// direct connection as an administrator cannot become the owner. What an
// administrator does that needs the owner's powers goes through SECURITY
// DEFINER functions of the owner (search path pinned) that take names,
// type names and values, never SQL text, check each of them and run only
// for an administrator of this database (qel_is_admin: the session's login
// maps to an enabled administrator in QELUser, or may work as the owner):
//   qel_manage_login  this database's logins, through the role keeper
//                     (pg_role_keeper.h);
//   qel_grant         SELECT, INSERT, UPDATE or DELETE on the suite's tables
//                     (or some of a table's columns) for a login of this
//                     database or the row tests' role;
//   qel_policy        row-level security of the suite's tables: policies
//                     named qel_<r|a|c|d>_<hash> for logins of this database,
//                     each "true" or a row test of the table, and unused row
//                     tests dropped;
//   qel_row_test      the test of a row against a limit of the rights: a
//                     STABLE SQL function owned by the row tests' role
//                     ("FilterRole", "qelf_<database>"), which may read the
//                     suite's tables and nothing more. The limit is the
//                     translator's text of an administrator's row filter:
//                     the one text a function takes, and it runs with that
//                     role's rights only (as the querying user's where the
//                     test needs no other tables), never the owner's;
//   qel_login_map     the map of logins to suite users (qel_logins);
//   qel_define_table  user tables and fields: a table made or dropped,
//                     columns added, changed or dropped (types from a
//                     fixed list, defaults as values);
//   qel_define_index  an index of a suite table made or dropped;
//   qel_fix_counters  the key counters of the suite's tables set past the
//                     highest key (the repair's FixID).
// A suite table is a table (or view) of the schema that the owner role owns
// and whose name does not begin with "qel_" (the server's own relations).
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <vector>

namespace qel::sql {
struct Definition;
}

namespace qel::ds {

class Session;

namespace pg {

// The statements that make the functions (run as the owner when the
// database is made or brought up to date), and the signatures the users'
// role may execute (each function checks the administrator itself).
QStringList ownerFunctionStatements(Session& s);
QStringList adminFunctionSignatures();

// A privilege ("SELECT", "INSERT", "UPDATE", "DELETE") of a grantee on
// tables, or on some columns of one table.
struct GrantChange {
    QString privilege;
    QString grantee;
    QStringList tables;
    QStringList columns;
};
// The changes granted or revoked, many in one statement (a click on the
// all-users row changes every login's privilege in one round trip).
void grantOn(Session& s, bool grant, const std::vector<GrantChange>& changes);
// Row-level security: op "create" (command, roles, test: empty for every
// row), "roles", "drop", "secure" and "open" (row-level security on or off),
// "prune" (row tests no policy uses).
void policyDo(Session& s, const QString& op, const QString& table, const QString& name = {},
              const QString& command = {}, const QStringList& roles = {}, const QString& test = {});
// The row test of a table for a limit (PostgreSQL text of a condition on the
// table's row); definer: it reads other tables as the row tests' role.
QString rowTest(Session& s, const QString& table, const QString& condition, bool definer);
void mapLogins(Session& s, const QStringList& logins, const std::vector<int32_t>& users);
// A caller's definition (CREATE/ALTER/DROP TABLE, CREATE/DROP INDEX) made
// by the owner's functions.
void define(Session& s, const QString& statement);
void fixKeyCounters(Session& s);

}  // namespace pg
}  // namespace qel::ds
