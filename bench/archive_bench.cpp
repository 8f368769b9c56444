// The archive's synchronisation: 100,000 new invoices of three rows copied
// into an archive made before them, against the plain copy of the same rows
// (INSERT ... SELECT of the three tables over the same route: the attached
// file on SQLite, the foreign tables on PostgreSQL); then a second run after
// 1% of the rows changed (every hundredth row: every page of the rows table is
// written again), against the first, and a third after the newest 1% changed.
// Goals: the first run within 1.5 times the plain copy, the second under a
// tenth of the first. On PostgreSQL the route's cost is told against the same
// copy within one database. Run in a Release build: "qel_archive_bench
// [documents]"; the PostgreSQL half runs inside a cluster (bench/run, or
// PGHOST, PGPORT and PGUSER its superuser). With QEL_ARCHIVE_BENCH_TRACE set
// the SQLite half prints the slowest statements of each re-sync and the pages
// it wrote against the pages of the rows table (on PostgreSQL auto_explain in
// the cluster does that).
#include "archive_route.h"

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
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace qel;

void fill(ds::archive::Link& link, int documents)
{
    link.begin();
    if (link.kind() == ds::dbkind::PostgreSQL) {
        const QString G = link.live(QStringLiteral("GDocument")), S = link.live(QStringLiteral("SDInvoice"));
        link.exec(QStringLiteral("INSERT INTO %1 (ID, RefType, DocNo, DocDate, DocState) SELECT 1000 + i, 'SDInvoice', 'N' || i, "
                                 "timestamp '2023-03-15' + (i % 700) * interval '1 day', 'F' FROM generate_series(1, ?) i")
                      .arg(G),
                  {QVariant(documents)});
        link.exec(QStringLiteral("INSERT INTO %1 (ID) SELECT ID FROM %2 WHERE ID > 1000").arg(S, G));
        for (int r = 0; r < 3; ++r)
            link.exec(QStringLiteral("INSERT INTO %1 (IDSDInvoice, SortNo, Quantity, Price) SELECT ID, ?, ID % 17, ID % 101 FROM %2 "
                                     "WHERE ID > 1000")
                          .arg(link.live(QStringLiteral("SDInvoiceRow")), S),
                      {QVariant(r)});
        link.commit();
        return;
    }
    // In parts: one statement over very many rows and their triggers outgrows
    // the statement journal's room.
    constexpr int part = 20000;
    for (int from = 0; from < documents; from += part) {
        const int to = std::min(documents, from + part);
        link.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                 "INSERT INTO main.GDocument (ID, RefType, DocNo, DocDate, DocState) "
                                 "SELECT 1000 + i, 'SDInvoice', 'N' || i, 45000 + i % 700, 'F' FROM n"),
                  {QVariant(from + 1), QVariant(to)});
        link.exec(QStringLiteral("INSERT INTO main.SDInvoice (ID) SELECT ID FROM main.GDocument WHERE ID > ? AND ID <= ?"),
                  {QVariant(1000 + from), QVariant(1000 + to)});
        for (int r = 0; r < 3; ++r)
            link.exec(QStringLiteral("INSERT INTO main.SDInvoiceRow (IDSDInvoice, SortNo, Quantity, Price) "
                                     "SELECT ID, ?, ID % 17, ID % 101 FROM main.SDInvoice WHERE ID > ? AND ID <= ?"),
                      {QVariant(r), QVariant(1000 + from), QVariant(1000 + to)});
    }
    link.commit();
}

double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// The SQLite statements of a stretch of work with their times, and the pages
// every connection wrote meanwhile (SQLITE_DBSTATUS_CACHE_WRITE).
class Profile {
public:
    static bool wanted() { return std::getenv("QEL_ARCHIVE_BENCH_TRACE") != nullptr; }
    static void install()
    {
        if (wanted())
            sqlite3_auto_extension(reinterpret_cast<void (*)()>(onOpen));
    }
    static void start()
    {
        state().on = true;
        state().seen.clear();
        for (sqlite3* db : state().dbs) {
            int now = 0, high = 0;
            sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_WRITE, &now, &high, 1);
        }
    }
    // The slowest statements (over 2 ms) and the pages written since start.
    static void report(const char* what, ds::archive::Link* explainOn = nullptr)
    {
        state().on = false;
        int pages = 0;
        for (sqlite3* db : state().dbs) {
            int now = 0, high = 0;
            sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_WRITE, &now, &high, 0);
            pages += now;
        }
        auto& seen = state().seen;
        std::sort(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        double all = 0;
        for (const auto& s : seen)
            all += s.second;
        std::printf("  %s: %zu statements, %.3f s in them, %d pages written\n", what, seen.size(), all, pages);
        for (const auto& s : seen)
            if (s.second >= 0.002) {
                std::printf("    %.3f s  %s\n", s.second, qPrintable(s.first.left(220)));
                if (explainOn && s.second >= 0.01 && !s.first.startsWith(QLatin1String("COMMIT")))
                    try {
                        const ds::Binds nulls(s.first.count(QLatin1Char('?')), QVariant(QStringLiteral("SDInvoiceRow")));
                        for (const auto& row : explainOn->query(QStringLiteral("EXPLAIN QUERY PLAN ") + s.first, nulls).rows)
                            std::printf("        %s\n", qPrintable(row[3].toString()));
                    } catch (const Error& e) {
                        std::printf("        (no plan: %s)\n", qPrintable(e.description()));
                    }
            }
    }

private:
    struct State {
        bool on = false;
        std::vector<sqlite3*> dbs;
        std::vector<std::pair<QString, double>> seen;
    };
    static State& state()
    {
        static State s;
        return s;
    }
    static int onEvent(unsigned event, void*, void* stmt, void* ns)
    {
        if (event == SQLITE_TRACE_CLOSE) {
            auto& dbs = state().dbs;
            dbs.erase(std::remove(dbs.begin(), dbs.end(), static_cast<sqlite3*>(stmt)), dbs.end());
            return 0;
        }
        if (state().on)
            state().seen.emplace_back(QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))).simplified(),
                                      double(*static_cast<sqlite3_int64*>(ns)) / 1e9);
        return 0;
    }
    static int onOpen(sqlite3* db, const char**, const void*)
    {
        state().dbs.push_back(db);
        sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE | SQLITE_TRACE_CLOSE, onEvent, nullptr);
        return SQLITE_OK;
    }
};

// Pages of a table and its indexes in the archive (dbstat), where SQLite has it.
long long archivePages(ds::archive::Link& link, const QString& table)
{
    try {
        const auto rs = link.query(QStringLiteral("SELECT count(*) FROM dbstat('qel_archive') WHERE name = ? "
                                                  "OR name IN (SELECT name FROM qel_archive.sqlite_master WHERE type = 'index' AND tbl_name = ?)"),
                                   {QVariant(table), QVariant(table)});
        return rs.rows[0][0].toLongLong();
    } catch (const Error&) {
        return -1;
    }
}

// The three tables copied by plain INSERT ... SELECT over the link's route,
// the archive's triggers off as the synchronisation has them.
double plainCopy(ds::archive::Link& link)
{
    QElapsedTimer t;
    t.start();
    link.archiveTriggersOff();
    link.begin();
    if (!link.separateArchive())
        for (const auto& row : link.query(QStringLiteral("SELECT name FROM qel_archive.sqlite_master WHERE type = 'trigger'")).rows)
            link.exec(QStringLiteral("DROP TRIGGER qel_archive.\"%1\"").arg(row[0].toString()));
    for (const char* table : {"GDocument", "SDInvoice", "SDInvoiceRow"})
        link.exec(QStringLiteral("INSERT INTO %1 SELECT * FROM %2 WHERE ID NOT IN (SELECT ID FROM %1)")
                      .arg(link.archived(QLatin1String(table)), link.live(QLatin1String(table))));
    link.commit();
    const double out = seconds(t);
    link.archiveTriggersOn();
    return out;
}

// The same rows copied within the live database (PostgreSQL: the route's cost).
double localCopy(ds::archive::Link& link)
{
    QElapsedTimer t;
    t.start();
    link.begin();
    for (const char* table : {"GDocument", "SDInvoice", "SDInvoiceRow"})
        link.exec(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT * FROM %2 WHERE ID > 0")
                      .arg(link.quote(QStringLiteral("copy_") + QLatin1String(table)), link.live(QLatin1String(table))));
    const double out = seconds(t);
    link.rollback();
    return out;
}

bool measure(ds::QELConnect& c, const QString& synced, const QString& plain, int documents, const char* kind)
{
    ds::archive::Refusal why;
    {
        auto link = ds::archive::Link::open(c, synced, &why);
        fill(*link, documents);
    }
    double plainTime = 0, localTime = 0;
    {
        auto link = ds::archive::Link::open(c, plain, &why);
        plainTime = plainCopy(*link);
        if (link->separateArchive())
            localTime = localCopy(*link);
    }
    auto link = ds::archive::Link::open(c, synced, &why);
    QElapsedTimer t;
    t.start();
    const auto first = admin::archive::synchronise(*link, *ds::Schema::builtIn(), QDate::currentDate());
    const double firstTime = seconds(t);
    link->exec(QStringLiteral("UPDATE %1 SET Quantity = Quantity + 1 WHERE ID % 100 = 0").arg(link->live(QStringLiteral("SDInvoiceRow"))));
    const bool profile = Profile::wanted() && !link->separateArchive();
    if (profile) {
        std::printf("  rows table SDInvoiceRow in the archive: %lld pages with its indexes\n",
                    archivePages(*link, QStringLiteral("SDInvoiceRow")));
        Profile::start();
    }
    t.restart();
    const auto second = admin::archive::synchronise(*link, *ds::Schema::builtIn(), QDate::currentDate());
    const double secondTime = seconds(t);
    if (profile)
        Profile::report("re-sync after 1% spread", link.get());
    // The same share of rows where changes gather in practice: the newest documents'.
    const QString rows = link->live(QStringLiteral("SDInvoiceRow"));
    link->exec(QStringLiteral("UPDATE %1 SET Quantity = Quantity + 1 WHERE ID > (SELECT max(ID) FROM %1) - ?").arg(rows),
               {QVariant(documents * 3 / 100)});
    if (profile)
        Profile::start();
    t.restart();
    const auto third = admin::archive::synchronise(*link, *ds::Schema::builtIn(), QDate::currentDate());
    const double thirdTime = seconds(t);
    if (profile)
        Profile::report("re-sync after the newest 1%");
    link.reset();
    // The floor of the spread re-sync: the same rows (every hundredth)
    // written in the plain archive by one UPDATE, without reading the live side.
    double floorTime = 0;
    {
        auto plainLink = ds::archive::Link::open(c, plain, &why);
        plainLink->archiveTriggersOff();
        if (!plainLink->separateArchive())
            Profile::start();
        t.restart();
        plainLink->begin();
        plainLink->exec(QStringLiteral("UPDATE %1 SET Quantity = Quantity + 1 WHERE ID % 100 = 0")
                            .arg(plainLink->archived(QStringLiteral("SDInvoiceRow"))));
        plainLink->commit();
        floorTime = seconds(t);
        if (Profile::wanted() && !plainLink->separateArchive())
            Profile::report("plain UPDATE of the spread rows in the archive");
        plainLink->archiveTriggersOn();
    }
    std::printf("documents %d (3 rows each), %s\n", documents, kind);
    std::printf("plain INSERT ... SELECT of the three tables: %.3f s\n", plainTime);
    if (localTime > 0)
        std::printf("the same rows copied within one database: %.3f s (the route costs %.2f times that)\n", localTime,
                    plainTime / localTime);
    std::printf("first synchronisation (%s): %.3f s, ratio %.2f (goal 1.5)\n",
                first.result == admin::archive::SyncOutcome::Done ? "done" : "FAILED", firstTime, firstTime / plainTime);
    std::printf("after 1%% of the rows changed (%lld rows written): %.3f s, %.3f of the first (goal under 0.1)\n",
                static_cast<long long>(second.rowsWritten), secondTime, secondTime / firstTime);
    std::printf("the same spread rows written by one plain UPDATE in the archive: %.3f s, %.3f of the first (the floor)\n",
                floorTime, floorTime / firstTime);
    std::printf("after the newest 1%% of the rows changed (%lld rows written): %.3f s, %.3f of the first\n",
                static_cast<long long>(third.rowsWritten), thirdTime, thirdTime / firstTime);
    for (const auto* run : {&first, &second, &third})
        if (run->result != admin::archive::SyncOutcome::Done)
            std::printf("  a run failed at %s: %s\n", qPrintable(run->table), qPrintable(run->error));
    return first.result == admin::archive::SyncOutcome::Done && second.result == admin::archive::SyncOutcome::Done
           && third.result == admin::archive::SyncOutcome::Done;
}

// What an earlier run on the cluster left (its databases, the suite's roles
// of the live database, the archive logins, the login "bench"): dropped.
void dropLeftovers(const QString& superuserConninfo)
{
    const QStringList databases = {QStringLiteral("qel_archive_bench"), QStringLiteral("qel_archive_bench_synced"),
                                   QStringLiteral("qel_archive_bench_plain")};
    qelbench::pgDropBenchDatabases(superuserConninfo, databases);
    PGconn* c = qelbench::pgConnect(superuserConninfo);
    PQclear(PQexec(c, "DO $$DECLARE r text; BEGIN FOR r IN SELECT rolname FROM pg_catalog.pg_roles "
                      "WHERE rolname LIKE '%\\_qel\\_archive\\_bench' "
                      "OR pg_catalog.shobj_description(oid, 'pg_authid') = 'QEL archive login' LOOP "
                      "EXECUTE format('DROP OWNED BY %I', r); EXECUTE format('DROP ROLE %I', r); END LOOP; END$$"));
    PQclear(PQexec(c, "DROP ROLE IF EXISTS bench"));
    PQfinish(c);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int documents = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    ds::setPasswordCost(ds::PasswordCost::cheapest());
    ds::registerComponents();
    Profile::install();
    bool ok = true;
    {
        QTemporaryDir dir;
        const QString live = dir.filePath(QStringLiteral("live.sqlite"));
        qelbench::createDatabase(live, QStringLiteral("bench"), QStringLiteral("bench"), ds::dbkind::SQLite);
        auto server = ds::QELServ::create();
        server->Connect(live, QStringLiteral("bench"), QStringLiteral("bench"), false, ds::dbkind::SQLite);
        ds::QELConnect& c = *server->Connection();
        const QString synced = dir.filePath(QStringLiteral("synced.sqlite"));
        const QString plain = dir.filePath(QStringLiteral("plain.sqlite"));
        ds::archive::create(c, synced);
        ds::archive::create(c, plain);
        ok = measure(c, synced, plain, documents, "SQLite") && ok;
        server->Disconnect();
    }
    const std::optional<qelbench::PgCluster> cluster = qelbench::pgClusterFromEnvironment();
    if (cluster)
        dropLeftovers(cluster->conninfo(QStringLiteral("postgres")));
    if (!cluster || !qelbench::pgBenchLogin(cluster->conninfo(QStringLiteral("postgres")))) {
        std::printf("PostgreSQL: no cluster (run inside bench/run or scripts/pg-harness run)\n");
        return ok ? 0 : 1;
    }
    PGconn* super = qelbench::pgConnect(cluster->conninfo(QStringLiteral("postgres")));
    for (const char* db : {"qel_archive_bench", "qel_archive_bench_synced", "qel_archive_bench_plain"})
        qelbench::pgRun(super, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(QLatin1String(db)).toUtf8().constData());
    const QString live = qelbench::pgLiveWithRoute(*cluster, QStringLiteral("qel_archive_bench"));
    auto server = ds::QELServ::create();
    server->Connect(live, QStringLiteral("bench"), QStringLiteral("bench"), false, ds::dbkind::PostgreSQL);
    ds::QELConnect& c = *server->Connection();
    for (const char* name : {"qel_archive_bench_synced", "qel_archive_bench_plain"}) {
        const QString why = admin::archive::createOnServer(c, {cluster->superuser, QString()}, QLatin1String(name));
        if (!why.isEmpty()) {
            std::printf("PostgreSQL: the archive cannot be made: %s\n", qPrintable(why));
            return 1;
        }
    }
    ok = measure(c, QStringLiteral("qel_archive_bench_synced"), QStringLiteral("qel_archive_bench_plain"), documents, "PostgreSQL") && ok;
    server->Disconnect();
    PQfinish(super);
    dropLeftovers(cluster->conninfo(QStringLiteral("postgres")));
    return ok ? 0 : 1;
}
