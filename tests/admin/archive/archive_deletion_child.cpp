// Helper of the archive's deletion tests: runs one deletion of old records
// and stops, still alive, at the named moment, so the test can end it with
// SIGKILL there:
//     qel_archive_deletion_child <database> <archive> <user> <password> <key> <cut-off yyyy-MM-dd> <moment>
// Moments: "started" (the first progress step, nothing deleted yet),
// "deleted" (the first step at which none of the picked documents is left in
// the live database: the deletes ran, the transaction is not committed).
// At the moment it prints the moment (and the picked count) and waits for the kill. Run to
// the end instead it prints "finished: <result>" and exits with 3.
#include "admin/archive/archive_deletion.h"
#include "components/dataserver/access/users.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/core/schema.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/server/archive_link.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "platform/error.h"
#include "support/stop_point.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDate>

using namespace qel;

using qeltest::stoppoint::stopHere;

namespace {

int fail(const QString& what)
{
    return qeltest::stoppoint::fail("archive deletion child", what);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The test's hashes are of the cheapest cost: at the default one the
    // logon would make the password's hash again (64 MiB, two passes) and
    // write it before the deletion begins.
    ds::setPasswordCost(ds::PasswordCost::cheapest());
    const QStringList args = app.arguments();
    if (args.size() != 8)
        return fail(QStringLiteral("usage: qel_archive_deletion_child <database> <archive> <user> <password> <key> <cut-off> <moment>"));
    const QString moment = args[7];
    auto server = ds::QELServ::create();
    try {
        server->Connect(args[1], args[3], args[4], false, ds::dbkind::SQLite);
        ds::archive::Refusal why = ds::archive::Refusal::None;
        auto link = ds::archive::Link::open(*server->Connection(), args[2], &why);
        if (!link)
            return fail(QStringLiteral("refused %1").arg(int(why)));
        ds::archive::Link& l = *link;
        const auto outcome = admin::archive::deleteCategory(
            l, *l.session().schema, args[5], QDate::fromString(args[6], Qt::ISODate), [&] {
                if (moment == QLatin1String("started"))
                    stopHere(moment);
                // The picked documents and those of them still in the live database
                // (no work table yet at the first step).
                if (l.query(QStringLiteral("SELECT count(*) FROM temp.sqlite_master WHERE name = 'qel_arc_picked'")).rows[0][0].toInt() == 0)
                    return true;
                const ds::ResultSet rs = l.query(QStringLiteral(
                    "SELECT count(*), (SELECT count(*) FROM main.\"GDocument\" WHERE ID IN (SELECT ID FROM temp.qel_arc_picked)) "
                    "FROM temp.qel_arc_picked"));
                const int64_t picked = rs.rows[0][0].toLongLong(), left = rs.rows[0][1].toLongLong();
                if (picked > 0 && left == 0)
                    stopHere(moment + QLatin1Char(' ') + QString::number(picked));
                return true;
            });
        return qeltest::stoppoint::finished(QStringLiteral("%1 %2").arg(int(outcome.result)).arg(outcome.error));
    } catch (const Error& e) {
        return fail(e.description());
    }
}
