// Backup and restore of a database on the test cluster through pg_dump and
// pg_restore: the connection handed to the tools, their versions, the
// names the restore makes, round trips, and children killed halfway.
#include "admin_fixture.h"
#include "pg_cluster.h"
#include "raw_db.h"

#include "admin/database/backup_dialog.h"
#include "admin/database/pg_backup.h"
#include "admin/database/pg_tools.h"
#include "admin/database/restore_dialog.h"
#include "admin/database/server_login.h"
#include "admin/shell/admin_texts.h"
#include "shared/msgbox.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::admin;

namespace {

// Joins the pairs in the order they come, so the comparisons below check the order of the keywords
// as well as their values.
QString keywords(const pgtools::Params& params)
{
    QStringList out;
    for (const auto& [k, v] : params)
        out << k + QLatin1Char('=') + v;
    return out.join(QLatin1Char(' '));
}

}  // namespace

TEST(PgTools, ConnectionForTheToolsHasTheLoginAndNoPassword)
{
    // An empty database keeps the one in the source, and a given one replaces it: firm becomes
    // firm_restore_1. A source without a port yields no port keyword, which leaves the choice to
    // the client library.
    struct Case {
        const char* source;
        const char* database;
        const char* expected;
    } cases[] = {
        {"dbhost:5433\\firm", "", "host=dbhost port=5433 dbname=firm user=boss"},
        {"dbhost\\firm", "firm_restore_1", "host=dbhost dbname=firm_restore_1 user=boss"},
        // A connection string: expanded, its password left out.
        {"host=h port=7 dbname=firm password=topsecret sslmode=require", "",
         "dbname=firm host=h port=7 password=topsecret sslmode=require user=boss"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const pgtools::Params p =
            pgtools::toolParams(ds::parsePgDataSource(QString::fromUtf8(c.source)), QStringLiteral("boss"),
                                QString::fromUtf8(c.database));
        QString expected = QString::fromUtf8(c.expected);
        // The table shows where the password would stand among the keywords. Cutting it out leaves
        // "dbname=firm host=h port=7 sslmode=require user=boss" as the text to match.
        expected.remove(QStringLiteral(" password=topsecret"));
        EXPECT_EQ(keywords(p), expected);
        // This string goes on the tool's command line, which other processes of the machine may be
        // able to read.
        EXPECT_FALSE(pgtools::connectionString(p).contains(QStringLiteral("topsecret")));
    }
    // Quotes and backslashes in a value cannot end it early.
    EXPECT_EQ(pgtools::connectionString({{QStringLiteral("dbname"), QStringLiteral("a' host=evil \\")}}),
              QStringLiteral("dbname='a\\' host=evil \\\\'"));
}

TEST(PgTools, VersionsOfTheToolsAndTheirRefusal)
{
    // The major version is the number following the program's name: 15 and not the 12 of the
    // Debian suffix, 9 for 9.6.24, and 17 for a beta with letters right behind the digits. Output
    // without a version gives 0.
    struct Case {
        const char* output;
        int major;
    } cases[] = {
        {"pg_dump (PostgreSQL) 15.18 (Debian 15.18-0+deb12u1)\n", 15},
        {"pg_restore (PostgreSQL) 9.6.24\n", 9},
        {"pg_dump (PostgreSQL) 17beta2\n", 17},
        {"bash: pg_dump: command not found", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pgtools::toolMajor(QString::fromUtf8(c.output)), c.major) << c.output;
    // An empty text means the tool may be used. It has to be at least as new as the server, since
    // pg_dump refuses a server of a later major version.
    EXPECT_EQ(pgtools::versionRefusal(QStringLiteral("/usr/bin/pg_dump"), 15, 15), QString());
    EXPECT_EQ(pgtools::versionRefusal(QStringLiteral("/usr/bin/pg_dump"), 16, 15), QString());
    // 14 is too old for server 15, and 0, the result for unreadable output, is refused the same
    // way. Both texts must name the tool and the version needed.
    for (int tool : {14, 0}) {
        const QString refusal = pgtools::versionRefusal(QStringLiteral("/usr/bin/pg_dump"), tool, 15);
        EXPECT_TRUE(refusal.contains(QStringLiteral("/usr/bin/pg_dump"))) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QStringLiteral("15"))) << refusal.toStdString();
    }
}

TEST(PgTools, TheToolOfTheServersVersionIsFound)
{
    QTemporaryDir root;
    // Builds the layout findTool searches, root/version/bin/tool. The files are empty and merely
    // marked executable, as this test looks them up without running them.
    for (const char* v : {"13", "15", "16"}) {
        const QString bin = root.path() + QLatin1Char('/') + QLatin1String(v) + QStringLiteral("/bin");
        QDir().mkpath(bin);
        QFile f(bin + QStringLiteral("/pg_dump"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    }
    // A folder that is no version, and a version without the tool.
    QDir().mkpath(root.path() + QStringLiteral("/common/bin"));
    QDir().mkpath(root.path() + QStringLiteral("/14/bin"));
    // The exact version comes first, then the next newer one that has the tool: server 14 gets 15,
    // because the folder 14 holds no pg_dump. With nothing newer, server 17 gets the highest
    // found, 16.
    struct Case {
        int server;
        const char* chosen;
    } cases[] = {{13, "13"}, {14, "15"}, {15, "15"}, {16, "16"}, {17, "16"}};
    for (const Case& c : cases)
        EXPECT_EQ(pgtools::findTool(QStringLiteral("pg_dump"), c.server, root.path()),
                  root.path() + QLatin1Char('/') + QLatin1String(c.chosen) + QStringLiteral("/bin/pg_dump"))
            << c.server;
    // No folder here holds pg_restore, so the bare name comes back and the system's search path
    // decides.
    EXPECT_EQ(pgtools::findTool(QStringLiteral("pg_restore"), 15, root.path()), QStringLiteral("pg_restore"));
}

TEST(PgTools, PasswordOnlyInTheChildsEnvironment)
{
    // Set in the test's own process, because that is the environment a child would inherit from.
    qputenv("PGPASSWORD", "inherited");
    qputenv("PGUSER", "someone");
    const QProcessEnvironment with = pgtools::toolEnvironment(QStringLiteral("s3cret"));
    const QProcessEnvironment without = pgtools::toolEnvironment(QString());
    // Both environments are copies taken above, so the variables can go before the checks; a
    // failing check then leaves nothing behind for later tests.
    qunsetenv("PGPASSWORD");
    qunsetenv("PGUSER");
    EXPECT_EQ(with.value(QStringLiteral("PGPASSWORD")), QStringLiteral("s3cret"));
    // An inherited PGUSER must go too: the PostgreSQL client library reads such variables for
    // whatever the connection string leaves out.
    EXPECT_FALSE(with.contains(QStringLiteral("PGUSER")));
    // Without a typed password the variable has to be absent. Leaving the inherited one would log
    // the tool on with a password nobody gave it.
    EXPECT_FALSE(without.contains(QStringLiteral("PGPASSWORD")));
    // The child sees it; its arguments never hold it.
    const pgtools::Run r = pgtools::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf %s \"$PGPASSWORD\"")},
                                        QStringLiteral("s3cret"));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.output, QStringLiteral("s3cret"));
}

// The check reads the table of contents that pg_restore --list prints, so a file can be judged
// before anything is restored from it.
TEST(PgTools, SuiteDumpIsKnownByItsCatalogueTables)
{
    const QString suite = QStringLiteral(
        ";\n; Archive created at 2026-12-15\n;\n"
        "215; 1259 16390 TABLE public qeldbinfo qel_firm\n"
        "216; 1259 16391 TABLE public qeluser qel_firm\n"
        "217; 1259 16392 TABLE public grcompany qel_firm\n");
    // Here qeluser appears as TABLE DATA and not as TABLE, so one of the two catalogue tables is
    // missing and the list does not count as the suite's.
    const QString other = QStringLiteral("215; 1259 16390 TABLE public qeldbinfo x\n"
                                         "300; 0 16390 TABLE DATA public qeluser x\n");
    EXPECT_TRUE(pgtools::isSuiteDump(suite));
    EXPECT_FALSE(pgtools::isSuiteDump(other));
    EXPECT_FALSE(pgtools::isSuiteDump(QString()));
}

TEST(PgBackupList, TheArchiveRouteIsNeverRestored)
{
    // pg_restore --list lines: the route's entries go, the suite's (and the
    // archive's keys table, in the archive) stay.
    const QString kept = QStringLiteral(
        ";\n; Archive created at 2026-12-15\n"
        "215; 1259 16390 TABLE public qeldbinfo qel_firm\n"
        "230; 1259 16500 TABLE public qel_arc_keys qel_firm\n"
        "231; 1259 16501 TABLE public qel_archived_note qel_firm");
    // One entry of each kind the route consists of: the extension and its comment, the foreign
    // server, the user mapping, the schema and a foreign table inside it. Some name qel_archive,
    // others just postgres_fdw, so a single search word would not find them all.
    const QString route = QStringLiteral(
        "2; 3079 16385 EXTENSION - postgres_fdw \n"
        "4100; 0 0 COMMENT - EXTENSION postgres_fdw \n"
        "4200; 1417 16400 FOREIGN SERVER - qel_archive qel_firm\n"
        "4201; 1418 16401 USER MAPPING - USER MAPPING qel_firm SERVER qel_archive \n"
        "8; 2615 16402 SCHEMA - qel_archive qel_firm\n"
        "300; 1259 16403 FOREIGN TABLE qel_archive gdocument qel_firm\n");
    // What stays must come through unchanged, down to the missing line break at the end. The table
    // qel_archived_note starts with the route's own name and would be lost to a plain prefix
    // comparison. A list holding nothing but the route becomes empty.
    struct Case {
        const char* name;
        QString list, expected;
    } cases[] = {
        {"no route", kept, kept},
        {"route between", QStringLiteral(";\n; Archive created at 2026-12-15\n215; 1259 16390 TABLE public qeldbinfo qel_firm\n") + route
                              + QStringLiteral("230; 1259 16500 TABLE public qel_arc_keys qel_firm\n231; 1259 16501 TABLE public qel_archived_note qel_firm"),
         kept},
        {"only the route", route, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pgtools::withoutArchiveRoute(c.list), c.expected);
    }
}

TEST(PgBackupNames, DefaultFileAndTheRestoresDatabaseNames)
{
    const QDate day(2024, 1, 31);
    EXPECT_EQ(pgbackup::defaultFile(QStringLiteral("SHOP"), QStringLiteral("/bak"), day), QStringLiteral("/bak/SHOP_20240131.bak"));
    // Blanks around a typed folder are trimmed, and a slash at its end is not doubled.
    EXPECT_EQ(pgbackup::defaultFile(QStringLiteral("SHOP"), QStringLiteral(" /bak/ "), day), QStringLiteral("/bak/SHOP_20240131.bak"));
    EXPECT_EQ(pgbackup::defaultFile(QStringLiteral("SHOP"), QString(), day), QStringLiteral("SHOP_20240131.bak"));
    // A name without a folder is placed in the user's home and not in the working directory, which
    // depends on how the program was started.
    EXPECT_EQ(pgbackup::placed(QStringLiteral("SHOP_20240131.bak")), QDir::home().absoluteFilePath(QStringLiteral("SHOP_20240131.bak")));
    // A fixed time makes the names predictable: 1:02:03 on 31 January 2024 becomes the suffix
    // 20240131010203.
    const QDateTime at(day, QTime(1, 2, 3));
    EXPECT_EQ(pgbackup::restoreName(QStringLiteral("shop"), at), QStringLiteral("shop_restore_20240131010203"));
    EXPECT_EQ(pgbackup::asideName(QStringLiteral("shop"), at), QStringLiteral("shop_before_restore_20240131010203"));
    // Long names are shortened to the server's 63 bytes and stay apart.
    const QString a = QString(60, QLatin1Char('a')) + QStringLiteral("1");
    const QString b = QString(60, QLatin1Char('a')) + QStringLiteral("2");
    // Either suffix would take the 61 bytes of this name past the limit: "_restore_" and the time
    // add 23, "_before_restore_" and the time add 30. PostgreSQL itself would cut the end off, and
    // with it the time.
    for (const QString& name : {pgbackup::restoreName(a, at), pgbackup::asideName(a, at)})
        EXPECT_LE(name.toUtf8().size(), 63) << name.toStdString();
    // The two names differ in their 61st character alone. Merely cutting them to make room for the
    // suffix would give both the same result, so the shortening has to keep a trace of the whole
    // name.
    EXPECT_NE(pgbackup::asideName(a, at), pgbackup::asideName(b, at));
}

namespace admintest {

// A database on the test cluster opened by the program; the tools log on
// as the server login docs/server.md has the administrator who sets
// databases up make (CREATEDB and CREATEROLE, no superuser).
class PgBackupTest : public AdminDbTest {
protected:
    void SetUp() override
    {
        AdminDbTest::SetUp();
        // Without a test database there is nothing to open and no server to make the login on.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The tests take the server from AdminDatabase::instance(), so the database has to be open
        // there before any of them runs.
        ASSERT_EQ(open(), QString());
        makeServerLogin(QStringLiteral("erpadmin"), QStringLiteral("typed"));
        login = {QStringLiteral("erpadmin"), QStringLiteral("typed")};
        // The folder bak is not made here; backup() has to create it. Tests that write a file of
        // their own there first make it themselves.
        file = path(QStringLiteral("bak/test.bak"));
    }
    QString companies() const { return rawRows(db, QStringLiteral("SELECT Code, Name FROM GRCompany ORDER BY Code")); }
    QString users() const { return rawRows(db, QStringLiteral("SELECT Name, IsAdmin, IsEnabled FROM QELUser ORDER BY Name")); }
    QStringList databasesLike(const QString& stem) const
    {
        // starts_with and not LIKE, because the underscores in names such as _restore_ would match
        // any character in a LIKE pattern.
        return dstest::rawColumn(db, QStringLiteral("SELECT datname FROM pg_database WHERE starts_with(datname, '%1') ORDER BY datname")
                                         .arg(stem));
    }
    // The database is what follows the last backslash of the source. Without a backslash
    // lastIndexOf gives -1, and the whole text is taken.
    QString dbName() const { return db.mid(db.lastIndexOf(QLatin1Char('\\')) + 1); }
    // The steps of a restore that goes ahead: the other sessions may be ended, and closing gives
    // up the program's connection as well as the test's. No confirm step is set, so restore() asks
    // nothing before it starts.
    pgbackup::RestoreSteps steps()
    {
        pgbackup::RestoreSteps s;
        s.endOtherSessions = [] { return true; };
        s.closeDatabase = [] {
            AdminDatabase::instance().close();
            // The test's own sessions are the cluster superuser's, which
            // the restore's login may not end.
            rawdb::closeServers();
        };
        return s;
    }
    pgtools::Login login;
    QString file;
    ScriptedAnswers noQuestions;   // a question not scripted fails the test
};

}  // namespace admintest
using namespace admintest;

TEST_P(PgBackupTest, RoundTripBringsBackEveryRowAndTheUsersLogOnAgain)
{
    // This row is in the dump and is changed afterwards, so its old name must return. LATE, added
    // after the dump, must be gone.
    dstest::rawExec(db, QStringLiteral("INSERT INTO GRCompany (Code, Name) VALUES ('KEEP', 'In the backup')"));
    const QString companiesBefore = companies();
    const QString usersBefore = users();
    ASSERT_EQ(pgbackup::backup(AdminDatabase::instance().server(), db, login, file), QString());
    ASSERT_TRUE(QFileInfo(file).size() > 0);
    // The backup is logged in the live database once the dump is done, which is why the log holds
    // exactly one row for this file.
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELBackupLog WHERE FileName = '%1' AND Kind = 'pg_dump'")
                             .arg(file))
                  .toInt(),
              1);
    // Hidden files are listed too, so a partial dump left under a dot name would show up.
    EXPECT_EQ(QDir(path(QStringLiteral("bak"))).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("test.bak")});

    dstest::rawExec(db, QStringLiteral("INSERT INTO GRCompany (Code, Name) VALUES ('LATE', 'After the backup')"));
    dstest::rawExec(db, QStringLiteral("UPDATE GRCompany SET Name = 'Changed' WHERE Code = 'KEEP'"));
    // PostgreSQL does not rename a database while other sessions are connected to it, and the
    // restore swaps the databases by their names.
    admin->Disconnect();
    // The time is handed in so that the test can work out the name under which the old database is
    // set aside.
    const QDateTime at = QDateTime::currentDateTime();
    const pgbackup::RestoreOutcome o = pgbackup::restore(db, login, file, steps(), {}, at);
    ASSERT_EQ(o.result, pgbackup::Restored::Done) << o.why.toStdString();
    EXPECT_EQ(o.aside, pgbackup::asideName(dbName(), at));
    // The logins belong to the server and not to the dump. On the same server they still exist, so
    // none is reported.
    EXPECT_EQ(o.missingLogins, QStringList());
    // The database restored under a working name has taken over the real one, so the working name
    // must be gone. The one set aside has _before_restore after the stem and is not matched here.
    EXPECT_EQ(databasesLike(dbName() + QStringLiteral("_restore")), QStringList());
    EXPECT_EQ(companies(), companiesBefore);
    EXPECT_EQ(users(), usersBefore);
    // The backup's marks of logged-on users do not come back.
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELUser WHERE COALESCE(Mode1, '') <> ''")).toInt(), 0);

    // Opened again and repaired, the clerk logs on with his own login.
    ASSERT_EQ(open(), QString());
    // The repair gives the users their rights on the restored database; the clerk's logon below
    // depends on it.
    AdminDatabase::instance().connection()->RunFunction(QStringLiteral("RepairDatabase"),
                                                        AdminDatabase::instance().server()->NewParams());
    ds::ServerPtr clerk = connect(db, QStringLiteral("clerk"), QStringLiteral("pw"));
    ASSERT_TRUE(clerk->isConnected());
    clerk->Disconnect();
    // A successful restore keeps the old database under its aside name, so the test has to drop
    // it.
    dstest::rawExec(db, QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(o.aside));
}

TEST_P(PgBackupTest, KilledDumpLeavesTheOldFileWholeAndNoPart)
{
    QDir().mkpath(path(QStringLiteral("bak")));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old backup");
    }
    pgbackup::Hooks hooks;
    // The hook gets the tool's process and kills it, as if the dump had broken off halfway.
    hooks.dump = [](QProcess& p) { p.kill(); };
    EXPECT_NE(pgbackup::backup(AdminDatabase::instance().server(), db, login, file, hooks), QString());
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // The old content can survive only if the dump is written under another name and replaces the
    // file after it has succeeded.
    EXPECT_EQ(old.readAll(), QByteArray("the old backup"));
    EXPECT_EQ(QDir(path(QStringLiteral("bak"))).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("test.bak")});
    // A log row here would name a backup that was never finished.
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELBackupLog WHERE Kind = 'pg_dump'")).toInt(), 0);
}

TEST_P(PgBackupTest, FailedOrDeclinedRestoreLeavesTheDatabaseAsItWas)
{
    ASSERT_EQ(pgbackup::backup(AdminDatabase::instance().server(), db, login, file), QString());
    // Makes the live database differ from the dump, so a restore that went through by mistake
    // would be seen in the companies.
    dstest::rawExec(db, QStringLiteral("INSERT INTO GRCompany (Code, Name) VALUES ('LATE', 'After the backup')"));
    const QString now = companies();
    const QString notADump = path(QStringLiteral("bak/other.bak"));
    {
        QFile f(notADump);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file begins with the letters of a pg_dump archive but has no valid content after
        // them, so looking at the start alone would not turn it away.
        f.write("PGDMP but not really");
    }
    // Two ways to fail and one to decline. Refusing to end the other sessions is the user's choice
    // and is reported as Declined, not as an error, although the dump itself is good.
    struct Case {
        const char* what;
        QString file;
        bool killRestore;
        bool endSessions;
        pgbackup::Restored result;
    } cases[] = {
        {"no dump", notADump, false, true, pgbackup::Restored::Failed},
        {"pg_restore killed", file, true, true, pgbackup::Restored::Failed},
        {"other sessions kept", file, false, false, pgbackup::Restored::Declined},
    };
    // The cases share one database, so each must leave it open and unchanged for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pgbackup::Hooks hooks;
        if (c.killRestore)
            hooks.restore = [](QProcess& p) { p.kill(); };
        // Closing the database is the step that leads to the swap. None of these cases may get
        // that far.
        bool closed = false;
        pgbackup::RestoreSteps s;
        s.endOtherSessions = [&] { return c.endSessions; };
        s.closeDatabase = [&] { closed = true; };
        const pgbackup::RestoreOutcome o = pgbackup::restore(db, login, c.file, s, hooks);
        EXPECT_EQ(o.result, c.result) << o.why.toStdString();
        EXPECT_FALSE(closed);
        EXPECT_EQ(companies(), now);
        // Neither the working copy nor a database set aside may stay on the server after a restore
        // that did not finish.
        EXPECT_EQ(databasesLike(dbName() + QStringLiteral("_restore_")) + databasesLike(dbName() + QStringLiteral("_before_restore_")), QStringList());
        EXPECT_TRUE(AdminDatabase::instance().isOpen());
    }
}

TEST_P(PgBackupTest, DialogsBackUpAndRestoreWithATypedServerLogin)
{
    int asked = 0;
    QStringList reasons;
    // Takes the place of the logon window and returns the previous asker. The lambda refers to
    // local variables, so the old asker has to be put back before the test ends.
    const serverlogin::Asker before = serverlogin::setAsker([&](const QString&, const QString& reason) {
        ++asked;
        reasons << reason;
        return std::optional<serverlogin::Login>(serverlogin::Login{login.name, login.password});
    });
    {
        // A block of its own, so the backup's answers are gone before those for the restore are
        // set up further down.
        ScriptedAnswers answers;
        answers.answer({answer::OK});
        BackupDialog d(AdminDatabase::instance(), nullptr, QDate(2024, 1, 31));
        // The day is handed to the dialog, so the proposed name does not depend on when the test
        // runs.
        EXPECT_EQ(d.fileBox()->text(), pgbackup::defaultFile(dbName(), QString(), QDate(2024, 1, 31)));
        d.commandBox()->setChecked(false);
        d.fileBox()->setText(file);
        EXPECT_TRUE(d.runChosen());
        EXPECT_EQ(answers.asked(), QStringList{adminText(404)});
    }
    dstest::rawExec(db, QStringLiteral("INSERT INTO GRCompany (Code, Name) VALUES ('LATE', 'After the backup')"));
    admin->Disconnect();
    int reopened = 0;
    // The dialog does not open the database itself but calls this back after the swap. An empty
    // text from open() means success.
    RestoreDialog r(AdminDatabase::instance(), [&] {
        ++reopened;
        return open().isEmpty();
    }, nullptr, QDate(2024, 1, 31));
    // The restore proposes the file of the backup just made without any typing.
    EXPECT_EQ(r.fileBox()->currentText(), file);
    ScriptedAnswers answers;
    // In the order they are asked: the confirmation, the end of the other sessions, and the
    // closing message.
    answers.answer({answer::Yes, answer::Yes, answer::OK});
    // These sessions are the cluster superuser's, which the restore's login may not end; left open
    // they would block the swap.
    rawdb::closeServers();
    EXPECT_TRUE(r.runChosen());
    // Stops the test here if a message is missing, since the next lines index into the list.
    ASSERT_EQ(answers.asked().size(), 3);
    EXPECT_EQ(answers.asked()[0], adminText(417));
    EXPECT_EQ(answers.asked()[1], adminText(admintext::EndOtherSessions));
    // Restored and repaired: no detail below the message.
    EXPECT_EQ(answers.asked()[2], adminText(421));
    EXPECT_EQ(reopened, 1);
    // The login typed for the backup is not kept for the restore: each of the two jobs asks once.
    EXPECT_EQ(asked, 2);
    // Each login is asked for the work it does, naming the database: a backup,
    // then a restore; neither is said to change the structure.
    const QString database = dbName();
    ASSERT_EQ(reasons.size(), 2);
    EXPECT_EQ(reasons[0], adminText(admintext::BackupLoginReason, {database}));
    EXPECT_EQ(reasons[1], adminText(admintext::RestoreLoginReason, {database}));
    for (const QString& reason : reasons)
        EXPECT_NE(reason, adminText(admintext::ServerLoginReason, {database}));
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM GRCompany WHERE Code = 'LATE'")).toInt(), 0);
    // The repair gave the clerk his rights on the restored database again.
    ds::ServerPtr clerk = connect(db, QStringLiteral("clerk"), QStringLiteral("pw"));
    EXPECT_TRUE(clerk->isConnected());
    clerk->Disconnect();
    serverlogin::setAsker(before);
    // The dialog took the time itself, so the exact name of the database set aside is unknown here
    // and is found by its beginning.
    for (const QString& aside : databasesLike(dbName() + QStringLiteral("_before_restore")))
        dstest::rawExec(db, QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(aside));
}

TEST_P(PgBackupTest, OnlyADumpOfTheSuitesDatabaseThatTheProgramOpensIsRestored)
{
    // A dump of another database of the server.
    const QString foreign = dbName() + QStringLiteral("_foreign");
    // Owned by the login, which has to be able to dump it.
    dstest::rawExec(db, QStringLiteral("CREATE DATABASE \"%1\" OWNER \"%2\"").arg(foreign, login.name));
    const QString foreignSource = db.left(db.lastIndexOf(QLatin1Char('\\')) + 1) + foreign;
    dstest::rawExec(foreignSource, QStringLiteral("CREATE TABLE t (x integer)"));
    // The table was made through the test's own session and belongs to that role. Without the
    // change of owner pg_dump, run as the login, would not be allowed to read it.
    dstest::rawExec(foreignSource, QStringLiteral("ALTER TABLE t OWNER TO \"%1\"").arg(login.name));
    const pgtools::Params params = pgtools::toolParams(ds::parsePgDataSource(foreignSource), login.name);
    const int major = pgtools::Link(params, login.password).serverMajor();
    QDir().mkpath(path(QStringLiteral("bak")));
    const QString foreignDump = path(QStringLiteral("bak/foreign.bak"));
    // The tool is run directly, since pgbackup::backup() works on the suite's own database. The
    // tool is picked by the server's version, as an older pg_dump would refuse.
    const pgtools::Run dumped = pgtools::run(pgtools::findTool(QStringLiteral("pg_dump"), major),
                                             {QStringLiteral("--format=custom"), QStringLiteral("--file=") + foreignDump,
                                              QStringLiteral("--dbname=") + pgtools::connectionString(params)},
                                             login.password);
    ASSERT_TRUE(dumped.ok()) << dumped.why().toStdString();
    // A dump of the suite's database of a newer program.
    const QString version = QStringLiteral("UPDATE QELDBInfo SET Value = '%1' WHERE Name = 'StructureVersion'");
    const int current = rawValue(db, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'StructureVersion'")).toInt();
    // The version is raised by one just for the dump and set back afterwards. The file then comes
    // from a newer structure while the live database keeps its own.
    dstest::rawExec(db, version.arg(current + 1));
    const QString newer = path(QStringLiteral("bak/newer.bak"));
    ASSERT_EQ(pgbackup::backup(AdminDatabase::instance().server(), db, login, newer), QString());
    dstest::rawExec(db, version.arg(current));
    dstest::rawExec(db, QStringLiteral("INSERT INTO GRCompany (Code, Name) VALUES ('LATE', 'After the backup')"));
    const QString now = companies();
    // The foreign dump lacks the suite's tables and is turned away before the question. The newer
    // one has them, so the user is asked once, and its structure version leads to the refusal
    // later. Both end with the same message.
    struct Case {
        const char* what;
        QString file;
        int confirmed;   // the question comes once the file was seen to be a dump of the suite
    } const cases[] = {
        {"another database's dump", foreignDump, 0},
        {"a newer program's database", newer, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int confirmed = 0;
        bool closed = false;
        pgbackup::RestoreSteps s;
        // Counts the question and agrees to it, so a refusal that follows comes from the program
        // and not from the user.
        s.confirm = [&] { return ++confirmed > 0; };
        s.endOtherSessions = [] { return true; };
        s.closeDatabase = [&] { closed = true; };
        const pgbackup::RestoreOutcome o = pgbackup::restore(db, login, c.file, s);
        EXPECT_EQ(o.result, pgbackup::Restored::Failed);
        EXPECT_EQ(o.why, adminText(admintext::RestoreNotQel, {c.file}));
        EXPECT_EQ(confirmed, c.confirmed);
        // Even the refusal after the question must come before the live database is closed.
        EXPECT_FALSE(closed);
        EXPECT_EQ(companies(), now);
        EXPECT_EQ(databasesLike(dbName() + QStringLiteral("_restore_")) + databasesLike(dbName() + QStringLiteral("_before_restore_")),
                  QStringList());
        EXPECT_TRUE(AdminDatabase::instance().isOpen());
    }
    // FORCE ends the sessions that the test's own statements may still hold on this database; a
    // plain DROP would fail because of them.
    dstest::rawExec(db, QStringLiteral("DROP DATABASE \"%1\" WITH (FORCE)").arg(foreign));
}

TEST_P(PgBackupTest, ARestoredDatabaseThatDoesNotComeIntoUseIsPutBack)
{
    // The same login is typed whenever it is asked for; how often does not matter in this test.
    const serverlogin::Asker before = serverlogin::setAsker([&](const QString&, const QString&) {
        return std::optional<serverlogin::Login>(serverlogin::Login{login.name, login.password});
    });
    ASSERT_EQ(pgbackup::backup(AdminDatabase::instance().server(), db, login, file), QString());
    dstest::rawExec(db, QStringLiteral("INSERT INTO GRCompany (Code, Name) VALUES ('LATE', 'After the backup')"));
    admin->Disconnect();
    // The test's own sessions are the cluster superuser's, which the restore's login may not end.
    rawdb::closeServers();
    // The restored database does not open; the one put back does.
    int reopened = 0;
    // The first call counts to 1 and returns false without calling open(), as if the restored
    // database were unusable. The second counts to 2 and really opens the one put back.
    RestoreDialog r(AdminDatabase::instance(), [&] { return ++reopened > 1 && open().isEmpty(); }, nullptr,
                    QDate(2024, 1, 31));
    // Keys and clicks are sent to real widgets, so the window has to be on the screen first.
    r.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&r));
    QLineEdit* edit = r.fileBox()->lineEdit();
    edit->setFocus();
    // The box may already propose a file; with its text selected, typing replaces it instead of
    // adding to it.
    edit->selectAll();
    QTest::keyClicks(edit, file);
    ScriptedAnswers answers;
    answers.answer({answer::Yes, answer::Yes, answer::OK});
    QTest::mouseClick(r.okButton(), Qt::LeftButton);
    ASSERT_EQ(answers.asked().size(), 3);
    EXPECT_EQ(answers.asked()[0], adminText(417));
    // The closing message reports the failure and adds that the old database was put back. No name
    // is filled in, hence the empty argument and the trimmed end.
    EXPECT_EQ(answers.asked()[2],
              adminText(420) + QStringLiteral("\r\n") + adminText(admintext::RestorePutBack, {QString()}).trimmed());
    // Once for the restored database and once for the one put back in its place.
    EXPECT_EQ(reopened, 2);
    EXPECT_TRUE(AdminDatabase::instance().isOpen());
    // After a failure the dialog stays open, so another file can be tried.
    EXPECT_TRUE(r.isVisible());
    // LATE was added after the backup. Finding it shows that the database in use is the earlier
    // one and not the restored one.
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM GRCompany WHERE Code = 'LATE'")).toInt(), 1);
    // The restored database that did not open must not stay behind under any of the three names
    // either.
    for (const char* left : {"_restore_", "_before_restore_", "_failed_restore_"})
        EXPECT_EQ(databasesLike(dbName() + QLatin1String(left)), QStringList()) << left;
    serverlogin::setAsker(before);
}

// A login that may not work as the database's owner (no CREATEROLE, no
// member of it) is told so up front, and nothing is written or replaced.
TEST_P(PgBackupTest, ALoginThatMayNotWorkAsTheOwnerIsToldWhatItNeeds)
{
    const pgtools::Login clerk{QStringLiteral("clerk"), QStringLiteral("pw")};
    // The owning role is read from the database, since the message has to name the role the login
    // would need.
    const QString owner = rawValue(db, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'UserRole'")).toString();
    // Compared as the beginning of the text only, so that more detail may follow it.
    const QString told = adminText(admintext::ToolsNeedRole, {QStringLiteral("clerk"), owner, QString()});
    const QString backedUp = pgbackup::backup(AdminDatabase::instance().server(), db, clerk, file);
    EXPECT_TRUE(backedUp.startsWith(told)) << backedUp.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELBackupLog WHERE Kind = 'pg_dump'")).toInt(), 0);

    // A good backup by the proper login, so that the restore below can fail because of the clerk's
    // login and not because of the file.
    ASSERT_EQ(pgbackup::backup(AdminDatabase::instance().server(), db, login, file), QString());
    dstest::rawExec(db, QStringLiteral("INSERT INTO GRCompany (Code, Name) VALUES ('LATE', 'After the backup')"));
    const QString now = companies();
    const pgbackup::RestoreOutcome o = pgbackup::restore(db, clerk, file, steps());
    EXPECT_EQ(o.result, pgbackup::Restored::Failed);
    EXPECT_TRUE(o.why.startsWith(told)) << o.why.toStdString();
    EXPECT_EQ(companies(), now);
    // Nothing was lent to either login for good.
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM pg_auth_members m JOIN pg_roles r ON r.oid = m.member "
                                          "WHERE r.rolname IN ('clerk', 'erpadmin') AND m.roleid <> "
                                          "(SELECT oid FROM pg_roles WHERE rolname = (SELECT Value FROM QELDBInfo "
                                          "WHERE Name = 'UsersRole'))"))
                  .toInt(),
              0);
}

// pg_dump and pg_restore work with PostgreSQL alone, so the suite is set up for this one backend.
INSTANTIATE_TEST_SUITE_P(Backends, PgBackupTest, ::testing::Values(qel::ds::dbkind::PostgreSQL), dstest::backendName);
