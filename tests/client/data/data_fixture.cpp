/*
 * Builds and tears down the databases and sessions that the data layer's tests run on, with an
 * SQLite file or a PostgreSQL database behind them. SetUp prepares the cluster when one is used
 * and resets the process-wide state, newDatabase() creates a database through a logon that is
 * ended at once, and logon() opens the sessions the tests work with. Those sessions are remembered
 * weakly, so that TearDown can end them before it cleans the cluster. The raw helpers go past the
 * data server and choose their route by onServer().
 */
#include "data_fixture.h"

#include "pg_server.h"
#include "raw_db.h"

#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/user_object.h"
#include "components/dataserver/server/server.h"
#include "components/dataserver/access/users.h"

#include <QtCore/QFile>

namespace datatest {

using namespace qel;

std::string backendName(const ::testing::TestParamInfo<Backend>& info)
{
    switch (info.param) {
    case Backend::Sqlite: return "SQLite";
    case Backend::Postgres: return "PostgreSQL";
    }
    return "Unknown";
}

QStringList fieldTexts(const ds::CachePtr& c, const QString& field)
{
    QStringList out;
    // The count is checked first, so MoveFirst is not called on an empty cache. The loop leaves
    // the cache past its last row: a caller that needs the position must move it again.
    if (c && c->RecordCount() > 0)
        for (c->MoveFirst(); !c->isEOF(); c->MoveNext())
            out << c->Field(field).toText();
    return out;
}

void DataTest::SetUp()
{
    BugFixture::SetUp();
    ASSERT_TRUE(m_dir.isValid());
    if (onServer()) {
        const pgtest::Cluster& c = pgtest::cluster();
        if (!c.ok)
            QEL_PG_UNAVAILABLE(c.why.toStdString());
        pgtest::cleanCluster();
        // The first administrator's login, allowed to make the database
        // and the logins of its users.
        pgtest::makeLogin(QStringLiteral("Admin"), QStringLiteral("secret"));
    }
    // The cost is a process-wide setting. The cheapest one keeps the tests' many logons quick, and
    // TearDown puts the interactive cost back.
    ds::setPasswordCost(ds::PasswordCost::cheapest());
    ds::registerComponents();
    Sessions::clear();
    QELDataMap::instance().clear();
    dataHooks() = DataHooks();
    dataProgramValues() = DataProgramValues();
}

void DataTest::TearDown()
{
    // A session the test has already let go locks to null and is skipped.
    for (const auto& weak : m_sessions)
        if (DataGlobalsPtr s = weak.lock())
            s->Destroy();
    m_sessions.clear();
    Sessions::clear();
    QELDataMap::instance().clear();
    dataHooks() = DataHooks();
    dataProgramValues() = DataProgramValues();
    ds::setPasswordCost(ds::PasswordCost::interactive());
    // Sessions and raw connections are closed before the cluster is cleaned, because PostgreSQL by
    // default refuses to drop a database that still has connections.
    rawdb::closeServers();
    if (onServer()) {
        // A data layer error while cleaning is swallowed, so the base class still gets its
        // TearDown.
        try {
            pgtest::cleanCluster();
        } catch (const qel::Error&) {
        }
    }
    BugFixture::TearDown();
}

void AdminSessionTest::SetUp()
{
    BackendTest::SetUp();
    // A fatal assertion or a skip returns only from the function it stands in, so the state has to
    // be checked here before the next step.
    if (IsSkipped() || HasFatalFailure())
        return;
    m_db = newDatabase();
    if (HasFatalFailure())
        return;
    m_admin = logon(m_db);
}

QString DataTest::writeServerFile(const QString& fileName, const QString& type, const QString& database,
                                  const QString& dataBaseLines, const QString& configLines)
{
    const pgtest::Cluster& c = pgtest::cluster();
    const QString file = path(fileName);
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QString text = QStringLiteral("[DataBase]\r\nType=%1\r\nServer=%2\r\nPort=%3\r\n").arg(type, c.host, c.port);
    if (!database.isEmpty())
        text += QStringLiteral("Path=") + database + QStringLiteral("\r\n");
    if (!dataBaseLines.isEmpty())
        text += dataBaseLines + QStringLiteral("\r\n");
    if (!configLines.isEmpty())
        text += QStringLiteral("[Config]\r\n") + configLines + QStringLiteral("\r\n");
    // The file is flushed and closed when f goes out of scope, so the caller can open it at once.
    f.write(text.toUtf8());
    return file;
}

QString DataTest::databaseFor(const QString& name)
{
    if (!onServer())
        return path(name + QStringLiteral(".sqlite"));
    return writeServerFile(name + QStringLiteral(".qeldb"), QStringLiteral("PostgreSQL"),
                           pgtest::newDatabaseName(name));
}

namespace {

// A logon the fixture cannot go on without: a fatal failure that names the
// database and the logon's message, so that SetUp returns and the test body
// does not run on a session that is not there.
void requireLogon(int32_t result, const DataGlobalsPtr& s, const QString& db)
{
    ASSERT_EQ(result, 0) << db.toStdString() << ": " << s->ErrorDescription().toStdString();
}

}  // namespace

QString DataTest::newDatabase(const QString& name, const QString& password)
{
    // On PostgreSQL this only writes the connection file; the database itself comes from the logon
    // with CreateStructure below.
    const QString db = databaseFor(name);
    auto s = QELDataGlobals::create();
    requireLogon(s->Logon(db, QStringLiteral("Admin"), password, kind(),
                          logonopt::CreateStructure | logonopt::ConnectFlag),
                 s, db);
    s->Destroy();
    // The name is answered even after a failed logon, so callers have to look at
    // HasFatalFailure().
    return db;
}

QString DataTest::databaseName(const QString& db) const
{
    return onServer() ? ds::parsePgDataSource(db).database : db;
}

DataGlobalsPtr DataTest::logon(const QString& db, const QString& user, const QString& password)
{
    auto s = QELDataGlobals::create();
    // Remembered before the logon, so that TearDown also ends a session whose logon failed.
    m_sessions.push_back(s);
    EXPECT_TRUE(s->LoadDB(db)) << db.toStdString();
    EXPECT_EQ(s->DBType(), kind());
    requireLogon(s->Logon(s->DataBase(), user, password, s->DBType(), 0), s, db);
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
        // The failure is not fatal: the test goes on with its next statement.
        ADD_FAILURE() << sql.toStdString() << ": " << e.description().toStdString();
    }
}

void DataTest::rawExec(const QString& db, const QString& sql)
{
    if (onServer())
        rawdb::serverExec(databaseName(db), sql);
    else
        rawdb::sqlite(db, sql);
}

QString DataTest::rawValue(const QString& db, const QString& sql)
{
    QStringList out;
    for (const QStringList& row : rawRows(db, sql))
        out << row.value(0);
    return out.join(QLatin1Char(','));
}

std::vector<QStringList> DataTest::rawRows(const QString& db, const QString& sql)
{
    std::vector<QStringList> out;
    for (const rawdb::Row& row : onServer() ? rawdb::serverQuery(databaseName(db), sql) : rawdb::sqlite(db, sql)) {
        QStringList texts;
        for (const QVariant& value : row)
            texts << rawdb::textOf(value);
        out.push_back(texts);
    }
    return out;
}

}  // namespace datatest
