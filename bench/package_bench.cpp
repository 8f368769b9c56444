// Importing a signed data package of 100,000 article rows against
// applyTableData of the same files already unpacked, on SQLite and (with
// scripts/pg-harness run) PostgreSQL: unpacking, digests and the signature
// should cost little (goal: the import within 1.15 times the plain apply).
#include "bench_support.h"
#include "measure.h"

#include "admin/database/package_import.h"
#include "qelpack/pack_writer.h"
#include "shared/templatebuild.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <unistd.h>

namespace {

using namespace qel::admin::package;

// Sizes both the generated data file and the item count that run reports; the measure's text in
// main spells the number out on its own and has to be changed with it.
constexpr int kRows = 100000;

// The package is packed from the same folder that the plain apply reads, so both sides load
// identical rows. main builds this once, outside the timed loops.
struct Fixture {
    QTemporaryDir dir;
    QString folder;     // the unpacked files
    QString package;    // the signed package
    KeyPair key = newKeyPair();
    // Shared by both database kinds and raised before use, so no two databases of a process get
    // the same name; the first is db1.qeldb.
    int made = 0;

    Fixture()
    {
        folder = dir.filePath(QStringLiteral("files"));
        QDir().mkpath(folder);
        QFile data(folder + QStringLiteral("/GRArticle.qeldata"));
        if (!data.open(QIODevice::WriteOnly))
            qFatal("cannot write the data file");
        QByteArray text = "table\tGRArticle\nkey\tCode\ncolumns\tCode\tName\tCost\n";
        // Codes are padded to six digits and differ for each row, as the file names Code as its
        // key. Row 1000 becomes A001000, "Article number 1000", with cost 1000 % 997 = 3, so 3.25.
        for (int i = 1; i <= kRows; ++i)
            text += "A" + QByteArray::number(i).rightJustified(6, '0') + "\tArticle number " + QByteArray::number(i)
                    + '\t' + QByteArray::number(i % 997) + ".25\n";
        data.write(text);
        // Closing flushes the buffered text to disk before writePackage reads the folder.
        data.close();
        QFile ini(folder + QStringLiteral("/QELInf.ini"));
        if (!ini.open(QIODevice::WriteOnly))
            qFatal("cannot write the descriptor");
        ini.write("[General]\r\n");
        ini.close();
        package = dir.filePath(QStringLiteral("articles.qelpack"));
        // The name Bench must match the trusted key in run. An empty result means success.
        const QString error = writePackage(folder, package, QStringLiteral("Bench"), key.secretKey);
        if (!error.isEmpty())
            qFatal("%s", qPrintable(error));
    }
};

Fixture* g_fixture = nullptr;

// A new empty database of the kind, connected as its administrator.
qel::ds::ServerPtr freshDatabase(int kind, QString* pgDatabase)
{
    Fixture& f = *g_fixture;
    QString db;
    if (kind == qel::ds::dbkind::SQLite) {
        db = f.dir.filePath(QStringLiteral("db%1.qeldb").arg(++f.made));
    } else {
        // Used without a check because main adds the PostgreSQL kind only when the cluster was
        // found.
        const auto cluster = qelbench::pgClusterFromEnvironment();
        *pgDatabase = QStringLiteral("qelbench_pkg_%1_%2").arg(getpid()).arg(++f.made);
        db = cluster->dataSource(*pgDatabase);
    }
    qelbench::createDatabase(db, QStringLiteral("bench"), QStringLiteral("bench"), kind);
    auto server = qel::ds::QELServ::create();
    server->Connect(db, QStringLiteral("bench"), QStringLiteral("bench"), false, kind);
    return server;
}

void dropDatabase(int kind, const QString& pgDatabase)
{
    // SQLite files stay in the fixture's temporary directory and go with it.
    if (kind != qel::ds::dbkind::PostgreSQL)
        return;
    const auto cluster = qelbench::pgClusterFromEnvironment();
    // The connection goes to the postgres database, as PostgreSQL refuses to drop the database a
    // session is connected to.
    PGconn* c = qelbench::pgConnect(cluster->conninfo(QStringLiteral("postgres")));
    PQclear(PQexec(c, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgDatabase).toUtf8().constData()));
    PQfinish(c);
}

// The flag picks the timed branch at compile time; the setup and teardown around it are the same
// for both.
template <bool Package>
void run(benchmark::State& state, int kind)
{
    const std::vector<TrustedKey> keys = {{QStringLiteral("Bench"), g_fixture->key.publicKey}};
    for (auto _ : state) {
        state.PauseTiming();
        QString pgDatabase;
        qel::ds::ServerPtr server = freshDatabase(kind, &pgDatabase);
        state.ResumeTiming();
        if constexpr (Package) {
            // Opening the package lies inside the timed part, so its cost counts as well as that
            // of storing the rows.
            const QString message = importOpened(*server, openPackage(g_fixture->package, keys));
            if (!message.isEmpty())
                qFatal("%s", qPrintable(message));
        } else {
            qel::applyTableData(*server, qel::readTableDataFolder(g_fixture->folder));
        }
        // The server is released before its database is dropped. Timing resumes afterwards because
        // the benchmark loop expects a running timer when it ends.
        state.PauseTiming();
        server->Disconnect();
        server.reset();
        dropDatabase(kind, pgDatabase);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto cluster = qelbench::pgClusterFromEnvironment();
    if (cluster)
        qelbench::pgBenchLogin(cluster->conninfo(QStringLiteral("postgres")));
    // Lives on main's stack until runMeasures has returned, so g_fixture stays valid for the
    // registered benchmarks.
    Fixture fixture;
    g_fixture = &fixture;
    std::vector<std::pair<int, std::string>> kinds = {{qel::ds::dbkind::SQLite, "SQLite"}};
    if (cluster)
        kinds.emplace_back(qel::ds::dbkind::PostgreSQL, "PostgreSQL");
    for (const auto& [kind, name] : kinds) {
        qelbench::timed("Package/" + name + "/import", run<true>, kind)->Iterations(1);
        qelbench::timed("Package/" + name + "/apply", run<false>, kind)->Iterations(1);
        qelbench::addMeasure({"Import of a signed package of 100,000 articles, " + name
                                  + ", against applying its files unpacked",
                              1.15, "Package/" + name + "/import", "Package/" + name + "/apply"});
    }
    return qelbench::runMeasures(argc, argv);
}
