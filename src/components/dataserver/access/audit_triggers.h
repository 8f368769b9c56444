// The audit entries (QELLog) that the database writes itself for the tables
// whose every write is audited (alwaysAudited in access_check.h): whoever
// writes and by whatever way, the row's ID, the action (8 added, 4 changed,
// 16 deleted), the user and the row's name. Internal to the library.
//
// On SQLite the session's own connection gets temporary triggers that name
// its user (made at logon; no other connection has them, and every write of
// the data server goes through that connection). On PostgreSQL the owner's
// trigger function names the user of the session's login (qel_uid()), so a
// write past the data server is audited as well.
#pragma once

#include <QtCore/QStringList>

#include <cstdint>

namespace qel::ds {

class Session;

namespace audit {

// The actions of an audit entry.
constexpr int Added = 8;
constexpr int Changed = 4;
constexpr int Deleted = 16;

// One audit entry of a change the server makes, written in the caller's
// transaction: the logged-on user, the object type, the row's ID, its name
// and a detail.
void writeEntry(Session& s, int action, const QString& type, int32_t id, const QString& description,
                const QString& detail = QString());

// The statement that writes the same entry inside an owner's function on
// PostgreSQL, the user being the session's login (qel_uid()); the
// arguments are SQL expressions.
QString ownerEntryStatement(Session& s, int action, const QString& type, const QString& idExpression,
                            const QString& descriptionExpression);

// SQLite: the triggers of the logged-on user on his connection.
void enterSession(Session& s);

// PostgreSQL: the owner's trigger function and the triggers, as statements
// run by the owner when the database is made or brought up to date.
QStringList ownerTriggers(Session& s);

}  // namespace audit
}  // namespace qel::ds
