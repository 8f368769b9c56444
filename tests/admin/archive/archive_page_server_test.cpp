// The archive page on a database server, driven by clicks: the stored
// location shown from the route without a link and without a server login,
// the login asked only when a link opens, and Create making postgres_fdw
// when the typed login is a superuser (and refusing, with nothing made, when
// it is not).
#include "archive_fixture.h"

#include "../admin_fixture.h"
#include "admin/archive/archive_page.h"
#include "admin/archive/archive_texts.h"
#include "admin/database/database_logon.h"
#include "admin/database/pg_backup.h"
#include "admin/database/server_login.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_main.h"
#include "admin/shell/admin_texts.h"
#include "admin/shell/database_open.h"
#include "components/dataserver/backends/pg_backend.h"
#include "shared/datetyping.h"
#include "shared/uistrings.h"
#include "support/pg_server.h"
#include "support/test_support.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace qel;
using namespace qel::admin;

namespace archivetest {
namespace {

class ArchivePageOnServer : public ArchiveTest {
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        AdminUIStrings::InitUIStrings();
        installDatabaseLogon();
        admintest::recordBackup(admin, QDateTime::currentDateTime(), QStringLiteral("firm.backup"));
        // Every server login the program asks for is counted and answered
        // with the one the test names (the cluster's superuser at first).
        typed = {pgtest::cluster().user, QString()};
        before = serverlogin::setAsker([this](const QString&, const QString&) {
            ++asked;
            return std::optional<serverlogin::Login>(typed);
        });
        window = std::make_unique<AdminMainWindow>(AdminDatabase::instance());
        page = new ArchivePage(AdminDatabase::instance());
        window->setPage(admintab::Archive, page);
    }
    void TearDown() override
    {
        window.reset();
        AdminDatabase::instance().close();
        serverlogin::setAsker(before);
        ArchiveTest::TearDown();
    }
    void openInProgram()
    {
        if (AdminDatabase::instance().isOpen())
            return;
        OpenRequest r;
        r.source = live;
        r.user = QStringLiteral("Admin");
        r.password = QStringLiteral("secret");
        r.language = lang::English;
        ASSERT_EQ(openDatabase(AdminDatabase::instance(), r), QString());
    }
    // The database opened in the program (or read again) and the page shown.
    void showPage()
    {
        openInProgram();
        QELCommands::instance().Execute(adminevent::OpenDatabase);
        window->chooseTab(admintab::Archive);
        page->LoadContents();   // the tab chosen already is not chosen again
    }
    // The administrator's own login may make no roles: every link needs a
    // server login typed for it.
    void adminMayNotMakeRoles()
    {
        auto super = pgtest::superuser(QStringLiteral("postgres"));
        super->exec(QStringLiteral("ALTER ROLE %1 NOCREATEROLE").arg(super->escapeIdentifier(ds::pgRoleName(QStringLiteral("Admin")))), {});
    }
    // Written by the program's connection, which keeps the options it read.
    void storeLocation(const QString& location)
    {
        openInProgram();
        AdminDatabase::instance().connection()->WriteOption(0, QStringLiteral("Database"), QStringLiteral("ArchivePath"), Variant(location));
    }
    // A company added live, Update clicked and answered: the archive has it.
    void updateByClickCarries(const QString& code)
    {
        insert(QStringLiteral("GRCompany"), {{"Code", Variant(code)}});
        admintest::ScriptedAnswers answers;
        answers.answer({answer::Yes, answer::OK});
        QTest::mouseClick(page->updateButton(), Qt::LeftButton);
        ASSERT_EQ(answers.asked().size(), 2);
        EXPECT_EQ(answers.asked().at(1), adminText(archivetext::Updated));
        EXPECT_EQ(dstest::rawValue(archivePath, QStringLiteral("SELECT count(*) FROM GRCompany WHERE Code = '%1'").arg(code)).toInt(), 1);
    }
    bool shownRed() const { return page->locationField()->palette().color(QPalette::Text) == QColor(Qt::red); }
    QString liveValue(const QString& sql) const { return dstest::rawValue(live, sql).toString(); }

    int asked = 0;
    serverlogin::Login typed;
    serverlogin::Asker before;
    std::unique_ptr<AdminMainWindow> window;
    ArchivePage* page = nullptr;
};

TEST_P(ArchivePageOnServer, StoredLocationIsShownFromTheRouteWithoutALoginWhichUpdateAsksFor)
{
    makeArchive();
    adminMayNotMakeRoles();
    struct Case {
        const char* name;
        QString location;
        bool found;
    };
    const std::vector<Case> cases = {
        {"no such database", pgtest::newDatabaseName(QStringLiteral("gone")), false},
        {"a database the route does not name", live.mid(live.lastIndexOf(QLatin1Char('\\')) + 1), false},
        {"the database the route names", archiveLocation, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeLocation(c.location);
        showPage();
        EXPECT_EQ(page->locationField()->text(), c.location);
        EXPECT_EQ(page->archiveFound(), c.found);
        EXPECT_EQ(page->updateButton()->isEnabled(), c.found);
        EXPECT_EQ(shownRed(), !c.found);
        EXPECT_EQ(page->createButton()->text(), adminText(c.found ? archivetext::Create : archivetext::Change));
        EXPECT_EQ(asked, 0) << "nothing is asked for showing the page";
    }
    updateByClickCarries(QStringLiteral("NEW"));
    EXPECT_EQ(asked, 1) << "the link asks for the owner's work";
    EXPECT_EQ(page->lastSyncField()->text(), DatePattern::current().format(QDate::currentDate()));
}

TEST_P(ArchivePageOnServer, UpdateRefusedByTheLoginQuestionTellsSoAndLeavesThePageUsable)
{
    makeArchive();
    adminMayNotMakeRoles();
    storeLocation(archiveLocation);
    showPage();
    ASSERT_TRUE(page->updateButton()->isEnabled());
    serverlogin::setAsker([this](const QString&, const QString&) {
        ++asked;
        return std::optional<serverlogin::Login>();   // cancelled
    });
    admintest::ScriptedAnswers answers;
    answers.answer({answer::Yes, answer::OK});
    QTest::mouseClick(page->updateButton(), Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(answers.asked().size(), 2) << "the question comes before the server login";
    EXPECT_EQ(answers.asked().at(0), adminText(archivetext::UpdateQuestion));
    EXPECT_TRUE(answers.asked().at(1).startsWith(adminText(archivetext::UpdateFailed) + QStringLiteral("\r\n")))
        << answers.asked().at(1).toStdString();
    EXPECT_TRUE(page->updateButton()->isEnabled());
    EXPECT_EQ(liveValue(QStringLiteral("SELECT count(*) FROM QELOption WHERE Category = 'Archive' AND Name = 'LastSync'")),
              QStringLiteral("0"));
}

TEST_P(ArchivePageOnServer, CreateMakesPostgresFdwOnlyWhenTheTypedLoginIsASuperuser)
{
    auto super = pgtest::superuser(live.mid(live.lastIndexOf(QLatin1Char('\\')) + 1));
    super->exec(QStringLiteral("DROP EXTENSION postgres_fdw CASCADE"), {});
    const QString statement = ds::archive::missingRouteStatement(conn());
    ASSERT_TRUE(statement.startsWith(QLatin1String("CREATE EXTENSION postgres_fdw"))) << statement.toStdString();
    showPage();
    page->locationField()->setText(archiveLocation);
    EXPECT_TRUE(page->routeNote()->isVisibleTo(page));
    EXPECT_EQ(page->routeNote()->text(), adminText(archivetext::RouteBySuperuser, {statement}));
    ASSERT_TRUE(page->createButton()->isEnabled()) << "a superuser typed at Create makes the route";

    // The administrator's own login (it may make roles, but no extension).
    typed = {ds::pgRoleName(QStringLiteral("Admin")), QStringLiteral("secret")};
    {
        admintest::ScriptedAnswers answers;
        answers.answer({answer::Yes, answer::OK});
        QTest::mouseClick(page->createButton(), Qt::LeftButton);
        ASSERT_EQ(answers.asked().size(), 2);
        EXPECT_TRUE(answers.asked().at(1).contains(statement)) << answers.asked().at(1).toStdString();
    }
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(page->createButton()->isEnabled()) << "Create stays off with the statement shown";
    EXPECT_EQ(page->routeNote()->text(), adminText(archivetext::RouteMissing, {statement}));
    EXPECT_EQ(dstest::rawValue(live, QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(archiveLocation)).toInt(), 0)
        << "nothing is made";
    EXPECT_EQ(liveValue(QStringLiteral("SELECT count(*) FROM pg_extension WHERE extname = 'postgres_fdw'")), QStringLiteral("0"));

    // Read again (the database opened anew): the superuser typed this time.
    showPage();
    page->locationField()->setText(archiveLocation);
    ASSERT_TRUE(page->createButton()->isEnabled());
    typed = {pgtest::cluster().user, QString()};
    {
        admintest::ScriptedAnswers answers;
        answers.answer({answer::Yes, answer::OK});
        QTest::mouseClick(page->createButton(), Qt::LeftButton);
        ASSERT_EQ(answers.asked().size(), 2);
        EXPECT_EQ(answers.asked().at(1), adminText(archivetext::Created));
    }
    EXPECT_EQ(ds::archive::missingRouteStatement(conn()), QString());
    const QString owner = liveValue(QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'UserRole'"));
    EXPECT_EQ(liveValue(QStringLiteral("SELECT has_foreign_data_wrapper_privilege('%1', 'postgres_fdw', 'USAGE')").arg(owner)),
              QStringLiteral("true"));
    EXPECT_TRUE(page->archiveFound());
    EXPECT_FALSE(page->routeNote()->isVisibleTo(page));
    expectMarkedCopy();

    updateByClickCarries(QStringLiteral("AFTER"));
}

// A backup of the live database written after its archive was made: the
// route's user mapping goes into the dump, but never the archive login's
// password, whether a superuser or a login with the owner's rights backs up.
class ArchiveBackupOnServer : public ArchiveTest {};

TEST_P(ArchiveBackupOnServer, BackupOfTheLiveDatabaseHoldsNoArchivePassword)
{
    makeArchive();
    const QString database = live.mid(live.lastIndexOf(QLatin1Char('\\')) + 1);
    const QString owner = dstest::rawValue(live, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'UserRole'")).toString();
    const QString password = dstest::rawValue(live, QStringLiteral(
        "SELECT o.option_value FROM pg_user_mappings m, pg_options_to_table(m.umoptions) o "
        "WHERE m.srvname = 'qel_archive' AND o.option_name = 'password'")).toString();
    ASSERT_GE(password.size(), 20) << "the route's mapping holds the archive login's password";
    // A login of the server that has the owner's rights (a keeper of backups).
    const QString keeper = ds::pgRoleName(QStringLiteral("keeper"));
    pgtest::makeLogin(QStringLiteral("keeper"), QStringLiteral("kept"));
    {
        auto super = pgtest::superuser(database);
        super->exec(QStringLiteral("GRANT %1 TO %2").arg(super->escapeIdentifier(owner), super->escapeIdentifier(keeper)), {});
    }
    struct Case {
        const char* name;
        admin::pgtools::Login login;
    } cases[] = {
        {"the cluster's superuser", {pgtest::cluster().user, QString()}},
        {"a login with the owner's rights", {keeper, QStringLiteral("kept")}},
    };
    QTemporaryDir files;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = files.filePath(QStringLiteral("live-%1.bak").arg(++n));
        ASSERT_EQ(admin::pgbackup::backup(admin, live, c.login, file), QString());
        const admin::pgtools::Run sql = admin::pgtools::run(
            admin::pgtools::findTool(QStringLiteral("pg_restore"), 0), {QStringLiteral("--file=-"), file}, QString());
        ASSERT_TRUE(sql.ok()) << sql.why().toStdString();
        EXPECT_TRUE(sql.output.contains(QLatin1String("CREATE USER MAPPING"))) << "the route is in the backup";
        EXPECT_FALSE(sql.output.contains(password)) << "the archive login's password is not";
        EXPECT_TRUE(sql.output.contains(QLatin1String("Customer one"))) << "the rows are";
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveBackupOnServer, ::testing::Values(ds::dbkind::PostgreSQL), dstest::backendName);
INSTANTIATE_TEST_SUITE_P(Backends, ArchivePageOnServer, ::testing::Values(ds::dbkind::PostgreSQL), dstest::backendName);

}  // namespace
}  // namespace archivetest
