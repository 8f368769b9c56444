// The warning about old or missing backups after a database opened: the
// newest backup recorded (the backup log, or the older option text) against
// today, 7 days without daily backups, 2 days with them.
#pragma once

#include "components/dataserver/server/server.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>

namespace qel::admin::backupwarning {

// The text to warn with (admintext::NoBackups, NoRecentBackups,
// NoRecentDailyBackups), 0 for none. last: the newest backup, invalid when
// none is recorded; everyDay: daily backups are set up.
int textFor(const QDateTime& last, bool everyDay, const QDate& today);

// Reads what the open database recorded and warns when textFor says so;
// never about the demo database.
void warn(const ds::ServerPtr& server);

}  // namespace qel::admin::backupwarning
