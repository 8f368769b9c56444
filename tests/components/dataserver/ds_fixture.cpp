#include "ds_fixture.h"

#include "pg_server.h"

#include "components/dataserver/pgbackend.h"
#include "components/dataserver/sqlite_support.h"
#include "components/dataserver/users.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlDriver>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <map>

namespace dstest {

using namespace qel::ds;

int32_t errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const qel::Error& e) {
        return e.number();
    }
    return 0;
}

namespace {

// --- PostgreSQL ----------------------------------------------------------------------------

bool isServerDatabase(const QString& db)
{
    return pgtest::cluster().ok && db.startsWith(pgtest::serverPrefix());
}

QString serverDatabaseName(const QString& db)
{
    return db.mid(db.lastIndexOf(QLatin1Char('\\')) + 1);
}

// Connections kept per database while a test runs (closed in TearDown).
std::map<QString, std::unique_ptr<PgBackend>>& rawServers()
{
    static std::map<QString, std::unique_ptr<PgBackend>> open;
    return open;
}

Backend& serverRaw(const QString& db)
{
    auto& open = rawServers();
    auto it = open.find(db);
    if (it == open.end())
        it = open.emplace(db, pgtest::superuser(serverDatabaseName(db))).first;
    return *it->second;
}

// Everything the tests made on the cluster (pg_server.h).
void cleanCluster()
{
    rawServers().clear();
    pgtest::cleanCluster();
}

// --- SQLite ----------------------------------------------------------------------------------

template <class F>
void withRaw(const QString& db, F&& f)
{
    const QString name = QStringLiteral("dstest_raw");
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(db);
        ASSERT_TRUE(c.open());
        // The text columns are declared with the server's collation.
        QVariant h = c.driver()->handle();
        qel::ds::registerSqliteSupport(*static_cast<sqlite3* const*>(h.constData()));
        f(c);
        c.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QString textOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

}  // namespace

void rawExec(const QString& db, const QString& sql)
{
    if (isServerDatabase(db)) {
        EXPECT_EQ(errorOf([&] { serverRaw(db).exec(sql, {}); }), 0) << sql.toStdString();
        return;
    }
    withRaw(db, [&](QSqlDatabase& c) {
        QSqlQuery q(c);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    });
}

QVariant rawValue(const QString& db, const QString& sql)
{
    QVariant v;
    if (isServerDatabase(db)) {
        try {
            const ResultSet rs = serverRaw(db).query(sql, {});
            if (!rs.empty())
                v = rs.rows[0][0];
        } catch (const qel::Error& e) {
            ADD_FAILURE() << sql.toStdString() << ": " << e.description().toStdString();
        }
        return v;
    }
    withRaw(db, [&](QSqlDatabase& c) {
        QSqlQuery q(c);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        if (q.next())
            v = q.value(0);
    });
    return v;
}

QStringList rawColumn(const QString& db, const QString& sql)
{
    QStringList out;
    if (isServerDatabase(db)) {
        try {
            const ResultSet rs = serverRaw(db).query(sql, {});
            for (const auto& row : rs.rows)
                out << textOf(row[0]);
        } catch (const qel::Error& e) {
            ADD_FAILURE() << sql.toStdString() << ": " << e.description().toStdString();
        }
        return out;
    }
    withRaw(db, [&](QSqlDatabase& c) {
        QSqlQuery q(c);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        while (q.next())
            out << textOf(q.value(0));
        q.finish();
    });
    return out;
}

QString rawRows(const QString& db, const QString& sql, const QString& separator)
{
    QStringList out;
    auto take = [&](const std::vector<QVariant>& row) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << textOf(v);
        out << cells.join(separator);
    };
    if (isServerDatabase(db)) {
        try {
            for (const auto& row : serverRaw(db).query(sql, {}).rows)
                take(row);
        } catch (const qel::Error& e) {
            ADD_FAILURE() << sql.toStdString() << ": " << e.description().toStdString();
        }
        return out.join(QLatin1Char(','));
    }
    withRaw(db, [&](QSqlDatabase& c) {
        QSqlQuery q(c);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        while (q.next()) {
            std::vector<QVariant> row;
            for (int i = 0; i < q.record().count(); ++i)
                row.push_back(q.value(i));
            take(row);
        }
        q.finish();
    });
    return out.join(QLatin1Char(','));
}

bool rawColumnExists(const QString& db, const QString& table, const QString& column)
{
    if (isServerDatabase(db)) {
        const ResultSet rs = serverRaw(db).query(
            QStringLiteral("SELECT 1 FROM information_schema.columns WHERE table_schema = current_schema() "
                           "AND table_name = ? AND column_name = ?"),
            {QVariant(table.toLower()), QVariant(column.toLower())});
        return !rs.empty();
    }
    return rawValue(db, QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('%1') WHERE name = '%2'").arg(table, column))
               .toInt()
           > 0;
}

bool databaseExists(const QString& db)
{
    if (!isServerDatabase(db))
        return QFile::exists(db);
    auto admin = pgtest::superuser(QStringLiteral("postgres"));
    return !admin->query(QStringLiteral("SELECT 1 FROM pg_catalog.pg_database WHERE datname = ?"),
                         {QVariant(serverDatabaseName(db))})
                .empty();
}

void makeEmptyDatabase(const QString& db)
{
    if (!isServerDatabase(db))
        return;   // SQLite makes the file with its first statement
    auto admin = pgtest::superuser(QStringLiteral("postgres"));
    admin->exec(QStringLiteral("CREATE DATABASE ") + admin->escapeIdentifier(serverDatabaseName(db)), {});
}

std::unique_ptr<Backend> rawConnection(const QString& db)
{
    if (isServerDatabase(db))
        return pgtest::superuser(serverDatabaseName(db));
    std::unique_ptr<Backend> b = makeSqliteBackend();
    b->open(db, false);
    return b;
}

::testing::internal::ParamGenerator<int> backends()
{
    return ::testing::Values(1, 2);
}

std::string backendName(const ::testing::TestParamInfo<int>& info)
{
    return info.param == 2 ? "PostgreSQL" : "SQLite";
}

void DataServerTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    if (onServer()) {
        const pgtest::Cluster& c = pgtest::cluster();
        if (!c.ok)
            GTEST_SKIP() << c.why.toStdString();
        cleanCluster();
    }
    // Fewer iterations keep the fixtures fast; the stored hashes say how many
    // they used, so verification is the same code.
    setPasswordIterations(1000);
    registerComponents();
}

void DataServerTest::TearDown()
{
    setPasswordIterations(100000);
    if (onServer()) {
        try {
            cleanCluster();
        } catch (const qel::Error&) {
        }
    }
}

QString DataServerTest::databaseFor(const QString& name) const
{
    if (!onServer())
        return path(name);
    return pgtest::serverPrefix() + pgtest::newDatabaseName(name);
}

void DataServerTest::makeServerLogin(const QString& name, const QString& password)
{
    pgtest::makeLogin(name, password);
}

QString DataServerTest::createDatabase(const QString& name, const QString& admin, const QString& password)
{
    const QString db = databaseFor(name);
    if (onServer())
        makeServerLogin(admin, password);
    auto server = QELServ::create();
    try {
        server->Connect(db, admin, password, true, kind());
        ADD_FAILURE() << "a new database connects without its structure";
    } catch (const qel::Error& e) {
        EXPECT_EQ(e.number(), err::StructureOutOfDate) << e.description().toStdString();
    }
    EXPECT_EQ(server->RunProcedure(QStringLiteral("CreateQELDatabase"), server->NewParams()).toText(),
              QStringLiteral("OK"));
    EXPECT_EQ(server->RunProcedure(QStringLiteral("CreateQELSystem"), server->NewParams()).toText(),
              QStringLiteral("OK"));
    EXPECT_EQ(server->RunProcedure(QStringLiteral("CreateQELQueries"), server->NewParams()).toText(),
              QStringLiteral("OK"));
    server->Disconnect();
    return db;
}

ServerPtr DataServerTest::connect(const QString& db, const QString& user, const QString& password)
{
    auto server = QELServ::create();
    server->Connect(db, user, password, false, kind());
    return server;
}

int32_t DataServerTest::addUser(const ServerPtr& adminServer, const QString& name, const QString& password,
                                bool admin)
{
    auto users = std::dynamic_pointer_cast<QELUserAdmin>(adminServer->Connection()->Functions());
    return users->AddUser(name, password, 0, admin);
}

}  // namespace dstest
