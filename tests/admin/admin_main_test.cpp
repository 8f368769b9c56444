// The main window's tab strip: which page may be chosen with no database,
// with one open and with one open in limited access; a page loads when its
// tab is chosen and only after a database was opened since its last load.
#include "admin_fixture.h"

#include "admin/shell/admin_database.h"
#include "admin/shell/admin_main.h"
#include "admin/shell/admin_page.h"
#include "admin/shell/admin_program.h"
#include "admin/shell/admin_texts.h"
#include "admin/shell/standin_pages.h"
#include "shared/appicons.h"
#include "shared/filedialog.h"
#include "shared/msgbox.h"
#include "shared/settings.h"
#include "shared/uistrings.h"
#include "qstring_print.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>

using namespace qel;
using namespace qel::admin;

namespace admintest {

class CountingPage : public AdminPage {
public:
    CountingPage() : AdminPage(pagehears::CloseDatabase | pagehears::Users) {}
    int loads = 0;
    int releases = 0;
    QStringList users;

protected:
    void load() override { ++loads; }
    void release() override { ++releases; }
    void userAdded(const QString& name, int32_t id) override { users << name + QLatin1Char('#') + QString::number(id); }
    void userDeleted(const QString& name) override { users << QLatin1Char('-') + name; }
};

class AdminWindow : public admintest::AdminDbTest {
protected:
    void SetUp() override
    {
        AdminDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        window = std::make_unique<AdminMainWindow>(AdminDatabase::instance());
        for (int tab = 2; tab <= admintab::Count; ++tab) {
            pages[tab] = new CountingPage;
            window->setPage(tab, pages[tab]);
        }
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        AdminDbTest::TearDown();
    }
    // A click on the tab where the user sees it.
    void clickTab(int tab)
    {
        QTabBar* bar = window->tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab - 1).center());
    }

    std::unique_ptr<AdminMainWindow> window;
    CountingPage* pages[admintab::Count + 1] = {};
};

}  // namespace admintest
using namespace admintest;

// The language of a start without -d: the one stored at the last end, else
// the system's, as the client's first start takes it; English for one the
// program has no texts in.
TEST(AdminLanguage, TheStoredLanguageElseTheSystems)
{
    AdminUIStrings::InitUIStrings();
    QELSettings settings(QStringLiteral("QELAdmin"));
    settings.Delete(QStringLiteral("Language"));
    EXPECT_EQ(AdminMainWindow::storedLanguage(), UIStrings::systemLanguage());
    const struct {
        int stored;
        int language;
    } cases[] = {
        {lang::Estonian, lang::Estonian}, {lang::English, lang::English}, {lang::Latvian, lang::Latvian},
        {lang::Finnish, lang::Finnish},   {lang::Russian, lang::English},
    };
    for (const auto& c : cases) {
        settings.setValue(QStringLiteral("Language"), Variant(int32_t(c.stored)));
        EXPECT_EQ(AdminMainWindow::storedLanguage(), c.language) << c.stored;
    }
    settings.Delete(QStringLiteral("Language"));
}

// The language chosen in the client (stored in its last user's section)
// wins over the one of this program's last end; with neither stored, the
// system's locale decides.
TEST(AdminLanguage, TheClientsChoiceThenTheLastEndThenTheSystemsLocale)
{
    PrivateSettings privateSettings;
    AdminUIStrings::InitUIStrings();
    QELSettings own(QStringLiteral("QELAdmin"));
    QELSettings client;
    client.setUser(QStringLiteral("Users"));
    client.setValue(QStringLiteral("Default"), Variant(QStringLiteral("Anna")));
    client.setUser(QStringLiteral("Anna"));
    const struct {
        const char* clientChose;   // "" none
        const char* ownEnd;        // "" none
        const char* locale;
        int language;
    } cases[] = {
        {"", "", "lv_LV", lang::Latvian},   // a first start: the system's
        {"", "", "fi", lang::Finnish},
        {"", "", "de_DE", lang::English},   // a language the program has not
        {"", "4", "lv_LV", lang::Estonian},   // the last end's
        {"6", "4", "fi_FI", lang::Latvian},   // the client's choice
        {"3", "", "et_EE", lang::English},
        {"x", "8", "et_EE", lang::Finnish},   // no language number: the next rule
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.clientChose) + "/" + c.ownEnd + "/" + c.locale);
        for (auto [settings, value] : {std::pair{&client, c.clientChose}, std::pair{&own, c.ownEnd}}) {
            if (*value)
                settings->setValue(QStringLiteral("Language"), Variant(QString::fromLatin1(value)));
            else
                settings->Delete(QStringLiteral("Language"));
        }
        EXPECT_EQ(AdminMainWindow::storedLanguage(UIStrings::languageOfLocales({QString::fromLatin1(c.locale)})),
                  c.language);
    }
}

// Started with the client's choice of Latvian: the program's texts, the
// shared windows' and Qt's own file dialog speak Latvian; the window shows
// the program's own picture.
TEST(AdminLanguage, QtsDialogsFollowTheProgramsLanguageAndTheIconIsItsOwn)
{
    PrivateSettings privateSettings;
    const int before = UIStrings::UILanguage();
    QELSettings client;
    client.setUser(QStringLiteral("Users"));
    client.setValue(QStringLiteral("Default"), Variant(QStringLiteral("Anna")));
    client.setUser(QStringLiteral("Anna"));
    client.setValue(QStringLiteral("Language"), Variant(int32_t(lang::Latvian)));
    {
        AdminProgram program({});
        EXPECT_EQ(AdminUIStrings::UILanguage(), lang::Latvian);
        EXPECT_EQ(UIStrings::UILanguage(), lang::Latvian);
        EXPECT_EQ(QApplication::windowIcon().cacheKey(), appicons::program(appicons::Program::Admin).cacheKey());
        const std::unique_ptr<QFileDialog> dialog =
            filedialog::make(filedialog::Kind::OpenFile, nullptr, QString(), QDir::tempPath(), {QStringLiteral("Text (*.txt)")});
        dialog->show();
        auto* lookIn = dialog->findChild<QLabel*>(QStringLiteral("lookInLabel"));
        auto* fileName = dialog->findChild<QLabel*>(QStringLiteral("fileNameLabel"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_TRUE(lookIn && fileName && buttons);
        EXPECT_EQ(lookIn->text(), QCoreApplication::translate("QFileDialog", "Look in:"));
        EXPECT_NE(lookIn->text(), QStringLiteral("Look in:"));
        EXPECT_NE(fileName->text(), QStringLiteral("File &name:"));
        for (QAbstractButton* b : buttons->buttons())
            EXPECT_FALSE(b->text().contains(QStringLiteral("Cancel")) || b->text().contains(QStringLiteral("Open")))
                << b->text().toStdString();
    }
    UIStrings::setUILanguage(before);
    AdminUIStrings::setUILanguage(lang::English);
}

TEST_P(AdminWindow, WithNoDatabaseOnlyTheDatabasePageIsShown)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("QEL 6.6 Administrator"));
    for (int tab : {5, 2, 9}) {
        clickTab(tab);
        EXPECT_EQ(window->currentTab(), admintab::Database) << tab;
    }
    QTest::keyClick(window->tabs(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(window->currentTab(), admintab::Database);
    for (int tab = 2; tab <= admintab::Count; ++tab)
        EXPECT_EQ(pages[tab]->loads, 0) << tab;
    auto* info = qobject_cast<DatabaseInfoPage*>(window->page(admintab::Database));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->text(), adminText(admintext::NoDatabaseOpen));
}

TEST_P(AdminWindow, APageLoadsOnceAfterEachOpeningWhenItsTabIsChosen)
{
    ASSERT_EQ(open(), QString());
    window->setLanguage();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("QEL 6.6 Administrator - ") + db);
    clickTab(admintab::Users);
    EXPECT_EQ(window->currentTab(), admintab::Users);
    EXPECT_EQ(pages[admintab::Users]->loads, 1);
    clickTab(admintab::Users);   // the tab shown: nothing read again
    clickTab(admintab::Tables);
    clickTab(admintab::Users);   // up to date: not read again
    EXPECT_EQ(pages[admintab::Users]->loads, 1);
    EXPECT_EQ(pages[admintab::Tables]->loads, 1);
    clickTab(admintab::Archive);
    EXPECT_EQ(window->currentTab(), admintab::Archive);

    // Another opening marks every page; each reads at its next choice.
    ASSERT_EQ(open(), QString());
    clickTab(admintab::Users);
    EXPECT_EQ(pages[admintab::Users]->loads, 2);
    EXPECT_EQ(pages[admintab::Tables]->loads, 1);
    QTest::keyClick(window->tabs(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(window->currentTab(), admintab::Navigator);
    EXPECT_EQ(pages[admintab::Navigator]->loads, 1);

    // The events reach every page that hears them; none is handled.
    EXPECT_FALSE(QELCommands::instance().Execute(adminevent::CloseDatabase));
    EXPECT_FALSE(QELCommands::instance().Execute(adminevent::DeleteUser, Variant(QStringLiteral("clerk"))));
    for (int tab = 2; tab <= admintab::Count; ++tab) {
        EXPECT_EQ(pages[tab]->releases, 1) << tab;
        EXPECT_EQ(pages[tab]->users, QStringList{QStringLiteral("-clerk")}) << tab;
    }
    Args none;
    EXPECT_TRUE(window->Execute(QStringLiteral("CMD"), none));
    EXPECT_FALSE(window->Execute(adminevent::OpenDatabase, none));
}

// F1 opens the guide's page of the tab shown: the database page's, one page
// for the users, the navigator and the rights, the archive's, the overview
// for the other tabs.
TEST_P(AdminWindow, F1OpensTheGuidePageOfTheTabShown)
{
    QStringList opened;
    window->setHelpOpener([&opened](const QString& page) { opened << page; });
    QTest::keyClick(window.get(), Qt::Key_F1);
    ASSERT_EQ(open(), QString());
    const struct {
        int tab;
        const char* page;
    } cases[] = {
        {admintab::Users, "admin-users"},       {admintab::Navigator, "admin-users"},
        {admintab::UserRights, "admin-users"},  {admintab::Tables, "admin"},
        {admintab::Archive, "admin-archive"},   {admintab::Database, "admin-database"},
    };
    QStringList expected{QStringLiteral("admin-database")};
    for (const auto& c : cases) {
        clickTab(c.tab);
        ASSERT_EQ(window->currentTab(), c.tab);
        QTest::keyClick(window->tabs()->currentWidget(), Qt::Key_F1);
        expected << QString::fromLatin1(c.page);
    }
    EXPECT_EQ(opened, expected);
}

TEST_P(AdminWindow, WithLimitedAccessTheArchiveIsRefused)
{
    ASSERT_EQ(open(), QString());
    AdminDatabase& d = AdminDatabase::instance();
    d.setOpened(d.server(), db, true);
    clickTab(admintab::Options);
    clickTab(admintab::Archive);
    EXPECT_EQ(window->currentTab(), admintab::Options);
    EXPECT_EQ(pages[admintab::Archive]->loads, 0);
    clickTab(admintab::Extras);
    EXPECT_EQ(window->currentTab(), admintab::Extras);
}

TEST_P(AdminWindow, ClosingALockedDatabaseAsksAndUnlocksOnYes)
{
    ASSERT_EQ(open(), QString());
    AdminDatabase& d = AdminDatabase::instance();
    ds::ParamsPtr p = d.server()->NewParams();
    ASSERT_TRUE(d.connection()->RunFunction(QStringLiteral("Lock"), p).isTrue());
    d.setLockedHere(true);
    {
        admintest::ScriptedAnswers answers;
        answers.answer({answer::Yes});
        window->close();
        EXPECT_EQ(answers.asked(), QStringList{adminText(admintext::UnlockQuestion)});
    }
    EXPECT_FALSE(d.isOpen());
    EXPECT_EQ(dstest::rawValue(db, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'LockedBy'"))
                  .toString(),
              QString());
}

TEST_P(AdminWindow, AFailedUnlockAtCloseIsToldAndTheWindowClosesAllTheSame)
{
    // The clerk may not unlock: the server refuses his "Unlock".
    openPastTheLogon(QStringLiteral("clerk"), QStringLiteral("pw"));
    ASSERT_TRUE(admin->Connection()->RunFunction(QStringLiteral("Lock"), admin->NewParams()).isTrue());
    AdminDatabase& d = AdminDatabase::instance();
    d.setLockedHere(true);
    {
        admintest::ScriptedAnswers answers;
        answers.answer({answer::Yes, answer::OK});
        window->close();
        EXPECT_EQ(answers.asked(),
                  (QStringList{adminText(admintext::UnlockQuestion), adminText(admintext::UnlockFailed)}));
    }
    EXPECT_FALSE(d.isOpen());
    EXPECT_NE(dstest::rawValue(db, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'LockedBy'")).toString(),
              QString());
}

DS_ON_BOTH_BACKENDS(AdminWindow);
