/*
 * Runs the main window's own commands against a logged-on database session, then checks the link
 * bar's text form and the remote-help address rule without one. The fixture makes a fresh login
 * and hands the window a host whose callbacks record what they are given and answer from fixture
 * fields. Tests set those fields, run a command by name through the shared command registry, and
 * compare the records. The registry, the interface language and the current user name belong to
 * the whole process, so the fixture prepares them before the window is built and resets them after
 * it is gone.
 */
#include "client/shell/mainwin/mainwindow.h"

#include "../data/servfunc_fixture.h"
#include "client/shell/shellservices.h"
#include "shared/msgbox.h"
#include "shared/settings.h"
#include "shared/uistrings.h"

#include <QtCore/QFile>
#include <QtCore/QUuid>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>

#include <deque>

using namespace qel;

namespace {

const QString kFirstPassword = QStringLiteral("Old-pass1");

// The main window over a session of its own user, with every box answered
// by the test.
class MainCommandsTest : public sftest::ServFuncTest {
protected:
    void SetUp() override
    {
        ServFuncTest::SetUp();
        // A skip or fatal failure in the base only leaves the base's SetUp, so it has to be looked
        // for here before the database members are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        languageBefore = UIStrings::UILanguage();
        UIStrings::setUILanguage(lang::English);
        // The registry outlives each test. It is emptied before the window is built, so that no
        // command or target of an earlier window answers.
        QELCommands::instance().Clear();
        // The random name gives each test a settings file of its own, which TearDown deletes.
        // Nothing stored by one test is read by another.
        settings = std::make_unique<QELSettings>(QStringLiteral("QEL commands ") + QUuid::createUuid().toString(QUuid::Id128));
        // Logins are shared by the databases of a server: each test its own.
        user = QStringLiteral("pw") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        settings->setUser(user);
        addUser(m_admin, user, kFirstPassword);
        session = logon(m_db, user, kFirstPassword);
        // A fatal failure inside addUser or logon ends only that helper. Stopping here keeps a
        // missing session from being dereferenced below.
        ASSERT_FALSE(HasFatalFailure());
        shellValues().currentUserName = user;

        QELMDIMain::Host host;
        host.settings = settings.get();
        host.session = session;
        // The callbacks capture the fixture, not its values, so an answer set in the middle of a
        // test counts from the next box on.
        host.msgBox = [this](const QString& prompt, int32_t style, const QString&) {
            asked << prompt;
            styles.push_back(style);
            return boxAnswer;
        };
        // Each call takes one answer from the front of the queue. An empty queue counts as Cancel,
        // so an unexpected extra box ends the command and still shows up in passwordBoxes.
        host.passwordBox = [this]() -> std::optional<PasswordEntry> {
            ++passwordBoxes;
            if (entries.empty())
                return std::nullopt;
            const std::optional<PasswordEntry> e = entries.front();
            entries.pop_front();
            return e;
        };
        // Nothing is displayed. The texts are copied out here because the box is only lent for the
        // call.
        host.showBox = [this](QDialog& box) {
            boxes << box.objectName();
            // Without this, labels of the previous box would still be found when a later box lacks
            // them.
            lastBoxTexts.clear();
            for (QLabel* l : box.findChildren<QLabel*>())
                lastBoxTexts[l->objectName()] = l->text();
            if (auto* remote = box.findChild<QPushButton*>(QStringLiteral("cmdRDesktop")))
                remoteEnabled = remote->isEnabled();
            // The cast is unchecked: a command that shows a dialog of another class through this
            // callback must not be run in this fixture.
            aboutUser = static_cast<InfoBox&>(box).userLabel()->text();
            aboutDatabase = static_cast<InfoBox&>(box).databaseLabel()->text();
        };
        host.languageDialog = [this] { return chosenLanguage; };
        host.openShortcut = [this](int32_t id) { openedShortcuts.push_back(id); };
        // A fixed screen keeps the window's placement independent of the machine's real one.
        host.screenArea = [](const QRect&) { return QRect(0, 0, 1280, 1024); };
        main = std::make_unique<QELMDIMain>(user, session->DispName(), MenuConditions{}, host);
    }
    void TearDown() override
    {
        // The window goes first: it was given a raw pointer to the settings and callbacks into
        // this fixture.
        main.reset();
        QELCommands::instance().Clear();
        // The settings are null when SetUp returned early, since TearDown runs even then.
        if (settings)
            QFile::remove(settings->fileName());
        shellValues().currentUserName.clear();
        UIStrings::setUILanguage(languageBefore);
        ServFuncTest::TearDown();
    }
    // The result is what the registry answers, not whether the work was done: the password command
    // answers false even after a successful change.
    bool run(const char* command) { return QELCommands::instance().Execute(QString::fromLatin1(command)); }
    QString text(int id) const { return UIStrings::GetUIString(id); }

    int languageBefore = 0;
    QString user;
    DataGlobalsPtr session;
    std::unique_ptr<QELSettings> settings;
    std::unique_ptr<QELMDIMain> main;
    QStringList asked;
    std::vector<int32_t> styles;
    // Yes by default, so a question asked on the way does not stop a command unless a test wants
    // it to.
    int32_t boxAnswer = answer::Yes;
    // One element for each password box, front first; nullopt stands for Cancel.
    std::deque<std::optional<PasswordEntry>> entries;
    int passwordBoxes = 0;
    QStringList boxes;
    QMap<QString, QString> lastBoxTexts;
    bool remoteEnabled = false;
    QString aboutUser;
    QString aboutDatabase;
    std::optional<int> chosenLanguage;
    std::vector<int32_t> openedShortcuts;

    // Names whose list is meant and over which connection it is read, so a test can look at the
    // stored entries without going through the window.
    LinkBar::Store store() const { return {session->QELConnect(), session->UserID()}; }
    QStringList linkTexts() const
    {
        QStringList out;
        for (QAction* a : main->linkBarWidget()->actions())
            out << a->text();
        return out;
    }
};

// The password is changed by the server; a new password typed differently
// twice changes nothing and brings the box back; a server database asks
// first, since the login's password changes for all its databases.
TEST_P(MainCommandsTest, PasswordIsChangedByTheServer)
{
    const QString fresh = QStringLiteral("New-pass2");
    // Each box shown, and the text shown after it (0: none).
    struct Case {
        const char* what;
        std::vector<std::optional<PasswordEntry>> entries;
        std::vector<int> afterEachBox;
    };
    // The order matters: the last case really changes the password, while the earlier ones are
    // checked by logging on with the first password. The two new passwords of the middle case
    // differ only in the case of one letter, so the comparison has to be case-sensitive.
    const std::vector<Case> cases{
        {"cancelled", {std::nullopt}, {0}},
        {"typed differently", {PasswordEntry{kFirstPassword, fresh, QStringLiteral("new-pass2")}, std::nullopt},
         {593, 0}},
        {"typed alike", {PasswordEntry{kFirstPassword, fresh, fresh}}, {595}},
    };
    for (const Case& c : cases) {
        asked.clear();
        passwordBoxes = 0;
        // Replaces the whole queue, so answers left over from a failed case cannot reach the next
        // one.
        entries.assign(c.entries.begin(), c.entries.end());
        EXPECT_FALSE(run("cmdFileChangePwd")) << c.what;
        QStringList expected;
        // The server question comes before every box, not once per command. For {593, 0} a server
        // database gives 597, 593, 597, and a database that does not ask gives 593 alone.
        for (int id : c.afterEachBox) {
            if (onServer())
                expected << text(597);
            if (id != 0)
                expected << text(id);
        }
        EXPECT_EQ(asked, expected) << c.what;
        EXPECT_EQ(passwordBoxes, int(c.afterEachBox.size())) << c.what;
        // 595 is the text after an accepted change. In the other cases the first password must
        // still log on.
        if (c.afterEachBox.back() != 595) {
            EXPECT_TRUE(logon(m_db, user, kFirstPassword)) << c.what;
        }
    }
    EXPECT_TRUE(logon(m_db, user, fresh));
}

// On a server database, No to the first question changes nothing.
TEST_P(MainCommandsTest, ServerDatabaseQuestionCanStopTheChange)
{
    if (!onServer())
        GTEST_SKIP() << "only a database server asks";
    boxAnswer = answer::No;
    // The queued entry has two equal new passwords, so if the box did open, it would not be the
    // entry that stopped the change.
    entries.push_back(PasswordEntry{kFirstPassword, QStringLiteral("x"), QStringLiteral("x")});
    run("cmdFileChangePwd");
    EXPECT_EQ(asked, QStringList{text(597)});
    EXPECT_EQ(passwordBoxes, 0);
}

TEST_P(MainCommandsTest, AboutBoxNamesUserAndDatabase)
{
    ASSERT_TRUE(run("cmdHelpAbout"));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("frmAbout")});
    EXPECT_EQ(aboutUser, text(755) + user);
    EXPECT_EQ(aboutDatabase,
              text(756) + session->DispName() + (onServer() ? QStringLiteral(" (SQL)") : QString()));
}

// Empty support settings show the maker's contacts; the user's own replace
// them, and a remote-help setting that is no web address disables the button.
TEST_P(MainCommandsTest, SupportBoxShowsTheUsersContacts)
{
    ASSERT_TRUE(run("cmdHelpSupport"));
    const SupportContacts maker = SupportContacts::maker();
    EXPECT_EQ(lastBoxTexts.value(QStringLiteral("lblCompanyName")), maker.company);
    EXPECT_EQ(lastBoxTexts.value(QStringLiteral("lblSysMailURL")), maker.mail);
    EXPECT_TRUE(remoteEnabled);
    EXPECT_TRUE(aboutDatabase.startsWith(text(760) + session->DispName() + QStringLiteral(" (")));

    const auto c = session->QELConnect();
    const int32_t id = session->UserID();
    // The spaces around the name are there to be trimmed. The options are written while the window
    // is open, so the second run of the command must read them afresh.
    c->WriteOption(id, QStringLiteral("UserSupport"), QStringLiteral("GRCompany"), QStringLiteral(" Acme Ltd "));
    c->WriteOption(id, QStringLiteral("UserSupport"), QStringLiteral("wwwaddr"), QStringLiteral("acme.example"));
    c->WriteOption(id, QStringLiteral("UserSupport"), QStringLiteral("RDesktop"), QStringLiteral("C:\\help.exe"));
    ASSERT_TRUE(run("cmdHelpSupport"));
    EXPECT_EQ(lastBoxTexts.value(QStringLiteral("lblCompanyName")), QStringLiteral("Acme Ltd"));
    EXPECT_EQ(lastBoxTexts.value(QStringLiteral("lblSysWebURL")), QStringLiteral("acme.example"));
    // No phone was written, so the maker's stays: contacts are replaced one by one, not as a set.
    EXPECT_EQ(lastBoxTexts.value(QStringLiteral("lblSysPhoneNum")), maker.phone);
    EXPECT_FALSE(remoteEnabled);
}

// A new language re-captions the menus, reaches the server and is kept in
// the settings and the user's option; the same language again stores nothing.
TEST_P(MainCommandsTest, LanguageChangeIsAppliedAndKept)
{
    QMenu* file = main->menus().menu(QStringLiteral("FileGroup"));
    ASSERT_TRUE(file);
    const QString englishTitle = file->title();
    const auto c = session->QELConnect();
    const QString option = QStringLiteral("QELLanguage");

    // The unchanged language has to come first; after a real switch the settings and the option
    // would no longer be empty.
    chosenLanguage = lang::English;
    ASSERT_TRUE(run("cmdToolsChangeLanguage"));
    EXPECT_EQ(settings->Value(QStringLiteral("Language")), QString());
    EXPECT_EQ(c->ReadOption(session->UserID(), option, option, Variant(0), true).toLongOr(0), 0);

    chosenLanguage = lang::Estonian;
    ASSERT_TRUE(run("cmdToolsChangeLanguage"));
    EXPECT_EQ(UIStrings::UILanguage(), lang::Estonian);
    // The same menu object is asked again, so menus must be re-captioned in place and not rebuilt.
    EXPECT_NE(file->title(), englishTitle);
    EXPECT_EQ(settings->Value(QStringLiteral("Language")), QString::number(lang::Estonian));
    EXPECT_EQ(c->ReadOption(session->UserID(), option, option, Variant(0), true).toLongOr(0), lang::Estonian);
}

// The link bar: hidden without entries; a shortcut from the navigator and a
// command become buttons and stored entries of this user only, read back
// after a reload; a shortcut button opens its shortcut by id.
TEST_P(MainCommandsTest, LinkBarEntriesAreStoredPerUser)
{
    // The main window is never shown in this fixture, so isVisible() would be false in any case.
    // isVisibleTo() tells whether the bar would appear along with its parent.
    EXPECT_FALSE(main->linkBarWidget()->isVisibleTo(main.get()));
    EXPECT_EQ(main->linkBar().buttons().count(), 0);

    ASSERT_TRUE(main->AddToLinkBar(LinkBar::OpenShortcut, QStringLiteral("Invoices"), QStringLiteral("form_doc"),
                                   QStringLiteral("17")));
    EXPECT_TRUE(main->linkBarWidget()->isVisibleTo(main.get()));
    // Stored without a caption, the entry shows that of command 24: text 212 without its
    // ampersand.
    ASSERT_TRUE(main->AddToLinkBar(24, QString(), QString(), QString()));
    // No command has this number, so the entry is refused; the size of 2 below proves that it was
    // not stored either.
    EXPECT_FALSE(main->AddToLinkBar(9999, QStringLiteral("Nothing"), QString(), QString()));

    std::optional<std::vector<LinkBarEntry>> stored = LinkBar::read(store());
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 2u);
    EXPECT_EQ((*stored)[0].name, QStringLiteral("1"));
    EXPECT_EQ((*stored)[0].index, LinkBar::OpenShortcut);
    EXPECT_EQ((*stored)[0].caption, QStringLiteral("Invoices"));
    EXPECT_EQ((*stored)[0].imageKey, QStringLiteral("form_doc"));
    EXPECT_EQ((*stored)[0].parameter, QStringLiteral("17"));
    EXPECT_EQ((*stored)[1].name, QStringLiteral("2"));
    EXPECT_EQ((*stored)[1].index, 24);
    const QString printCaption = text(212).remove(QLatin1Char('&')) + QLatin1Char(' ');
    EXPECT_EQ(linkTexts(), QStringList({QStringLiteral("Invoices "), printCaption}));

    // Another user's list is his own; this user may not read it.
    const int32_t other = addUser(m_admin, user + QStringLiteral("b"), kFirstPassword);
    // An empty list and an unreadable one are different results: the administrator gets a list
    // with no entries, while this user gets nullopt for the same id.
    const std::optional<std::vector<LinkBarEntry>> others = LinkBar::read({m_admin->QELConnect(), other});
    ASSERT_TRUE(others);
    EXPECT_TRUE(others->empty());
    EXPECT_FALSE(LinkBar::read({session->QELConnect(), other}));

    main->ReloadLinkBar();
    EXPECT_EQ(linkTexts(), QStringList({QStringLiteral("Invoices "), printCaption}));
    // The parameter was stored as the text "17" and must arrive at the host as the number 17.
    main->linkBar().buttons().button(QStringLiteral("cmd_OpenShortcut"))->trigger();
    EXPECT_EQ(openedShortcuts, std::vector<int32_t>{17});
}

// A favourite that shows its command's caption (none of its own, or the
// caption in the language it was added in) reads in the language of the day
// and follows a switch; a caption the user gave stays as given.
TEST_P(MainCommandsTest, LinkBarCaptionsFollowTheLanguage)
{
    // Taken from the English column directly, whatever language is current, because it plays the
    // caption stored when the entry was added.
    const QString englishPrint = UIStrings::table().cell(lang::English, 212).remove(QLatin1Char('&'));
    // Three entries for the same command, differing only in caption: its English text, none, and
    // one of the user's own.
    ASSERT_TRUE(LinkBar::save(store(), {{QStringLiteral("1"), 24, englishPrint, {}, {}},
                                        {QStringLiteral("2"), 24, QString(), {}, {}},
                                        {QStringLiteral("3"), 24, QStringLiteral("My print"), {}, {}}}));
    chosenLanguage = lang::Estonian;
    ASSERT_TRUE(run("cmdToolsChangeLanguage"));
    // The entries were saved behind the window's back, so the bar knows them only after a reload.
    main->ReloadLinkBar();
    const QString estonianPrint = text(212).remove(QLatin1Char('&')) + QLatin1Char(' ');
    // If both languages had the same caption, the comparison below would prove nothing.
    ASSERT_NE(estonianPrint.trimmed(), englishPrint);
    EXPECT_EQ(linkTexts(), QStringList({estonianPrint, estonianPrint, QStringLiteral("My print ")}));
    // No reload follows this switch: the language command itself has to re-caption the buttons.
    chosenLanguage = lang::Finnish;
    ASSERT_TRUE(run("cmdToolsChangeLanguage"));
    const QString finnishPrint = text(212).remove(QLatin1Char('&')) + QLatin1Char(' ');
    EXPECT_EQ(linkTexts(), QStringList({finnishPrint, finnishPrint, QStringLiteral("My print ")}));
}

QEL_SERVFUNC_BACKENDS(MainCommandsTest);

// The stored text keeps name, value and children of each entry in order; a
// new entry is named one above the highest number.
TEST(LinkBarText, EntriesReadBackAsWritten)
{
    // The captions hold characters that a line-based text form could trip over: an equals sign,
    // square brackets and a line break. Empty fields must come back empty, and the names leave a
    // gap between 2 and 7.
    const std::vector<LinkBarEntry> entries{
        {QStringLiteral("1"), 1110, QStringLiteral("Invoices = open [all]"), QStringLiteral("form_doc"),
         QStringLiteral("17")},
        {QStringLiteral("2"), 24, QString(), QString(), QString()},
        {QStringLiteral("7"), 306, QStringLiteral("Save\now"), QString(), QString()},
    };
    const std::vector<LinkBarEntry> back = LinkBar::fromText(LinkBar::toText(entries));
    // Fatal, because the loop indexes both lists by the same position.
    ASSERT_EQ(back.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(back[i].name, entries[i].name);
        EXPECT_EQ(back[i].index, entries[i].index);
        EXPECT_EQ(back[i].caption, entries[i].caption);
        EXPECT_EQ(back[i].imageKey, entries[i].imageKey);
        EXPECT_EQ(back[i].parameter, entries[i].parameter);
    }
    // The gap is not filled: 1, 2 and 7 give 8, not 3. With no entries, or only a name that is no
    // number, counting starts at 1.
    EXPECT_EQ(LinkBar::nextName(entries), QStringLiteral("8"));
    EXPECT_EQ(LinkBar::nextName({}), QStringLiteral("1"));
    EXPECT_EQ(LinkBar::nextName({{QStringLiteral("x"), 1, {}, {}, {}}}), QStringLiteral("1"));
    EXPECT_TRUE(LinkBar::fromText(QStringLiteral("  ")).empty());
}

// With Shift held a button runs a related command in place of its own. The last pair shows that a
// command without an alternate is returned unchanged.
TEST(LinkBarText, ShiftRunsTheAlternates)
{
    const std::vector<std::pair<const char*, const char*>> cases{
        {"cmdRowFilterBySel", "cmdExRowFilterBySel"}, {"cmdFilterBySel", "cmdExFilterBySel"},
        {"cmdDataSave", "cmdDataSaveFast"},           {"cmdFilterRemove", "cmdFilterUndo"},
        {"cmdFilePrint", "cmdFilePrint"},
    };
    for (const auto& [from, to] : cases)
        EXPECT_EQ(LinkBar::shiftAlternate(QString::fromLatin1(from)), QString::fromLatin1(to));
}

// The remote-help button opens web addresses only; it never starts a program.
TEST(SupportContactsTest, RemoteHelpOpensWebAddressesOnly)
{
    struct Case {
        const char* setting;
        bool maker;
        const char* expected;   // nullptr: the button is disabled
    };
    const std::vector<Case> cases{
        {"https://help.acme.example/start", false, "https://help.acme.example/start"},
        {"help.acme.example", false, "http://help.acme.example"},
        {"", false, nullptr},
        {"", true, "https://www.kovare.example/remote-help"},
        {"C:\\tools\\help.exe", true, nullptr},
        {"\\\\server\\share\\help.exe", false, nullptr},
        {"help.exe --connect", false, nullptr},
        {"file:///usr/bin/xterm", false, nullptr},
        {"support@acme.example", false, nullptr},
    };
    for (const Case& c : cases) {
        SupportContacts contacts;
        contacts.remoteHelp = QString::fromLatin1(c.setting);
        contacts.makerSupport = c.maker;
        const std::optional<QUrl> url = contacts.remoteHelpAddress();
        // fromLatin1(nullptr) yields a null string, which equals the QString() used when there is
        // no address, so one comparison serves both kinds of case.
        EXPECT_EQ(url ? url->toString() : QString(), QString::fromLatin1(c.expected)) << c.setting;
    }
}

}  // namespace
