// Deletion of old records by category at size on a database server: 100,000
// final sales orders of three rows, all of them archived, deleted as the
// category "SalesO" deletes them. Told apart by the deletion's progress
// steps: picking the orders, counting every table's rows they take along
// live and in the archive (the archive reached through postgres_fdw), and the
// deletes themselves. Each repetition is cancelled at its last step, after
// the deletes, so it is rolled back and the next one finds the same rows.
// Run in a Release build inside a cluster (bench/run, or scripts/pg-harness
// run DIR -- qel_archive_delete_bench [documents] [repetitions] [older]):
// "older" orders of three rows are in the archive only, as earlier
// deletions leave them. QEL_BENCH_DEBUG prints every step's moment;
// QEL_BENCH_KEEP keeps the databases (for EXPLAIN).
#include "archive_route.h"

#include "admin/archive/archive_deletion.h"
#include "admin/archive/archive_server.h"
#include "admin/archive/archive_sync.h"
#include "components/dataserver/access/users.h"
#include "components/dataserver/core/schema.h"
#include "components/dataserver/server/archive_link.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace qel;

const QDate kCutOff(2025, 12, 31);

void fill(ds::archive::Link& link, int documents)
{
    link.begin();
    const QString G = link.live(QStringLiteral("GDocument")), O = link.live(QStringLiteral("SDOrder"));
    link.exec(QStringLiteral("INSERT INTO %1 (ID, RefType, DocNo, DocDate, DocState) SELECT 1000 + i, 'SDOrder', 'N' || i, "
                             "timestamp '2023-03-15' + (i % 700) * interval '1 day', 'F' FROM generate_series(1, ?) i")
                  .arg(G),
              {QVariant(documents)});
    link.exec(QStringLiteral("INSERT INTO %1 (ID) SELECT ID FROM %2 WHERE ID > 1000").arg(O, G));
    // The order's own row writes its shared row anew: dated and final after it.
    link.exec(QStringLiteral("UPDATE %1 SET DocNo = 'N' || ID, DocDate = timestamp '2023-03-15' + (ID % 700) * interval '1 day', "
                             "DocState = 'F' WHERE ID > 1000")
                  .arg(G));
    for (int r = 0; r < 3; ++r)
        link.exec(QStringLiteral("INSERT INTO %1 (IDSDOrder, SortNo, Quantity, Price) SELECT ID, ?, ID % 17, ID % 101 FROM %2 "
                                 "WHERE ID > 1000")
                      .arg(link.live(QStringLiteral("SDOrderRow")), O),
                  {QVariant(r)});
    link.commit();
}

double processSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QStringLiteral("?");
}

struct Times {
    double pick = 0, counts = 0, deletes = 0, cpu = 0;
    bool ok = false;
};

// One deletion cancelled at step cancelAt (0: at the first step that finds
// none of the orders left live, which is told in *lastStep).
Times run(ds::QELConnect& c, const QString& archive, int cancelAt, int* lastStep)
{
    ds::archive::Refusal why;
    auto link = ds::archive::Link::open(c, archive, &why);
    std::vector<double> at;
    QElapsedTimer t;
    const double cpu = processSeconds();
    t.start();
    // The picked orders still live (the picked keys are the deletion's work table).
    const QString left = QStringLiteral("SELECT count(*) FROM %1 WHERE ID IN (SELECT ID FROM %2)")
                             .arg(link->live(QStringLiteral("SDOrder")), link->workTable(QStringLiteral("qel_arc_picked")));
    const auto out = admin::archive::deleteCategory(*link, *ds::Schema::builtIn(), QStringLiteral("SalesO"), kCutOff, [&] {
        at.push_back(double(t.nsecsElapsed()) / 1e9);
        const int step = int(at.size());
        if (cancelAt > 0)
            return step < cancelAt;
        if (qEnvironmentVariableIsSet("QEL_BENCH_DEBUG") && step > 1)
            std::printf("step %d at %.3f: %d left\n", step, at.back(), link->query(left).rows[0][0].toInt());
        if (step > 1 && link->query(left).rows[0][0].toInt() == 0) {
            *lastStep = step;
            return false;
        }
        return true;
    });
    Times times;
    times.cpu = processSeconds() - cpu;
    // Steps: the start, one before each table's counts, one when all are
    // counted, and the last after the deletes.
    times.ok = out.result == admin::archive::DeletionOutcome::Cancelled && at.size() >= 4;
    if (!times.ok) {
        std::printf("  the deletion ended otherwise (%d, %s %lld/%lld): %s\n", int(out.result), qPrintable(out.table),
                    static_cast<long long>(out.live), static_cast<long long>(out.archived), qPrintable(out.error));
        return times;
    }
    const std::size_t n = at.size();
    times.pick = at[1] - at[0];
    times.counts = at[n - 2] - at[1];
    times.deletes = at[n - 1] - at[n - 2];
    return times;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int documents = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int repetitions = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3;
    const int older = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 0;
    ds::setPasswordCost(ds::PasswordCost::cheapest());
    ds::registerComponents();
    const std::optional<qelbench::PgCluster> cluster = qelbench::pgClusterFromEnvironment();
    if (!cluster || !qelbench::pgBenchLogin(cluster->conninfo(QStringLiteral("postgres")))) {
        std::printf("PostgreSQL: no cluster (run inside bench/run or scripts/pg-harness run)\n");
        return 0;
    }
    const QString liveName = QStringLiteral("qel_archive_delete_bench"), archiveName = QStringLiteral("qel_archive_delete_bench_arc");
    qelbench::pgDropBenchDatabases(cluster->conninfo(QStringLiteral("postgres")), {liveName, archiveName});
    const QString live = qelbench::pgLiveWithRoute(*cluster, liveName);
    auto server = ds::QELServ::create();
    server->Connect(live, QStringLiteral("bench"), QStringLiteral("bench"), false, ds::dbkind::PostgreSQL);
    ds::QELConnect& c = *server->Connection();
    if (const QString why = admin::archive::createOnServer(c, {cluster->superuser, QString()}, archiveName); !why.isEmpty()) {
        std::printf("PostgreSQL: the archive cannot be made: %s\n", qPrintable(why));
        return 1;
    }
    {
        ds::archive::Refusal why;
        auto link = ds::archive::Link::open(c, archiveName, &why);
        fill(*link, documents);
        const auto synced = admin::archive::synchronise(*link, *ds::Schema::builtIn(), QDate::currentDate());
        if (synced.result != admin::archive::SyncOutcome::Done) {
            std::printf("the synchronisation failed at %s: %s\n", qPrintable(synced.table), qPrintable(synced.error));
            return 1;
        }
    }
    if (older > 0) {
        // Orders deleted by earlier runs: in the archive only, with their rows.
        PGconn* inArchive = qelbench::pgConnect(cluster->conninfo(archiveName));
        const QString n = QString::number(older);
        QStringList statements = {
            QStringLiteral("INSERT INTO gdocument (id, reftype) SELECT 10000000 + i, 'SDOrder' FROM generate_series(1, %1) i").arg(n),
            QStringLiteral("INSERT INTO sdorder (id) SELECT id FROM gdocument WHERE id > 10000000"),
            QStringLiteral("UPDATE gdocument SET docno = 'O' || id, docdate = timestamp '2015-01-01' + (id % 2000) * interval '1 day', "
                           "docstate = 'F' WHERE id > 10000000")};
        for (int r = 0; r < 3; ++r)
            statements << QStringLiteral("INSERT INTO sdorderrow (idsdorder, sortno, quantity, price) SELECT id, %1, id % 17, id % 101 "
                                         "FROM sdorder WHERE id > 10000000")
                              .arg(r);
        for (const QString& sql : statements)
            qelbench::pgRun(inArchive, sql.toUtf8().constData());
        PQfinish(inArchive);
    }
    {
        PGconn* inLive = qelbench::pgConnect(cluster->conninfo(liveName));
        qelbench::pgRun(inLive, "VACUUM ANALYZE");
        PQfinish(inLive);
        PGconn* inArchive = qelbench::pgConnect(cluster->conninfo(archiveName));
        qelbench::pgRun(inArchive, "VACUUM ANALYZE");
        PQfinish(inArchive);
    }
    std::printf("sales orders %d (3 rows each, all archived; the archive holds %d older ones), PostgreSQL, category SalesO\n",
                documents, older);
    // A first run finds the last step (and warms the caches).
    int lastStep = 0;
    bool ok = run(c, archiveName, 0, &lastStep).ok && lastStep > 0;
    for (int i = 0; ok && i < repetitions; ++i) {
        const QString load = loadAverage();
        const Times t = run(c, archiveName, lastStep, &lastStep);
        ok = t.ok;
        std::printf("run %d (load %s): picking %.3f s, counts live and archived %.3f s, deletes %.3f s; "
                    "counts / deletes %.2f; this program's processor time %.3f s\n",
                    i + 1, qPrintable(load), t.pick, t.counts, t.deletes, t.deletes > 0 ? t.counts / t.deletes : 0.0, t.cpu);
    }
    server->Disconnect();
    if (qEnvironmentVariableIsSet("QEL_BENCH_KEEP"))
        return ok ? 0 : 1;
    qelbench::pgDropBenchDatabases(cluster->conninfo(QStringLiteral("postgres")), {liveName, archiveName},
                                   {QStringLiteral("bench")});
    return ok ? 0 : 1;
}
