// Backup and restore of a database file: the archive's default name, a round
// trip (backed up, rows changed, restored: every table as it was at the
// backup, the old file aside), the copy without the users' session marks
// while the live database keeps them, a backup of another database asked
// about, a file another client holds refused, a damaged archive refused
// before the database closes. A backup killed while it writes the archive
// and a restore killed while it writes the live file (the child program
// stops at that moment and is ended with SIGKILL) leave the database whole,
// no half archive under the backup's name, and the next one succeeds. A
// zip of another SQLite file, or of a database newer than the program, is
// refused before anything is replaced; an entry larger than the room beside
// the database, or one holding more than it states, never fills the disk.
#include "admin_fixture.h"
#include "pg_cluster.h"

#include "admin/database/file_backup.h"
#include "admin/database/zip_archive.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_texts.h"
#include "components/dataserver/backends/sqlite_files.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/core/schema.h"
#include "qstring_print.h"
#include "support/stopped_child.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <functional>

using namespace qel;
using namespace qel::admin;
using dstest::rawColumn;
using dstest::rawExec;
using dstest::rawRows;
using dstest::rawValue;

namespace admintest {

class FileBackup : public AdminDbTest {
protected:
    void SetUp() override
    {
        AdminDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(open(), QString());
        QDir().mkpath(path(QStringLiteral("backups")));
    }
    QString archive() const { return path(QStringLiteral("backups/test_20240131.zip")); }
    // Every table of the database file as rows of text; the users without
    // their session marks. One connection reads them all: one of its own
    // for each of the hundred and more tables made every comparison take
    // seconds, and far longer on a busy machine.
    static QString everyTable(const QString& file)
    {
        const auto c = dstest::rawConnection(file);
        QString out;
        const ds::ResultSet tables = c->query(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
        for (const auto& t : tables.rows) {
            const QString table = t[0].toString();
            const QString select = table.compare(QStringLiteral("QELUser"), Qt::CaseInsensitive) == 0
                                       ? QStringLiteral("SELECT ID, Name, PasswordHash, IsEnabled, IsAdmin, Granted FROM "
                                                        "QELUser ORDER BY ID")
                                       : QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1").arg(table);
            QStringList rows;
            for (const auto& row : c->query(select).rows) {
                QStringList cells;
                for (const QVariant& v : row)
                    cells << rawdb::textOf(v);
                rows << cells.join(QLatin1Char('|'));
            }
            out += table + QLatin1Char('=') + rows.join(QLatin1Char(',')) + QLatin1Char('\n');
        }
        return out;
    }
    static QByteArray hashOf(const QString& file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    // Rows enough that the live file is written in several steps.
    void grow()
    {
        rawExec(db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
                                   "INSERT INTO QELDBInfo (Name, Value) SELECT 'pad' || i, hex(randomblob(600)) FROM n"));
    }
    void changeRows()
    {
        rawExec(db, QStringLiteral("INSERT INTO GRCompany (Code, Name) VALUES ('NEW', 'Added after the backup')"));
        rawExec(db, QStringLiteral("UPDATE QELOption SET OptValue = 'changed' WHERE IDQELUser = 0 AND Category = "
                                   "'Backup' AND Name = 'LastBackupTime'"));
        rawExec(db, QStringLiteral("DELETE FROM QELDBInfo WHERE Name LIKE 'pad1%'"));
    }
    filebackup::RestoreSteps steps(bool answer = true)
    {
        filebackup::RestoreSteps s;
        s.confirm = [this] {
            ++confirmed;
            return true;
        };
        s.askOtherDatabase = [this, answer] {
            ++asked;
            return answer;
        };
        s.closeDatabase = [this] {
            ++closed;
            AdminDatabase::instance().close();
            admin->Disconnect();
        };
        return s;
    }
    QString liveId() const
    {
        return rawValue(db, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'DatabaseID'")).toString();
    }
    // A zip whose one entry (name) holds size zero bytes and states it holds
    // stated bytes (its two headers changed after the writing).
    QString zipOfZeros(const QString& name, qint64 size, qint64 stated)
    {
        const QString zeros = path(QStringLiteral("zeros.bin"));
        {
            QFile f(zeros);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            const QByteArray block(1 << 20, '\0');
            for (qint64 left = size; left > 0; left -= block.size())
                f.write(block.constData(), std::min<qint64>(left, block.size()));
        }
        const QString zip = path(QStringLiteral("backups/") + name + QStringLiteral(".zip"));
        EXPECT_EQ(ziparchive::writeSingle(zeros, name, zip), QString());
        QFile::remove(zeros);
        QFile f(zip);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // The uncompressed size: at 22 of the local header, at 24 of the central one.
        for (const auto& [signature, at] : {std::pair{QByteArray("PK\x03\x04", 4), 22}, std::pair{QByteArray("PK\x01\x02", 4), 24}}) {
            const qsizetype header = bytes.indexOf(signature);
            EXPECT_GE(header, 0);
            for (int i = 0; i < 4; ++i)
                bytes[header + at + i] = char((quint64(stated) >> (8 * i)) & 0xff);
        }
        f.seek(0);
        f.write(bytes);
        return zip;
    }
    int asked = 0;
    int closed = 0;
    int confirmed = 0;
};

// Starts the child program with the arguments and waits for its moment.
void startAndWaitFor(QProcess& child, const QStringList& arguments, const QString& moment)
{
    qeltest::startAndWaitFor(child, QStringLiteral(QEL_FILE_BACKUP_CHILD), arguments, moment);
}

using qeltest::killChild;

}  // namespace admintest
using namespace admintest;

TEST(FileBackupNames, ArchiveAndAsideNames)
{
    const QDate day(2024, 1, 31);
    struct Case {
        const char* file;
        const char* folder;
        const char* archive;
        const char* entry;
    } cases[] = {
        {"/data/Demo.sqlite", "", "/data/Demo_20240131.zip", "Demo.sqlite"},
        {"/data/Demo.sqlite", "/bak", "/bak/Demo_20240131.zip", "Demo.sqlite"},
        {"/data/Demo.sqlite", " /bak/ ", "/bak/Demo_20240131.zip", "Demo.sqlite"},
        {"/data/shop.v2.db", "/bak", "/bak/shop.v2_20240131.zip", "shop.v2.sqlite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(filebackup::defaultArchive(QString::fromUtf8(c.file), QString::fromUtf8(c.folder), day),
                  QString::fromUtf8(c.archive));
        EXPECT_EQ(filebackup::entryName(QString::fromUtf8(c.file)), QString::fromUtf8(c.entry));
    }
    EXPECT_EQ(filebackup::asidePath(QStringLiteral("/nowhere/Demo.sqlite"), QDateTime(day, QTime(13, 5, 9))),
              QStringLiteral("/nowhere/Demo.before-restore-20240131-130509.sqlite"));
}

TEST(FileBackupFixture, HelpersOnADatabaseFileStartNoPostgreSQLCluster)
{
    // A test on database files reads and writes them past the program; run
    // alone, as CTest runs it, it never asks for the PostgreSQL cluster
    // (which, outside the run's own, would be started for this program).
    if (pgtest::clusterSought())
        GTEST_SKIP() << "an earlier test of this program asked for the cluster";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("helpers.sqlite"));
    const QString select = QStringLiteral("SELECT x FROM t");
    const struct Case {
        const char* helper;
        std::function<void()> run;
    } cases[] = {
        {"rawExec",
         [&] {
             rawExec(file, QStringLiteral("CREATE TABLE t (x)"));
             rawExec(file, QStringLiteral("INSERT INTO t VALUES (1)"));
         }},
        {"rawValue", [&] { EXPECT_EQ(rawValue(file, select).toInt(), 1); }},
        {"rawColumn", [&] { EXPECT_EQ(rawColumn(file, select), QStringList{QStringLiteral("1")}); }},
        {"rawRows", [&] { EXPECT_EQ(rawRows(file, select), QStringLiteral("1")); }},
        {"rawColumnExists",
         [&] { EXPECT_TRUE(dstest::rawColumnExists(file, QStringLiteral("t"), QStringLiteral("x"))); }},
        {"rawConnection", [&] { EXPECT_NE(dstest::rawConnection(file), nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.helper);
        c.run();
        EXPECT_FALSE(pgtest::clusterSought());
    }
}

TEST(FileBackupZip, AProblemFoundBesideThePackingKeepsTheOldArchive)
{
    // The copy's check runs while the archive is written: a problem it
    // finds stops the archive before it takes the old one's place.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("copy.sqlite"));
    const QString archive = dir.filePath(QStringLiteral("backup.zip"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100000, 'x'));
        QFile old(archive);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old archive");
    }
    struct Case {
        const char* problem;
        bool replaced;
    } cases[] = {{"*** in database main ***\nPage 7 is never used", false}, {"", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        bool asked = false;
        const QString why = ziparchive::writeSingle(file, QStringLiteral("copy.sqlite"), archive, {}, [&] {
            asked = true;
            EXPECT_TRUE(QFileInfo::exists(ziparchive::temporaryName(archive)));
            return QString::fromUtf8(c.problem);
        });
        EXPECT_TRUE(asked);
        EXPECT_EQ(why, QString::fromUtf8(c.problem));
        QFile kept(archive);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll() == QByteArray("the old archive"), !c.replaced);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("backup.zip"), QStringLiteral("copy.sqlite")}));
    }
}

TEST_P(FileBackup, RoundTripRestoresEveryTableAndSetsTheOldFileAside)
{
    grow();
    const QString atBackup = everyTable(db);
    ASSERT_EQ(filebackup::backup(AdminDatabase::instance().server(), db, archive()), QString());
    ASSERT_TRUE(QFileInfo::exists(archive()));
    EXPECT_FALSE(QFileInfo::exists(ziparchive::temporaryName(archive())));
    // Recorded: the log's row and the options the older readers take.
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT FileName FROM QELBackupLog ORDER BY ID DESC")).toString(), archive());
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT OptValue FROM QELOption WHERE IDQELUser = 0 AND Category = 'Backup' "
                                          "AND Name = 'LastBackup'"))
                  .toString(),
              archive());
    // The live database keeps the administrator's session mark; the copy has none.
    EXPECT_NE(rawValue(db, QStringLiteral("SELECT Mode1 FROM QELUser WHERE Name = 'Admin'")).toString(), QString());
    const QString copy = path(QStringLiteral("copy.sqlite"));
    ASSERT_EQ(ziparchive::extractEntry(archive(), QStringLiteral("test.sqlite"), copy), QString());
    EXPECT_EQ(rawValue(copy, QStringLiteral("SELECT COUNT(*) FROM QELUser WHERE Mode1 <> ''")).toInt(), 0);

    changeRows();
    const QString changed = everyTable(db);
    ASSERT_NE(changed, atBackup);
    const filebackup::RestoreOutcome o = filebackup::restore(archive(), db, liveId(), steps());
    ASSERT_EQ(o.result, filebackup::Restored::Done) << o.why.toStdString();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(everyTable(db), atBackup);
    EXPECT_EQ(ds::sqlitefiles::integrityProblems(db), QStringList());
    // The old file aside, whole, with the changes.
    EXPECT_EQ(everyTable(o.aside), changed);
    // The restored database opens again.
    EXPECT_EQ(open(), QString());
}

TEST_P(FileBackup, AnotherDatabasesBackupIsAskedAboutAndNoLeavesAllAsItWas)
{
    ASSERT_EQ(filebackup::backup(AdminDatabase::instance().server(), db, archive()), QString());
    rawExec(db, QStringLiteral("UPDATE QELDBInfo SET Value = 'another' WHERE Name = 'DatabaseID'"));
    const QByteArray before = hashOf(db);
    const filebackup::RestoreOutcome no = filebackup::restore(archive(), db, liveId(), steps(false));
    EXPECT_EQ(no.result, filebackup::Restored::Declined);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(hashOf(db), before);
    const filebackup::RestoreOutcome yes = filebackup::restore(archive(), db, liveId(), steps(true));
    EXPECT_EQ(yes.result, filebackup::Restored::Done) << yes.why.toStdString();
    EXPECT_NE(liveId(), QStringLiteral("another"));
}

TEST_P(FileBackup, AFileAnotherClientHoldsIsNotRestored)
{
    ASSERT_EQ(filebackup::backup(AdminDatabase::instance().server(), db, archive()), QString());
    changeRows();
    const QString changed = everyTable(db);
    auto other = dstest::rawConnection(db);
    other->query(QStringLiteral("SELECT COUNT(*) FROM QELUser"));
    const filebackup::RestoreOutcome o = filebackup::restore(archive(), db, liveId(), steps());
    EXPECT_EQ(o.result, filebackup::Restored::InUse) << o.why.toStdString();
    other.reset();
    EXPECT_EQ(everyTable(db), changed);
    EXPECT_EQ(QDir(path(QString())).entryList({QStringLiteral("*.before-restore-*")}), QStringList());
}

TEST_P(FileBackup, ADamagedArchiveIsRefusedBeforeTheDatabaseCloses)
{
    ASSERT_EQ(filebackup::backup(AdminDatabase::instance().server(), db, archive()), QString());
    QFile f(archive());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(f.size() / 2);
    f.write(QByteArray(64, 'x'));
    f.close();
    const filebackup::RestoreOutcome o = filebackup::restore(archive(), db, liveId(), steps());
    EXPECT_EQ(o.result, filebackup::Restored::Failed);
    EXPECT_NE(o.why, QString());
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(AdminDatabase::instance().isOpen());
}

TEST_P(FileBackup, ABackupKilledWhileZippingLeavesTheDatabaseAndAnOlderArchiveWhole)
{
    grow();
    const QString folder = path(QStringLiteral("backups"));
    struct Case {
        const char* archive;
        bool older;   // an archive of that name is there before
    } cases[] = {
        {"first_20240131.zip", false},
        {"again_20240131.zip", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        const QString archive = folder + QLatin1Char('/') + QString::fromUtf8(c.archive);
        QByteArray olderHash;
        if (c.older) {
            ASSERT_EQ(filebackup::backup(AdminDatabase::instance().server(), db, archive), QString());
            olderHash = hashOf(archive);
        }
        const QStringList zipsBefore = QDir(folder).entryList({QStringLiteral("*.zip"), QStringLiteral("*.part")});
        // The backup's logon marks the session only, which the comparison leaves out.
        const QString before = everyTable(db);

        QProcess child;
        startAndWaitFor(child,
                        {QStringLiteral("backup"), db, archive, QStringLiteral("Admin"), QStringLiteral("secret")},
                        QStringLiteral("zipping "));
        if (HasFatalFailure())
            return;
        killChild(child);

        EXPECT_EQ(ds::sqlitefiles::integrityProblems(db), QStringList());
        EXPECT_EQ(everyTable(db), before);
        // Under the backup's name: the older archive as it was, or nothing.
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.zip"), QStringLiteral("*.part")}), zipsBefore);
        EXPECT_EQ(hashOf(archive), olderHash);
        EXPECT_FALSE(QFileInfo::exists(ziparchive::temporaryName(archive)));

        // The next backup of that name succeeds and holds the database.
        ASSERT_EQ(filebackup::backup(AdminDatabase::instance().server(), db, archive), QString());
        const QString copy = path(QStringLiteral("copy-") + QString::fromUtf8(c.archive) + QStringLiteral(".sqlite"));
        ASSERT_EQ(ziparchive::extractEntry(archive, QStringLiteral(".sqlite"), copy), QString());
        EXPECT_EQ(ds::sqlitefiles::integrityProblems(copy), QStringList());
        EXPECT_EQ(rawValue(copy, QStringLiteral("SELECT COUNT(*) FROM QELDBInfo WHERE Name LIKE 'pad%'")).toInt(),
                  rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELDBInfo WHERE Name LIKE 'pad%'")).toInt());
    }
}

TEST_P(FileBackup, ARestoreKilledWhileWritingTheLiveFileLeavesItWhole)
{
    grow();
    const QString atBackup = everyTable(db);
    ASSERT_EQ(filebackup::backup(AdminDatabase::instance().server(), db, archive()), QString());
    changeRows();
    const QString changed = everyTable(db);
    ASSERT_NE(changed, atBackup);
    // The restore wants the file to itself.
    AdminDatabase::instance().close();
    admin->Disconnect();

    QProcess child;
    startAndWaitFor(child, {QStringLiteral("restore"), archive(), db}, QStringLiteral("writing "));
    if (HasFatalFailure())
        return;
    killChild(child);

    EXPECT_EQ(ds::sqlitefiles::integrityProblems(db), QStringList());
    EXPECT_EQ(everyTable(db), changed);
    // The old file was set aside whole before the writing began.
    const QStringList aside = QDir(path(QString())).entryList({QStringLiteral("*.before-restore-*")});
    ASSERT_EQ(aside.size(), 1) << aside.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(everyTable(path(aside.front())), changed);

    // A restore after it succeeds, and the database opens.
    const filebackup::RestoreOutcome o = filebackup::restore(archive(), db, QString(), {});
    ASSERT_EQ(o.result, filebackup::Restored::Done) << o.why.toStdString();
    EXPECT_EQ(everyTable(db), atBackup);
    EXPECT_EQ(open(), QString());
}

TEST_P(FileBackup, OnlyADatabaseOfTheSuiteThatTheProgramOpensIsRestored)
{
    const int current = ds::Schema::builtIn()->version();
    struct Case {
        const char* what;
        const char* sql;   // run on a copy of the live file; "" for a file of its own
        bool restored;
    } const cases[] = {
        {"another SQLite file", "", false},
        {"a database of a newer program", "UPDATE QELDBInfo SET Value = 'NEWER' WHERE Name = 'StructureVersion'", false},
        {"a database without the users", "DROP TABLE QELUser", false},
        {"an older structure, which the upgrade brings up", "UPDATE QELDBInfo SET Value = 'OLDER' WHERE Name = 'StructureVersion'", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QStringLiteral("Other.sqlite"));
        QFile::remove(file);
        if (*c.sql) {
            ASSERT_EQ(filebackup::backup(AdminDatabase::instance().server(), db, archive()), QString());
            ASSERT_EQ(ziparchive::extractEntry(archive(), QStringLiteral(".sqlite"), file), QString());
            rawExec(file, QString::fromUtf8(c.sql)
                              .replace(QStringLiteral("NEWER"), QString::number(current + 1))
                              .replace(QStringLiteral("OLDER"), QString::number(current - 1)));
        } else {
            rawExec(file, QStringLiteral("CREATE TABLE t (x)"));
        }
        const QString zip = path(QStringLiteral("backups/foreign.zip"));
        QFile::remove(zip);
        ASSERT_EQ(ziparchive::writeSingle(file, QStringLiteral("Other.sqlite"), zip), QString());
        rawExec(db, QStringLiteral("INSERT INTO GRCompany (Code, Name) VALUES ('LIVE', 'Only in the live file')"));
        const QByteArray before = hashOf(db);
        closed = confirmed = 0;
        const filebackup::RestoreOutcome o = filebackup::restore(zip, db, liveId(), steps());
        if (c.restored) {
            EXPECT_EQ(o.result, filebackup::Restored::Done) << o.why.toStdString();
            EXPECT_EQ(confirmed, 1);
            // The older database is in place; its next open upgrades it.
            EXPECT_EQ(rawValue(db, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'StructureVersion'")).toInt(),
                      current - 1);
            continue;
        }
        EXPECT_EQ(o.result, filebackup::Restored::Failed);
        EXPECT_EQ(o.why, adminText(admintext::RestoreNotQel, {zip}));
        // Refused before the question and before anything closed or changed.
        EXPECT_EQ(confirmed, 0);
        EXPECT_EQ(closed, 0);
        EXPECT_EQ(hashOf(db), before);
        EXPECT_TRUE(AdminDatabase::instance().isOpen());
        EXPECT_EQ(QDir(path(QString())).entryList({QStringLiteral("*.before-restore-*"), QStringLiteral(".qel-work-*")},
                                                  QDir::AllEntries | QDir::Hidden),
                  QStringList());
        rawExec(db, QStringLiteral("DELETE FROM GRCompany WHERE Code = 'LIVE'"));
    }
}

TEST_P(FileBackup, TheRoomBesideTheDatabaseAndTheStatedSizeBoundWhatARestoreWrites)
{
    const qint64 mb = qint64(1) << 20;
    const qint64 live = QFileInfo(db).size();
    // The room is what is free less twice the live file and what stays free for others.
    EXPECT_EQ(filebackup::restoreRoom(2 * live + filebackup::kKeptFree + 3 * mb, live), 3 * mb);
    EXPECT_EQ(filebackup::restoreRoom(live, live), 0);
    struct Case {
        const char* what;
        qint64 size, stated, free;
        QString why;
    } const cases[] = {
        // 8 MB of zeros honestly stated, 3 MB of room: refused before any byte is written.
        {"larger than the room", 8 * mb, 8 * mb, 2 * live + filebackup::kKeptFree + 3 * mb,
         adminText(admintext::RestoreNoRoom, {QStringLiteral("8"), QStringLiteral("3")})},
        // 64 MB of zeros stated as 1 MB, room for 4 MB: the reading stops after the stated size.
        {"more than it states", 64 * mb, 1 * mb, 2 * live + filebackup::kKeptFree + 4 * mb,
         adminText(admintext::RestoreOversized, {path(QStringLiteral("backups/lies.sqlite.zip"))})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString zip = zipOfZeros(c.stated == c.size ? QStringLiteral("zeros.sqlite") : QStringLiteral("lies.sqlite"),
                                       c.size, c.stated);
        QStringList asked;
        filebackup::Hooks hooks;
        hooks.freeSpace = [&](const QString& folder) {
            asked << folder;
            return c.free;
        };
        const QByteArray before = hashOf(db);
        closed = confirmed = 0;
        const filebackup::RestoreOutcome o = filebackup::restore(zip, db, liveId(), steps(), hooks);
        EXPECT_EQ(o.result, filebackup::Restored::Failed);
        EXPECT_EQ(o.why, c.why);
        EXPECT_EQ(asked, QStringList{QFileInfo(db).absolutePath()});
        EXPECT_EQ(confirmed + closed, 0);
        EXPECT_EQ(hashOf(db), before);
        EXPECT_EQ(QDir(path(QString())).entryList({QStringLiteral(".qel-work-*")}, QDir::AllEntries | QDir::Hidden),
                  QStringList());
    }
    // The entry read out directly: never more than the room, nothing left behind.
    const QString target = path(QStringLiteral("out.sqlite"));
    const QString lies = zipOfZeros(QStringLiteral("lies.sqlite"), 64 * mb, 1 * mb);
    EXPECT_EQ(ziparchive::extractEntry(lies, QStringLiteral(".sqlite"), target, 2 * mb),
              adminText(admintext::RestoreOversized, {lies}));
    EXPECT_FALSE(QFileInfo::exists(target));
    const QString honest = zipOfZeros(QStringLiteral("zeros.sqlite"), 2 * mb, 2 * mb);
    EXPECT_EQ(ziparchive::extractEntry(honest, QStringLiteral(".sqlite"), target, 2 * mb), QString());
    EXPECT_EQ(QFileInfo(target).size(), 2 * mb);
}

INSTANTIATE_TEST_SUITE_P(Backends, FileBackup, ::testing::Values(qel::ds::dbkind::SQLite), dstest::backendName);
