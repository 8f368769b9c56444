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

namespace qel::ds {

class Session;

namespace audit {

// SQLite: the triggers of the logged-on user on his connection.
void enterSession(Session& s);

// PostgreSQL: the owner's trigger function and the triggers, as statements
// run by the owner when the database is made or brought up to date.
QStringList ownerTriggers(Session& s);

}  // namespace audit
}  // namespace qel::ds
