// The checks every read and write of the server makes, shared by the row
// access of the connection and the SQL gate: the rights category of an
// object type, the check of one right with the user's row filter, and the
// rows of system tables that a user who is no administrator may see.
#pragma once

#include <QtCore/QString>

#include <cstdint>

namespace qel::ds {

class Session;
struct ObjectType;
struct LiveTable;

struct RightsTarget {
    QString category;   // "" when the type is not under rights control
    QString object;     // the name the rights table keeps it under
};

// The category of a type and its name in the rights table: rows of another
// table ("rightsof") take that table's; the parts of a person are asked for
// under "WRPerson".
RightsTarget rightsTargetOf(const Session& s, const QString& type);

// Throws PermissionDenied unless the logged-on user has the right (a read
// needs 2, an add 8, a change 4, a delete 16; writes of administrator or
// designer tables need those roles too). Answers the user's row filter on
// the type with "#UID" filled in, "" for none. A failure to read the rights
// denies.
QString checkRight(Session& s, const ObjectType& type, const LiveTable& table, int32_t needed);

// The condition limiting a user who is no administrator to his own rows of
// the per-user system tables, "" for other tables and for administrators.
QString systemRestriction(const Session& s, const QString& table);

}  // namespace qel::ds
