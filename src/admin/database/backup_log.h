// The backups a database's log names, carried across a restore: the
// restored database's log was copied before the backups made after it, so
// they are read from the database before it is replaced and written into
// the restored one (with the backup it came from), so that the next restore
// still proposes them and the open does not say that none was made.
#pragma once

#include "components/dataserver/server/server.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <vector>

namespace qel::admin::backuplog {

struct Entry {
    QDateTime finished;
    QString file;
    QString kind;
};

// The entries of the open database's log, oldest first; none when it
// cannot be read.
std::vector<Entry> read(const ds::ServerPtr& server);

// Records in the open database's log each entry it lacks (the same file
// finished in the same second), oldest first. "" when done, else the reason.
QString carry(const ds::ServerPtr& server, std::vector<Entry> entries);

}  // namespace qel::admin::backuplog
