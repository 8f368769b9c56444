// The archive page: its look in every language, and the archive made and
// brought up to date by clicks; the dates and the proposed location it shows.
#include "look.h"

#include "../admin_fixture.h"
#include "admin/archive/archive_page.h"
#include "admin/archive/archive_sync.h"
#include "admin/archive/archive_texts.h"
#include "admin/database/server_login.h"
#include "admin/database/database_logon.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_main.h"
#include "admin/shell/admin_texts.h"
#include "admin/shell/database_open.h"
#include "components/dataserver/access/users.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/server/server.h"
#include "shared/datetyping.h"
#include "shared/templatebuild.h"
#include "shared/uistrings.h"
#include "support/made_once.h"
#include "support/test_support.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace qel;
using namespace qel::admin;

namespace archivetest {
namespace {

// A database with its administrator and a recorded backup (so the open asks
// nothing), copied from one made once, open in the program with the main
// window and the archive page.
class ArchivePageBase : public ::testing::Test {
protected:
    // The password given here has to be the one makeDatabase sets for "Admin", because openCopy
    // logs in with it. A subclass that brings its own maker overrides this method and passes its
    // own file name and password.
    void SetUp() override
    {
        openCopy(QStringLiteral("archive-page-"), QStringLiteral("firm.sqlite"), QStringLiteral("secret"),
                 [this] { return makeDatabase(); });
    }
    // A copy of the database the maker made once (per build and schema),
    // open as its administrator "Admin" on the archive page.
    void openCopy(const QString& prefix, const QString& file, const QString& password,
                  const std::function<QString()>& maker)
    {
        // This comes before the maker runs and before the open further down, so that neither
        // spends time on costly password hashing.
        ds::setPasswordCost(ds::PasswordCost::cheapest());
        ds::registerComponents();
        AdminUIStrings::InitUIStrings();
        installDatabaseLogon();
        QString why;
        // The schema text goes into the file's key, so a changed schema leads to a differently
        // named file and the maker runs again instead of an outdated database being reused. The
        // maker itself works in this test's temporary folder.
        const QString made = qeltest::madeOnce(
            QStringLiteral(QEL_ARCHIVE_MADE_ONCE_DIR),
            prefix + qeltest::buildKey(qeltest::readAll(qeltest::dataDir() + QStringLiteral("/schema/qel-schema.txt")))
                + QStringLiteral(".sqlite"),
            prefix + QLatin1Char('*'), QString(), maker, &why);
        db = dir.filePath(file);
        // The two steps share one message: if the making failed, the copy is skipped and why still
        // holds the maker's reason; otherwise it is replaced by the result of the copy, which is
        // empty on success.
        if (!made.isEmpty())
            why = qeltest::copyMadeOnce(made, db);
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        // The window and its page are in place before openDatabase is called, so the page is
        // already there when the database opens. A fatal failure above leaves window null, which
        // TearDown tolerates.
        window = std::make_unique<AdminMainWindow>(AdminDatabase::instance());
        page = new ArchivePage(AdminDatabase::instance());
        window->setPage(admintab::Archive, page);
        OpenRequest r;
        r.source = db;
        r.user = QStringLiteral("Admin");
        r.password = password;
        // An empty string means the open succeeded; otherwise the text is the reason, and the
        // failed assertion prints it.
        ASSERT_EQ(openDatabase(AdminDatabase::instance(), r), QString());
    }
    void TearDown() override
    {
        // The window and page were built on the shared AdminDatabase instance, so they go first,
        // while the database is still open. The instance outlives the test and has to be closed
        // for the next one.
        window.reset();
        AdminDatabase::instance().close();
    }
    QString makeDatabase()
    {
        const QString fresh = dir.filePath(QStringLiteral("made.sqlite"));
        // An Error thrown by Connect on the fresh file does not end the making: the structure
        // procedures are run next on the same server object, in the order of their list, each with
        // new parameters.
        auto server = ds::QELServ::create();
        try {
            server->Connect(fresh, QStringLiteral("Admin"), QStringLiteral("secret"), true, ds::dbkind::SQLite);
        } catch (const Error&) {
        }
        for (QLatin1String proc : ds::serverproc::StructureProcedures)
            server->RunProcedure(proc, server->NewParams());
        ds::ParamsPtr backup = server->NewParams();
        backup->setItem(QStringLiteral("FileName"), QString(fresh + QStringLiteral(".backup")));
        server->Connection()->RunFunction(QStringLiteral("RecordBackup"), backup);
        // The server lets go of the file before its path is handed back, since the caller goes on
        // to keep and copy that file.
        server->Disconnect();
        return fresh;
    }

    // A category's name as its line on the page begins.
    QString categoryName(const char* key) const
    {
        for (const auto& cat : page->categories())
            if (QLatin1String(cat.key) == QLatin1String(key)) {
                // The label is trimmed and one trailing colon is cut, so a label "Sales: " would
                // give "Sales". The tests put the colon back themselves where they look for the
                // start of a line in the note.
                QString name = adminText(cat.label).trimmed();
                if (name.endsWith(QLatin1Char(':')))
                    name.chop(1);
                return name;
            }
        // An unknown key gives an empty name, which then shows as a failed comparison in the test
        // that asked for it.
        return QString();
    }

    // Declared first and therefore destroyed last: the folder and the database files in it are
    // removed only after the window is gone.
    QTemporaryDir dir;
    QString db;
    std::unique_ptr<AdminMainWindow> window;
    // The fixture never deletes the page itself; it is handed to the window by setPage and not
    // used after TearDown.
    ArchivePage* page = nullptr;
};

// LookOf wraps the fixture in the parameters of the look tests, so the whole of SetUp runs anew
// for each one.
class ArchivePageLook : public qeltest::look::LookOf<ArchivePageBase> {};

TEST_P(ArchivePageLook, PageWithProposalAndWithItsArchive)
{
    // SetUp has already built the window, so its texts are set again before the first picture is
    // taken.
    window->setLanguage();
    window->chooseTab(admintab::Archive);
    look(window.get(), "admin-archive");
    admintest::ScriptedAnswers answers;
    // Both answers are queued before the click, because mouseClick returns only when the click's
    // handler has finished, with its question and the closing message already answered.
    answers.answer({answer::Yes, answer::OK});
    QTest::mouseClick(page->createButton(), Qt::LeftButton);
    look(window.get(), "admin-archive-made");
    // The server-login window as the page opens it on a server: making the
    // archive, and reaching it.
    const QString archive = QStringLiteral("firm_arhiiv");
    // The dialogs are built directly and opened with show, not exec, so the test goes on to take
    // the picture. No server is needed for this.
    serverlogin::ServerLoginDialog making(archive, window.get(), adminText(archivetext::LoginToCreateArchive, {archive}));
    making.show();
    look(&making, "admin-archive-create-login");
    serverlogin::ServerLoginDialog reaching(archive, window.get(), adminText(archivetext::LoginForArchive, {archive}));
    reaching.show();
    look(&reaching, "admin-archive-login");
}

QEL_LOOK_TEST_SUITE(ArchivePageLook);

// The same fixture without the look parameters, for the tests that check behaviour and run once.
class ArchivePageWork : public ArchivePageBase {};

TEST_F(ArchivePageWork, CreateThenUpdateByClicks)
{
    window->chooseTab(admintab::Archive);
    // The proposal puts "archive" before the suffix and keeps the folder: firm.sqlite gives
    // firm.archive.sqlite.
    const QString archive = dir.filePath(QStringLiteral("firm.archive.sqlite"));
    EXPECT_EQ(page->locationField()->text(), archive) << "a location is proposed beside the database";
    EXPECT_FALSE(page->updateButton()->isEnabled());
    ASSERT_TRUE(page->createButton()->isEnabled());
    {
        // Each click has its own block, so one script of answers ends before the next begins and
        // asked() lists only the boxes of that click.
        admintest::ScriptedAnswers answers;
        answers.answer({answer::Yes, answer::OK});
        QTest::mouseClick(page->createButton(), Qt::LeftButton);
        // No answer left over means that both the question and the closing message came up.
        EXPECT_EQ(answers.left(), 0u);
    }
    ASSERT_TRUE(QFile::exists(archive));
    EXPECT_TRUE(page->archiveFound());
    EXPECT_TRUE(page->updateButton()->isEnabled());
    EXPECT_FALSE(page->createButton()->isEnabled());
    // Once the archive is found, the location can no longer be edited and Create gives way to
    // Update.
    EXPECT_FALSE(page->locationField()->isEnabled());

    // The row is added after the archive was made, so it can reach the archive only through the
    // update below.
    AdminDatabase::instance().connection()->insertRow(QStringLiteral("GRCompany"), {QStringLiteral("Code")},
                                                      {Variant(QStringLiteral("NEW"))});
    {
        admintest::ScriptedAnswers answers;
        answers.answer({answer::Yes, answer::OK});
        QTest::mouseClick(page->updateButton(), Qt::LeftButton);
        // Fatal on purpose: with fewer than two boxes, reading the second entry on the next line
        // would be out of range.
        ASSERT_EQ(answers.asked().size(), 2);
        EXPECT_EQ(answers.asked().at(1), adminText(304));
    }
    EXPECT_EQ(page->lastSyncField()->text(), DatePattern::current().format(QDate::currentDate()));
    // Read straight from the archive file, past the page. Exactly 1 shows that the row arrived and
    // was not written twice.
    EXPECT_EQ(dstest::rawValue(archive, QStringLiteral("SELECT count(*) FROM GRCompany WHERE Code = 'NEW'")).toInt(), 1);
    // Read again as after another open: the stored location and its archive.
    page->LoadContents();
    window->chooseTab(admintab::Archive);
    EXPECT_TRUE(page->updateButton()->isEnabled());
}

// The widget the Tab key reaches first on the page, as Qt walks the chain.
QWidget* firstTabStop(QWidget* page)
{
    // The focus chain is a ring through the whole window, so the walk ends when it is back at the
    // page, and widgets outside the page are passed over. The policy is tested by its bit:
    // StrongFocus contains TabFocus, whereas ClickFocus does not. Disabled widgets do not count,
    // as Tab skips them.
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && w->isVisibleTo(page)
            && page->isAncestorOf(w))
            return w;
    // Reached when nothing on the page takes the Tab key; the comparison in the test then fails
    // instead of dereferencing anything.
    return nullptr;
}

TEST_F(ArchivePageWork, KeyboardStartsOnWhatTheUserDoesNotOnShownDates)
{
    window->show();
    window->chooseTab(admintab::Archive);
    EXPECT_EQ(firstTabStop(page), page->locationField()) << "no archive yet: the location is typed first";
    {
        admintest::ScriptedAnswers answers;
        answers.answer({answer::Yes, answer::OK});
        QTest::mouseClick(page->createButton(), Qt::LeftButton);
    }
    ASSERT_TRUE(page->archiveFound());
    // The location field and the Create button are disabled by now, so the same walk passes them
    // and ends on Update.
    EXPECT_EQ(firstTabStop(page), page->updateButton()) << "the archive found: Update first";
    // The shown dates stay selectable by a click, out of the Tab chain.
    for (QLineEdit* shownOnly : {page->lastSyncField(), page->limitField()}) {
        // Being read-only does not take a field out of the Tab chain; the focus policy does that,
        // so both are checked.
        EXPECT_TRUE(shownOnly->isReadOnly());
        EXPECT_EQ(shownOnly->focusPolicy(), Qt::ClickFocus);
    }
}

TEST_F(ArchivePageWork, StoredLocationWithoutItsArchiveIsChangedOnlyToThisDatabasesArchive)
{
    // Only a path: no file is ever made there, which is the state under test.
    const QString gone = dir.filePath(QStringLiteral("gone.sqlite"));
    AdminDatabase::instance().connection()->WriteOption(0, QStringLiteral("Database"), QStringLiteral("ArchivePath"), Variant(gone));
    // The option was written past the page, straight to the connection. The event makes the
    // program read it as it would after an open.
    QELCommands::instance().Execute(adminevent::OpenDatabase);
    window->chooseTab(admintab::Archive);
    EXPECT_EQ(page->createButton()->text(), adminText(281));
    EXPECT_FALSE(page->updateButton()->isEnabled());
    // A location holding another file is refused; this database's archive is taken.
    const QString other = dir.filePath(QStringLiteral("other.sqlite"));
    // The refused file is a full copy of the live database, with the same tables and rows.
    // Matching content is therefore not enough; the file has to be this database's archive.
    QFile::copy(db, other);
    page->locationField()->setText(other);
    {
        admintest::ScriptedAnswers answers;
        // A single OK is scripted because a refusal asks nothing. Comparing the whole list below
        // also proves that no question came before the message.
        answers.answer({answer::OK});
        QTest::mouseClick(page->createButton(), Qt::LeftButton);
        EXPECT_EQ(answers.asked(), QStringList{adminText(286)});
    }
    EXPECT_FALSE(page->archiveFound());
    const QString archive = dir.filePath(QStringLiteral("real.sqlite"));
    // Made by the archive function directly, so the page has to recognise an archive it did not
    // create itself.
    ds::archive::create(*AdminDatabase::instance().connection(), archive);
    page->locationField()->setText(archive);
    {
        admintest::ScriptedAnswers answers;
        answers.answer({answer::Yes});
        QTest::mouseClick(page->createButton(), Qt::LeftButton);
    }
    EXPECT_TRUE(page->archiveFound());
    EXPECT_TRUE(page->updateButton()->isEnabled());
    // The stored path changes from the missing file to the accepted one. The empty default makes a
    // missing option fail the comparison too.
    EXPECT_EQ(AdminDatabase::instance().connection()->ReadOption(0, QStringLiteral("Database"), QStringLiteral("ArchivePath"), Variant()).toText(),
              archive);
}

TEST_F(ArchivePageWork, DeletionByTypedDateOnlyWithinTheLimits)
{
    auto c = AdminDatabase::instance().connection();
    // The years begin on 1 January 2024, 2025 and 2026. The third newest begins on 1 January 2024,
    // and the limit is the day after it, 2 January 2024, as expected below.
    for (int year : {2024, 2025, 2026})
        c->insertRow(QStringLiteral("BRAccountingYear"), {QStringLiteral("AccYearBegin")},
                     {Variant::fromDate(double(admin::archive::dayNumber(QDate(year, 1, 1))))});
    const int32_t old = c->insertRow(QStringLiteral("SDOrder"), {QStringLiteral("DocDate"), QStringLiteral("DocState")},
                                     {Variant::fromDate(double(admin::archive::dayNumber(QDate(2023, 6, 1)))), Variant(QStringLiteral("F"))});
    // Made after the order was inserted, so the archive holds it. The deletion relies on that.
    ds::archive::create(*c, dir.filePath(QStringLiteral("firm.archive.sqlite")));
    c->WriteOption(0, QStringLiteral("Database"), QStringLiteral("ArchivePath"), Variant(dir.filePath(QStringLiteral("firm.archive.sqlite"))));
    QELCommands::instance().Execute(adminevent::OpenDatabase);
    window->chooseTab(admintab::Archive);
    EXPECT_EQ(page->limitField()->text(), DatePattern::current().format(QDate(2024, 1, 2)));
    // These point into the page's own list of categories, so they hold only as long as that list
    // is not rebuilt.
    const ArchivePage::Category* sales = nullptr;
    const ArchivePage::Category* assets = nullptr;
    for (const auto& cat : page->categories()) {
        if (QLatin1String(cat.key) == QLatin1String("SalesO"))
            sales = &cat;
        if (QLatin1String(cat.key) == QLatin1String("CA"))
            assets = &cat;
    }
    ASSERT_TRUE(sales && assets);
    // The limit itself is excluded: 1 January 2024 enables the button, 2 January does not, and
    // neither does text that is no date.
    struct Typed {
        QDate date;
        bool enabled;
    } typed[] = {{QDate(2024, 1, 1), true}, {QDate(2024, 1, 2), false}, {QDate(), false}};
    for (const Typed& t : typed) {
        sales->date->setText(t.date.isValid() ? DatePattern::current().format(t.date) : QStringLiteral("no date"));
        EXPECT_EQ(sales->button->isEnabled(), t.enabled) << t.date.toString().toStdString();
    }
    // The date lies well within the limit, so the button is disabled because of the category and
    // not the date. The tooltip has to carry the reason.
    assets->date->setText(DatePattern::current().format(QDate(2023, 12, 31)));
    EXPECT_FALSE(assets->button->isEnabled());
    EXPECT_FALSE(assets->button->toolTip().isEmpty());

    sales->date->setText(DatePattern::current().format(QDate(2023, 12, 31)));
    admintest::ScriptedAnswers answers;
    answers.answer({answer::Yes, answer::OK});
    QTest::mouseClick(sales->button, Qt::LeftButton);
    ASSERT_EQ(answers.asked().size(), 2);
    EXPECT_EQ(answers.asked().at(1), adminText(297, {QStringLiteral("1")}));
    // Counted by the order's own ID in the live file, so the message's "1" is checked against what
    // really happened.
    EXPECT_EQ(dstest::rawValue(db, QStringLiteral("SELECT count(*) FROM SDOrder WHERE ID = %1").arg(old)).toInt(), 0);
    EXPECT_EQ(sales->date->text(), DatePattern::current().format(QDate(2023, 12, 31)));
}

// The page's note: per category what its date would take, or why nothing.
TEST_F(ArchivePageWork, NoteSaysWhyNothingQualifies)
{
    auto c = AdminDatabase::instance().connection();
    // Finds a category's line in the note. The colon is part of the search, so a name that merely
    // begins another name does not match the wrong line. Without a match the result is empty.
    auto line = [&](const char* key) {
        for (const QString& l : page->deleteNote()->text().split(QLatin1Char('\n')))
            if (l.startsWith(categoryName(key) + QLatin1Char(':')))
                return l;
        return QString();
    };
    window->chooseTab(admintab::Archive);
    EXPECT_EQ(page->deleteNote()->text(), adminText(archivetext::NeedsYears)) << "fewer than three fiscal years";

    // Here the years begin on 31 December. The third newest is 31 December 2023, so the limit is 1
    // January 2024 and the last day that qualifies is 31 December 2023, the value of upTo.
    for (int year : {2023, 2024, 2025})
        c->insertRow(QStringLiteral("BRAccountingYear"), {QStringLiteral("AccYearBegin")},
                     {Variant::fromDate(double(admin::archive::dayNumber(QDate(year, 12, 31))))});
    // Inserted without a DocState, so the order is old enough but not final. It is the "1" in the
    // sales line expected below.
    c->insertRow(QStringLiteral("SDOrder"), {QStringLiteral("DocDate")},
                 {Variant::fromDate(double(admin::archive::dayNumber(QDate(2023, 6, 1))))});
    QELCommands::instance().Execute(adminevent::OpenDatabase);
    page->LoadContents();
    const QString upTo = DatePattern::current().format(QDate(2023, 12, 31));
    // There is no archive yet, and the note says so first. The lines per category still follow,
    // which is why only the beginning is compared here.
    EXPECT_TRUE(page->deleteNote()->text().startsWith(adminText(archivetext::NeedsArchive)))
        << page->deleteNote()->text().toStdString();
    // One case per reason: an old order that is not final, no order that old, a store never
    // closed, and a category whose records are always kept.
    struct Case {
        const char* key;
        QString line;
    } cases[] = {
        {"SalesO", adminText(archivetext::NoneFinal, {categoryName("SalesO"), QStringLiteral("1"), upTo})},
        {"PurchaseO", adminText(archivetext::NoneDated, {categoryName("PurchaseO"), upTo})},
        {"Store", adminText(archivetext::StoreNeverClosed, {categoryName("Store")})},
        {"CA", adminText(archivetext::CategoryKept, {categoryName("CA"), adminText(archivetext::AssetsKept)})},
    };
    for (const Case& k : cases)
        EXPECT_EQ(line(k.key), k.line) << k.key;
    // A typed date past the limit, or no date: said so.
    for (const auto& cat : page->categories())
        if (QLatin1String(cat.key) == QLatin1String("SalesO")) {
            // Click, select all, type: the keys replace the old date as a user would. Unlike
            // setText, they also raise the line edit's textEdited signal.
            QTest::mouseClick(cat.date, Qt::LeftButton);
            QTest::keyClick(cat.date, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(cat.date, QStringLiteral("no date"));
        }
    // This line names the limit itself, 1 January 2024, as the day to stay before. The lines above
    // name the last day that qualifies.
    EXPECT_EQ(line("SalesO"), adminText(archivetext::TypeDateBefore, {categoryName("SalesO"),
                                                                      DatePattern::current().format(QDate(2024, 1, 1))}));
}

// A fresh demo database (made once per build) open in the program.
class ArchiveOnDemo : public ArchivePageBase {
protected:
    void SetUp() override
    {
        // The separate prefix keeps the once-made demo apart from the small database of the base
        // class, and "demo" is the password its administrator logs in with.
        openCopy(QStringLiteral("archive-demo-"), QStringLiteral("Demo.sqlite"), QStringLiteral("demo"), [this] {
            const QString fresh = dir.filePath(QStringLiteral("demo-made.sqlite"));
            qel::createDemoDatabase(fresh, ds::dbkind::SQLite);
            return fresh;
        });
    }
};

// The guide's walk-through on a fresh demo: the page says which orders
// qualify; the archive made by Create; the sales orders' date typed and
// Delete clicked: the final orders of 2023 are gone, the open one and the
// later ones stay, and the note says why the one left stays.
TEST_F(ArchiveOnDemo, DeletionWalkThroughOfTheGuideDeletesTheFinalOldOrders)
{
    window->show();
    window->chooseTab(admintab::Archive);
    const QString upTo = DatePattern::current().format(QDate(2023, 12, 31));
    // The limit is excluded, so upTo is the day before it.
    EXPECT_EQ(page->limitField()->text(), DatePattern::current().format(QDate(2024, 1, 1)));
    const QString note = page->deleteNote()->text();
    // Of six sales orders up to that day five are final; all four purchase orders are.
    EXPECT_TRUE(note.contains(adminText(archivetext::Qualifying, {categoryName("SalesO"), QStringLiteral("5"), QStringLiteral("6"), upTo})))
        << note.toStdString();
    EXPECT_TRUE(note.contains(adminText(archivetext::Qualifying, {categoryName("PurchaseO"), QStringLiteral("4"), QStringLiteral("4"), upTo})))
        << note.toStdString();
    const QString later = QStringLiteral("SELECT count(*) FROM SDOrder WHERE DocNo NOT LIKE 'SO-2023-%'");
    // Taken before anything is deleted, to show at the end that no order outside the 2023 numbers
    // was touched.
    const QString before2024 = dstest::rawValue(db, later).toString();
    {
        admintest::ScriptedAnswers answers;
        answers.answer({answer::Yes, answer::OK});
        QTest::mouseClick(page->createButton(), Qt::LeftButton);
        EXPECT_EQ(answers.left(), 0u);
    }
    ASSERT_TRUE(page->archiveFound());
    // Looked up only after Create, so the pointer is to the list as it stands once the page shows
    // its archive.
    const ArchivePage::Category* sales = nullptr;
    for (const auto& cat : page->categories())
        if (QLatin1String(cat.key) == QLatin1String("SalesO"))
            sales = &cat;
    ASSERT_TRUE(sales);
    QTest::mouseClick(sales->date, Qt::LeftButton);
    QTest::keyClick(sales->date, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(sales->date, upTo);
    ASSERT_TRUE(sales->button->isEnabled());
    {
        admintest::ScriptedAnswers answers;
        answers.answer({answer::Yes, answer::OK});
        QTest::mouseClick(sales->button, Qt::LeftButton);
        ASSERT_EQ(answers.asked().size(), 2);
        EXPECT_EQ(answers.asked().at(1), adminText(297, {QStringLiteral("5")}));
    }
    // Each row is its fields joined by a colon. One row with an empty state gives "SO-2023-006:",
    // so this single comparison shows both which order is left and that it is not final.
    EXPECT_EQ(dstest::rawRows(db, QStringLiteral("SELECT DocNo, coalesce(DocState, '') FROM SDOrder WHERE DocNo LIKE 'SO-2023-%'")),
              QStringLiteral("SO-2023-006:"));
    // No order row may be left behind without its order.
    EXPECT_EQ(dstest::rawValue(db, QStringLiteral("SELECT count(*) FROM SDOrderRow WHERE IDSDOrder NOT IN (SELECT ID FROM SDOrder)")).toInt(), 0);
    EXPECT_EQ(dstest::rawValue(db, later).toString(), before2024);
    // Six and not five: the archive was made from all the orders, the open one included.
    EXPECT_EQ(dstest::rawValue(page->locationField()->text(), QStringLiteral("SELECT count(*) FROM SDOrder WHERE DocNo LIKE 'SO-2023-%'")).toInt(), 6)
        << "the archive keeps them";
    // The note is computed anew after the deletion. Sales had five of six qualifying and now has
    // one order that is not final.
    EXPECT_TRUE(page->deleteNote()->text().contains(
        adminText(archivetext::NoneFinal, {categoryName("SalesO"), QStringLiteral("1"), upTo})))
        << page->deleteNote()->text().toStdString();
}

TEST(ArchiveDates, DeletionLimitIsTheDayAfterTheThirdNewestFiscalYear)
{
    // The years need no order: 2009, 2010, 2008 gives 2 January 2008. Of four years the third
    // newest counts, 1 July 2009, and not the oldest. With two years there is no limit, and an
    // invalid date does not count as a year, so the last case has only two as well.
    struct Case {
        std::vector<QDate> years;
        QDate limit;
    } cases[] = {
        {{QDate(2009, 1, 1), QDate(2010, 1, 1), QDate(2008, 1, 1)}, QDate(2008, 1, 2)},
        {{QDate(2010, 1, 1), QDate(2009, 1, 1)}, QDate()},
        {{QDate(2011, 7, 1), QDate(2008, 1, 1), QDate(2010, 7, 1), QDate(2009, 7, 1)}, QDate(2009, 7, 2)},
        {{QDate(), QDate(2010, 1, 1), QDate(2009, 1, 1)}, QDate()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(admin::archive::deleteLimit(c.years), c.limit);
    // With a suffix the word goes before it; without one it is simply appended.
    EXPECT_EQ(admin::archive::proposedLocation(QStringLiteral("/data/firm.sqlite")), QStringLiteral("/data/firm.archive.sqlite"));
    EXPECT_EQ(admin::archive::proposedLocation(QStringLiteral("/data/firm")), QStringLiteral("/data/firm.archive"));
}

}  // namespace
}  // namespace archivetest
