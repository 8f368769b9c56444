// Backup and restore of a database on a PostgreSQL server, by the server's
// own client programs on the workstation. The backup: pg_dump in its custom
// format as a role with the owner's rights (so every row and object is read
// whatever the rights; dumpRole below), written under a temporary name
// beside the file, proven readable by pg_restore --list and only then
// renamed into place, then recorded in the database's backup log. The restore: the backup
// proven a dump of the suite's database, restored in one transaction into
// a new database of the same owner role beside the live one, then, after
// the other sessions were ended, the names swapped in one transaction (the
// live one kept as "<db>_before_restore_<stamp>"), so that a failure or a
// kill at any moment leaves the live database as it was. Both run as a
// server login the administrator types at that moment (pg_tools.h).
#pragma once

#include "admin/database/pg_tools.h"
#include "components/dataserver/server/server.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <functional>

namespace qel::admin::pgbackup {

// The backup file proposed: the folder (a "/" added when it has none at its
// end), the database's name, "_", the day as yyyymmdd and ".bak"; the
// name alone when the folder is empty.
QString defaultFile(const QString& databaseName, const QString& folder, const QDate& day);

// A file named without a folder goes to the user's home folder, not to
// wherever the program was started.
QString placed(const QString& file);

// Names made from the database's name and a moment (yyyyMMddHHmmss),
// shortened to the server's 63 bytes: the restore's new database and
// where the live one is set aside.
QString restoreName(const QString& database, const QDateTime& at);
QString asideName(const QString& database, const QDateTime& at);

// The comment the archive's creation gives the route's login, by which an
// administrator's session (that may not read the mapping) knows it.
inline const QString kArchiveLoginComment = QStringLiteral("QEL archive login");

// Who runs pg_dump.
enum class Dumper {
    ThisLogin,   // the login of the connection the role is read on
    JobAgent,    // the job agent's own login, not known when its job is written:
                 // taken as a superuser (it sets any role)
};
// The first value of a statement on the live database ("" when it fails).
using ValueOf = std::function<QString(const QString& sql)>;

// The role pg_dump works as (its --role). The owner role's user mapping of
// the archive's route holds the archive login's password, and pg_dump
// writes a mapping's options whenever the role it works as may read them:
// the mapping's own role (the owner) or a superuser. So the dump works as a
// role with the owner's rights that is neither: a login that inherits the
// owner's rights as itself; a superuser (and the job agent) as the route's
// login (a member of the owner role); the owner role only where neither
// fits (no route: nothing to hide). "" when it cannot be read.
QString dumpRole(const ValueOf& value, Dumper who);

struct Hooks {
    pgtools::Started dump;      // pg_dump started
    pgtools::Started restore;   // pg_restore started (into the new database)
};

// Backs up the data source's database into the file (an existing one is
// replaced only by a complete, proven dump) and records it. "" when done,
// else the reason.
QString backup(const ds::ServerPtr& server, const QString& dataSource, const pgtools::Login& login,
               const QString& file, const Hooks& hooks = {});

// Copies the data source's database into a new database called name on the
// same server, as the restore makes one (pg_dump into a temporary file,
// pg_restore in one transaction, the owner role and connect rights of the
// live one, the users' marks of being logged on cleared). "" when done,
// else the reason, and no such database is left.
QString copyInto(const QString& dataSource, const pgtools::Login& login, const QString& name, const Hooks& hooks = {});

enum class Restored {
    Done,       // the database holds the backup; the old one is set aside
    Declined,   // the user would not end the other sessions
    Failed,     // why says it; the database is as it was
};
struct RestoreOutcome {
    Restored result = Restored::Failed;
    QString why;
    QString aside;              // Done: the old database's new name
    QStringList missingLogins;  // users of the backup with no login on this server
};

struct RestoreSteps {
    // Asked once the file was proven a dump of the suite's database (true: go on).
    std::function<bool()> confirm;
    // Asked before the other sessions on the database are ended (true: go on).
    std::function<bool()> endOtherSessions;
    // The program lets go of the database.
    std::function<void()> closeDatabase;
};

// A dump kept on the database server's machine copied into the local file,
// read through the connection in pieces (pg_read_binary_file, the login's
// rights on the server's files). "" when copied whole, else the reason.
QString fetchServerFile(const std::shared_ptr<ds::QELConnect>& connection, const QString& serverPath,
                        const QString& localFile, qint64 piece = 8 << 20);

// Restores the backup file into the data source's database. A file that is
// no dump of the suite's database, or whose database is of a structure newer
// than the program's, is refused before anything of the live one changes.
RestoreOutcome restore(const QString& dataSource, const pgtools::Login& login, const QString& file,
                       const RestoreSteps& steps, const Hooks& hooks = {},
                       const QDateTime& at = QDateTime::currentDateTime());

// After a restore whose database cannot be used: the database set aside
// takes its name again (its sessions ended, both names changed in one
// transaction) and the restored one is dropped. "" when done, else the
// reason (nothing changed then).
QString putBack(const QString& dataSource, const pgtools::Login& login, const QString& aside,
                const QDateTime& at = QDateTime::currentDateTime());

}  // namespace qel::admin::pgbackup
