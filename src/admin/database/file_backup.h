// Backup and restore of a database file. The backup: a consistent copy made
// by the data server while others work (checked, the users' session marks
// cleared in the copy only), packed as "<name>.sqlite" into the zip archive
// (written under a temporary name, checked, renamed), then recorded in the
// database's backup log. The restore: the archive's database read out beside
// the live file (never more than the room there), checked, proven a database
// of the suite of this or an older structure, confirmed, compared with the
// live database's identity, then, with the database closed and no other
// client on it, the live file set aside as "<name>.before-restore-<stamp>.sqlite"
// and overwritten in one transaction of the file, so that a failure or a
// kill leaves it whole; putBack writes the old file back when the restored
// one cannot be used.
#pragma once

#include "admin/database/zip_archive.h"
#include "components/dataserver/backends/sqlite_files.h"
#include "components/dataserver/server/server.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <functional>

namespace qel::admin::filebackup {

// The archive a backup of the database file goes to by default: the folder
// (the file's own when empty; a "/" added), the file's name without its
// suffix, "_", the day as yyyymmdd and ".zip".
QString defaultArchive(const QString& databaseFile, const QString& folder, const QDate& day);

// The name of the archive's entry: the file's name without its suffix and ".sqlite".
QString entryName(const QString& databaseFile);

// Where the live file is set aside before a restore.
QString asidePath(const QString& databaseFile, const QDateTime& at);

// The bytes free for this program in the folder (tests put their own in place).
using FreeSpace = std::function<qint64(const QString& folder)>;
qint64 freeSpaceOf(const QString& folder);

struct Hooks {
    ziparchive::Progress zip;          // while the archive is written
    ds::sqlitefiles::Progress write;   // while the restore writes the live file
    FreeSpace freeSpace;               // the restore's room; empty: freeSpaceOf
};

// What a restore leaves free beside the database for the others who write there.
constexpr qint64 kKeptFree = qint64(64) << 20;

// The most the backup's database may take beside the live file of
// liveSize bytes when free bytes are free there: what the rest of the
// restore writes besides it (the old file set aside and the live file's
// journal while it is overwritten, each up to the live file's size) and
// kKeptFree stay free. Never below 0.
qint64 restoreRoom(qint64 free, qint64 liveSize);

// Backs up the open database file into the archive (an existing one is
// replaced only by a complete, checked archive) and records it. "" when
// done, else the reason.
QString backup(const ds::ServerPtr& server, const QString& databaseFile, const QString& archive,
               const Hooks& hooks = {});

// What the restore was told and how it ended.
enum class Restored {
    Done,        // the live file holds the backup; the old one lies aside
    Declined,    // the user answered No (another database's backup)
    InUse,       // another client has the file open; nothing was written
    Failed,      // why says it (a refused archive among them); the live file is as it was
};
struct RestoreOutcome {
    Restored result = Restored::Failed;
    QString why;
    QString aside;   // Done: where the old file lies
};

// The steps of a restore the caller does: the question whether to restore
// at all, asked once the archive was read and found a database this program
// opens, then the one about a backup of another database (each true: go
// on), and closing the open database before the live file is written.
struct RestoreSteps {
    std::function<bool()> confirm;
    std::function<bool()> askOtherDatabase;
    std::function<void()> closeDatabase;
};

// Restores the archive into the database file. liveId: the identity of the
// open database (empty when unknown: no question then).
RestoreOutcome restore(const QString& archive, const QString& databaseFile, const QString& liveId,
                       const RestoreSteps& steps, const Hooks& hooks = {});

// After a restore whose database cannot be used: the old file lying aside
// written back into the (closed) database file in one transaction, then
// removed. "" when done, else the reason (the aside file stays then).
QString putBack(const QString& aside, const QString& databaseFile);

}  // namespace qel::admin::filebackup
