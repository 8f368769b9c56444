// The upgrade of an older database (structure version 4, the tables of the
// later versions missing) of the setup template grown to 100,000 documents,
// through the data server's UpgradeStructure, against the same statements
// run plainly in one transaction (raw SQLite, libpq). The plain side's
// statements are the ones the server ran in an upgrade of another copy:
// on SQLite every CREATE, ALTER and DROP (a trace on the connection), on
// PostgreSQL every command an event trigger saw but the calls of the suite's
// grant and policy functions, whose bound values it cannot see. Each
// repetition upgrades a fresh copy of the older database (made while the
// clock is stopped).
// SQLite always runs; PostgreSQL runs on the cluster of scripts/pg-harness.
#include "bench_support.h"
#include "measure.h"
#include "statement_trace.h"

#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "shared/templatebuild.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <unistd.h>

using namespace qel;
using namespace qel::ds;

namespace {

constexpr int kDocuments = 100000;
constexpr int kOlderVersion = 4;
const QString kUser = QStringLiteral("Bench");
const QString kPassword = QStringLiteral("bench");

QTemporaryDir* g_dir = nullptr;

// --- the older database --------------------------------------------------------------------------

// The statements that make a database of the current structure an older
// one: the tables of the later versions gone, its version number set back.
QStringList olderStatements()
{
    return {QStringLiteral("DROP TABLE WPStatement"), QStringLiteral("DROP TABLE QELBackupLog"),
            QStringLiteral("DELETE FROM QELOption WHERE Category = 'Database' AND Name = 'VersionNumber'"),
            QStringLiteral("UPDATE QELDBInfo SET Value = '%1' WHERE Name = 'StructureVersion'").arg(kOlderVersion)};
}

// The documents: invoices with their shared part, dates over a year.
QString documentsInsert(const QString& n, const QString& day, const QString& from)
{
    return QStringLiteral("INSERT INTO GDocument (DocName, RefType, DocNo, DocDate, DocState, TotalAmount) SELECT "
                          "'SDInvoice', 'SDInvoice', 'B' || ")
           + n + QStringLiteral(", ") + day + QStringLiteral(", 'A', ") + n + QStringLiteral(" % 1000 ") + from
           + QStringLiteral("; INSERT INTO SDInvoice (ID) SELECT ID FROM GDocument WHERE RefType = 'SDInvoice'");
}

struct Target : qelbench::DatabaseCopies {
    QString name;
    QString older;             // SQLite: the older database file; PostgreSQL: its database name
    QStringList statements;    // what the plain side runs
    QString nextCopy() { return copyOf(older); }   // a fresh copy of the older database
};

std::vector<Target*> g_targets;

// The server connected to a copy in upgrade mode, as the administration
// program's logon leaves it before the upgrade.
ServerPtr connectForUpgrade(const Target& t, const QString& copy)
{
    return t.connectTo(copy, kUser, kPassword, true, {ds::err::StructureOutOfDate, ds::err::DuplicateUsers});
}

void upgradeThroughServer(const ServerPtr& server)
{
    ParamsPtr p = server->NewParams();
    p->setItem(QStringLiteral("VersionNumber"), QStringLiteral("6.6.0000"));
    const Variant answer = server->RunProcedure(QStringLiteral("UpgradeStructure"), p);
    if (answer.toText().compare(QStringLiteral("OK"), Qt::CaseInsensitive) != 0)
        qFatal("upgrade: %s", qPrintable(answer.toText()));
}

Target* sqliteTarget()
{
    auto* t = new Target;
    t->name = QStringLiteral("SQLite");
    t->folder = g_dir->path();
    t->older = g_dir->filePath(QStringLiteral("older.sqlite"));
    createDatabaseFromTemplate(t->older, 1, kUser, kPassword);
    {
        sqlite3* db = nullptr;
        sqlite3_open(t->older.toUtf8().constData(), &db);
        qel::ds::registerSqliteSupport(db);
        const QString grow = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
                                 .arg(kDocuments);
        QStringList all;
        for (const QString& st : documentsInsert(QStringLiteral("i"), QStringLiteral("45292 + i % 365"), QStringLiteral("FROM n"))
                                     .split(QStringLiteral("; ")))
            all << (st.startsWith(QLatin1String("INSERT INTO GDocument")) ? QString(st).insert(0, grow) : st);
        all << olderStatements() << QStringLiteral("ANALYZE");
        for (const QString& st : all) {
            char* error = nullptr;
            if (sqlite3_exec(db, st.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
                qFatal("%s: %s", qPrintable(st), error);
        }
        sqlite3_close(db);
    }
    // One upgrade through the server with the trace on: the plain side's statements.
    const QString copy = t->nextCopy();
    ServerPtr server = connectForUpgrade(*t, copy);
    t->statements = qelbench::StatementTrace::seen(qelbench::StatementTrace::structure,
                                                   [&] { upgradeThroughServer(server); });
    server->Disconnect();
    t->drop(copy);
    return t;
}

Target* postgresTarget()
{
    std::optional<qelbench::PgCluster> cluster = qelbench::pgClusterFromEnvironment();
    if (!cluster)
        return nullptr;
    auto* t = new Target;
    t->kind = dbkind::PostgreSQL;
    t->name = QStringLiteral("PostgreSQL");
    t->cluster = cluster;
    t->older = QStringLiteral("qelbench_older_%1").arg(getpid());
    if (!qelbench::pgBenchLogin(t->conninfoOf(QStringLiteral("postgres"))))
        return nullptr;
    createDatabaseFromTemplate(cluster->dataSource(t->older), 2, kUser, kPassword);
    PGconn* c = qelbench::pgConnect(t->conninfoOf(t->older));
    qelbench::pgRun(c, documentsInsert(QStringLiteral("i"),
                                       QStringLiteral("TIMESTAMP '2024-01-01' + (i % 365) * INTERVAL '1 day'"),
                                       QStringLiteral("FROM generate_series(1, %1) i").arg(kDocuments))
                           .toUtf8()
                           .constData());
    for (const QString& st : olderStatements())
        qelbench::pgRun(c, st.toUtf8().constData());
    qelbench::pgRun(c, "ANALYZE");
    PQfinish(c);

    // One upgrade through the server, its commands kept by an event trigger
    // of that copy.
    const QString copy = t->nextCopy();
    c = qelbench::pgConnect(t->conninfoOf(copy));
    qelbench::pgRun(c,
                    "CREATE TABLE public.bench_seen (n serial, q text); GRANT ALL ON public.bench_seen TO PUBLIC; "
                    "GRANT ALL ON SEQUENCE public.bench_seen_n_seq TO PUBLIC; "
                    "CREATE FUNCTION public.bench_keep() RETURNS event_trigger LANGUAGE plpgsql SECURITY DEFINER AS "
                    "$$BEGIN INSERT INTO public.bench_seen (q) VALUES (current_query()); END$$; "
                    "CREATE EVENT TRIGGER bench_keep ON ddl_command_end EXECUTE FUNCTION public.bench_keep()");
    PQfinish(c);
    ServerPtr server = connectForUpgrade(*t, copy);
    upgradeThroughServer(server);
    server->Disconnect();
    c = qelbench::pgConnect(t->conninfoOf(copy));
    PGresult* r = PQexec(c, "SELECT q FROM public.bench_seen ORDER BY n");
    QString last;
    for (int i = 0; i < PQntuples(r); ++i) {
        const QString q = QString::fromUtf8(PQgetvalue(r, i, 0)).trimmed();
        // A call of the suite's grant and policy functions came with bound
        // values the trigger does not see: it cannot be replayed, and the
        // plain side goes without it (the ratio counts that work against
        // the server).
        const bool bound = q.startsWith(QLatin1String("SELECT "), Qt::CaseInsensitive) && q.contains(QLatin1String("$1"));
        if (q != last && !bound && !q.startsWith(QLatin1String("CREATE TABLE public.bench_seen")))
            t->statements << q;
        last = q;
    }
    PQclear(r);
    PQfinish(c);
    t->drop(copy);
    return t;
}

void projectSide(benchmark::State& state, Target* t)
{
    t->timeOnCopies(
        state, t->older, [t](const QString& copy) { return connectForUpgrade(*t, copy); }, upgradeThroughServer);
}

void plainSide(benchmark::State& state, Target* t)
{
    t->runPlainly(state, t->older, t->statements);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ds::registerComponents();
    qelbench::StatementTrace::install();
    g_dir = new QTemporaryDir();
    for (Target* t : {sqliteTarget(), postgresTarget()}) {
        if (!t)
            continue;
        g_targets.push_back(t);
        const std::string n = t->name.toStdString();
        qelbench::timed("Upgrade/" + n + "/server", projectSide, t)->Iterations(1);
        qelbench::timed("Upgrade/" + n + "/plain", plainSide, t)->Iterations(1);
        qelbench::addMeasure({"Upgrade from version 4 of 100,000 documents, " + n + ", against its statements run plainly",
                              1.5, "Upgrade/" + n + "/server", "Upgrade/" + n + "/plain"});
    }
    const int rc = qelbench::runMeasures(argc, argv);
    for (Target* t : g_targets)
        if (t->kind == dbkind::PostgreSQL)
            qelbench::pgDropBenchDatabases(t->conninfoOf(QStringLiteral("postgres")), {t->older});
    delete g_dir;
    return rc;
}
