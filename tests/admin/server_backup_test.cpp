// Backups of a database on a server beyond pg_dump at hand: the nightly jobs
// of pgAgent (their steps run as the agent would, the rows they are written
// as), the server folder picker with and without the server's file rights,
// a dump read from the server's machine in pieces, and the look of the
// dialogs' server rows and the picker in every language.
#include "admin_fixture.h"
#include "look.h"
#include "pg_cluster.h"
#include "pg_server.h"

#include "admin/database/backup_dialog.h"
#include "admin/database/backup_jobs.h"
#include "admin/database/pg_backup.h"
#include "admin/database/pg_tools.h"
#include "admin/database/restore_dialog.h"
#include "admin/database/server_folder_picker.h"
#include "admin/shell/admin_texts.h"
#include "shared/msgbox.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::admin;

namespace {

// Runs a script through the shell as pgAgent runs a batch step.
pgtools::Run runBatch(const QString& script, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    // The script travels as one argument of sh -c, so Qt splits nothing and the shell alone parses
    // it. What a test sees of quoting is therefore the shell's own reading.
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    pgtools::Run r;
    r.started = p.waitForStarted();
    // Minus one waits without limit. The default of thirty seconds could cut off a real pg_dump
    // and leave its exit code unread.
    p.waitForFinished(-1);
    // A crash is a process that ended without exiting by itself. A script that exits with 3 is not
    // one; that shows in exitCode.
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.output = QString::fromUtf8(p.readAllStandardOutput());
    r.errors = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Makes the missing folders of the path first, so callers can name a file in a folder that does
// not exist yet. The file is closed, and so flushed, when f goes out of scope on return.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // ASSERT needs a function returning void and leaves just this helper: the calling test goes
    // on, with the failure recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A click on a check box's own box, where a user clicks it.
void clickBox(QCheckBox* box)
{
    // Six pixels from the left edge at half height lands on the box itself. The middle of a check
    // box stretched wide can lie beyond its text, where a click does not toggle it.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
}

// A file that cannot be opened gives the same empty array as an empty file, so compare the result
// with contents known not to be empty.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Apart from the first, each name holds something the shell or SQL reads specially. The two with
// touch would leave a file called hacked in the working folder if the shell ever ran them, and the
// tests look for that file.
const char* const kHostileNames[] = {"plain", "it's", "a b", "$(touch hacked)", "`touch hacked`", "semi;colon",
                                     "back\\slash", "new\nline", "'';--", "\"quoted\""};

}  // namespace

// Sends each name through a real shell and compares what comes back, then checks the SQL literals
// against written-out results.
TEST(BackupJobs, TypedNamesStayOneWordOfTheShellAndOneLiteral)
{
    QTemporaryDir dir;
    for (const char* raw : kHostileNames) {
        const QString name = QString::fromUtf8(raw);
        SCOPED_TRACE(raw);
        // The cd comes first so that a name run as a command would leave hacked in this folder,
        // where it is looked for. printf repeats its format for further words, so "a b" split in
        // two would come back as "ab" and fail the comparison.
        const pgtools::Run r = runBatch(QStringLiteral("cd %1 && printf %s %2").arg(backupjobs::shellQuoted(dir.path()),
                                                                                       backupjobs::shellQuoted(name)));
        EXPECT_TRUE(r.ok()) << r.errors.toStdString();
        EXPECT_EQ(r.output, name);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("hacked"))));
    }
    // A quote is doubled and a backslash stays as it is. The text '';-- has two quotes, which
    // become four, and the opening quote makes five in front of the semicolon.
    struct Case {
        const char* text;
        const char* literal;
    } cases[] = {{"plain", "'plain'"}, {"it's", "'it''s'"}, {"'';--", "''''';--'"}, {"back\\slash", "'back\\slash'"}};
    for (const Case& c : cases)
        EXPECT_EQ(backupjobs::sqlLiteral(QString::fromUtf8(c.text)), QString::fromUtf8(c.literal)) << c.text;
}

TEST(BackupJobs, TwoJobsOnAlternateNightsAtOneAndNoneOnMonday)
{
    // In order: the database, the port, the host (here a socket folder) and the folder of the
    // server's tools. The checks below find all four again in the code of the first step.
    const ds::QELConnect::ServerPlace place{QStringLiteral("shop"), QStringLiteral("5433"), QStringLiteral("/run/pg"),
                                            QStringLiteral("/usr/lib/postgresql/15/bin")};
    const auto jobs = backupjobs::plan(QStringLiteral("/bak/shop.bak"), place, QStringLiteral("qela_shop"));
    // Fatal, because the loop below indexes both jobs.
    ASSERT_EQ(jobs.size(), 2u);
    // EKR runs on Tuesday, Thursday and Saturday, TNL on Sunday, Wednesday and Friday. No night
    // has both, so the two files never come from the same night and one of them is always the
    // older.
    struct Case {
        const char* name;
        const char* file;
        std::vector<bool> weekdays;   // from Sunday
    } cases[] = {
        {"QEL backup EKR - shop", "/bak/shop.bak.EKR", {false, false, true, false, true, false, true}},
        {"QEL backup TNL - shop", "/bak/shop.bak.TNL", {true, false, false, true, false, true, false}},
    };
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& job = jobs[i];
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(job.name, QString::fromUtf8(c.name));
        EXPECT_EQ(job.category, QStringLiteral("QEL Maintenance"));
        EXPECT_EQ(job.weekdays, c.weekdays);
        // Counted from Sunday, index 1 is Monday. Checked apart from the table, so a wrong table
        // cannot hide it.
        EXPECT_FALSE(job.weekdays[1]);
        // One flag per minute of the hour and per hour of the day. With minute 0 and hour 1 set
        // the job starts at 01:00; comparing whole vectors also proves that no other time is set
        // and that the lengths are 60 and 24.
        std::vector<bool> minutes(60, false), hours(24, false);
        minutes[0] = true;
        hours[1] = true;
        EXPECT_EQ(job.minutes, minutes);
        EXPECT_EQ(job.hours, hours);
        ASSERT_EQ(job.steps.size(), 2u);
        EXPECT_TRUE(job.steps[0].batch);
        EXPECT_TRUE(job.steps[0].code.contains(QStringLiteral("'/usr/lib/postgresql/15/bin/pg_dump'")));
        // Two layers of quoting: the connection string puts its own quotes round each value, and
        // the whole option is then quoted once more for the shell. Leaving out the outer layer
        // would let the shell eat the inner quotes.
        EXPECT_TRUE(job.steps[0].code.contains(backupjobs::shellQuoted(
            QStringLiteral("--dbname=host='/run/pg' port='5433' dbname='shop'"))))
            << job.steps[0].code.toStdString();
        // The spaces on both sides show that the role is a word of its own in the command.
        EXPECT_TRUE(job.steps[0].code.contains(QStringLiteral(" '--role=qela_shop' "))) << job.steps[0].code.toStdString();
        // The second step is SQL, not shell: it names the database it runs in, and the file stands
        // in it as an SQL literal with the job's tag at the end.
        EXPECT_FALSE(job.steps[1].batch);
        EXPECT_EQ(job.steps[1].database, QStringLiteral("shop"));
        EXPECT_TRUE(job.steps[1].code.contains(QLatin1Char('\'') + QString::fromUtf8(c.file) + QLatin1Char('\'')));
    }
}

TEST(BackupJobs, TheDumpStepWritesTheFileWholeUnderAnyNameOrNotAtAll)
{
    // A pg_dump of the test's own: prints its arguments one a line, writes
    // the file named by --file, and fails when told to.
    QTemporaryDir dir;
    const QString fake = dir.filePath(QStringLiteral("pg_dump"));
    // Each argument is written with a NUL after it, since a name may itself hold a new line. The
    // arguments are recorded before the failure check, and the dump file is written after it, so a
    // run told to fail exits with 3 without touching the file named by --file.
    writeFile(fake, "#!/bin/sh\n"
                    "for a; do printf '%s\\0' \"$a\"; done > \"$QEL_ARGS\"\n"
                    "[ -n \"$QEL_FAIL\" ] && exit 3\n"
                    "for a; do case $a in --file=*) printf dump > \"${a#--file=}\";; esac; done\n");
    // The step starts the tool by its path in the folder given as the tools' place, so the script
    // must be executable.
    QFile(fake).setPermissions(QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    for (const char* raw : kHostileNames) {
        SCOPED_TRACE(raw);
        const QString db = QString::fromUtf8(raw);
        // The hostile name becomes part of the file name too, and "out " adds a space to every
        // one. A slash would mean a subfolder, so it is replaced, in a copy because replace
        // changes its string.
        const QString file = dir.filePath(QStringLiteral("out ") + QString(db).replace(QLatin1Char('/'), QLatin1Char('_')));
        const ds::QELConnect::ServerPlace place{db, QStringLiteral("5432"), QStringLiteral("/run/pg"), dir.path()};
        // The role is a name read from the catalogue: as hostile as any.
        const auto jobs = backupjobs::plan(file, place, db);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QEL_ARGS"), dir.filePath(QStringLiteral("args")));
        const pgtools::Run r = runBatch(jobs[0].steps[0].code, env);
        ASSERT_TRUE(r.ok()) << r.errors.toStdString();
        EXPECT_EQ(readFile(file + QStringLiteral(".EKR")), QByteArray("dump"));
        // The tool is given the name ending in .part, and the contents end up under .EKR once it
        // has succeeded. Nothing may remain under the working name.
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".EKR.part")));
        // The NUL after the last argument leaves an empty piece at the end, which is skipped. An
        // argument that was itself empty would be skipped as well and show up as a wrong count.
        const QStringList args =
            QString::fromUtf8(readFile(dir.filePath(QStringLiteral("args")))).split(QChar(0), Qt::SkipEmptyParts);
        // Fatal, because the arguments are picked by position below: the role third, the file
        // fourth, the connection last.
        ASSERT_EQ(args.size(), 5);
        EXPECT_EQ(args[2], QStringLiteral("--role=") + db);
        EXPECT_EQ(args[3], QStringLiteral("--file=") + file + QStringLiteral(".EKR.part"));
        // The expected value is built by the program's own connectionString, so this checks that
        // the string survives the shell unchanged, whatever the database is called.
        EXPECT_EQ(args[4],
                  QStringLiteral("--dbname=") + pgtools::connectionString({{QStringLiteral("host"), QStringLiteral("/run/pg")},
                                                                          {QStringLiteral("port"), QStringLiteral("5432")},
                                                                          {QStringLiteral("dbname"), db}}));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("hacked"))));
    }
    // A failed dump leaves the last night's file as it was.
    const QString file = dir.filePath(QStringLiteral("kept.bak"));
    writeFile(file + QStringLiteral(".TNL"), "last night");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QEL_ARGS"), dir.filePath(QStringLiteral("args")));
    env.insert(QStringLiteral("QEL_FAIL"), QStringLiteral("1"));
    // The port and the host are left empty here: a plan can be made without them. The second job
    // is the TNL one, which matches the file prepared above.
    const auto jobs = backupjobs::plan(file, {QStringLiteral("shop"), QString(), QString(), dir.path()}, QStringLiteral("shop"));
    // With QEL_FAIL set the tool exits with 3, and the step has to pass the failure on: an agent
    // that saw success would go on to record a backup that was not made.
    EXPECT_FALSE(runBatch(jobs[1].steps[0].code, env).ok());
    EXPECT_EQ(readFile(file + QStringLiteral(".TNL")), QByteArray("last night"));
}

namespace admintest {

// A database on the test cluster opened by the program as an administrator
// whose login is this test's own (the server's file rights are given to a
// login, which every database of the cluster shares).
class ServerBackupTest : public AdminDbTest {
protected:
    void SetUp() override
    {
        AdminDbTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone. Without
        // this check the lines below would run on a database that was never made.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Roles belong to the whole cluster, so the name is random to keep tests from meeting. The
        // number is padded to eight hex digits: 255 would give files000000ff.
        user = QStringLiteral("files%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        addUser(admin, user, QStringLiteral("pw"), true);
        // open answers with the error text, so an empty string means the database is open.
        ASSERT_EQ(open(user, QStringLiteral("pw")), QString());
        // Just the path; the folder itself is made by makeServerFolder or by the test that writes
        // into it.
        serverFolder = path(QStringLiteral("srv"));
    }
    // The data source has the server before the last backslash and the database after it. Without
    // a backslash lastIndexOf gives -1, the start becomes 0 and the whole text is the name.
    QString dbName() const { return db.mid(db.lastIndexOf(QLatin1Char('\\')) + 1); }
    std::shared_ptr<ds::QELConnect> connection() const { return AdminDatabase::instance().connection(); }
    void grantServerFiles()
    {
        // Two kinds of right are needed. Membership in pg_read_server_files opens paths outside
        // the server's own data folder, while PostgreSQL by default leaves running these functions
        // to superusers. A grant goes to one overload, so the argument types have to be spelled
        // out.
        dstest::rawExec(db, QStringLiteral("GRANT pg_read_server_files TO %1").arg(user));
        for (const char* f : {"pg_ls_dir(text, boolean, boolean)", "pg_stat_file(text, boolean)",
                              "pg_read_binary_file(text, bigint, bigint)"})
            dstest::rawExec(db, QStringLiteral("GRANT EXECUTE ON FUNCTION pg_catalog.%1 TO %2").arg(QLatin1String(f), user));
    }
    // pgAgent in a database of this test's own beside the company's (as
    // the server's postgres database holds it), which the option makes the
    // jobs' database.
    void installPgAgent()
    {
        // CREATE DATABASE needs a session in some other database, hence the superuser's connection
        // to postgres. The steps keep their order: the extension goes into the new database, and
        // the option names it for dialogs opened afterwards.
        const QString name = pgtest::newDatabaseName(QStringLiteral("jobs"));
        pgtest::superuser(QStringLiteral("postgres"))->exec(QStringLiteral("CREATE DATABASE %1").arg(name), {});
        jobsDb = pgtest::serverPrefix() + name;
        dstest::rawExec(jobsDb, QStringLiteral("CREATE EXTENSION IF NOT EXISTS pgagent"));
        connection()->WriteOption(0, QStringLiteral("Backup"), QStringLiteral("JobDatabase"), Variant(name));
    }
    void grantJobs()
    {
        // Needs jobsDb, so installPgAgent comes first. The extension's tables must also exist by
        // then: a grant on all tables of a schema covers those present at that moment, not later
        // ones.
        dstest::rawExec(jobsDb, QStringLiteral("GRANT USAGE ON SCHEMA pgagent TO %1").arg(user));
        dstest::rawExec(jobsDb, QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA pgagent TO %1").arg(user));
        // The ids of new rows come from sequences, and taking the next value needs a right of its
        // own beside INSERT on the table.
        dstest::rawExec(jobsDb, QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA pgagent TO %1").arg(user));
    }
    // The test's folder and what is made in it readable by the server's
    // process, which may run as another user of the machine.
    void openToTheServer(const QString& file)
    {
        // Climbs from the file to the test's folder and opens every level, since a folder that
        // cannot be entered hides all below it. For srv/Z/deeper that is deeper, Z, srv and the
        // test's folder. A path outside the test's folder ends the climb at once, so it cannot run
        // on at the root.
        for (QString p = file;; p = QFileInfo(p).absolutePath()) {
            const bool folder = QFileInfo(p).isDir();
            // A file gets rw-r--r--, a folder rwxr-xr-x: on a folder the execute bit is the right
            // to pass through it.
            QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther
                                         | (folder ? QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther : QFile::Permissions()));
            if (p == m_dir.path() || !p.startsWith(m_dir.path()))
                break;
        }
    }
    // The folders and files the picker is shown: srv with Z, empty, b.bak, A.bak.
    void makeServerFolder()
    {
        // The entry below Z lets a test tell a folder not yet read from an empty one. The names
        // mix capitals and small letters so that the order in the tree means something.
        QDir().mkpath(serverFolder + QStringLiteral("/Z/deeper"));
        QDir().mkpath(serverFolder + QStringLiteral("/empty"));
        writeFile(serverFolder + QStringLiteral("/b.bak"), "b");
        writeFile(serverFolder + QStringLiteral("/A.bak"), "a");
        for (const char* p : {"/Z/deeper", "/empty", "/b.bak", "/A.bak"})
            openToTheServer(serverFolder + QLatin1String(p));
    }
    static QStringList childTexts(QTreeWidgetItem* node)
    {
        QStringList out;
        // A null node, as from a path that was not found, gives an empty list, so the comparison
        // fails instead of the test crashing.
        for (int i = 0; node && i < node->childCount(); ++i)
            out << node->child(i)->text(0);
        return out;
    }
    static void click(ServerFolderPicker& picker, QTreeWidgetItem* node)
    {
        // Scrolled into view first, because the item's rectangle is in viewport coordinates and an
        // item out of sight would be clicked outside the widget. For the same reason the click
        // goes to the viewport and not to the tree.
        picker.tree()->scrollToItem(node);
        QTest::mouseClick(picker.tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          picker.tree()->visualItemRect(node).center());
    }
    QString jobRows() const
    {
        // One row for each job: name, class, weekdays, hour, minute and the steps as
        // name=kind@database. array_positions counts from one, so 01:00 reads as {2} for the hour
        // and {1} for the minute. Jobs and steps are sorted by name, which makes the text fit for
        // an exact comparison.
        return rawRows(jobsDb, QStringLiteral(
                               "SELECT j.jobname, c.jclname, s.jscweekdays::text, "
                               "array_positions(s.jschours, true)::text, array_positions(s.jscminutes, true)::text, "
                               "(SELECT string_agg(jstname || '=' || jstkind || '@' || jstdbname, ',' ORDER BY jstname) "
                               "FROM pgagent.pga_jobstep WHERE jstjobid = j.jobid) "
                               "FROM pgagent.pga_job j JOIN pgagent.pga_jobclass c ON c.jclid = j.jobjclid "
                               "JOIN pgagent.pga_schedule s ON s.jscjobid = j.jobid ORDER BY j.jobname"),
                       QStringLiteral("|"));
    }

    // The schedule ticked in the dialog: the file typed, run, the question
    // answered and the jobs written.
    static void runScheduled(BackupDialog& d, const QString& file)
    {
        // The schedule box must already be ticked. The text is set after that, since ticking
        // rewrites the proposed name.
        d.fileBox()->setText(file);
        // The answers are laid down before the run because the dialog asks from inside runChosen.
        // The list asked for at the end proves that there were two messages, in this order, and no
        // third.
        ScriptedAnswers answers;
        answers.answer({answer::Yes, answer::OK});
        EXPECT_TRUE(d.runChosen());
        EXPECT_EQ(answers.asked(), (QStringList{adminText(413), adminText(406)}));
    }
    // The jobs written by the dialog as a user does it, into the file.
    void scheduleJobs(const QString& file)
    {
        BackupDialog d(AdminDatabase::instance(), nullptr, QDate(2024, 1, 31));
        // Shown before the click, so that the box is laid out and clickBox has a true height to
        // aim at.
        d.show();
        d.commandBox()->setChecked(false);
        clickBox(d.scheduleBox());
        runScheduled(d, file);
    }
    // The steps of a job ("EKR" or "TNL") as written for the agent.
    QStringList jobSteps(const QString& tag) const
    {
        // Sorted by name, so the first entry is Step 1, the shell script, and the second is Step
        // 2, the SQL. The tag is matched with the job name's fixed beginning, and the database
        // after it is left open.
        return dstest::rawColumn(
            jobsDb, QStringLiteral("SELECT jstcode FROM pgagent.pga_jobstep s JOIN pgagent.pga_job j ON j.jobid = s.jstjobid "
                               "WHERE j.jobname LIKE 'QEL backup %1%' ORDER BY jstname").arg(tag));
    }
    // A batch step as the agent runs it: the server's superuser, on its
    // machine, with its own place of the server (this login may not read
    // the socket folder).
    static pgtools::Run runAsAgent(const QString& step)
    {
        // The step's connection string names no user, so the client library takes PGUSER; PGHOST
        // likewise fills in a host the step does not name.
        QProcessEnvironment env = pgtools::toolEnvironment(QString());
        env.insert(QStringLiteral("PGUSER"), pgtest::cluster().user);
        env.insert(QStringLiteral("PGHOST"), pgtest::cluster().socket);
        // The folder of the tool found here goes in front of the rest of PATH, so a step that
        // calls pg_dump by its bare name gets this one and not another installed on the machine.
        env.insert(QStringLiteral("PATH"), QStringLiteral("%1:%2").arg(
                                               QFileInfo(pgtools::findTool(QStringLiteral("pg_dump"), 15)).absolutePath(),
                                               qEnvironmentVariable("PATH")));
        return runBatch(step, env);
    }

    QString user;
    QString serverFolder;
    QString jobsDb;   // the data source of the jobs' database
};

}  // namespace admintest
using namespace admintest;

TEST_P(ServerBackupTest, PickerWithoutTheServersFileRightsSaysWhyAndTakesATypedPath)
{
    ServerFolderPicker picker;
    EXPECT_FALSE(picker.createTree(connection()));
    // isHidden tells whether the label itself was hidden. isVisible would be false for every child
    // here, since the picker is not shown yet.
    EXPECT_FALSE(picker.refusalLabel()->isHidden());
    for (const char* lacking : {"pg_read_server_files", "pg_ls_dir", "pg_stat_file", "pg_read_binary_file"})
        EXPECT_TRUE(picker.refusalLabel()->text().contains(QLatin1String(lacking))) << lacking;
    EXPECT_FALSE(picker.tree()->isEnabled());
    picker.show();
    // Without the tree the box still takes a path, and the leading space must not keep it from
    // being accepted.
    QTest::keyClicks(picker.fileBox(), QStringLiteral(" /var/backups/x.bak"));
    QTest::mouseClick(picker.okButton(), Qt::LeftButton);
    EXPECT_TRUE(picker.result());
    EXPECT_EQ(picker.text().trimmed(), QStringLiteral("/var/backups/x.bak"));
    // The server refuses a read of its files as well.
    EXPECT_NE(pgbackup::fetchServerFile(connection(), QStringLiteral("/etc/hostname"), path(QStringLiteral("copy"))),
              QString());
}

TEST_P(ServerBackupTest, PickerListsTheServersFoldersLazilyWithTheRights)
{
    // The rights and the folder have to be there before createTree, which reports at once whether
    // the server's files may be read.
    grantServerFiles();
    makeServerFolder();
    ServerFolderPicker picker;
    ASSERT_TRUE(picker.createTree(connection()));
    EXPECT_TRUE(picker.refusalLabel()->isHidden());
    picker.setFileMode(true);
    // Spaces around the path must not keep the tree from opening along it; the file name below
    // comes out without them.
    picker.setText(QStringLiteral("  ") + serverFolder + QStringLiteral("/x.bak "));
    picker.show();
    EXPECT_EQ(picker.fileName(), QStringLiteral("x.bak"));
    // Opened along the path; x.bak does not exist, so its folder is chosen.
    QTreeWidgetItem* srv = picker.nodeOf(serverFolder);
    ASSERT_TRUE(srv);
    EXPECT_EQ(picker.tree()->currentItem(), srv);
    // Folders come before files, and capitals do not count within each group: sorted by character
    // code, Z would stand before empty.
    EXPECT_EQ(childTexts(srv), (QStringList{QStringLiteral("empty"), QStringLiteral("Z"), QStringLiteral("A.bak"),
                                            QStringLiteral("b.bak")}));
    // Not listed before it is opened.
    QTreeWidgetItem* z = picker.nodeOf(serverFolder + QStringLiteral("/Z"));
    ASSERT_TRUE(z);
    EXPECT_EQ(z->childCount(), 0);
    // The arrow is shown although there are no children yet, as the folder's contents are unknown
    // until it is opened.
    EXPECT_EQ(z->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    struct Case {
        const char* node;
        const char* text;
    } cases[] = {
        {"/Z", "/Z/x.bak"},       // a folder keeps the file name
        {"/A.bak", "/A.bak"},     // a file is the path
        {"/empty", "/empty/x.bak"},
    };
    // The order of the cases matters. After A.bak has been clicked, the next folder still gets
    // x.bak: choosing an existing file does not replace the name kept from the typed path.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        QTreeWidgetItem* node = picker.nodeOf(serverFolder + QLatin1String(c.node));
        ASSERT_TRUE(node);
        click(picker, node);
        EXPECT_EQ(picker.text(), serverFolder + QLatin1String(c.text));
    }
    QTreeWidgetItem* empty = picker.nodeOf(serverFolder + QStringLiteral("/empty"));
    // Opening reads the folder. Nothing is found, so the arrow that stood for unknown contents
    // goes away.
    empty->setExpanded(true);
    EXPECT_EQ(empty->childCount(), 0);
    EXPECT_EQ(empty->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
    // Typing a path opens the tree along it.
    picker.fileBox()->clear();
    // Cleared first, as keyClicks adds to what is there. The keys arrive one by one, so the tree
    // also meets every unfinished path on the way and has to end on the right folder.
    QTest::keyClicks(picker.fileBox(), serverFolder + QStringLiteral("/Z/deeper"));
    EXPECT_EQ(picker.tree()->currentItem(), picker.nodeOf(serverFolder + QStringLiteral("/Z/deeper")));
    // The node found earlier is still valid and has now been filled, since the path led through
    // it.
    EXPECT_EQ(childTexts(z), QStringList{QStringLiteral("deeper")});
    // Cancel leaves the caller's box as it was.
    QTest::mouseClick(picker.findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    EXPECT_FALSE(picker.result());
}

TEST_P(ServerBackupTest, ADumpOnTheServersMachineIsReadInPieces)
{
    grantServerFiles();
    const QString dump = path(QStringLiteral("srv/night.bak"));
    ASSERT_EQ(pgbackup::backup(AdminDatabase::instance().server(), db, {pgtest::cluster().user, QString()}, dump),
              QString());
    // The dump was written by the test's process, and the server's may be another user, so it has
    // to be opened before it is fetched.
    openToTheServer(dump);
    const QByteArray original = readFile(dump);
    // Larger than one piece of 4096 bytes, so at least two reads are needed. A dump of 10000 bytes
    // would come as 4096, 4096 and 1808, and a lost or repeated piece would show in the
    // comparison.
    ASSERT_GT(original.size(), 4096);
    const QString copy = path(QStringLiteral("copy.bak"));
    EXPECT_EQ(pgbackup::fetchServerFile(connection(), dump, copy, 4096), QString());
    EXPECT_EQ(readFile(copy), original);
    // A file that does not exist and a folder in place of a file both have to end in an error
    // text.
    for (const QString& missing : {path(QStringLiteral("srv/none.bak")), path(QStringLiteral("srv"))})
        EXPECT_NE(pgbackup::fetchServerFile(connection(), missing, copy, 4096), QString()) << missing.toStdString();
}

TEST_P(ServerBackupTest, NightlyJobsAreGreyedWithTheReasonUntilTheLoginMayAddThem)
{
    // The cases build on each other and must stay in this order: the second installs pgAgent, and
    // the third grants rights in the database the second made.
    struct Case {
        const char* what;
        std::function<void()> before;
        const char* reason;   // "" when the box may be ticked
    } cases[] = {
        {"no pgAgent", [] {}, "CREATE EXTENSION pgagent"},
        {"pgAgent, no rights", [this] { installPgAgent(); }, "pgagent.pga_job"},
        {"rights to add jobs", [this] { grantJobs(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        // Made anew in each case and after its preparation, so it meets the server as that case
        // left it.
        BackupDialog d(AdminDatabase::instance(), nullptr, QDate(2024, 1, 31));
        d.show();
        EXPECT_TRUE(d.scheduleBox()->isVisible());
        const bool refused = *c.reason != 0;
        EXPECT_EQ(d.scheduleBox()->isEnabled(), !refused);
        // The dialog has been shown, so isVisible can be relied on here.
        EXPECT_EQ(d.scheduleReason()->isVisible(), refused);
        if (refused) {
            EXPECT_TRUE(d.scheduleReason()->text().contains(QLatin1String(c.reason))) << d.scheduleReason()->text().toStdString();
        }
        // The box follows the backup box.
        d.backupBox()->setChecked(false);
        // In the first two cases the box was already grey; it is the last one that proves the link
        // between the two boxes.
        EXPECT_FALSE(d.scheduleBox()->isEnabled());
    }
}

TEST_P(ServerBackupTest, NightlyJobsReplaceTheirNamesakesAndTheirStepsBackUpAndRecord)
{
    installPgAgent();
    grantJobs();
    // A quote and a space in the name try the shell quoting of the first step and the SQL literal
    // of the second at once.
    const QString file = path(QStringLiteral("jobs/it's night.bak"));
    // The second round writes the same jobs over those of the first. The rows compared after the
    // loop would show four jobs if the old ones were kept.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The fixed day makes the date in the proposed name known: 31 January 2024 gives
        // _20240131.
        BackupDialog d(AdminDatabase::instance(), nullptr, QDate(2024, 1, 31));
        d.show();
        d.commandBox()->setChecked(false);
        const QString proposed = d.fileBox()->text();
        ASSERT_TRUE(proposed.contains(QStringLiteral("_20240131")));
        clickBox(d.scheduleBox());
        ASSERT_TRUE(d.scheduleBox()->isChecked());
        // Ticked: the date leaves the name, the command and Save default rest.
        EXPECT_EQ(d.fileBox()->text(), QString(proposed).remove(QStringLiteral("_20240131")));
        EXPECT_FALSE(d.saveDefaultButton()->isEnabled());
        EXPECT_FALSE(d.commandLine()->isEnabled());
        // Unticked, everything has to return, the date in the name included. The third click
        // leaves the box ticked for the run.
        clickBox(d.scheduleBox());
        EXPECT_EQ(d.fileBox()->text(), proposed);
        EXPECT_TRUE(d.saveDefaultButton()->isEnabled());
        clickBox(d.scheduleBox());
        runScheduled(d, file);
    }
    // Hides the member of the same name from here on: db is the bare database name, while this->db
    // is still the data source that the raw calls need.
    const QString db = dbName();
    // Kind b is a batch step and has no database after the @; kind s is SQL and runs in the
    // company's database.
    EXPECT_EQ(jobRows(), QStringLiteral("QEL backup EKR - %1|QEL Maintenance|{f,f,t,f,t,f,t}|{2}|{1}|Step 1=b@,Step 2=s@%1,"
                                        "QEL backup TNL - %1|QEL Maintenance|{t,f,f,t,f,t,f}|{2}|{1}|Step 1=b@,Step 2=s@%1")
                             .arg(db));
    // The option keeps the name as typed, without a tag; the tags belong to the two jobs.
    EXPECT_EQ(connection()->ReadOption(0, QStringLiteral("Backup"), QStringLiteral("EveryDayBackup"), Variant()).toText(), file);

    // Step 1 as the agent runs it (the server's superuser, on its machine).
    const QStringList steps = jobSteps(QStringLiteral("EKR"));
    ASSERT_EQ(steps.size(), 2);
    const pgtools::Run dumped = runAsAgent(steps[0]);
    ASSERT_TRUE(dumped.ok()) << dumped.errors.toStdString();
    const QString night = file + QStringLiteral(".EKR");
    // With --list pg_restore prints the archive's table of contents without connecting to a
    // server, which is enough to tell whose dump it is.
    const pgtools::Run list = pgtools::run(pgtools::findTool(QStringLiteral("pg_restore"), 15), {QStringLiteral("--list"), night}, QString());
    EXPECT_TRUE(pgtools::isSuiteDump(list.output)) << list.errors.toStdString();
    // Hidden files are listed too, so a working file left behind under any name would be found.
    EXPECT_EQ(QDir(path(QStringLiteral("jobs"))).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(night).fileName()});
    // Step 2 as the agent runs it, in this database.
    for (const QString& statement : steps[1].split(QStringLiteral(";\n"), Qt::SkipEmptyParts))
        dstest::rawExec(this->db, statement);
    // The quote in the path is doubled by hand, because the statement is put together as text.
    EXPECT_EQ(rawValue(this->db, QStringLiteral("SELECT COUNT(*) FROM QELBackupLog WHERE FileName = '%1' AND Kind = 'pgagent'")
                                     .arg(QString(night).replace(QLatin1Char('\''), QStringLiteral("''"))))
                  .toInt(),
              1);
    // Here the full name with the tag is recorded, unlike the name kept for the schedule above.
    EXPECT_EQ(connection()->ReadOption(0, QStringLiteral("Backup"), QStringLiteral("LastBackup"), Variant()).toText(), night);
    EXPECT_TRUE(QDateTime::fromString(
                    connection()->ReadOption(0, QStringLiteral("Backup"), QStringLiteral("LastBackupTime"), Variant()).toText(),
                    Qt::ISODate)
                    .isValid());
}

TEST_P(ServerBackupTest, TheNightlyDumpHoldsNoArchivePasswordAndRestoresAsBefore)
{
    installPgAgent();
    grantJobs();
    // The archive's route as its creation leaves it: the owner role's
    // mapping holds the archive login's password; that login has the
    // owner's rights. The administrator's session cannot read the mapping.
    const QString owner = rawValue(db, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'UserRole'")).toString();
    // A role of the whole cluster again, hence the random part.
    const QString routeLogin = QStringLiteral("qela_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    QString secret;
    // Four times eight hex digits make 32 characters, far too many to turn up in the dump by
    // chance, so finding them can only mean the password was written.
    for (int i = 0; i < 4; ++i)
        secret += QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    // The order is that of the dependencies: the server needs the extension, the grant needs the
    // new role, and the mapping needs the server.
    for (const QString& sql :
         {QStringLiteral("CREATE EXTENSION IF NOT EXISTS postgres_fdw"),
          QStringLiteral("CREATE SERVER qel_archive FOREIGN DATA WRAPPER postgres_fdw OPTIONS (dbname 'elsewhere')"),
          QStringLiteral("CREATE ROLE %1 LOGIN").arg(routeLogin),
          QStringLiteral("COMMENT ON ROLE %1 IS 'QEL archive login'").arg(routeLogin),
          QStringLiteral("GRANT \"%1\" TO %2").arg(owner, routeLogin),
          QStringLiteral("CREATE USER MAPPING FOR \"%1\" SERVER qel_archive OPTIONS (user '%2', password '%3')")
              .arg(owner, routeLogin, secret)})
        dstest::rawExec(db, sql);
    // A marker row: it is looked for in the dump and again after the restore.
    dstest::rawExec(db, QStringLiteral("INSERT INTO GRCompany (Code, Name) VALUES ('NIGHT', 'Dumped at night')"));

    // The same role as a superuser's backup at hand chooses, where the
    // mapping can be read.
    pgtools::Link super(pgtools::toolParams(ds::parsePgDataSource(db), pgtest::cluster().user), QString());
    ASSERT_TRUE(super.ok()) << super.error().toStdString();
    // dumpRole asks its questions through the function it is handed, so here they go over the
    // superuser's link and not over the administrator's session.
    EXPECT_EQ(pgbackup::dumpRole([&super](const QString& sql) { return super.value(sql); }, pgbackup::Dumper::ThisLogin),
              routeLogin);

    const QString file = path(QStringLiteral("jobs/night.bak"));
    scheduleJobs(file);
    const QStringList steps = jobSteps(QStringLiteral("TNL"));
    ASSERT_EQ(steps.size(), 2);
    // The administrator's session, which cannot read the mapping, has to arrive at the same role
    // as the superuser did above.
    EXPECT_TRUE(steps[0].contains(backupjobs::shellQuoted(QStringLiteral("--role=") + routeLogin))) << steps[0].toStdString();
    const pgtools::Run dumped = runAsAgent(steps[0]);
    ASSERT_TRUE(dumped.ok()) << dumped.errors.toStdString();
    const QString night = file + QStringLiteral(".TNL");
    // Written to standard output as a script, without a database, so the whole text of the backup
    // can be searched.
    const pgtools::Run sql = pgtools::run(pgtools::findTool(QStringLiteral("pg_restore"), 15), {QStringLiteral("--file=-"), night}, QString());
    ASSERT_TRUE(sql.ok()) << sql.why().toStdString();
    EXPECT_TRUE(sql.output.contains(QLatin1String("CREATE USER MAPPING"))) << "the route is in the backup";
    // PostgreSQL shows the options of a role's mapping to that role itself or to a superuser.
    // Under --role the dump is made as the route login, which is neither, so the mapping is
    // written without them. Dumping as the owner would put the password in the file.
    EXPECT_FALSE(sql.output.contains(secret)) << "the archive login's password is not";
    EXPECT_TRUE(sql.output.contains(QLatin1String("Dumped at night"))) << "the rows are";

    // Restored as a backup made at hand is: every row back, the route not.
    dstest::rawExec(db, QStringLiteral("DELETE FROM GRCompany WHERE Code = 'NIGHT'"));
    // PostgreSQL neither renames nor drops a database while another session is in it, so the
    // test's own session ends here and the program's in closeDatabase.
    admin->Disconnect();
    pgbackup::RestoreSteps restoreSteps;
    restoreSteps.endOtherSessions = [] { return true; };
    restoreSteps.closeDatabase = [] { AdminDatabase::instance().close(); };
    const pgbackup::RestoreOutcome o = pgbackup::restore(db, {pgtest::cluster().user, QString()}, night, restoreSteps);
    ASSERT_EQ(o.result, pgbackup::Restored::Done) << o.why.toStdString();
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT Name FROM GRCompany WHERE Code = 'NIGHT'")).toString(),
              QStringLiteral("Dumped at night"));
    // The mapping came back without its password and could not serve, so the restore must not
    // leave the server object either.
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM pg_foreign_server WHERE srvname = 'qel_archive'")).toInt(), 0);
    // The restore keeps the former database under the name in aside. It is dropped from a session
    // in the restored one, as a database cannot be dropped from within.
    dstest::rawExec(db, QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(o.aside));
}

TEST_P(ServerBackupTest, NoToTheQuestionChangesNothing)
{
    installPgAgent();
    grantJobs();
    BackupDialog d(AdminDatabase::instance(), nullptr, QDate(2024, 1, 31));
    d.show();
    clickBox(d.scheduleBox());
    d.commandBox()->setChecked(false);
    // A name without a folder brings the question 423 first, and Yes to it leads on to 413; a full
    // path goes straight to 413. Every row ends in No, at each point where the user can turn back.
    struct Case {
        const char* file;
        std::vector<int32_t> answers;
        QStringList asked;
    } cases[] = {
        {"night.bak", {answer::No}, {adminText(423)}},
        {"night.bak", {answer::Yes, answer::No}, {adminText(423), adminText(413)}},
        {"/bak/night.bak", {answer::No}, {adminText(413)}},
    };
    for (const Case& c : cases) {
        d.fileBox()->setText(QString::fromUtf8(c.file));
        ScriptedAnswers answers;
        for (int32_t a : c.answers)
            answers.answer({a});
        EXPECT_FALSE(d.runChosen());
        EXPECT_EQ(answers.asked(), c.asked);
    }
    // Counted once after all the cases, so a job written by any of them would show.
    EXPECT_EQ(rawValue(jobsDb, QStringLiteral("SELECT COUNT(*) FROM pgagent.pga_job")).toInt(), 0);
}

TEST_P(ServerBackupTest, ServerRowsAndThePickerLookWholeInEveryLanguage)
{
    makeServerFolder();
    // This round has to come before the grants below: they last for the rest of the test, and the
    // refusals could not be shown after them.
    for (const qeltest::look::Look& look : qeltest::look::everyLook()) {
        SCOPED_TRACE(look.code);
        qeltest::look::LookScope scope(look);
        {
            // Refused: the reasons shown.
            BackupDialog backup(AdminDatabase::instance());
            qeltest::look::lookAt(look, &backup, QStringLiteral("admin-backup-server-refused"));
            ServerFolderPicker picker;
            picker.createTree(connection());
            qeltest::look::lookAt(look, &picker, QStringLiteral("admin-server-picker-refused"));
        }
    }
    grantServerFiles();
    installPgAgent();
    grantJobs();
    for (const qeltest::look::Look& look : qeltest::look::everyLook()) {
        SCOPED_TRACE(look.code);
        qeltest::look::LookScope scope(look);
        BackupDialog backup(AdminDatabase::instance());
        backup.scheduleBox()->setChecked(true);
        qeltest::look::lookAt(look, &backup, QStringLiteral("admin-backup-server"));
        RestoreDialog restore(AdminDatabase::instance(), [] { return true; });
        qeltest::look::lookAt(look, &restore, QStringLiteral("admin-restore-server"));
        ServerFolderPicker picker;
        picker.createTree(connection());
        // The tree opens along the path, so the picture shows it filled and with a folder chosen.
        picker.setText(serverFolder + QStringLiteral("/Z"));
        qeltest::look::lookAt(look, &picker, QStringLiteral("admin-server-picker"));
    }
}

// The fixture is parameterised by backend, and this suite runs on PostgreSQL alone: pgAgent and
// the server file functions belong to it.
INSTANTIATE_TEST_SUITE_P(Backends, ServerBackupTest, ::testing::Values(qel::ds::dbkind::PostgreSQL), dstest::backendName);
