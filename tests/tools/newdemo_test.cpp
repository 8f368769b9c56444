// The command that makes the demo database on a PostgreSQL server
// (tools/newdemo, scripts/run --new-demo), run against the test run's
// cluster: the demo users then log on through the program's own session
// and read lists, as on the SQLite demo. The cluster starts as a newcomer's
// server has it: no logins of the suite.
#include "pg_server.h"
#include "raw_db.h"
#include "support/qstring_print.h"

#include "client/data/dataglobals.h"
#include "client/data/datamap.h"
#include "client/data/sdobject.h"
#include "client/data/sessions.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/server/registry.h"
#include "shared/templatebuild.h"
#include "shared/uistrings.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>

namespace {

using namespace qel;

// Runs the demo-making command as a child process against the PostgreSQL test cluster, then checks
// its exit code and messages, the server's own catalogue, and what client sessions can read. The
// fixture cleans the cluster before and after a test and fixes the language to English here and in
// the child, so expected texts can be taken from the string table by number. A command's outcome
// comes back as one value, its exit code staying -1 when the process did not end normally.
// Sessions that log on are kept by the fixture until it closes them.
struct CommandRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class NewDemoTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        const pgtest::Cluster& c = pgtest::cluster();
        // Skipping here leaves out the test body, but gtest still calls TearDown, which is why
        // that asks again whether the cluster is usable before cleaning it.
        if (!c.ok)
            GTEST_SKIP() << c.why.toStdString();
        pgtest::cleanCluster();
        ds::registerComponents();
        UIStrings::InitUIStrings();
        UIStrings::setUILanguage(lang::English);
    }
    void TearDown() override
    {
        // Sessions are destroyed first, then the registries and the raw connections are emptied,
        // and the cluster is cleaned last: PostgreSQL does not drop a database that others are
        // still connected to unless it is forced.
        for (const DataGlobalsPtr& s : m_sessions)
            s->Destroy();
        m_sessions.clear();
        Sessions::clear();
        QELDataMap::instance().clear();
        rawdb::closeServers();
        if (pgtest::cluster().ok)
            pgtest::cleanCluster();
    }

    // The command with its arguments; `password` is the server login's, given
    // as libpq's PGPASSWORD.
    static CommandRun newDemo(const QStringList& args, const QString& password = QString())
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        // A password in the tester's own environment must not reach the command, or a run meant to
        // have none would be given one.
        env.remove(QStringLiteral("PGPASSWORD"));
        if (!password.isEmpty())
            env.insert(QStringLiteral("PGPASSWORD"), password);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QEL_NEWDEMO), args);
        CommandRun r;
        // Two minutes at most. A command that did not start or did not finish is killed, waited
        // for and reported with exit code -1 and empty texts, so it matches no expected result.
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        // exitCode() means nothing after a crash, so -1 stands in for it.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        r.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
        return r;
    }

    // A logon through the program's session code; nullptr when refused.
    DataGlobalsPtr logon(const QString& source, const QString& user, const QString& password)
    {
        DataGlobalsPtr s = QELDataGlobals::create();
        if (!s->LoadDB(source))
            return nullptr;
        // Logon returns 0 on success. A refused session is destroyed at once and never enters
        // m_sessions, so TearDown does not destroy it a second time.
        if (s->Logon(s->DataBase(), user, password, s->DBType(), 0) != 0) {
            s->Destroy();
            return nullptr;
        }
        m_sessions.push_back(s);
        Sessions::publish(s);
        return s;
    }

    // The rows of a list the session reads, by its data object.
    static int listRows(const DataGlobalsPtr& s, const QString& type)
    {
        const SDObjectPtr list = QELDataMap::instance().Create(type, s->serverID());
        // -1 cannot equal a COUNT(*), so a list that cannot be made or holds no data fails the
        // comparison rather than passing as an empty list.
        if (!list)
            return -1;
        list->Load(QString(), QString(), true);
        const ds::CachePtr rows = list->Data();
        return rows ? rows->RecordCount() : -1;
    }

    static QString serverValue(const QString& database, const QString& sql)
    {
        // Reads past the client code, which makes the count independent of the session under test.
        // No rows give an empty text, and toInt() turns that into 0.
        const auto rows = rawdb::serverQuery(database, sql);
        return rows.empty() ? QString() : rawdb::textOf(rows[0][0]);
    }

    std::vector<DataGlobalsPtr> m_sessions;
};

TEST_P(NewDemoTest, MakesTheDemoOnTheServerAndTheClientWorksOnItAsOnSQLite)
{
    const pgtest::Cluster& c = pgtest::cluster();
    const QString database = pgtest::newDatabaseName(QStringLiteral("demo"));
    const QString source = pgtest::serverPrefix() + database;
    const CommandRun made = newDemo({QStringLiteral("-U"), c.user, source});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_EQ(made.out, UIStrings::GetUIString(1197, {source}));

    // The administrator's login made databases only while the demo was made.
    auto server = pgtest::superuser(QStringLiteral("postgres"));
    // ORDER BY puts admin in row 0 and clerk in row 1. Column 0 is the name, so the three rights
    // joined below are columns 1 to 3, and "000" means that all three are off.
    const auto roles = server->query(QStringLiteral("SELECT rolname, rolcreatedb, rolcreaterole, rolsuper FROM pg_catalog.pg_roles "
                                                    "WHERE rolname IN ('admin', 'clerk') ORDER BY rolname"),
                                     {});
    ASSERT_EQ(roles.rows.size(), 2u);
    EXPECT_EQ(rawdb::textOf(roles.rows[0][1]) + rawdb::textOf(roles.rows[0][2]) + rawdb::textOf(roles.rows[0][3]),
              QStringLiteral("000"));   // admin: no databases, no logins (the role keeper's), no superuser
    EXPECT_EQ(rawdb::textOf(roles.rows[1][1]) + rawdb::textOf(roles.rows[1][2]) + rawdb::textOf(roles.rows[1][3]),
              QStringLiteral("000"));   // clerk

    // Both demo users log on with the demo password and read their lists.
    const DataGlobalsPtr admin = logon(source, QStringLiteral("Admin"), QStringLiteral("demo"));
    ASSERT_TRUE(admin);
    EXPECT_EQ(listRows(admin, QStringLiteral("SDInvoice")), serverValue(database, QStringLiteral("SELECT COUNT(*) FROM SDInvoice")).toInt());
    // The fixed lower bound keeps the equality above from passing when both sides are 0.
    EXPECT_GT(listRows(admin, QStringLiteral("SDInvoice")), 10);
    EXPECT_TRUE(isDemoDatabase(*admin->QELConnect()));
    const DataGlobalsPtr clerk = logon(source, QStringLiteral("Clerk"), QStringLiteral("demo"));
    ASSERT_TRUE(clerk);
    EXPECT_EQ(listRows(clerk, QStringLiteral("GRArticle")), serverValue(database, QStringLiteral("SELECT COUNT(*) FROM GRArticle")).toInt());
    EXPECT_GT(listRows(clerk, QStringLiteral("GRArticle")), 250);
    // The password differs from the right one in the case of one letter, so this shows that case
    // counts.
    EXPECT_FALSE(logon(source, QStringLiteral("Clerk"), QStringLiteral("Demo")));

    // A second demo on the same server shares the demo users' logins.
    const QString second = pgtest::serverPrefix() + pgtest::newDatabaseName(QStringLiteral("second"));
    // The logins exist by now, made by the first run, and must be accepted. The next test has the
    // opposite case, a role named admin that the command did not make.
    const CommandRun again = newDemo({QStringLiteral("-U"), c.user, second});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(logon(second, QStringLiteral("Clerk"), QStringLiteral("demo")));
}

TEST_P(NewDemoTest, RefusesWhatItCannotDoWithAMessageAndMakesNothing)
{
    const pgtest::Cluster& c = pgtest::cluster();
    auto server = pgtest::superuser(QStringLiteral("postgres"));
    // A login that may not make databases, and one named as the demo's
    // administrator that the suite did not make.
    server->exec(QStringLiteral("CREATE ROLE plain LOGIN PASSWORD 'plainpw'"), {});
    server->exec(QStringLiteral("COMMENT ON ROLE plain IS 'QEL test login'"), {});
    const QString exists = pgtest::newDatabaseName(QStringLiteral("there"));
    server->exec(QStringLiteral("CREATE DATABASE ") + server->escapeIdentifier(exists), {});
    // This name is never created here. Four of the runs below name it as their target, so the
    // query at the end shows that none of them left a database behind.
    const QString fresh = pgtest::newDatabaseName(QStringLiteral("fresh"));

    const struct {
        QStringList args;
        QString password;
        int exitCode;
        QString message;
    } cases[] = {
        {{QStringLiteral("-U"), QStringLiteral("plain"), pgtest::serverPrefix() + fresh}, QStringLiteral("plainpw"), 1,
         UIStrings::GetUIString(1194, {QStringLiteral("plain")})},
        {{QStringLiteral("-U"), c.user, pgtest::serverPrefix() + exists}, QString(), 1,
         UIStrings::GetUIString(1195, {exists})},
        {{QStringLiteral("-U"), c.user}, QString(), 2, UIStrings::GetUIString(1191, {QStringLiteral("qel_newdemo")})},
        {{QStringLiteral("-U"), c.user, QStringLiteral("-X"), pgtest::serverPrefix() + fresh}, QString(), 2,
         UIStrings::GetUIString(1191, {QStringLiteral("qel_newdemo")})},
    };
    // Exit code 1 stands for a refusal by what is on the server, 2 for a command line that is
    // wrong: a missing data source or an unknown option.
    for (const auto& k : cases) {
        const CommandRun r = newDemo(k.args, k.password);
        EXPECT_EQ(r.exitCode, k.exitCode) << k.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.err, k.message) << k.args.join(QLatin1Char(' ')).toStdString();
    }
    const CommandRun wrong = newDemo({QStringLiteral("-U"), QStringLiteral("plain"), pgtest::serverPrefix() + fresh},
                              QStringLiteral("wrong"));
    // With an empty argument the text gives the fixed beginning of the message; what follows it is
    // not compared.
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.startsWith(UIStrings::GetUIString(1193, {QString()}))) << wrong.err.toStdString();

    server->exec(QStringLiteral("CREATE ROLE admin LOGIN PASSWORD 'other'"), {});
    const CommandRun foreign = newDemo({QStringLiteral("-U"), c.user, pgtest::serverPrefix() + fresh});
    EXPECT_EQ(foreign.exitCode, 1);
    EXPECT_EQ(foreign.err, UIStrings::GetUIString(1196, {QStringLiteral("admin")}));
    server->exec(QStringLiteral("DROP ROLE admin"), {});

    EXPECT_TRUE(server->query(QStringLiteral("SELECT 1 FROM pg_catalog.pg_database WHERE datname = ?"), {QVariant(fresh)})
                    .empty());
}

// The tests do not read the parameter; it puts the backend's name into the test names, as in the
// suites that run on both kinds.
INSTANTIATE_TEST_SUITE_P(Backends, NewDemoTest, ::testing::Values(int(ds::dbkind::PostgreSQL)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("PostgreSQL"); });

}  // namespace
