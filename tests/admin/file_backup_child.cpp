// Helper of the file backup's tests: runs one backup or one restore of a
// database file and stops, still alive, at the named moment, so the test
// can end it with SIGKILL there:
//     qel_file_backup_child backup <database> <archive> <user> <password>
//     qel_file_backup_child restore <archive> <database>
// At the moment it prints one line and waits for the kill:
//     backup:  "zipping <done>" once part of the archive is written
//     restore: "writing <remaining>/<total>" once part of the live file is
//              written (its transaction open)
// Run to the end instead (the moment never came) it prints "finished: <why>"
// and exits with 3.
#include "admin/database/file_backup.h"
#include "components/dataserver/access/users.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/server/server.h"
#include "platform/error.h"
#include "support/stop_point.h"

#include <QtCore/QCoreApplication>

using namespace qel;
using namespace qel::admin;

using qeltest::stoppoint::finished;
using qeltest::stoppoint::stopHere;

namespace {

int fail(const QString& what)
{
    return qeltest::stoppoint::fail("file backup child", what);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The test's hashes are of the cheapest cost: at the default one the
    // logon would make the password's hash again (64 MiB, two passes) and
    // write it before the backup begins.
    ds::setPasswordCost(ds::PasswordCost::cheapest());
    const QStringList args = app.arguments();
    filebackup::Hooks hooks;
    if (args.size() == 6 && args[1] == QLatin1String("backup")) {
        hooks.zip = [](double done) {
            if (done > 0.0 && done < 1.0)
                stopHere(QStringLiteral("zipping %1").arg(done));
        };
        auto server = ds::QELServ::create();
        try {
            server->Connect(args[2], args[4], args[5], false, ds::dbkind::SQLite);
        } catch (const Error& e) {
            return fail(e.description());
        }
        return finished(filebackup::backup(server, args[2], args[3], hooks));
    }
    if (args.size() == 4 && args[1] == QLatin1String("restore")) {
        hooks.write = [](int remaining, int total) {
            if (remaining > 0 && remaining < total)
                stopHere(QStringLiteral("writing %1/%2").arg(remaining).arg(total));
        };
        const filebackup::RestoreOutcome o = filebackup::restore(args[2], args[3], QString(), {}, hooks);
        return finished(o.why);
    }
    return fail(QStringLiteral("usage: qel_file_backup_child backup <database> <archive> <user> <password> | restore "
                               "<archive> <database>"));
}
