// What several benchmarks share: a database made as the client's logon
// makes it, a plain Qt SQL connection to an SQLite file with the server's
// collation and functions, both sides of UpdateBatch of changed rows, the
// PostgreSQL cluster's clean-up, and fresh copies of a database changed by
// each repetition (the server's side timed on them, the plain side run on them).
#pragma once

#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/server/server.h"
#include "components/dataserver/backends/sqlite_support.h"
#include "platform/error.h"

#include <benchmark/benchmark.h>

#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlDriver>
#include <QtSql/QSqlQuery>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <vector>

namespace qelbench {

// A new database with its structure, made through the server: Connect with
// the create flag (it answers that the structure is missing), then the
// three procedures.
inline void createDatabase(const QString& db, const QString& user, const QString& password, int kind)
{
    auto server = qel::ds::QELServ::create();
    try {
        server->Connect(db, user, password, true, kind);
    } catch (const qel::Error&) {
    }
    for (QLatin1String proc : qel::ds::serverproc::StructureProcedures)
        server->RunProcedure(proc, server->NewParams());
    server->Disconnect();
}

// The named Qt SQL connection to an SQLite file, opened on first use.
inline QSqlDatabase plainSqlite(const QString& file, const QString& connection,
                                const QString& options = QString())
{
    if (QSqlDatabase::contains(connection))
        return QSqlDatabase::database(connection);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(file);
    if (!options.isEmpty())
        db.setConnectOptions(options);
    db.open();
    QVariant h = db.driver()->handle();
    qel::ds::registerSqliteSupport(*static_cast<sqlite3* const*>(h.constData()));
    return db;
}

// Gives the first rows of an open cache of GRCompany a new Name per
// iteration and saves them with one UpdateBatch. The names differ in every
// iteration of every run, so that each save writes every row.
inline void cacheUpdateBatch(const qel::ds::CachePtr& c, int rows, benchmark::State& state)
{
    static int round = 0;
    for (auto _ : state) {
        ++round;
        c->MoveFirst();
        for (int i = 0; i < rows; ++i) {
            c->setField(QStringLiteral("Name"), QStringLiteral("Round %1 row %2").arg(round).arg(i));
            c->MoveNext();
        }
        c->UpdateBatch();
    }
}

// Saves a new Name in each of the first rows of GRCompany per iteration, in
// one transaction, with the keys read beforehand as the application holds
// them.
inline void plainUpdateBatch(QSqlDatabase db, int rows, benchmark::State& state)
{
    std::vector<int> ids;
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT ID FROM GRCompany ORDER BY ID LIMIT %1").arg(rows));
        while (q.next())
            ids.push_back(q.value(0).toInt());
    }
    static int round = 0;
    for (auto _ : state) {
        ++round;
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("UPDATE GRCompany SET Name = ? WHERE ID = ?"));
        for (int i = 0; i < rows; ++i) {
            q.bindValue(0, QStringLiteral("Plain %1 row %2").arg(round).arg(i));
            q.bindValue(1, ids[std::size_t(i)]);
            q.exec();
        }
        db.commit();
    }
}

// The cluster named by PGHOST, PGPORT and PGUSER (its superuser), as
// scripts/pg-harness run gives them; nullopt when they are not set.
struct PgCluster {
    QString host, port, superuser;
    QString conninfo(const QString& database) const
    {
        return QStringLiteral("host='%1' port='%2' user='%3' dbname='%4'").arg(host, port, superuser, database);
    }
    // The data source of a database for the data server: "host[:port]\\database".
    QString dataSource(const QString& database) const
    {
        return host + (port.isEmpty() ? QString() : QLatin1Char(':') + port) + QLatin1Char('\\') + database;
    }
};

inline std::optional<PgCluster> pgClusterFromEnvironment()
{
    PgCluster c{qEnvironmentVariable("PGHOST"), qEnvironmentVariable("PGPORT"), qEnvironmentVariable("PGUSER")};
    if (c.host.isEmpty() || c.superuser.isEmpty())
        return std::nullopt;
    return c;
}

// libpq: a connection and a statement; the benchmark stops when they fail.
inline PGconn* pgConnect(const QString& conninfo)
{
    PGconn* c = PQconnectdb(conninfo.toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK)
        qFatal("plain libpq: %s", PQerrorMessage(c));
    return c;
}

inline void pgRun(PGconn* c, const char* sql)
{
    PGresult* r = PQexec(c, sql);
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
        qFatal("%s: %s", sql, PQerrorMessage(c));
    PQclear(r);
}

// The benchmarks' login "bench" (password "bench", allowed to make
// databases and logins), made anew as a database administrator would, through
// the superuser's maintenance connection; false when it cannot connect.
inline bool pgBenchLogin(const QString& superuserConninfo)
{
    PGconn* c = PQconnectdb(superuserConninfo.toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK) {
        qWarning("PostgreSQL: %s", PQerrorMessage(c));
        PQfinish(c);
        return false;
    }
    // A login left over is dropped; one that owns a database of this
    // program (a second set of its targets) stays.
    PQclear(PQexec(c, "DROP ROLE IF EXISTS bench"));
    pgRun(c, "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'bench') THEN "
             "CREATE ROLE bench LOGIN CREATEDB CREATEROLE PASSWORD 'bench'; END IF; END $$");
    PQfinish(c);
    return true;
}

// Ends a benchmark's PostgreSQL work through the superuser's maintenance
// connection: its databases dropped (connections forced off), what the login
// "bench" owns, then the logins it made.
inline void pgDropBenchDatabases(const QString& maintenanceConninfo, const QStringList& databases,
                                 const QStringList& logins = {})
{
    PGconn* c = PQconnectdb(maintenanceConninfo.toUtf8().constData());
    for (const QString& db : databases)
        PQclear(PQexec(c, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db).toUtf8().constData()));
    PQclear(PQexec(c, "DROP OWNED BY bench"));
    for (const QString& login : logins)
        PQclear(PQexec(c, QStringLiteral("DROP ROLE IF EXISTS %1").arg(login).toUtf8().constData()));
    PQfinish(c);
}

// Fresh copies of a database for benchmarks that change it once per
// repetition: an SQLite file copied into a folder (kind 1), or a PostgreSQL
// database made with the original as its template (kind 2).
struct DatabaseCopies {
    int kind = 1;
    QString folder;                  // SQLite: where the copies go
    std::optional<PgCluster> cluster;
    int made = 0;

    QString conninfoOf(const QString& db) const { return cluster ? cluster->conninfo(db) : QString(); }
    QString dataSource(const QString& copy) const { return cluster ? cluster->dataSource(copy) : copy; }
    QString copyOf(const QString& original)
    {
        ++made;
        if (!cluster) {
            const QString file = folder + QStringLiteral("/copy%1.sqlite").arg(made);
            QFile::remove(file);
            if (!QFile::copy(original, file))
                qFatal("cannot copy %s", qPrintable(original));
            return file;
        }
        const QString db = QStringLiteral("%1_c%2").arg(original).arg(made);
        PGconn* c = pgConnect(conninfoOf(QStringLiteral("postgres")));
        pgRun(c, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(db).toUtf8().constData());
        pgRun(c, QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(db, original).toUtf8().constData());
        PQfinish(c);
        return db;
    }
    void drop(const QString& copy)
    {
        if (!cluster) {
            QFile::remove(copy);
            return;
        }
        PGconn* c = pgConnect(conninfoOf(QStringLiteral("postgres")));
        pgRun(c, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(copy).toUtf8().constData());
        PQfinish(c);
    }
    // The data server connected to a copy; the errors numbered in `passOver`
    // are answers the logon gives before it goes on (an out-of-date
    // structure, users of the same name), any other stops the benchmark.
    qel::ds::ServerPtr connectTo(const QString& copy, const QString& user, const QString& password, bool create,
                                 std::initializer_list<int> passOver) const
    {
        qel::ds::ServerPtr server = qel::ds::QELServ::create();
        try {
            server->Connect(dataSource(copy), user, password, create, kind);
        } catch (const qel::Error& e) {
            if (std::find(passOver.begin(), passOver.end(), e.number()) == passOver.end())
                qFatal("connect: %s", qPrintable(e.description()));
        }
        return server;
    }
    // The project's side of a change made once per repetition: per
    // iteration a fresh copy of the original, connected by `connect`; only
    // `work` on that server is timed; the server disconnected and the copy
    // dropped outside the clock.
    template <class Connect, class Work>
    void timeOnCopies(benchmark::State& state, const QString& original, Connect connect, Work work)
    {
        for (auto _ : state) {
            state.PauseTiming();
            const QString copy = copyOf(original);
            qel::ds::ServerPtr server = connect(copy);
            state.ResumeTiming();
            work(server);
            state.PauseTiming();
            server->Disconnect();
            drop(copy);
            state.ResumeTiming();
        }
    }
    // The plain side: per iteration, the statements run in one transaction
    // on a fresh copy of the original (raw SQLite with the server's
    // functions, or libpq); only the statements are timed.
    void runPlainly(benchmark::State& state, const QString& original, const QStringList& statements)
    {
        for (auto _ : state) {
            state.PauseTiming();
            const QString copy = copyOf(original);
            sqlite3* lite = nullptr;
            PGconn* pg = nullptr;
            if (!cluster) {
                sqlite3_open(copy.toUtf8().constData(), &lite);
                qel::ds::registerSqliteSupport(lite);
            } else {
                pg = pgConnect(conninfoOf(copy));
            }
            state.ResumeTiming();
            if (lite) {
                sqlite3_exec(lite, "BEGIN", nullptr, nullptr, nullptr);
                for (const QString& st : statements) {
                    char* error = nullptr;
                    if (sqlite3_exec(lite, st.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
                        qFatal("%s: %s", qPrintable(st), error);
                }
                sqlite3_exec(lite, "COMMIT", nullptr, nullptr, nullptr);
            } else {
                pgRun(pg, "BEGIN");
                for (const QString& st : statements)
                    pgRun(pg, st.toUtf8().constData());
                pgRun(pg, "COMMIT");
            }
            state.PauseTiming();
            if (lite)
                sqlite3_close(lite);
            if (pg)
                PQfinish(pg);
            drop(copy);
            state.ResumeTiming();
        }
    }
};

}  // namespace qelbench
