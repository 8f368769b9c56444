// The logon window against real databases (SQLite and the test run's
// PostgreSQL cluster): passwords, disabled users, out-of-date structures,
// attempt counting, silent mode, the history and the single-session check
// between two processes.
#include "client/shell/logon.h"

#include "../data/servfunc_fixture.h"

#include "client/data/sessions.h"
#include "client/shell/history.h"
#include "client/shell/shelltexts.h"
#include "components/dataserver/schema/schema.h"
#include "shared/settings.h"
#include "shared/uistrings.h"

#include <QtCore/QDate>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QUuid>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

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
    QELLogon& window(const QString& switches, bool answerBoxes = true)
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
        line.parse(QLatin1Char('"') + m_db + QStringLiteral("\" ") + switches);
        m_windows.back()->load(line, StartContext());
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
    EXPECT_EQ(w.dataSourceBox()->currentText(), m_db);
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
    EXPECT_EQ(next.dataSourceBox()->itemText(0), m_db);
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
