// The checks every read and write of the server makes, shared by the row
// access of the connection and the SQL gate: the rights category of an
// object type, the check of one right, and the rows of a table the user
// reaches: his row filter (for the rows of a document: the document's,
// through the document), his own and the shared rows of the per-user system
// tables, and the rows of the settings tables he may write.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <optional>

namespace qel::ds {

class Session;
struct ObjectType;
struct LiveTable;

struct RightsTarget {
    QString category;   // "" when the type is not under rights control
    QString object;     // the name the rights table keeps it under
};

// Whose rights a check applies: the logged-on user, or any user when the
// database server keeps its own copy of the rights (pg_rights.h). uidText is
// what "#UID" of row filters and the user of the own-rows rules become in
// the conditions (empty: the user's ID as a number).
struct Actor {
    int32_t id = 0;
    bool admin = false;
    QString uidText;
    QString uid() const;
    static Actor of(const Session& s);   // the logged-on user
};

// A row filter with its "#UID"s filled in (any case): the user as who.uid()
// stands for him, inside a quoted text his ID as text, whatever stands for him
// elsewhere (a database server's policy names him by a function).
QString fillUid(const QString& filter, const Actor& who);

// The category of a type and its name in the rights table: rows of another
// table ("rightsof") take that table's; the parts of a person are asked for
// under "WRPerson". Every table that is no system table is under rights
// control (tables without a category of their own count as "XTABLES").
RightsTarget rightsTargetOf(const Session& s, const QString& type);

// The rows of a table a user reaches, as conditions in the suite's SQL over
// the table's own columns ("#." taken out, his ID in place of "#UID"); an
// empty text stands for every row.
struct RowLimits {
    QString read;    // the rows he sees
    QString write;   // the rows he may write: those he sees, and of the settings tables those that are his
};

// Checks the right on a type (throws PermissionDenied; a read needs 2, an
// add 8, a change 4, a delete 16; writes of administrator, designer and
// settings tables need those roles or privileges) and answers the limits of
// its rows. A failure to read the rights denies.
RowLimits checkAccess(Session& s, const ObjectType& type, const LiveTable& table, int32_t needed);

// The same for a table as a statement names it: the table's own type; a
// table that is no type (the server's bookkeeping) is read by everyone and
// written by administrators; a stored query is read with the read right on
// every table it reads, none of them limited for the user.
RowLimits checkTableAccess(Session& s, const LiveTable& table, int32_t needed);

// The column that names the user of a new row the writer does not give it
// for (a saved filter is its maker's); "" for other tables.
QString stampedOwnerColumn(const LiveTable& table);

// Tables whose every write is written to the audit log (QELLog) by the
// database itself, whoever writes and by whatever way: the saved filters.
bool alwaysAudited(const QString& table);

// Whether writes of the table change what users may do (the rights rows and
// the users with their flags and privileges).
bool holdsRights(const QString& table);

// The same rules for any user, answered instead of raised: nullopt when he
// does not have the right (other failures, such as a faulty filter, raise).
std::optional<RowLimits> accessOf(Session& s, const Actor& who, const LiveTable& table, int32_t needed);
// The two halves of it: whether the rights rows give him the right (a table
// under no rights control: yes; failed rights: no), and the limits of his
// rows as if they did, from the table's own rules (administrators' tables,
// settings rows, row filters): nullopt when those refuse him.
bool rightsRowsAllow(Session& s, const Actor& who, const LiveTable& table, int32_t needed);
std::optional<RowLimits> limitsWithRight(Session& s, const Actor& who, const LiveTable& table, int32_t needed);

// The tables that the row filter in force for a user on a table (his, or the
// head's whose rights the table's rows take) reads through its sub-queries;
// empty when there is no filter or it reads none.
QStringList rowFilterReads(Session& s, const Actor& who, const LiveTable& table);

}  // namespace qel::ds
