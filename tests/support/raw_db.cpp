/*
 * Runs raw SQL for tests by two routes. sqlite() opens and closes a Qt connection for each call,
 * while server(), serverExec() and serverQuery() share a map holding one superuser connection per
 * database until closeServers() empties it. Failures are recorded in GoogleTest and the test
 * carries on.
 */
#include "raw_db.h"

#include "pg_server.h"

#include "components/dataserver/backends/sqlite_support.h"
#include "platform/error.h"

#include <gtest/gtest.h>

#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlDriver>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <map>
#include <memory>

namespace rawdb {

namespace {

std::map<QString, std::unique_ptr<qel::ds::PgBackend>>& openServers()
{
    static std::map<QString, std::unique_ptr<qel::ds::PgBackend>> open;
    return open;
}

}  // namespace

QString textOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // Fifteen digits hide binary rounding: 0.1 + 0.2 reads "0.3", not "0.30000000000000004".
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

std::vector<Row> sqlite(const QString& file, const QString& sql)
{
    std::vector<Row> rows;
    const QString name = QStringLiteral("rawdb_sqlite");
    {
        // The inner block destroys the query and the connection object before removeDatabase(),
        // which warns of a connection still in use otherwise.
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(file);
        if (c.open()) {
            // The text columns are declared with the server's collation.
            QVariant h = c.driver()->handle();
            // The native handle exists only once the file is open, and the registration must
            // precede any statement that uses the collation.
            qel::ds::registerSqliteSupport(*static_cast<sqlite3* const*>(h.constData()));
            QSqlQuery q(c);
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
            while (q.next()) {
                Row row;
                for (int i = 0; i < q.record().count(); ++i)
                    row.push_back(q.value(i));
                rows.push_back(std::move(row));
            }
            q.finish();
            c.close();
        } else {
            ADD_FAILURE() << file.toStdString() << ": " << c.lastError().text().toStdString();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

qel::ds::Backend& server(const QString& database)
{
    auto& open = openServers();
    auto it = open.find(database);
    // If superuser() throws, nothing is inserted, so the next call tries again.
    if (it == open.end())
        it = open.emplace(database, pgtest::superuser(database)).first;
    return *it->second;
}

// References handed out by server() dangle after this.
void closeServers()
{
    openServers().clear();
}

void serverExec(const QString& database, const QString& sql)
{
    EXPECT_EQ(errorOf([&] { server(database).exec(sql, {}); }), 0) << sql.toStdString();
}

std::vector<Row> serverQuery(const QString& database, const QString& sql)
{
    try {
        return server(database).query(sql, {}).rows;
    } catch (const qel::Error& e) {
        ADD_FAILURE() << sql.toStdString() << ": " << e.description().toStdString();
    }
    // An empty result can also mean a failed query, so callers check before indexing.
    return {};
}

}  // namespace rawdb
