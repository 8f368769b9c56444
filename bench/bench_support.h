// What several benchmarks share: a database made as the client's logon
// makes it, a plain Qt SQL connection to an SQLite file with the server's
// collation and functions, and both sides of UpdateBatch of changed rows.
#pragma once

#include "components/dataserver/objcache.h"
#include "components/dataserver/server.h"
#include "components/dataserver/sqlite_support.h"

#include <benchmark/benchmark.h>

#include <QtCore/QString>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlDriver>
#include <QtSql/QSqlQuery>

#include <sqlite3.h>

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
    server->RunProcedure(QStringLiteral("CreateQELDatabase"), server->NewParams());
    server->RunProcedure(QStringLiteral("CreateQELSystem"), server->NewParams());
    server->RunProcedure(QStringLiteral("CreateQELQueries"), server->NewParams());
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
// iteration and saves them with one UpdateBatch.
inline void cacheUpdateBatch(const qel::ds::CachePtr& c, int rows, benchmark::State& state)
{
    int round = 0;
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
    int round = 0;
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

}  // namespace qelbench
