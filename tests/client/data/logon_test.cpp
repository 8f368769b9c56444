// Logon with each option, the end of a session, and the providers the
// session gives the error log and the problem report.
#include "data_fixture.h"

#include "client/runtime/crashhandler.h"
#include "client/runtime/problemreport.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/core/schema.h"
#include "shared/errordialog.h"
#include "shared/uistrings.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSysInfo>

namespace {

using namespace qel;
using datatest::BackendTest;

class LogonTest : public BackendTest {};

constexpr int32_t kBadLogon = int32_t(0x80040267);
constexpr int32_t kOpenFailed = int32_t(0x80040270);

TEST_P(LogonTest, ConnectFlagOnAMissingDatabase)
{
    // Option 8 is the connect flag: only with it may a missing database be
    // made, which the server answers as a structure to create.
    struct Case {
        int32_t options;
        int32_t result;
        bool loggedOn;
    };
    const Case cases[] = {
        {0, kOpenFailed, false},
        {logonopt::ReturnResult, kOpenFailed, false},
        {logonopt::ConnectFlag, QELDataGlobals::StructureOutOfDate, false},
        {logonopt::ConnectFlag | logonopt::ReturnResult, QELDataGlobals::StructureOutOfDate, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const QString db = databaseFor(QStringLiteral("missing%1").arg(++n));
        auto s = QELDataGlobals::create();
        EXPECT_EQ(s->Logon(db, QStringLiteral("Admin"), QStringLiteral("secret"), kind(), c.options), c.result);
        EXPECT_EQ(s->loggedOn(), c.loggedOn);
        EXPECT_EQ(bool(s->Server()), c.loggedOn);
        if (!c.loggedOn)
            continue;
        // What the logon window does next: the same session logs on again
        // with the create option.
        ASSERT_EQ(s->Logon(db, QStringLiteral("Admin"), QStringLiteral("secret"), kind(), logonopt::CreateStructure), 0)
            << s->ErrorDescription().toStdString();
        EXPECT_TRUE(s->loggedOn());
        EXPECT_GT(s->UserID(), 0);
        s->Destroy();
    }
}

TEST_P(LogonTest, ServerIsPreparedAndProgramValuesWritten)
{
    const QString db = newDatabase();
    struct LanguageReset {
        int language = UIStrings::UILanguage();
        ~LanguageReset() { UIStrings::setUILanguage(language); }
    } reset;
    UIStrings::setUILanguage(6);
    dataProgramValues().UserToolRights = 0x5A5A;

    auto s = logon(db);
    const ds::ServerPtr server = s->Server();
    ASSERT_TRUE(server);
    const QString host = QSysInfo::machineHostName().left(100);
    EXPECT_EQ(server->GetProp(ds::serverprop::ComputerName).toText(), host);
    EXPECT_TRUE(server->GetProp(ds::serverprop::ProgramConnecting).isTrue());
    EXPECT_EQ(server->GetProp(ds::serverprop::Language).toLong(), 6);
    EXPECT_EQ(server->appName(), QStringLiteral("QEL 6.6"));
    // The connected-users mark names the computer.
    if (!host.isEmpty()) {
        EXPECT_TRUE(rawValue(db, QStringLiteral("SELECT Mode1 FROM QELUser WHERE Name = 'Admin'"))
                        .startsWith(host + QLatin1Char(' ')));
    }
    // The tool-rights bits are the user's.
    EXPECT_EQ(dataProgramValues().UserToolRights, s->QELConnect()->ToolRights(s->UserID(), -1));
    EXPECT_NE(dataProgramValues().UserToolRights, 0x5A5A);
}

TEST_P(LogonTest, SystemTablesEndWithTheirServer)
{
    const QString db = newDatabase();
    auto s = logon(db);
    const auto openAll = [&] {
        EXPECT_TRUE(s->OpenForms());
        EXPECT_TRUE(s->OpenShortCuts());
        EXPECT_TRUE(s->OpenUserDefaults());
        EXPECT_TRUE(s->OpenFilters());
        EXPECT_TRUE(s->OpenReports());
        EXPECT_TRUE(s->OpenCurrency());
    };
    openAll();
    std::weak_ptr<ds::QELServ> first = s->Server();

    // A new logon of the same session reads its tables through the new server.
    ASSERT_EQ(s->Logon(s->DataBase(), QStringLiteral("Admin"), QStringLiteral("secret"), kind(), 0), 0);
    EXPECT_TRUE(first.expired());
    openAll();
    for (int code : {systable::Forms, systable::Shortcuts, systable::Currency}) {
        SDObjectPtr table = s->GetTable(code, 0);
        ASSERT_TRUE(table) << code;
        EXPECT_EQ(table->Server(), s->Server()) << code;
    }

    // Nothing of the session keeps the server after Destroy.
    std::weak_ptr<ds::QELServ> second = s->Server();
    s->Destroy();
    EXPECT_TRUE(second.expired());
    EXPECT_FALSE(s->GetTable(systable::Currency, 0));
}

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
              QString::number(ds::Schema::builtIn()->version()));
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
    // Scripts (GData) see the user but never the typed password; the C++
    // side keeps it for a further logon.
    EXPECT_EQ(s->get(QStringLiteral("User")).toText(), QStringLiteral("Mari"));
    EXPECT_EQ(s->get(QStringLiteral("Password")).toText(), QString());
    EXPECT_EQ(s->Password(), QStringLiteral("pw"));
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
    // What the engine saw while it was let go.
    bool handlerAtLogoff = true;
    bool releasingAtLogoff = false;
    bool releasingAtDestroy = false;
    void Logoff() override
    {
        ++loggedOff;
        handlerAtLogoff = QELErrorHandler::CrashHandlerInstalled();
        releasingAtLogoff = dataProgramValues().ReleasingReportEngine;
    }
    int16_t Destroy() override
    {
        ++destroyed;
        releasingAtDestroy = dataProgramValues().ReleasingReportEngine;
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
    // It stays busy: Destroy asks it again and again for five seconds, then
    // lets it go (a Destroy that never gave up would not come back here).
    QElapsedTimer t;
    t.start();
    s->Destroy();
    EXPECT_GE(t.elapsed(), 4900);
    EXPECT_GT(reports->polls, 1);
}

TEST_F(LogonReportEngineTest, ReportEngineLogsOffWithoutTheCrashHandler)
{
    const QString db = newDatabase();
    const QString crashFolder = path(QStringLiteral("crash"));
    ASSERT_TRUE(QELErrorHandler::InstallCrashHandler(crashFolder));
    struct HandlerReset {
        ~HandlerReset() { QELErrorHandler::RemoveCrashHandler(); }
    } reset;
    auto reports = std::make_shared<BusyReports>();
    reports->busy = false;
    dataHooks().newReportManager = [&] { return reports; };
    auto s = logon(db);
    ASSERT_TRUE(s->CRPE());
    s->Destroy();
    EXPECT_EQ(reports->loggedOff, 1);
    EXPECT_FALSE(reports->handlerAtLogoff);
    EXPECT_TRUE(reports->releasingAtLogoff);
    EXPECT_TRUE(reports->releasingAtDestroy);
    EXPECT_FALSE(dataProgramValues().ReleasingReportEngine);
    // The handler is back, writing where it wrote before.
    EXPECT_TRUE(QELErrorHandler::CrashHandlerInstalled());
    EXPECT_EQ(QELErrorHandler::GPFLogPath(), QDir(crashFolder).filePath(QLatin1String(QELErrorHandler::LogFileName)));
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

    // An error shown by the dialog lands beside the database, without the
    // password typed at the logon.
    Err::set(Error(5, QStringLiteral("Test.source"), QStringLiteral("a test error after secret")));
    ErrorDialog::ShowErrorDialog(QStringLiteral("Test.source"));
    QFile log(db + QStringLiteral(".errors.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_TRUE(logged.contains("a test error after *****")) << logged.toStdString();
    EXPECT_FALSE(logged.contains("secret"));

    // Without a logged-on session nothing is described.
    s->Destroy();
    EXPECT_FALSE(ProblemReport::sources().firstDatabase());
}

QEL_DATA_BACKENDS(LogonTest);

// The connection map as the program and its scripts reach it.
class DataMapTest : public BackendTest {};

TEST_P(DataMapTest, ServersByNumber)
{
    QELDataMap& map = QELDataMap::instance();
    // Before logon: no servers, and a data object has none either.
    EXPECT_EQ(map.Count(), 0);
    EXPECT_FALSE(map.Server(1));
    EXPECT_EQ(map.get(QStringLiteral("Count")).toLong(), 0);
    SDObjectPtr orphan = map.Create(QStringLiteral("GRCompany"), 1);
    ASSERT_TRUE(orphan);
    EXPECT_FALSE(orphan->Server());
    EXPECT_FALSE(orphan->loaded());

    auto s = logonAsProgram(newDatabase());
    EXPECT_EQ(map.Count(), 1);
    for (int16_t beyond : {0, 2, -1})
        EXPECT_FALSE(map.Server(beyond)) << beyond;
    SDObjectPtr o = map.Create(QStringLiteral("GRCompany"), 1);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->Server(), s->Server());
    EXPECT_EQ(o->serverID(), 1);
    EXPECT_FALSE(o->loaded());

    // Late-bound, as scripts and windows ask it.
    EXPECT_EQ(map.get(QStringLiteral("Count")).toLong(), 1);
    EXPECT_EQ(map.call(QStringLiteral("SrvName"), {Variant(1)}).toText(), s->DispName());
    EXPECT_TRUE(map.call(QStringLiteral("SrvName"), {Variant(2)}).isEmpty());
    EXPECT_EQ(map.call(QStringLiteral("Server"), {Variant(1)}).toObject(), std::static_pointer_cast<Object>(s->Server()));
    EXPECT_FALSE(map.call(QStringLiteral("Server"), {Variant(2)}).toObject());

    // A new list replaces the old one.
    map.setServers({});
    EXPECT_EQ(map.Count(), 0);
    EXPECT_FALSE(map.Server(1));
}

QEL_DATA_BACKENDS(DataMapTest);

}  // namespace
