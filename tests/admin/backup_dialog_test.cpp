// The backup and restore dialogs of a database file: the external command's
// placeholders as a table (one pass per argument, no shell), the defaults
// read and stored, the checks of OK, a backup and a restore clicked through,
// and a stored command asked about once per user before it first runs.
#include "admin_fixture.h"

#include "admin/database/backup_command.h"
#include "admin/database/backup_dialog.h"
#include "admin/database/restore_dialog.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_texts.h"
#include "components/dataserver/server/connection.h"
#include "shared/msgbox.h"
#include "qstring_print.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace qel;
using namespace qel::admin;
using dstest::rawValue;

TEST(BackupCommand, PlaceholdersAreReplacedInsideEachArgumentInOnePass)
{
    backupcommand::Values v;
    v.backupFile = QStringLiteral("/bak/shop_20240131.zip");
    v.database = QStringLiteral("/data/shop.sqlite");
    v.databaseName = QStringLiteral("shop.sqlite");
    backupcommand::Values odd = v;
    odd.backupFile = QStringLiteral("/bak/100%b %D.zip");
    struct Case {
        const char* line;
        const backupcommand::Values* values;
        QStringList expected;
    } cases[] = {
        {"/tools/copy.sh %B %b %D %d", &v,
         {"/tools/copy.sh", "/bak/shop_20240131.zip", "shop_20240131.zip", "/data/shop.sqlite", "shop.sqlite"}},
        // Quotes group an argument; the placeholder works inside it.
        {"\"/my tools/copy\" \"to %B\" --name=%d", &v, {"/my tools/copy", "to /bak/shop_20240131.zip", "--name=shop.sqlite"}},
        // No second file: %W and %w stand for nothing.
        {"cp %W%w %B", &v, {"cp", "", "/bak/shop_20240131.zip"}},
        // Unknown ones and a lone percent stay; %% is one percent sign.
        {"run %x 50% %%B", &v, {"run", "%x", "50%", "%B"}},
        // A value is never read for placeholders again.
        {"copy %B", &odd, {"copy", "/bak/100%b %D.zip"}},
        // What a shell would take as a second command is an argument here.
        {"echo %d; rm -rf /", &v, {"echo", "shop.sqlite;", "rm", "-rf", "/"}},
        {"   ", &v, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(backupcommand::expand(QString::fromUtf8(c.line), *c.values), c.expected);
    }
}

TEST(BackupCommand, ProgramPartAndQuotedProgram)
{
    struct Case {
        const char* line;
        const char* program;
    } cases[] = {
        {"  /tools/copy.sh %B", "/tools/copy.sh"},
        {"\"/my tools/copy\" %B", "/my tools/copy"},
        {"\"/unclosed %B", ""},
        {"/bin/true", "/bin/true"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(backupcommand::programOf(QString::fromUtf8(c.line)), QString::fromUtf8(c.program)) << c.line;
    EXPECT_EQ(backupcommand::quotedProgram(QStringLiteral("/my tools/copy")), QStringLiteral("\"/my tools/copy\""));
    EXPECT_EQ(backupcommand::quotedProgram(QStringLiteral("/tools/copy")), QStringLiteral("/tools/copy"));
}

namespace admintest {

class BackupDialogTest : public AdminDbTest {
protected:
    void SetUp() override
    {
        AdminDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(open(), QString());
        folder = path(QStringLiteral("bak")) + QLatin1Char('/');
        QDir().mkpath(folder);
    }
    QString option(const QString& category, const QString& name) const
    {
        return rawValue(db, QStringLiteral("SELECT OptValue FROM QELOption WHERE IDQELUser = 0 AND Category = '%1' AND "
                                           "Name = '%2'")
                                .arg(category, name))
            .toString();
    }
    void store(const QString& category, const QString& name, const QString& value)
    {
        admin->Connection()->WriteOption(0, category, name, Variant(value));
    }
    // The starter of the dialog's command, keeping what it was given.
    BackupDialog::Starter recorder()
    {
        return [this](const QString& program, const QStringList& args, QString*) {
            started << (QStringList{program} + args).join(QLatin1Char('|'));
            return true;
        };
    }
    QString folder;
    QStringList started;
    const QDate day{2024, 1, 31};
};

}  // namespace admintest
using namespace admintest;

TEST_P(BackupDialogTest, OpensWithTheStoredDefaultsAndSaveDefaultStoresThem)
{
    store(QStringLiteral("Backup"), QStringLiteral("BackupFolder"), folder);
    store(QStringLiteral("Backup"), QStringLiteral("NoQELDefaultBackup"), QStringLiteral("1"));
    store(QStringLiteral("Backup"), QStringLiteral("RunCmdAfterBackup"), QStringLiteral("1"));
    store(QStringLiteral("Backup"), QStringLiteral("CommandText"), QStringLiteral("  /bin/true %B  "));
    BackupDialog d(AdminDatabase::instance(), nullptr, day);
    EXPECT_EQ(d.fileBox()->text(), folder + QStringLiteral("test_20240131.zip"));
    EXPECT_FALSE(d.backupBox()->isChecked());
    EXPECT_TRUE(d.commandBox()->isChecked());
    EXPECT_EQ(d.commandLine()->text(), QStringLiteral("/bin/true %B"));
    EXPECT_FALSE(d.scheduleBox()->isVisible());

    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    for (QCheckBox* box : {d.backupBox(), d.commandBox()}) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    }
    EXPECT_TRUE(d.backupBox()->isChecked());
    EXPECT_FALSE(d.commandBox()->isChecked());
    d.fileBox()->setText(QStringLiteral("  ") + path(QStringLiteral("other/x.zip")) + QStringLiteral(" "));
    d.commandLine()->setText(QStringLiteral(" /bin/echo %b "));
    QTest::mouseClick(d.saveDefaultButton(), Qt::LeftButton);
    EXPECT_EQ(option(QStringLiteral("Backup"), QStringLiteral("NoQELDefaultBackup")), QStringLiteral("0"));
    EXPECT_EQ(option(QStringLiteral("Backup"), QStringLiteral("RunCmdAfterBackup")), QStringLiteral("0"));
    EXPECT_EQ(option(QStringLiteral("Backup"), QStringLiteral("CommandText")), QStringLiteral("/bin/echo %b"));
    EXPECT_EQ(option(QStringLiteral("Backup"), QStringLiteral("BackupFolder")), path(QStringLiteral("other/")));
    EXPECT_EQ(d.fileBox()->text(), path(QStringLiteral("other/x.zip")));
    EXPECT_TRUE(d.isVisible());
}

TEST_P(BackupDialogTest, OkRefusesWhatCannotRun)
{
    struct Case {
        bool backup, command;
        const char* file;
        const char* line;
        int text;
    } cases[] = {
        {false, false, "x.zip", "/bin/true", 397},
        {false, true, "x.zip", "  ", 398},
        {true, false, "  ", "", 399},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptedAnswers answers;
        answers.answer({answer::OK});
        BackupDialog d(AdminDatabase::instance(), nullptr, day);
        d.setStarter(recorder());
        d.backupBox()->setChecked(c.backup);
        d.commandBox()->setChecked(c.command);
        d.fileBox()->setText(QString::fromUtf8(c.file));
        d.commandLine()->setText(QString::fromUtf8(c.line));
        EXPECT_FALSE(d.runChosen());
        EXPECT_EQ(answers.asked(), QStringList{adminText(c.text)});
        EXPECT_EQ(started, QStringList());
    }
}

TEST_P(BackupDialogTest, OkBacksUpThenRunsTheCommandAskingAboutAStoredOneOnce)
{
    store(QStringLiteral("Backup"), QStringLiteral("BackupFolder"), folder);
    store(QStringLiteral("Backup"), QStringLiteral("RunCmdAfterBackup"), QStringLiteral("1"));
    store(QStringLiteral("Backup"), QStringLiteral("CommandText"), QStringLiteral("/tools/copy %B %d"));
    const QString archive = folder + QStringLiteral("test_20240131.zip");
    const QString ran = QStringLiteral("/tools/copy|") + archive + QStringLiteral("|test.qeldb");
    {
        // The stored command is shown first; No runs nothing, the backup stays.
        ScriptedAnswers answers;
        answers.answer({answer::OK, answer::No});
        BackupDialog d(AdminDatabase::instance(), nullptr, day);
        d.setStarter(recorder());
        d.show();
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
        ASSERT_EQ(answers.asked().size(), 2);
        EXPECT_EQ(answers.asked()[0], adminText(404));
        EXPECT_TRUE(answers.asked()[1].contains(archive));
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(QFileInfo::exists(archive));
        EXPECT_EQ(started, QStringList());
    }
    {
        // The archive exists: asked to replace it; then the command, Yes.
        ScriptedAnswers answers;
        answers.answer({answer::Yes, answer::OK, answer::Yes});
        BackupDialog d(AdminDatabase::instance(), nullptr, day);
        d.setStarter(recorder());
        d.show();
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
        EXPECT_EQ(answers.asked().size(), 3);
        EXPECT_EQ(answers.asked().value(0), adminText(401));
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(started, QStringList{ran});
    }
    {
        // Confirmed once by this user: it runs without a question.
        started.clear();
        ScriptedAnswers answers;
        answers.answer({answer::Yes, answer::OK});
        BackupDialog d(AdminDatabase::instance(), nullptr, day);
        d.setStarter(recorder());
        EXPECT_TRUE(d.runChosen());
        EXPECT_EQ(answers.asked(), (QStringList{adminText(401), adminText(404)}));
        EXPECT_EQ(started, QStringList{ran});
    }
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELBackupLog WHERE FileName = '%1'").arg(archive)).toInt(), 3);
}

TEST_P(BackupDialogTest, RestoreDialogProposesTheLoggedBackupsAndRestoresOne)
{
    const QString older = folder + QStringLiteral("older.zip");
    const QString newer = folder + QStringLiteral("newer.zip");
    {
        ScriptedAnswers answers;
        answers.answer({answer::OK, answer::OK});
        BackupDialog d(AdminDatabase::instance(), nullptr, day);
        d.commandBox()->setChecked(false);
        d.fileBox()->setText(older);
        ASSERT_TRUE(d.runChosen());
        dstest::rawExec(db, QStringLiteral("INSERT INTO GRCompany (Code, Name) VALUES ('MID', 'Between the backups')"));
        d.fileBox()->setText(newer);
        ASSERT_TRUE(d.runChosen());
    }
    dstest::rawExec(db, QStringLiteral("INSERT INTO GRCompany (Code, Name) VALUES ('LATE', 'After the backups')"));
    int reopened = 0;
    RestoreDialog r(AdminDatabase::instance(), [&] {
        ++reopened;
        admin = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
        return open().isEmpty();
    }, nullptr, day);
    ASSERT_EQ(r.fileBox()->count(), 2);
    EXPECT_EQ(r.fileBox()->itemText(0), newer);
    EXPECT_EQ(r.fileBox()->itemText(1), older);
    EXPECT_EQ(r.fileBox()->currentText(), newer);
    r.fileBox()->setCurrentIndex(1);
    ScriptedAnswers answers;
    answers.answer({answer::Yes, answer::OK});
    // The fixture's second connection would hold the file: it goes first.
    admin->Disconnect();
    EXPECT_TRUE(r.runChosen());
    EXPECT_EQ(answers.asked(), (QStringList{adminText(417), adminText(421)}));
    EXPECT_EQ(reopened, 1);
    EXPECT_TRUE(AdminDatabase::instance().isOpen());
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM GRCompany WHERE Code IN ('MID', 'LATE')")).toInt(), 0);
}

TEST_P(BackupDialogTest, RestoreCommandMustEndWell)
{
    struct Case {
        int exitCode;
        bool ok;
    } cases[] = {{0, true}, {3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exitCode);
        ScriptedAnswers answers;
        answers.answer({answer::OK});
        RestoreDialog r(AdminDatabase::instance(), [] { return true; }, nullptr, day);
        r.restoreBox()->setChecked(false);
        r.commandBox()->setChecked(true);
        r.commandLine()->setText(QStringLiteral("/tools/check %D"));
        QStringList ran;
        r.setRunner([&](const QString& program, const QStringList& args, QString*) {
            ran << (QStringList{program} + args).join(QLatin1Char('|'));
            return c.exitCode;
        });
        EXPECT_EQ(r.runChosen(), c.ok);
        EXPECT_EQ(ran, QStringList{QStringLiteral("/tools/check|") + db});
        EXPECT_EQ(answers.asked().size(), c.ok ? 0 : 1);
        if (!c.ok) {
            EXPECT_TRUE(answers.asked().value(0).startsWith(adminText(407)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, BackupDialogTest, ::testing::Values(qel::ds::dbkind::SQLite), dstest::backendName);
