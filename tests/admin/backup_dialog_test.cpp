// The backup and restore dialogs of a database file: the external command's
// placeholders as a table (one pass per argument, no shell), the defaults
// read and stored, the checks of OK, a backup and a restore clicked through,
// and a stored command asked about once per user before it first runs. The
// restore driven by typing and clicks: a zip of a foreign file refused
// before its question with the database open, a restored database that does
// not open put back and told, a dialog whose database closed ending instead
// of acting, and the backup log carried into the restored database.
#include "admin_fixture.h"

#include "admin/database/backup_command.h"
#include "admin/database/backup_dialog.h"
#include "admin/database/database_upgrade.h"
#include "admin/database/file_backup.h"
#include "admin/database/repair_dialog.h"
#include "admin/database/restore_dialog.h"
#include "admin/database/zip_archive.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_texts.h"
#include "components/dataserver/server/connection.h"
#include "shared/msgbox.h"
#include "qstring_print.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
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
    // The file typed into the restore dialog's box as a user does.
    static void typeFile(RestoreDialog& r, const QString& file)
    {
        QLineEdit* edit = r.fileBox()->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, file);
    }
    QByteArray hashOfDb() const
    {
        QFile f(db);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
    }
    int late() const
    {
        return rawValue(db, QStringLiteral("SELECT COUNT(*) FROM GRCompany WHERE Code = 'LATE'")).toInt();
    }
    // A backup in which the administrator's password is the clerk's; the
    // live database has his own again afterwards, and a company the backup
    // lacks.
    QString backupWithAnotherPassword()
    {
        const QString own = rawValue(db, QStringLiteral("SELECT PasswordHash FROM QELUser WHERE Name = 'Admin'")).toString();
        dstest::rawExec(db, QStringLiteral("UPDATE QELUser SET PasswordHash = (SELECT PasswordHash FROM QELUser WHERE "
                                           "Name = 'clerk') WHERE Name = 'Admin'"));
        const QString archive = folder + QStringLiteral("other-password.zip");
        EXPECT_EQ(filebackup::backup(AdminDatabase::instance().server(), db, archive), QString());
        dstest::rawExec(db, QStringLiteral("UPDATE QELUser SET PasswordHash = '%1' WHERE Name = 'Admin'").arg(own));
        dstest::rawExec(db, QStringLiteral("INSERT INTO GRCompany (Code, Name) VALUES ('LATE', 'After the backup')"));
        // The fixture's second connection would hold the file.
        admin->Disconnect();
        return archive;
    }
    // The restore's reopening: the program's open, counted in reopened.
    std::function<bool()> countedOpen()
    {
        return [this] {
            ++reopened;
            return open().isEmpty();
        };
    }
    QStringList setAside() const
    {
        return QDir(QFileInfo(db).absolutePath()).entryList({QStringLiteral("*.before-restore-*")});
    }
    QString folder;
    QStringList started;
    int reopened = 0;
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
    // The restored database's log holds the backups made after its copy
    // (once each): the next restore proposes them, and the open finds a
    // backup of today.
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELBackupLog WHERE FileName IN ('%1', '%2')").arg(older, newer)).toInt(),
              2);
    RestoreDialog again(AdminDatabase::instance(), [] { return false; }, nullptr, day);
    ASSERT_EQ(again.fileBox()->count(), 2);
    EXPECT_EQ(again.fileBox()->itemText(0), newer);
    EXPECT_EQ(upgrade::lastBackup(AdminDatabase::instance().server()).date(), QDate::currentDate());
}

TEST_P(BackupDialogTest, AForeignZipIsRefusedBeforeTheQuestionAndTheDatabaseStaysOpen)
{
    const QString other = path(QStringLiteral("Other.sqlite"));
    dstest::rawExec(other, QStringLiteral("CREATE TABLE t (x)"));
    const QString zip = folder + QStringLiteral("foreign.zip");
    ASSERT_EQ(ziparchive::writeSingle(other, QStringLiteral("Other.sqlite"), zip), QString());
    const QByteArray before = hashOfDb();
    RestoreDialog r(AdminDatabase::instance(), countedOpen(), nullptr, day);
    r.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&r));
    // OK twice: refused each time, nothing asked before, nothing closed.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ScriptedAnswers answers;
        answers.answer({answer::OK});
        typeFile(r, zip);
        QTest::mouseClick(r.okButton(), Qt::LeftButton);
        EXPECT_EQ(answers.asked(),
                  QStringList{adminText(420) + QStringLiteral("\r\n") + adminText(admintext::RestoreNotQel, {zip})});
        EXPECT_TRUE(r.isVisible());
        EXPECT_TRUE(AdminDatabase::instance().isOpen());
        EXPECT_EQ(hashOfDb(), before);
    }
    EXPECT_EQ(reopened, 0);
    EXPECT_EQ(setAside(), QStringList());
}

TEST_P(BackupDialogTest, ARestoredDatabaseThatDoesNotOpenIsPutBackAndTold)
{
    const QString archive = backupWithAnotherPassword();
    RestoreDialog r(AdminDatabase::instance(), countedOpen(), nullptr, day);
    r.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&r));
    typeFile(r, archive);
    ScriptedAnswers answers;
    // Are you sure; the logon's refusal on the restored database; the failure.
    answers.answer({answer::Yes, answer::OK, answer::OK});
    QTest::mouseClick(r.okButton(), Qt::LeftButton);
    ASSERT_EQ(answers.asked().size(), 3);
    EXPECT_EQ(answers.asked()[0], adminText(417));
    EXPECT_EQ(answers.asked()[2],
              adminText(420) + QStringLiteral("\r\n") + adminText(admintext::RestorePutBack, {QString()}).trimmed());
    EXPECT_FALSE(answers.asked().contains(adminText(421)));
    EXPECT_EQ(reopened, 2);
    // The old database is back and open, the dialog on it for another choice.
    EXPECT_TRUE(AdminDatabase::instance().isOpen());
    EXPECT_TRUE(r.isVisible());
    EXPECT_EQ(late(), 1);
    EXPECT_EQ(setAside(), QStringList());
}

TEST_P(BackupDialogTest, NoDialogActsOnAClosedDatabase)
{
    const QString archive = backupWithAnotherPassword();
    // Neither the restored database nor the old one opens again: the
    // dialog ends, and OK once more does nothing.
    RestoreDialog r(AdminDatabase::instance(), [] { return false; }, nullptr, day);
    r.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&r));
    typeFile(r, archive);
    {
        ScriptedAnswers answers;
        answers.answer({answer::Yes, answer::OK});
        QTest::mouseClick(r.okButton(), Qt::LeftButton);
        ASSERT_EQ(answers.asked().size(), 2);
        EXPECT_EQ(answers.asked()[0], adminText(417));
        EXPECT_TRUE(answers.asked()[1].startsWith(adminText(420)));
    }
    EXPECT_FALSE(AdminDatabase::instance().isOpen());
    EXPECT_FALSE(r.isVisible());
    {
        ScriptedAnswers none;
        EXPECT_FALSE(r.runChosen());
    }
    // The old file was put back all the same.
    EXPECT_EQ(late(), 1);

    // The other dialogs of the page, made on the open database, do nothing
    // once it closed: OK ends them.
    ASSERT_EQ(open(), QString());
    BackupDialog b(AdminDatabase::instance(), nullptr, day);
    b.commandBox()->setChecked(false);
    b.fileBox()->setText(folder + QStringLiteral("never.zip"));
    RepairDialog repair(AdminDatabase::instance().server(), false);
    b.show();
    repair.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&repair));
    AdminDatabase::instance().close();
    ScriptedAnswers none;
    QTest::mouseClick(b.okButton(), Qt::LeftButton);
    QTest::mouseClick(repair.okButton(), Qt::LeftButton);
    EXPECT_FALSE(b.isVisible());
    EXPECT_FALSE(repair.isVisible());
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("never.zip")));
    EXPECT_FALSE(repair::run(AdminDatabase::instance(), false, nullptr));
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
