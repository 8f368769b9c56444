// The logon window against real databases (SQLite and the test run's
// PostgreSQL cluster): passwords, disabled users, out-of-date structures,
// attempt counting, silent mode, the history and the single-session check
// between two processes.
#include "client/shell/logon/logon.h"

#include "../data/servfunc_fixture.h"

#include "client/data/sessions.h"
#include "client/runtime/tracewindow.h"
#include "client/shell/logon/history.h"
#include "client/shell/mainwin/menutable.h"
#include "client/shell/shellservices.h"
#include "client/shell/shelltexts.h"
#include "components/dataserver/core/schema.h"
#include "shared/qeltrace.h"
#include "shared/qttexts.h"
#include "shared/settings.h"
#include "shared/templatebuild.h"
#include "shared/uistrings.h"

#include <QtCore/QDate>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace qel;

namespace {

struct Asked {
    QString prompt;
    int32_t style;
};

class LogonWindowTest : public sftest::ServFuncTest {
protected:
    void SetUp() override
    {
        ServFuncTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_settings = std::make_unique<QELSettings>(QStringLiteral("QEL logon ") + QUuid::createUuid().toString(QUuid::Id128));
        m_settings->setUser(QStringLiteral("Default"));
        QtTexts::follow();
        UIStrings::setUILanguage(3);
    }

    void TearDown() override
    {
        for (auto& w : m_windows)
            w->unload();
        m_windows.clear();
        Sessions::clear();
        ServFuncTest::TearDown();
    }

    // A logon window loaded with the command line that follows the data source.
    QELLogon& window(const QString& switches, bool answerBoxes = true, const StartContext& context = StartContext())
    {
        return windowWithLine(QLatin1Char('"') + m_db + QStringLiteral("\" ") + switches, answerBoxes, context);
    }
    // A logon window loaded with a whole command line (its data source, or none).
    QELLogon& windowWithLine(const QString& commandLine, bool answerBoxes = true,
                             const StartContext& context = StartContext())
    {
        QELLogon::Host host;
        if (answerBoxes)
            host.msgBox = [this](const QString& prompt, int32_t style, const QString&) {
                asked.push_back({prompt, style});
                return boxAnswer;
            };
        host.ctrlShiftDown = [this] { return ctrlShift; };
        m_windows.push_back(std::make_unique<QELLogon>(host, m_settings.get()));
        CommandLine line;
        line.parse(commandLine);
        m_windows.back()->load(line, context);
        return *m_windows.back();
    }

    QString text(int id) const { return UIStrings::GetUIString(id); }
    QString lastPrompt() const { return asked.empty() ? QString() : asked.back().prompt; }
    void outOfDate() { raw(QStringLiteral("UPDATE QELDBInfo SET Value = '0' WHERE Name = 'StructureVersion'")); }
    QString structureVersion() { return rawText(QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'StructureVersion'")); }

    std::unique_ptr<QELSettings> m_settings;
    std::vector<std::unique_ptr<QELLogon>> m_windows;
    std::vector<Asked> asked;
    int32_t boxAnswer = 1;
    bool ctrlShift = false;
};

TEST_P(LogonWindowTest, RightPasswordLogsOnAndRemembersTheSource)
{
    if (IsSkipped())
        return;
    QELLogon& w = window(QStringLiteral("-u Admin -p secret -n b"));
    EXPECT_EQ(w.dataSourceBox()->source(), m_db);
    EXPECT_TRUE(w.CmdOK_Click()) << lastPrompt().toStdString();
    EXPECT_TRUE(w.loggedOn());
    EXPECT_TRUE(asked.empty()) << lastPrompt().toStdString();
    EXPECT_FALSE(w.isVisible());
    ASSERT_EQ(Sessions::count(), 1);
    EXPECT_EQ(Sessions::first(), w.session());
    EXPECT_EQ(w.session()->serverID(), 1);
    // The data source heads the history; the user is the last user.
    EXPECT_EQ(DataSourceHistory::read(*m_settings).value(0), m_db);
    EXPECT_EQ(m_settings->User(), QStringLiteral("Admin"));
    // The password is kept nowhere in the settings.
    QFile store(m_settings->fileName());
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    EXPECT_FALSE(store.readAll().contains("secret"));
    EXPECT_FALSE(w.windowTitle().contains(QStringLiteral("secret")));

    // A second start offers the last user and the history.
    QELLogon& next = window(QString());
    EXPECT_EQ(next.userBox()->text(), QStringLiteral("Admin"));
    EXPECT_EQ(next.dataSourceBox()->sources().value(0), m_db);
    EXPECT_EQ(next.dataSourceBox()->itemText(0), DataSourceBox::shortName(m_db));
}

TEST_P(LogonWindowTest, WrongPasswordsCountAndTheThirdEndsTheProgram)
{
    if (IsSkipped())
        return;
    QELLogon& w = window(QStringLiteral("-u Admin -p wrong -n b"));
    bool ended = false;
    QObject::connect(&w, &QELLogon::unloaded, [&] { ended = true; });
    for (int attempt = 1; attempt <= QELLogon::MaxAttempts; ++attempt) {
        EXPECT_FALSE(w.CmdOK_Click());
        EXPECT_EQ(lastPrompt(), text(610));
        EXPECT_EQ(w.failedAttempts(), attempt);
        EXPECT_EQ(ended, attempt == QELLogon::MaxAttempts);
        EXPECT_FALSE(w.logonRunning());
    }
    EXPECT_EQ(Sessions::count(), 0);
    EXPECT_TRUE(DataSourceHistory::read(*m_settings).isEmpty());
}

TEST_P(LogonWindowTest, DisabledUserGetsTheAnswerOfAWrongPassword)
{
    if (IsSkipped())
        return;
    addUser(m_admin, QStringLiteral("Kati"), QStringLiteral("pwOfKati"));
    auto users = std::dynamic_pointer_cast<ds::QELUserAdmin>(m_admin->QELConnect()->Functions());
    const ds::ParamsPtr p = ds::IQELParamsImpl::create();
    p->setItem(QStringLiteral("UserName"), QStringLiteral("Kati"));
    users->Execute(QStringLiteral("Disable"), p);
    QELLogon& w = window(QStringLiteral("-u Kati -p pwOfKati -n b"));
    EXPECT_FALSE(w.CmdOK_Click());
    EXPECT_EQ(lastPrompt(), text(610));
    EXPECT_EQ(w.failedAttempts(), 1);
    // Enabled again, the same password logs on.
    users->Execute(QStringLiteral("Enable"), p);
    EXPECT_TRUE(w.CmdOK_Click()) << lastPrompt().toStdString();
}

TEST_P(LogonWindowTest, OutOfDateStructureWithoutUpgradeIsForAdministrators)
{
    if (IsSkipped())
        return;
    addUser(m_admin, QStringLiteral("Clerk"), QStringLiteral("pwclerk"));
    outOfDate();

    // A plain logon reports the structure.
    QELLogon& plain = window(QStringLiteral("-u Admin -p secret -n b"));
    EXPECT_FALSE(plain.CmdOK_Click());
    EXPECT_EQ(lastPrompt(), text(603));
    EXPECT_EQ(asked.back().style, 48);

    // Ctrl+Shift: an ordinary user is refused ...
    ctrlShift = true;
    QELLogon& clerk = window(QStringLiteral("-u Clerk -p pwclerk -n b"));
    EXPECT_FALSE(clerk.CmdOK_Click());
    EXPECT_EQ(lastPrompt(), ShellText(ShellTextId::OutOfDateAdminOnly));
    EXPECT_EQ(clerk.failedAttempts(), 1);
    EXPECT_EQ(Sessions::count(), 0);

    // ... an administrator is warned and works on the old structure.
    QELLogon& admin = window(QStringLiteral("-u Admin -p secret -n b"));
    EXPECT_TRUE(admin.CmdOK_Click());
    EXPECT_EQ(lastPrompt(), text(603));
    EXPECT_EQ(asked.back().style, 16);
    EXPECT_EQ(structureVersion(), QStringLiteral("0"));
}

TEST_P(LogonWindowTest, UpgradeOfferedWithSwitchR)
{
    if (IsSkipped())
        return;
    outOfDate();
    // Cancel drops the offer: the next try reports the structure plainly.
    boxAnswer = 2;
    QELLogon& w = window(QStringLiteral("-u Admin -p secret -n b -l r"));
    EXPECT_FALSE(w.CmdOK_Click());
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].style, 1 + 64);
    EXPECT_EQ(asked[1].style, 48);
    EXPECT_FALSE(w.logonFlags() & logonflag::Upgrade);

    asked.clear();
    boxAnswer = 1;
    QELLogon& ok = window(QStringLiteral("-u Admin -p secret -n b -l r"));
    EXPECT_TRUE(ok.CmdOK_Click()) << lastPrompt().toStdString();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(structureVersion(), QString::number(ds::Schema::builtIn()->version()));
}

TEST_P(LogonWindowTest, MissingDataSourceIsReported)
{
    if (IsSkipped())
        return;
    QELLogon::Host host;
    host.msgBox = [this](const QString& prompt, int32_t style, const QString&) {
        asked.push_back({prompt, style});
        return 1;
    };
    QELLogon w(host, m_settings.get());
    CommandLine line;
    const QString missing = path(QStringLiteral("missing.qeldb"));
    line.parse(QLatin1Char('"') + missing + QStringLiteral("\" -u Admin -p secret"));
    w.load(line, StartContext());
    EXPECT_FALSE(w.CmdOK_Click());
    EXPECT_EQ(lastPrompt(), text(620) + QStringLiteral(": ") + missing + QStringLiteral("\r\n") + text(614));
}

// A name that is neither a file that exists, a connection file nor
// "server\database" is a database file not found, never a host name.
TEST_P(LogonWindowTest, AMistypedDataSourceIsAFileNotFound)
{
    if (IsSkipped())
        return;
    for (const QString& typed : {QStringLiteral("Demo.sqlitedemo"), QStringLiteral("demo"),
                                 QStringLiteral("localhost:5432")}) {
        asked.clear();
        QELLogon& w = windowWithLine(QLatin1Char('"') + typed + QStringLiteral("\" -u Admin -p secret -n b"));
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(lastPrompt(), ShellText(ShellTextId::DatabaseFileNotFound, {typed})) << typed.toStdString();
        EXPECT_EQ(w.failedAttempts(), 1);
        EXPECT_EQ(Sessions::count(), 0);
        // The data source is what the user corrects.
        EXPECT_TRUE(w.dataSourceBox()->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == w.dataSourceBox());
        w.unload();
    }
}

// At the keyboard: Tab goes data source, user, password, OK; a wrong
// password leaves the focus in the password with its text selected, so
// typing replaces it and Enter logs on.
TEST_P(LogonWindowTest, TabFollowsTheReadingOrderAndAWrongPasswordIsTypedAgain)
{
    if (IsSkipped())
        return;
    QELLogon& w = windowWithLine(QLatin1Char('"') + m_db + QStringLiteral("\" -n b"));
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The last user is filled in: the focus opens in the password.
    EXPECT_EQ(QApplication::focusWidget(), w.passwordBox());

    w.dataSourceBox()->setFocus(Qt::TabFocusReason);
    const QWidget* order[] = {w.userBox(), w.passwordBox(), w.okButton()};
    for (const QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    }

    // Back to the user, typed over, Tab, a wrong password, Enter.
    w.userBox()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.userBox()->selectedText() == w.userBox()->text(); }));
    QTest::keyClicks(w.userBox(), QStringLiteral("Admin"));
    QTest::keyClick(w.userBox(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.passwordBox());
    QTest::keyClicks(w.passwordBox(), QStringLiteral("wrong"));
    QTest::keyClick(w.passwordBox(), Qt::Key_Return);
    EXPECT_EQ(lastPrompt(), text(610));
    EXPECT_EQ(w.failedAttempts(), 1);
    EXPECT_EQ(QApplication::focusWidget(), w.passwordBox());
    EXPECT_EQ(w.passwordBox()->selectedText(), QStringLiteral("wrong"));

    asked.clear();
    QTest::keyClicks(w.passwordBox(), QStringLiteral("secret"));
    QTest::keyClick(w.passwordBox(), Qt::Key_Return);
    EXPECT_TRUE(w.loggedOn()) << lastPrompt().toStdString();
    EXPECT_EQ(w.userBox()->text(), QStringLiteral("Admin"));
}

TEST_P(LogonWindowTest, SilentModeEndsAfterTheFirstFailureWithTheMessageInTheLog)
{
    if (IsSkipped())
        return;
    const QString log = path(QStringLiteral("silent.log"));
    QELLogon& w = window(QStringLiteral("-u Admin -p wrong -l s -o \"") + log + QLatin1Char('"'), false);
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(w.failedAttempts(), 1);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(written.contains(text(610))) << written.toStdString();
    EXPECT_FALSE(written.contains(QStringLiteral("wrong")));
}

TEST_P(LogonWindowTest, SilentLogonSucceedsAndLeavesSilentMode)
{
    if (IsSkipped())
        return;
    const QString log = path(QStringLiteral("silent.log"));
    QELLogon& w = window(QStringLiteral("-u Admin -p secret -n b -l s -o \"") + log + QLatin1Char('"'), false);
    EXPECT_TRUE(w.loggedOn());
    EXPECT_FALSE(UIGlobal::silentMode());
}

// "-l d" traces everything and opens the trace window at once; unattended
// (silent or batch) only the mask is set. The logon tells whether the user
// is an administrator (the Tools menu's trace command is theirs).
TEST_P(LogonWindowTest, TheTraceSwitchOpensTheTraceWindowUnlessNobodyWatches)
{
    if (IsSkipped())
        return;
    const QString log = path(QStringLiteral("silent.log"));
    const struct {
        QString switches;
        bool shown;
        int32_t mask;
    } cases[] = {
        {QStringLiteral("-u Admin -p secret -n b -l d"), true, frmDebug::FullTrace},
        {QStringLiteral("-u Admin -p secret -n b -l ds -o \"") + log + QLatin1Char('"'), false, frmDebug::FullTrace},
        {QStringLiteral("-u Admin -p secret -n b"), false, 0},
    };
    for (const auto& c : cases) {
        frmDebug::unload();
        QELLogon& w = window(c.switches, false);
        EXPECT_EQ(frmDebug::isLoaded() && frmDebug::instance()->isVisible(), c.shown) << c.switches.toStdString();
        EXPECT_EQ(QELTrace::TraceFlags(), c.mask) << c.switches.toStdString();
        w.unload();
        UIGlobal::setSilentMode(false);
    }
    frmDebug::unload();
    QELTrace::SetTraceFlags(0);

    shellValues().administrator = false;
    QELLogon& w = window(QStringLiteral("-u Admin -p secret -n b"));
    ASSERT_TRUE(w.CmdOK_Click()) << lastPrompt().toStdString();
    EXPECT_TRUE(shellValues().administrator);
    EXPECT_TRUE(MenuConditions::afterLogon().administrator);
}

TEST_P(LogonWindowTest, BackupWarning)
{
    if (IsSkipped())
        return;
    QELLogon& none = window(QStringLiteral("-u Admin -p secret"));
    EXPECT_TRUE(none.CmdOK_Click());
    EXPECT_EQ(lastPrompt(), text(719));
    none.unload();

    asked.clear();
    option(QStringLiteral("Backup"), QStringLiteral("LastBackupTime"),
           QDate::currentDate().addDays(-QELLogon::BackupWarningDays).toString(QStringLiteral("dd.MM.yyyy")));
    QELLogon& recent = window(QStringLiteral("-u Admin -p secret"));
    EXPECT_TRUE(recent.CmdOK_Click());
    EXPECT_TRUE(asked.empty());
    recent.unload();

    option(QStringLiteral("Backup"), QStringLiteral("LastBackupTime"),
           QDate::currentDate().addDays(-QELLogon::BackupWarningDays - 1).toString(QStringLiteral("dd.MM.yyyy")));
    QELLogon& old = window(QStringLiteral("-u Admin -p secret"));
    EXPECT_TRUE(old.CmdOK_Click());
    EXPECT_EQ(lastPrompt(), text(719));
}

TEST_P(LogonWindowTest, TheDemoDatabaseIsNotWarnedAboutBackups)
{
    if (IsSkipped())
        return;
    // The mark the demo's build writes, not the database's name, tells.
    markDemoDatabase(*m_admin->QELConnect());
    QELLogon& demo = window(QStringLiteral("-u Admin -p secret"));
    EXPECT_TRUE(demo.CmdOK_Click()) << lastPrompt().toStdString();
    EXPECT_TRUE(asked.empty()) << lastPrompt().toStdString();
}

// The language of a first start is the system's; a stored choice wins, and
// a user without a language option of his own keeps the one he logged on in.
TEST_P(LogonWindowTest, TheFirstLanguageFollowsTheSystemAndAStoredChoiceWins)
{
    if (IsSkipped())
        return;
    const struct {
        int stored;   // the setting "Language" (0: none)
        int system;
        int expected;
    } cases[] = {
        {0, lang::Finnish, lang::Finnish},
        {0, lang::English, lang::English},
        {0, lang::Latvian, lang::Latvian},
        {lang::Estonian, lang::English, lang::Estonian},
        {lang::English, lang::Finnish, lang::English},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << ", system " << c.system);
        m_settings->setUser(QStringLiteral("Default"));
        if (c.stored)
            m_settings->setValue(QStringLiteral("Language"), c.stored);
        else
            m_settings->Delete(QStringLiteral("Language"));
        UIStrings::setUILanguage(c.expected == lang::Estonian ? lang::English : lang::Estonian);
        StartContext context;
        context.systemLanguage = c.system;
        QELLogon& w = window(QStringLiteral("-u Admin -p secret -n b"), true, context);
        EXPECT_EQ(UIStrings::UILanguage(), c.expected);
        EXPECT_EQ(w.windowTitle(), UIStrings::GetUIString(471).trimmed());
        EXPECT_EQ(w.okButton()->text(), UIStrings::GetUIString(4));
        EXPECT_TRUE(w.CmdOK_Click()) << lastPrompt().toStdString();
        EXPECT_EQ(UIStrings::UILanguage(), c.expected);
        w.unload();
    }
}

// The box shows the file's name with the whole path in its tool tip; an
// entry of the history chosen with the arrow key is what the logon opens.
TEST_P(LogonWindowTest, TheDataSourceBoxShowsNamesAndLogsOnToTheChosenEntry)
{
    if (IsSkipped())
        return;
    const QString other = path(QStringLiteral("a folder with a long name/Other company.sqlite"));
    DataSourceHistory::remember(*m_settings, m_db, {});
    DataSourceHistory::remember(*m_settings, other, {m_db});
    QELLogon& w = windowWithLine(QStringLiteral("-u Admin -p secret -n b"));
    DataSourceBox* box = w.dataSourceBox();
    ASSERT_EQ(box->sources(), (QStringList{other, m_db}));
    EXPECT_EQ(box->currentText(), QStringLiteral("Other company.sqlite"));
    EXPECT_EQ(box->toolTip(), other);
    EXPECT_EQ(box->itemData(0, Qt::ToolTipRole).toString(), other);
    EXPECT_EQ(box->source(), other);

    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->source(), m_db);
    EXPECT_EQ(box->toolTip(), m_db);
    EXPECT_TRUE(w.CmdOK_Click()) << lastPrompt().toStdString();
    auto probe = QELDataGlobals::create();
    ASSERT_TRUE(probe->LoadDB(m_db));
    EXPECT_EQ(w.session()->DataBase(), probe->DataBase());
    EXPECT_EQ(DataSourceHistory::read(*m_settings), (QStringList{m_db, other}));
}

// The browse button opens Qt's own file dialog in the program's language,
// offering the database kinds the program opens (no "*.mdb"); the chosen
// file becomes the data source.
TEST_P(LogonWindowTest, TheBrowseButtonOffersTheDatabaseKindsAndTakesTheChosenFile)
{
    if (IsSkipped())
        return;
    QELLogon& w = windowWithLine(QStringLiteral("-u Admin -p secret -n b"));
    UIStrings::setUILanguage(lang::Finnish);
    w.show();
    const QString chosen = path(QStringLiteral("Chosen company.sqlite"));
    ASSERT_TRUE(QFile::copy(m_db, chosen));
    QStringList filters;
    QString lookIn;
    QTimer::singleShot(0, [&] {
        QFileDialog* dialog = w.findChild<QFileDialog*>();
        if (!dialog || !dialog->isVisible())
            return ADD_FAILURE() << "no file dialog";
        filters = dialog->nameFilters();
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("lookInLabel")))
            lookIn = label->text();
        dialog->selectFile(chosen);
        static_cast<QDialog*>(dialog)->accept();
    });
    auto* browse = w.findChild<QPushButton*>(QStringLiteral("cmdBrowse"));
    ASSERT_TRUE(browse);
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_EQ(filters, (QStringList{QStringLiteral("QEL-tietokanta (*.sqlite *.sqlite3 *.db *.qeldb)"),
                                    QStringLiteral("SQLite-tietokanta (*.sqlite *.sqlite3 *.db)"),
                                    QStringLiteral("Yhteystiedosto (*.qeldb)"),
                                    QStringLiteral("Kaikki tiedostot (*)")}));
    EXPECT_EQ(lookIn, QStringLiteral("Lähde:"));   // Qt's own Finnish
    EXPECT_EQ(w.dataSourceBox()->source(), QDir::toNativeSeparators(chosen));
}

// Only a logon to the demo builds it: not a start on another data source,
// neither the logon window's nor the client program's.
TEST_P(LogonWindowTest, TheDemoDatabaseIsBuiltOnlyWhenItIsOpened)
{
    if (IsSkipped())
        return;
    const QString demo = demoDatabasePath();
    QFile::remove(demo);
    QELLogon& elsewhere = window(QStringLiteral("-u Admin -p secret -n b"));
    EXPECT_TRUE(elsewhere.CmdOK_Click()) << lastPrompt().toStdString();
    elsewhere.unload();
    EXPECT_FALSE(QFile::exists(demo));

    QTemporaryDir home;
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    client.setProcessEnvironment(env);
    client.start(QStringLiteral(QEL_CLIENT_PROGRAM),
                 {m_db, QStringLiteral("-u"), QStringLiteral("Admin"), QStringLiteral("-p"), QStringLiteral("wrong"),
                  QStringLiteral("-l"), QStringLiteral("sn"), QStringLiteral("-o"), home.filePath(QStringLiteral("log"))});
    ASSERT_TRUE(client.waitForFinished(60000));
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("data/QEL60DB/Demo.sqlite"))));

    // The demo's own path: built, and the demo administrator logs on.
    QELLogon& onDemo = windowWithLine(QLatin1Char('"') + demo + QStringLiteral("\" -u Admin -p demo -n b"));
    EXPECT_EQ(onDemo.dataSourceBox()->currentText(), QStringLiteral("Demo.sqlite"));
    asked.clear();
    EXPECT_TRUE(onDemo.CmdOK_Click()) << lastPrompt().toStdString();
    EXPECT_TRUE(QFile::exists(demo));
    EXPECT_TRUE(asked.empty()) << lastPrompt().toStdString();
    onDemo.unload();
}

TEST_P(LogonWindowTest, OneSessionPerDatabaseAndUserOnTheMachine)
{
    if (IsSkipped())
        return;
    auto probe = QELDataGlobals::create();
    ASSERT_TRUE(probe->LoadDB(m_db));
    QProcess other;
    other.start(QStringLiteral(QEL_SHELL_CHILD), {probe->DataBase(), QStringLiteral("ADMIN")});
    ASSERT_TRUE(other.waitForStarted());
    ASSERT_TRUE(other.waitForReadyRead(120000));
    ASSERT_EQ(other.readLine().trimmed(), QByteArray("ready"));

    // The same user (without regard to case) on the same database is refused.
    QELLogon& second = window(QStringLiteral("-u Admin -p secret -n b"));
    EXPECT_FALSE(second.CmdOK_Click());
    EXPECT_EQ(lastPrompt(), text(606));
    EXPECT_EQ(second.failedAttempts(), 1);
    // Another user is no conflict.
    addUser(m_admin, QStringLiteral("Clerk"), QStringLiteral("pwclerk"));
    QELLogon& clerk = window(QStringLiteral("-u Clerk -p pwclerk -n b"));
    EXPECT_TRUE(clerk.CmdOK_Click()) << lastPrompt().toStdString();
    clerk.unload();
    // -l n skips the check.
    QELLogon& unchecked = window(QStringLiteral("-u Admin -p secret -n b -l n"));
    EXPECT_TRUE(unchecked.CmdOK_Click()) << lastPrompt().toStdString();
    unchecked.unload();

    other.closeWriteChannel();
    EXPECT_TRUE(other.waitForFinished(120000));
    // Once the other client ended, the logon goes through; it then answers itself.
    QELLogon& after = window(QStringLiteral("-u Admin -p secret -n b"));
    EXPECT_TRUE(after.CmdOK_Click()) << lastPrompt().toStdString();
    EXPECT_TRUE(SingleSession::isTaken(probe->DataBase(), QStringLiteral("admin")));
    after.unload();
    EXPECT_FALSE(SingleSession::isTaken(probe->DataBase(), QStringLiteral("admin")));
}

QEL_DATA_BACKENDS(LogonWindowTest);

}  // namespace
