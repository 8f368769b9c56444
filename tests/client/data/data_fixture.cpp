#include "data_fixture.h"

#include "components/dataserver/connection.h"
#include "components/dataserver/server.h"
#include "components/dataserver/sqlite_support.h"
#include "components/dataserver/users.h"

#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlDriver>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

namespace datatest {

using namespace qel;

std::string backendName(const ::testing::TestParamInfo<Backend>& info)
{
    switch (info.param) {
    case Backend::Sqlite: return "Sqlite";
    }
    return "Unknown";
}

int32_t errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const qel::Error& e) {
        return e.number();
    }
    return 0;
}

void DataTest::SetUp()
{
    BugFixture::SetUp();
    ASSERT_TRUE(m_dir.isValid());
    ds::setPasswordIterations(1000);
    ds::registerComponents();
    Sessions::clear();
    QELDataMap::instance().clear();
    dataHooks() = DataHooks();
    dataProgramValues() = DataProgramValues();
}

void DataTest::TearDown()
{
    Sessions::clear();
    QELDataMap::instance().clear();
    dataHooks() = DataHooks();
    dataProgramValues() = DataProgramValues();
    ds::setPasswordIterations(100000);
    BugFixture::TearDown();
}

QString DataTest::newDatabase(const QString& name)
{
    const QString db = path(name + QStringLiteral(".sqlite"));
    auto s = QELDataGlobals::create();
    EXPECT_EQ(s->Logon(db, QStringLiteral("Admin"), QStringLiteral("secret"), 1,
                       logonopt::CreateStructure | logonopt::ConnectFlag),
              0)
        << s->ErrorDescription().toStdString();
    s->Destroy();
    return db;
}

DataGlobalsPtr DataTest::logon(const QString& db, const QString& user, const QString& password)
{
    auto s = QELDataGlobals::create();
    EXPECT_TRUE(s->LoadDB(db));
    const int32_t r = s->Logon(s->DataBase(), user, password, s->DBType(), 0);
    EXPECT_EQ(r, 0) << s->ErrorDescription().toStdString();
    return s;
}

DataGlobalsPtr DataTest::logonAsProgram(const QString& db, const QString& user, const QString& password)
{
    DataGlobalsPtr s = logon(db, user, password);
    Sessions::publish(s);
    return s;
}

int32_t DataTest::addUser(const DataGlobalsPtr& admin, const QString& name, const QString& password, bool isAdmin)
{
    auto users = std::dynamic_pointer_cast<ds::QELUserAdmin>(admin->QELConnect()->Functions());
    return users->AddUser(name, password, 0, isAdmin);
}

void DataTest::exec(const DataGlobalsPtr& admin, const QString& sql)
{
    try {
        admin->QELConnect()->Execute(sql, 0);
    } catch (const qel::Error& e) {
        ADD_FAILURE() << sql.toStdString() << ": " << e.description().toStdString();
    }
}

namespace {
template <class F>
void withRaw(const QString& db, F&& f)
{
    const QString name = QStringLiteral("datatest_raw");
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(db);
        ASSERT_TRUE(c.open());
        QVariant h = c.driver()->handle();
        ds::registerSqliteSupport(*static_cast<sqlite3* const*>(h.constData()));
        f(c);
        c.close();
    }
    QSqlDatabase::removeDatabase(name);
}
}  // namespace

void DataTest::rawExec(const QString& db, const QString& sql)
{
    withRaw(db, [&](QSqlDatabase& c) {
        QSqlQuery q(c);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    });
}

QString DataTest::rawValue(const QString& db, const QString& sql)
{
    QStringList out;
    withRaw(db, [&](QSqlDatabase& c) {
        QSqlQuery q(c);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        while (q.next())
            out << q.value(0).toString();
    });
    return out.join(QLatin1Char(','));
}

}  // namespace datatest
