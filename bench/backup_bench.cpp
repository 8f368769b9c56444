// The backup of the setup template grown to 100,000 documents through the
// administration program (the zip archive of a file; pg_dump's archive of a
// server's database, proven by pg_restore --list) against the plain way:
// SQLite's backup API into a file and libzip packing it; pg_dump run
// directly. SQLite always runs; PostgreSQL runs on the cluster of
// scripts/pg-harness.
#include "bench_support.h"
#include "measure.h"

#include "admin/database/file_backup.h"
#include "admin/database/pg_backup.h"
#include "admin/database/zip_archive.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/server/server.h"
#include "shared/templatebuild.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <unistd.h>

using namespace qel;
using namespace qel::ds;

namespace {

// The measure's title in main spells this count out as text, so a change here needs the same
// change there.
constexpr int kDocuments = 100000;
const QString kUser = QStringLiteral("Bench");
const QString kPassword = QStringLiteral("bench");

// Set in main before the targets are built, because sqliteTarget and both benchmark functions take
// their file paths from it.
QTemporaryDir* g_dir = nullptr;

// Returns two statements joined by "; ", which sqliteTarget splits on, so neither fragment may
// contain that sequence. `day` and `from` are spliced in as raw SQL, and `from` must supply a
// column named i. The second statement reuses the IDs of the rows the first one made, so the order
// matters.
QString documentsInsert(const QString& day, const QString& from)
{
    // The amount cycles through 0 to 999: document 1 gets 1, document 1000 gets 0.
    return QStringLiteral("INSERT INTO GDocument (DocName, RefType, DocNo, DocDate, DocState, TotalAmount) SELECT "
                          "'SDInvoice', 'SDInvoice', 'B' || i, ")
           + day + QStringLiteral(", 'A', i % 1000 ") + from
           + QStringLiteral("; INSERT INTO SDInvoice (ID) SELECT ID FROM GDocument WHERE RefType = 'SDInvoice'");
}

// `cluster` is filled only for PostgreSQL, and source() dereferences it for every kind but SQLite,
// so kind and cluster have to be set together.
struct Target {
    int kind = dbkind::SQLite;
    QString name;
    QString database;   // SQLite: the file; PostgreSQL: the database's name
    std::optional<qelbench::PgCluster> cluster;
    ServerPtr server;
    QString source() const { return kind == dbkind::SQLite ? database : cluster->dataSource(database); }
};

// The create flag is false: the database must already exist with its structure.
ServerPtr connected(const Target& t)
{
    ServerPtr server = QELServ::create();
    server->Connect(t.source(), kUser, kPassword, false, t.kind);
    return server;
}

Target* sqliteTarget()
{
    auto* t = new Target;
    t->name = QStringLiteral("SQLite");
    t->database = g_dir->filePath(QStringLiteral("grown.sqlite"));
    createDatabaseFromTemplate(t->database, dbkind::SQLite, kUser, kPassword);
    sqlite3* db = nullptr;
    sqlite3_open(t->database.toUtf8().constData(), &db);
    // SQLite keeps functions and collations per connection, so this raw handle needs its own
    // registration.
    qel::ds::registerSqliteSupport(db);
    // Counts in a recursive query: the last row that passes i < 100000 is 99999, which yields
    // 100000 and ends the recursion.
    const QString grow =
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(kDocuments);
    // i % 365 runs from 0 to 364, so the day values lie between 45292 (i = 365) and 45656 (i =
    // 364).
    for (QString st : documentsInsert(QStringLiteral("45292 + i % 365"), QStringLiteral("FROM n")).split(QStringLiteral("; "))) {
        // A WITH clause holds only for its own statement, and only the first insert reads from n.
        if (st.startsWith(QLatin1String("INSERT INTO GDocument")))
            st.insert(0, grow);
        char* error = nullptr;
        if (sqlite3_exec(db, st.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
            qFatal("%s: %s", qPrintable(st), error);
    }
    sqlite3_close(db);
    t->server = connected(*t);
    return t;
}

Target* postgresTarget()
{
    // Without a cluster in the environment, or when the superuser cannot connect, the result is
    // null and main leaves PostgreSQL out.
    std::optional<qelbench::PgCluster> cluster = qelbench::pgClusterFromEnvironment();
    if (!cluster || !qelbench::pgBenchLogin(cluster->conninfo(QStringLiteral("postgres"))))
        return nullptr;
    auto* t = new Target;
    t->kind = dbkind::PostgreSQL;
    t->name = QStringLiteral("PostgreSQL");
    t->cluster = cluster;
    // The process ID keeps runs going on at the same time on one cluster from sharing a database.
    t->database = QStringLiteral("qelbench_backup_%1").arg(getpid());
    createDatabaseFromTemplate(cluster->dataSource(t->database), dbkind::PostgreSQL, kUser, kPassword);
    PGconn* c = qelbench::pgConnect(cluster->conninfo(t->database));
    // Both statements go to the server in one PQexec call, which PostgreSQL runs as a single
    // transaction, so the documents and their invoices arrive together or not at all.
    qelbench::pgRun(c, documentsInsert(QStringLiteral("TIMESTAMP '2024-01-01' + (i % 365) * INTERVAL '1 day'"),
                                       QStringLiteral("FROM generate_series(1, %1) i").arg(kDocuments))
                           .toUtf8()
                           .constData());
    PQfinish(c);
    t->server = connected(*t);
    return t;
}

// Uses the server connected during set-up, so the logon stays outside the timing.
void projectSide(benchmark::State& state, Target* t)
{
    const QString file = g_dir->filePath(t->kind == dbkind::SQLite ? QStringLiteral("project.zip") : QStringLiteral("project.bak"));
    for (auto _ : state) {
        const QString why = t->kind == dbkind::SQLite
                                ? admin::filebackup::backup(t->server, t->database, file)
                                : admin::pgbackup::backup(t->server, t->source(), {t->cluster->superuser, QString()}, file);
        if (!why.isEmpty())
            qFatal("backup: %s", qPrintable(why));
    }
}

// Everything in the loop body is timed, including opening and closing the SQLite files and
// starting the pg_dump process.
void plainSide(benchmark::State& state, Target* t)
{
    for (auto _ : state) {
        if (t->kind == dbkind::SQLite) {
            const QString copy = g_dir->filePath(QStringLiteral("plain.sqlite"));
            const QString archive = g_dir->filePath(QStringLiteral("plain.zip"));
            sqlite3* from = nullptr;
            sqlite3* to = nullptr;
            sqlite3_open(t->database.toUtf8().constData(), &from);
            sqlite3_open(copy.toUtf8().constData(), &to);
            sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
            // A page count of -1 copies the whole database in one step.
            sqlite3_backup_step(b, -1);
            // The backup must be finished before its connections are closed, since sqlite3_close
            // refuses a connection with an unfinished backup.
            sqlite3_backup_finish(b);
            sqlite3_close(to);
            sqlite3_close(from);
            const QString why = admin::ziparchive::writeSingle(copy, QStringLiteral("grown.sqlite"), archive);
            if (!why.isEmpty())
                qFatal("zip: %s", qPrintable(why));
            // Makes each iteration copy into a new file instead of over the previous one.
            QFile::remove(copy);
        } else {
            QProcess p;
            p.start(QStringLiteral("pg_dump"), {QStringLiteral("--format=custom"),
                                                QStringLiteral("--file=") + g_dir->filePath(QStringLiteral("plain.bak")),
                                                QStringLiteral("--dbname=") + t->cluster->conninfo(t->database)});
            // -1 lifts QProcess's default limit of 30 seconds; the call also returns false when
            // pg_dump could not be started.
            if (!p.waitForFinished(-1) || p.exitCode() != 0)
                qFatal("pg_dump: %s", p.readAllStandardError().constData());
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ds::registerComponents();
    g_dir = new QTemporaryDir();
    std::vector<Target*> targets;
    // Both targets are built before the loop body first runs, so both databases are already grown
    // when the first benchmark is registered.
    for (Target* t : {sqliteTarget(), postgresTarget()}) {
        if (!t)
            continue;
        targets.push_back(t);
        const std::string n = t->name.toStdString();
        qelbench::timed("Backup/" + n + "/program", projectSide, t)->Iterations(3);
        qelbench::timed("Backup/" + n + "/plain", plainSide, t)->Iterations(3);
        // The two names must match the registered ones exactly, for example
        // "Backup/SQLite/program" and "Backup/SQLite/plain".
        qelbench::addMeasure({"Backup of 100,000 documents, " + n + ", against the tools called directly", 1.2,
                              "Backup/" + n + "/program", "Backup/" + n + "/plain"});
    }
    const int rc = qelbench::runMeasures(argc, argv);
    for (Target* t : targets) {
        t->server->Disconnect();
        // The database is dropped through a connection to "postgres", since PostgreSQL cannot drop
        // the database a session is connected to.
        if (t->kind == dbkind::PostgreSQL)
            qelbench::pgDropBenchDatabases(t->cluster->conninfo(QStringLiteral("postgres")), {t->database});
    }
    // Removes the folder with the grown database and the archives, so it comes after the servers
    // have disconnected.
    delete g_dir;
    return rc;
}
