// Logon with each option, the end of a session, and the providers the
// session gives the error log and the problem report.
#include "data_fixture.h"

#include "client/runtime/problemreport.h"
#include "components/dataserver/connection.h"
#include "shared/errordialog.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace {

using namespace qel;
using datatest::BackendTest;

class LogonTest : public BackendTest {};

constexpr int32_t kBadLogon = int32_t(0x80040267);

TEST_P(LogonTest, CreateOptionMakesTheStructureOnce)
{
    const QString db = databaseFor(QStringLiteral("new"));
    auto s = QELDataGlobals::create();
    // A missing database without the connect flag cannot be opened.
    EXPECT_NE(s->Logon(db, QStringLiteral("Admin"), QStringLiteral("secret"), kind(), 0), 0);
    EXPECT_FALSE(s->loggedOn());
    EXPECT_FALSE(s->Server());

    // Option 2 creates, then connects as usual.
    EXPECT_EQ(s->Logon(db, QStringLiteral("Admin"), QStringLiteral("secret"), kind(),
                       logonopt::CreateStructure | logonopt::ConnectFlag),
              0)
        << s->ErrorDescription().toStdString();
    EXPECT_TRUE(s->loggedOn());
    EXPECT_GT(s->UserID(), 0);
    s->Destroy();

    // On an up-to-date database there is nothing to create: -1 and no connection.
    auto again = QELDataGlobals::create();
    EXPECT_EQ(again->Logon(db, QStringLiteral("Admin"), QStringLiteral("secret"), kind(), logonopt::CreateStructure),
              -1);
    EXPECT_FALSE(again->loggedOn());
    EXPECT_FALSE(again->Server());
    EXPECT_FALSE(again->ErrorDescription().isEmpty());
}

TEST_P(LogonTest, OutOfDateStructure)
{
    const QString db = newDatabase();
    rawExec(db, QStringLiteral("UPDATE QELDBInfo SET Value = '0' WHERE Name = 'StructureVersion'"));

    // Without options the logon fails with the number the logon window knows.
    auto plain = QELDataGlobals::create();
    EXPECT_EQ(plain->Logon(db, QStringLiteral("Admin"), QStringLiteral("secret"), kind(), 0),
              QELDataGlobals::StructureOutOfDate);
    EXPECT_FALSE(plain->loggedOn());

    // Option 0x40 returns the number and stays logged on.
    auto tolerant = QELDataGlobals::create();
    EXPECT_EQ(tolerant->Logon(db, QStringLiteral("Admin"), QStringLiteral("secret"), kind(), logonopt::ReturnResult),
              QELDataGlobals::StructureOutOfDate);
    EXPECT_TRUE(tolerant->loggedOn());
    EXPECT_TRUE(tolerant->QELConnect());
    tolerant->Destroy();

    // Option 2 upgrades it; the next logon is plain.
    auto upgrade = QELDataGlobals::create();
    EXPECT_EQ(upgrade->Logon(db, QStringLiteral("Admin"), QStringLiteral("secret"), kind(), logonopt::CreateStructure), 0)
        << upgrade->ErrorDescription().toStdString();
    upgrade->Destroy();
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'StructureVersion'")),
              QStringLiteral("1"));
    EXPECT_TRUE(logon(db)->loggedOn());
}

TEST_P(LogonTest, FailureEndKeepsTheDescriptionAndNoServer)
{
    const QString db = newDatabase();
    auto s = QELDataGlobals::create();
    EXPECT_EQ(s->Logon(db, QStringLiteral("Admin"), QStringLiteral("wrong"), kind(), logonopt::ReturnResult), kBadLogon);
    EXPECT_FALSE(s->loggedOn());
    EXPECT_FALSE(s->Server());
    EXPECT_EQ(s->UserID(), 0);
    EXPECT_FALSE(s->ErrorDescription().isEmpty());
    // A typed password never reaches a problem report.
    EXPECT_FALSE(ProblemReport::maskSecrets(QStringLiteral("pw wrong")).contains(QStringLiteral("wrong")));

    // The same session logs on afterwards; UserID is asked again.
    EXPECT_EQ(s->Logon(db, QStringLiteral("Admin"), QStringLiteral("secret"), kind(), 0), 0);
    EXPECT_GT(s->UserID(), 0);
    // A logged-on session keeps its entry.
    EXPECT_TRUE(s->LoadDB(path(QStringLiteral("missing.sqlite"))));
}

TEST_P(LogonTest, SessionValuesAfterLogon)
{
    const QString db = newDatabase();
    auto admin = logon(db);
    const int32_t user = addUser(admin, QStringLiteral("Mari"), QStringLiteral("pw"));
    exec(admin, QStringLiteral("INSERT INTO QELUserOption (IDQELUser, Category, Name, OptValue) VALUES (%1, "
                               "'General', 'NoAutoEdit', 'True')")
                    .arg(user));

    auto s = QELDataGlobals::create();
    ASSERT_TRUE(s->LoadDB(db));
    ASSERT_EQ(s->Logon(s->DataBase(), QStringLiteral("Mari"), QStringLiteral("pw"), s->DBType(), 0), 0);
    EXPECT_EQ(s->UserID(), user);
    EXPECT_EQ(s->User(), QStringLiteral("Mari"));
    EXPECT_EQ(s->DBType(), kind());
    EXPECT_EQ(s->DataBase(), databaseName(db));
    EXPECT_EQ(s->DispName(), db);
    EXPECT_EQ(s->ConnectionFile(), onServer() ? db : QString());
    // The hint of a database server; the translator drops it on PostgreSQL.
    EXPECT_EQ(s->lockHint(), onServer() ? QStringLiteral(" with (nolock) ") : QString());
    // A statement carrying the hint reads the same rows on both kinds.
    exec(admin, QStringLiteral("INSERT INTO GRCompany (Code) VALUES ('H1')"));
    SDObjectPtr hinted = admin->QueryData(QStringLiteral("SELECT Code FROM GRCompany") + admin->lockHint()
                                          + QStringLiteral(" WHERE Code = 'H1'"));
    ASSERT_TRUE(hinted && hinted->Data());
    EXPECT_EQ(hinted->Data()->RecordCount(), 1);
    EXPECT_TRUE(dataProgramValues().NoAutoEdit);

    // The start-up letter "e" keeps the option unread.
    dataProgramValues() = DataProgramValues();
    dataProgramValues().IgnoreNoAutoEdit = true;
    auto t = QELDataGlobals::create();
    ASSERT_EQ(t->Logon(db, QStringLiteral("Mari"), QStringLiteral("pw"), kind(), 0), 0);
    EXPECT_FALSE(dataProgramValues().NoAutoEdit);
    // A logon without LoadDB takes the data source for the names.
    EXPECT_EQ(t->DataBase(), db);
    EXPECT_EQ(t->DataSource(), db);
}

// A report manager that stays busy, and one that records what it was asked.
class BusyReports : public ReportManager {
public:
    int loggedOff = 0;
    int destroyed = 0;
    int polls = 0;
    bool busy = true;
    void Logoff() override { ++loggedOff; }
    int16_t Destroy() override
    {
        ++destroyed;
        return 0;
    }
    bool CanUnload() override
    {
        ++polls;
        return !busy;
    }
};

class CountingScripts : public ScriptManager {
public:
    int created = 0;
    QStringList destroyed;
    int16_t Create(QELDataGlobals&, bool noUi) override
    {
        ++created;
        EXPECT_FALSE(noUi);
        return 0;
    }
    bool Destroy(const QString& context) override
    {
        destroyed << context;
        return true;
    }
};

TEST_P(LogonTest, ManagersAreMadeOnFirstUseAndEndWithTheSession)
{
    const QString db = newDatabase();
    auto scripts = std::make_shared<CountingScripts>();
    auto reports = std::make_shared<BusyReports>();
    reports->busy = false;
    dataHooks().newScriptManager = [&] { return scripts; };
    dataHooks().newReportManager = [&] { return reports; };

    auto off = QELDataGlobals::create();
    EXPECT_FALSE(off->ScriptMGR());   // not logged on
    EXPECT_FALSE(off->CRPE());

    auto s = logon(db);
    EXPECT_EQ(s->ScriptMGR(), scripts);
    EXPECT_EQ(s->ScriptMGR(), scripts);
    EXPECT_EQ(scripts->created, 1);
    EXPECT_EQ(s->CRPE(), reports);
    s->Destroy();
    EXPECT_EQ(scripts->destroyed, QStringList{QString()});
    EXPECT_EQ(reports->loggedOff, 1);
    EXPECT_EQ(reports->destroyed, 1);
    EXPECT_FALSE(s->loggedOn());
    EXPECT_FALSE(s->Server());
    EXPECT_FALSE(dataProgramValues().ReleasingReportEngine);

    // Without hooks the managers do nothing, but they exist.
    dataHooks() = DataHooks();
    auto t = logon(db);
    EXPECT_TRUE(t->ScriptMGR());
    EXPECT_TRUE(t->CRPE());
    t->Destroy();
}

// The report engine's end does not depend on the database: SQLite only.
class LogonReportEngineTest : public datatest::DataTest {};

TEST_F(LogonReportEngineTest, DestroyGivesUpOnABusyReportEngineAfterFiveSeconds)
{
    const QString db = newDatabase();
    auto reports = std::make_shared<BusyReports>();
    dataHooks().newReportManager = [&] { return reports; };
    auto s = logon(db);
    ASSERT_TRUE(s->CRPE());
    QElapsedTimer t;
    t.start();
    s->Destroy();
    EXPECT_GE(t.elapsed(), 4900);
    EXPECT_LT(t.elapsed(), 8000);
    EXPECT_GT(reports->polls, 1);
}

TEST_P(LogonTest, ErrorLogAndProblemReportDescribeTheFirstSession)
{
    const QString db = newDatabase();
    ErrorDialog::setLogTargetProvider({});
    ProblemReport::sources().firstDatabase = {};
    auto s = logonAsProgram(db);

    // The map knows the one server.
    EXPECT_EQ(QELDataMap::instance().Count(), 1);
    EXPECT_EQ(QELDataMap::instance().Server(1), s->Server());
    EXPECT_FALSE(QELDataMap::instance().Server(2));
    EXPECT_EQ(QELDataMap::instance().SrvName(), QStringList{db});
    EXPECT_EQ(s->serverID(), 1);

    ASSERT_TRUE(ProblemReport::sources().firstDatabase);
    const std::optional<ReportDatabase> report = ProblemReport::sources().firstDatabase();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->target.dbKind, kind());
    // Beside the database file, or beside the connection file of a server.
    EXPECT_EQ(report->target.databasePath, onServer() ? QString() : db);
    EXPECT_EQ(report->target.connectionFile, onServer() ? db : QString());
    EXPECT_EQ(ErrorDialog::errorLogPath(report->target), db + QStringLiteral(".errors.txt"));

    // An error shown by the dialog lands beside the database.
    Err::set(Error(5, QStringLiteral("Test.source"), QStringLiteral("a test error")));
    ErrorDialog::ShowErrorDialog(QStringLiteral("Test.source"));
    QFile log(db + QStringLiteral(".errors.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("a test error"));

    // Without a logged-on session nothing is described.
    s->Destroy();
    EXPECT_FALSE(ProblemReport::sources().firstDatabase());
}

QEL_DATA_BACKENDS(LogonTest);

}  // namespace
