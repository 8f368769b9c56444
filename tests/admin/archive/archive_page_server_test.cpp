// The archive page on a database server, driven by clicks: the stored
// location shown from the route without a link and without a server login,
// the login asked only when a link opens, and Create making postgres_fdw
// when the typed login is a superuser (and refusing, with nothing made, when
// it is not). On either kind of database: a deletion in several slices
// cancelled with the mouse in its progress window.
#include "archive_fixture.h"

#include "../admin_fixture.h"
#include "admin/archive/archive_deletion.h"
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
#include "shared/msgbox.h"
#include "shared/progress.h"
#include "shared/uistrings.h"
#include "support/pg_server.h"
#include "support/test_support.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

using namespace qel;
using namespace qel::admin;

namespace archivetest {
namespace {

// The archive fixture's database open in the program, with the main window
// and the archive page.
class ArchivePageOpen : public ArchiveTest {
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
        if (onServer())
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

class ArchivePageOnServer : public ArchivePageOpen {};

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

// A deletion of old sales orders in several slices (the slice lowered to a
// few orders), started by clicks on the archive page, its progress window
// watched at each of its turns during the job.
class ArchiveDeletionByClicks : public ArchivePageOpen {
protected:
    static constexpr int kSlice = 3;

    void SetUp() override
    {
        ArchivePageOpen::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        admin::archive::setDeletionSliceRows(kSlice);
        QelIProcessor::setWindowObserver([this](frmProcess& w) { watch(w); });
        setMsgBoxAnswerer([this](const QString& prompt, int32_t, const QString&) {
            progressAsked << prompt;
            return answer::Yes;
        });
    }
    void TearDown() override
    {
        setMsgBoxAnswerer(nullptr);
        QelIProcessor::setWindowObserver({});
        admin::archive::setDeletionSliceRows(0);
        ArchivePageOpen::TearDown();
    }
    void orders(int n, const QDate& day)
    {
        for (int i = 0; i < n; ++i)
            insert(QStringLiteral("SDOrder"), {{"DocDate", Variant::fromDate(double(admin::archive::dayNumber(day)))},
                                               {"DocState", Variant(QStringLiteral("F"))}});
    }

    // What the test saw of the last progress window.
    struct Seen {
        double lastValue = 0;  // the bar's value at the window's last turn
        double paintedValue = -1;  // the bar's value when it was last painted
        bool clicked = false;
        bool visible = false;  // at the click: the window on the screen
        bool enabled = false;  // and its Cancel enabled
        double paintedAtClick = -1;
    };

    // At each turn of the window after its job began, the bar's value is
    // noted; at clickAt (0: never) Cancel is clicked with the mouse.
    void watch(frmProcess& w)
    {
        seen = Seen{};
        auto* paints = new PaintWatch(w.bar(), [this, &w] { seen.paintedValue = w.Value(); });
        w.bar()->installEventFilter(paints);
        auto* timer = new QTimer(&w);
        QObject::connect(timer, &QTimer::timeout, &w, [this, &w] {
            if (!w.started())
                return;
            seen.lastValue = w.Value();
            if (clickAt <= 0 || seen.clicked || w.Value() < clickAt)
                return;
            seen.clicked = true;
            seen.visible = w.isVisible();
            seen.enabled = w.cancelButton()->isEnabled();
            seen.paintedAtClick = seen.paintedValue;
            QTest::mouseClick(w.cancelButton(), Qt::LeftButton, Qt::NoModifier, w.cancelButton()->rect().center());
        });
        timer->start(0);
    }

    // The sales orders' date typed up to the day and Delete clicked, the
    // question answered Yes and the outcome's message OK: the page's texts.
    QStringList deleteSalesOrdersUpTo(const QDate& day)
    {
        const ArchivePage::Category* sales = nullptr;
        for (const auto& cat : page->categories())
            if (QLatin1String(cat.key) == QLatin1String("SalesO"))
                sales = &cat;
        if (!sales)
            return {QStringLiteral("no sales orders' line")};
        QTest::mouseClick(sales->date, Qt::LeftButton);
        QTest::keyClick(sales->date, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(sales->date, DatePattern::current().format(day));
        if (!sales->button->isEnabled())
            return {QStringLiteral("Delete is not enabled")};
        admintest::ScriptedAnswers answers;
        answers.answer({answer::Yes, answer::OK});
        QTest::mouseClick(sales->button, Qt::LeftButton);
        return answers.asked();
    }

    class PaintWatch : public QObject {
    public:
        PaintWatch(QObject* parent, std::function<void()> painted) : QObject(parent), m_painted(std::move(painted)) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                m_painted();
            return false;
        }

    private:
        std::function<void()> m_painted;
    };

    Seen seen;
    double clickAt = 0;
    QStringList progressAsked;
};

// The progress window paints while the slices go and its Cancel, clicked
// with the mouse after the first slice, stops the deletion: the user is told
// nothing was deleted, and both databases hold every record they held. The
// same deletion let run goes in its slices (a turn of the window after each
// but the last) and deletes them all.
TEST_P(ArchiveDeletionByClicks, CancelClickedBetweenSlicesStopsTheDeletionAndKeepsEveryRecord)
{
    for (int year : {2024, 2025, 2026})
        insert(QStringLiteral("BRAccountingYear"),
               {{"AccYearBegin", Variant::fromDate(double(admin::archive::dayNumber(QDate(year, 1, 1))))}});
    const int many = 3 * kSlice + 1;
    orders(1, QDate(2023, 1, 5));
    orders(many, QDate(2023, 6, 1));
    makeArchive();
    storeLocation(archiveLocation);
    window->show();
    showPage();

    // One order, one slice: the window's turns a deletion takes besides its slices.
    EXPECT_EQ(deleteSalesOrdersUpTo(QDate(2023, 3, 31)),
              (QStringList{adminText(290), adminText(297, {QStringLiteral("1")})}));
    const double one = seen.lastValue;
    ASSERT_GT(one, 0);

    const QString ordersLeft = QStringLiteral("SELECT count(*) FROM SDOrder WHERE DocState = 'F'");
    const QString before = contentOf(live) + contentOf(archivePath);
    clickAt = one;
    EXPECT_EQ(deleteSalesOrdersUpTo(QDate(2023, 12, 31)),
              (QStringList{adminText(290), adminText(archivetext::DeletionCancelled)}));
    EXPECT_TRUE(seen.clicked) << "the window had no turn after the first slice";
    EXPECT_TRUE(seen.visible);
    EXPECT_TRUE(seen.enabled);
    EXPECT_GT(seen.paintedAtClick, 0) << "the bar was painted after the job's first step";
    EXPECT_EQ(progressAsked, QStringList{UIStrings::GetUIString(570)});
    EXPECT_EQ(contentOf(live) + contentOf(archivePath), before);
    EXPECT_EQ(dstest::rawValue(live, ordersLeft).toInt(), many);

    clickAt = 0;
    EXPECT_EQ(deleteSalesOrdersUpTo(QDate(2023, 12, 31)),
              (QStringList{adminText(290), adminText(297, {QString::number(many)})}));
    EXPECT_EQ(seen.lastValue, one + (many + kSlice - 1) / kSlice - 1) << "a turn after each slice but the last";
    EXPECT_EQ(dstest::rawValue(live, ordersLeft).toInt(), 0);
    EXPECT_EQ(dstest::rawValue(archivePath, ordersLeft).toInt(), many + 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveBackupOnServer, ::testing::Values(ds::dbkind::PostgreSQL), dstest::backendName);
INSTANTIATE_TEST_SUITE_P(Backends, ArchivePageOnServer, ::testing::Values(ds::dbkind::PostgreSQL), dstest::backendName);
DS_ON_BOTH_BACKENDS(ArchiveDeletionByClicks);

}  // namespace
}  // namespace archivetest
