// A user field's type changed on a table of 100,000 rows (GRArticle's
// U_Note, a text holding whole numbers, made a long integer) through the
// data server's ApplyTableDescriptor, against the same change done plainly:
// on SQLite the statements of the table's rebuild that the server ran on
// another copy (a trace on the connection: the table made anew, the rows
// copied, the old one dropped, the new one renamed, its indexes, triggers
// and the stored queries that name it), in one transaction; on PostgreSQL one ALTER TABLE ... TYPE
// through libpq. The server's side also checks every value, makes the
// stored queries again and brings the rights in step: that fixed cost is
// shown apart by the same change on an empty table ("server-empty").
// Each repetition changes a fresh copy (made while the clock is stopped).
// SQLite always runs; PostgreSQL runs on the cluster of scripts/pg-harness.
#include "bench_support.h"
#include "measure.h"
#include "statement_trace.h"

#include "components/dataserver/access/users.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/schema/user_fields.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"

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

constexpr int kRows = 100000;
const QString kUser = QStringLiteral("Bench");
const QString kPassword = QStringLiteral("bench");
const QString kTable = QStringLiteral("GRArticle");
const QString kColumn = QStringLiteral("U_Note");

QTemporaryDir* g_dir = nullptr;

// --- SQLite: the statements of the rebuild ------------------------------------------------------

// The structure's work: every CREATE, ALTER and DROP (the table made anew,
// its indexes and triggers, the stored queries that name it), the pragmas
// around them and the copy of the rows; not the option rows.
bool rebuildStatement(const QString& text, const QString& word)
{
    const bool copy = word == QLatin1String("INSERT") && text.contains(kTable, Qt::CaseInsensitive)
                      && text.contains(QStringLiteral("SELECT"), Qt::CaseInsensitive);
    return qelbench::StatementTrace::structure(text, word) || word == QLatin1String("PRAGMA") || copy;
}

struct Target : qelbench::DatabaseCopies {
    QString name;
    QString base;              // SQLite: the file; PostgreSQL: the database name
    QString empty;             // the same without rows
    QStringList statements;    // the plain side's change
};

std::vector<Target*> g_targets;

ServerPtr connect(const Target& t, const QString& copy)
{
    return t.connectTo(copy, kUser, kPassword, false, {ds::err::DuplicateUsers});
}

// The database with the user field as text, and its copy without rows.
void makeBase(Target& t)
{
    qelbench::createDatabase(t.dataSource(t.base), kUser, kPassword, t.kind);
    ServerPtr server = connect(t, t.base);
    userfields::TableDescriptor d = server->TableDescriptor(kTable);
    d.append(kColumn).size = 20;
    server->ApplyTableDescriptor(d, {{QStringLiteral("UserFields"), kTable + QLatin1Char('#') + kColumn,
                                      QStringLiteral("Note"), true, false}});
    server->Disconnect();
}

// The type change as the user-fields dialog's OK makes it.
void changeType(const ServerPtr& server)
{
    userfields::TableDescriptor d = server->TableDescriptor(kTable);
    userfields::FieldDescriptor* f = d.field(kColumn);
    if (!f)
        qFatal("no %s", qPrintable(kColumn));
    f->typeCode = 4;
    f->size = 0;
    server->ApplyTableDescriptor(d, {});
}

Target* sqliteTarget()
{
    auto* t = new Target;
    t->name = QStringLiteral("SQLite");
    t->folder = g_dir->path();
    t->base = g_dir->filePath(QStringLiteral("base.sqlite"));
    makeBase(*t);
    t->empty = g_dir->filePath(QStringLiteral("empty.sqlite"));
    QFile::copy(t->base, t->empty);
    sqlite3* db = nullptr;
    sqlite3_open(t->base.toUtf8().constData(), &db);
    qel::ds::registerSqliteSupport(db);
    const QString fill = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                        "INSERT INTO GRArticle (Code, Name, Cost, SYS_FLAGS, U_Note) "
                                        "SELECT 'A' || i, 'Article ' || i, i % 100, 0, CAST(i % 5000 AS TEXT) FROM n")
                             .arg(kRows);
    char* error = nullptr;
    if (sqlite3_exec(db, fill.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK
        || sqlite3_exec(db, "ANALYZE", nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("fill: %s", error);
    sqlite3_close(db);
    // One change through the server with the trace on: the plain side's statements.
    const QString copy = t->copyOf(t->base);
    ServerPtr server = connect(*t, copy);
    t->statements = qelbench::StatementTrace::seen(rebuildStatement, [&] { changeType(server); });
    server->Disconnect();
    t->drop(copy);
    if (t->statements.isEmpty())
        qFatal("the server's rebuild was not seen");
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
    t->base = QStringLiteral("qelbench_uf_%1").arg(getpid());
    t->empty = t->base + QStringLiteral("_empty");
    if (!qelbench::pgBenchLogin(t->conninfoOf(QStringLiteral("postgres"))))
        return nullptr;
    makeBase(*t);
    PGconn* c = qelbench::pgConnect(t->conninfoOf(QStringLiteral("postgres")));
    qelbench::pgRun(c, QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(t->empty, t->base).toUtf8().constData());
    PQfinish(c);
    c = qelbench::pgConnect(t->conninfoOf(t->base));
    qelbench::pgRun(c, QStringLiteral("INSERT INTO grarticle (code, name, cost, sys_flags, u_note) SELECT 'A' || i, "
                                      "'Article ' || i, i % 100, 0, (i % 5000)::text FROM generate_series(1, %1) i")
                           .arg(kRows)
                           .toUtf8()
                           .constData());
    qelbench::pgRun(c, "ANALYZE");
    PQfinish(c);
    t->statements << QStringLiteral("ALTER TABLE grarticle ALTER COLUMN u_note TYPE integer USING u_note::integer");
    return t;
}

void projectSide(benchmark::State& state, Target* t, bool empty)
{
    t->timeOnCopies(
        state, empty ? t->empty : t->base, [t](const QString& copy) { return connect(*t, copy); }, changeType);
}

void plainSide(benchmark::State& state, Target* t)
{
    t->runPlainly(state, t->base, t->statements);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ds::registerComponents();
    ds::setPasswordCost(ds::PasswordCost::cheapest());
    qelbench::StatementTrace::install();
    g_dir = new QTemporaryDir();
    for (Target* t : {sqliteTarget(), postgresTarget()}) {
        if (!t)
            continue;
        g_targets.push_back(t);
        const std::string n = t->name.toStdString();
        qelbench::timed("UserFieldType/" + n + "/server", projectSide, t, false)->Iterations(1);
        qelbench::timed("UserFieldType/" + n + "/server-empty", projectSide, t, true)->Iterations(1);
        qelbench::timed("UserFieldType/" + n + "/plain", plainSide, t)->Iterations(1);
        qelbench::addMeasure({"User field's type changed on 100,000 rows, " + n + ", against the plain "
                                  + (t->kind == dbkind::SQLite ? std::string("rebuild") : std::string("ALTER TABLE ... TYPE")),
                              1.5, "UserFieldType/" + n + "/server", "UserFieldType/" + n + "/plain"});
    }
    const int rc = qelbench::runMeasures(argc, argv);
    for (Target* t : g_targets)
        if (t->kind == dbkind::PostgreSQL)
            qelbench::pgDropBenchDatabases(t->conninfoOf(QStringLiteral("postgres")), {t->base, t->empty});
    delete g_dir;
    return rc;
}
