#include "ds_fixture.h"

#include "components/dataserver/sqlite_support.h"
#include "components/dataserver/users.h"

#include <QtSql/QSqlDriver>

#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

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
}  // namespace

void rawExec(const QString& db, const QString& sql)
{
    withRaw(db, [&](QSqlDatabase& c) {
        QSqlQuery q(c);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    });
}

QVariant rawValue(const QString& db, const QString& sql)
{
    QVariant v;
    withRaw(db, [&](QSqlDatabase& c) {
        QSqlQuery q(c);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        if (q.next())
            v = q.value(0);
    });
    return v;
}

void DataServerTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    // Fewer iterations keep the fixtures fast; the stored hashes say how many
    // they used, so verification is the same code.
    setPasswordIterations(1000);
    registerComponents();
}

void DataServerTest::TearDown()
{
    setPasswordIterations(100000);
}

QString DataServerTest::createDatabase(const QString& name, const QString& admin, const QString& password)
{
    const QString db = path(name);
    auto server = QELServ::create();
    EXPECT_EQ(errorOf([&] { server->Connect(db, admin, password, true, 1); }), err::StructureOutOfDate);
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
    server->Connect(db, user, password, false, 1);
    return server;
}

int32_t DataServerTest::addUser(const ServerPtr& adminServer, const QString& name, const QString& password,
                                bool admin)
{
    auto users = std::dynamic_pointer_cast<QELUserAdmin>(adminServer->Connection()->Functions());
    return users->AddUser(name, password, 0, admin);
}

}  // namespace dstest
