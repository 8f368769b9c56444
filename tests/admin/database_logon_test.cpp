// Opening a database in the administration program on both kinds: every
// outcome of the logon as one table (the number the server raised, what is
// told, whether the database opens, with limited access, locked), the
// administration level of each kind of administrator, and the settings the
// page keeps (kind, entry, user, the history written whole; never a
// password).
#include "admin_fixture.h"

#include "admin/database/database_logon.h"
#include "admin/database/database_settings.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_texts.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "shared/msgbox.h"
#include "shared/settings.h"
#include "shared/templatebuild.h"
#include "qstring_print.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>

#include <functional>

using namespace qel;
using namespace qel::admin;
using dstest::rawExec;
using dstest::rawValue;

namespace admintest {

class DatabaseLogon : public AdminDbTest {
protected:
    int storedVersion() const
    {
        return rawValue(db, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'StructureVersion'")).toInt();
    }
    void setVersion(int version)
    {
        rawExec(db, QStringLiteral("UPDATE QELDBInfo SET Value = '%1' WHERE Name = 'StructureVersion'").arg(version));
    }
    void recordBackupToday()
    {
        admin->Connection()->WriteOption(0, QStringLiteral("Backup"), QStringLiteral("LastBackupTime"),
                                         Variant(QDateTime::currentDateTime().toString(Qt::ISODate)));
    }
    void lockByAdmin()
    {
        ASSERT_TRUE(admin->Connection()->RunFunction(QStringLiteral("Lock"), admin->NewParams()).isTrue());
    }
};

QString text(int id, const QStringList& args = {})
{
    return adminText(id, args);
}

}  // namespace admintest
using namespace admintest;

TEST_P(DatabaseLogon, EveryOutcomeOfTheLogon)
{
    const int current = storedVersion();
    const QString upgradeQuestion = text(admintext::StructureOutOfDate) + QStringLiteral(". ") + text(admintext::Upgrade);
    struct Case {
        const char* name;
        std::function<void()> setUp;
        QString user;
        QString password;
        bool withoutUpdates;
        std::vector<int32_t> answers;
        QStringList told;
        bool opened;
        bool limited;
        bool locked;
    };
    const QString admin_ = QStringLiteral("Admin");
    const QString secret = QStringLiteral("secret");
    const QString clerk = QStringLiteral("clerk");
    const QString pw = QStringLiteral("pw");
    const Case cases[] = {
        {"current", [] {}, admin_, secret, false, {}, {}, true, false, false},
        {"locked by an administrator", [&] { lockByAdmin(); }, admin_, secret, false, {}, {}, true, false, true},
        {"wrong password", [] {}, admin_, QStringLiteral("Secret"), false, {answer::OK},
         {text(admintext::InvalidLogon)}, false, false, false},
        {"no such user", [] {}, QStringLiteral("nobody"), secret, false, {answer::OK},
         {text(admintext::InvalidLogon)}, false, false, false},
        {"not an administrator", [] {}, clerk, pw, false, {answer::OK},
         {text(admintext::NotAdministrator, {clerk})}, false, false, false},
        {"locked, not an administrator", [&] { lockByAdmin(); }, clerk, pw, false, {answer::OK},
         {text(admintext::NotAdministrator, {clerk})}, false, false, false},
        {"newer structure", [&] { setVersion(current + 1); }, admin_, secret, false, {answer::OK},
         {text(admintext::StructureNewer)}, false, false, false},
        {"older, opened without upgrading", [&] { setVersion(current - 1); }, admin_, secret, false,
         {answer::No, answer::Yes, answer::OK},
         {upgradeQuestion, text(admintext::OpenWithoutUpgrade), text(admintext::OpenedLimited)}, true, true, false},
        {"older, not opened", [&] { setVersion(current - 1); }, admin_, secret, false, {answer::No, answer::No},
         {upgradeQuestion, text(admintext::OpenWithoutUpgrade)}, false, false, false},
        // With no upgrade step in place (past the backup rule: a backup recorded today).
        {"older, upgrade chosen, no upgrade step", [&] { setVersion(current - 1); recordBackupToday(); }, admin_, secret,
         false, {answer::Yes, answer::OK},
         {upgradeQuestion, text(admintext::UpgradeFailed) + QStringLiteral("\r\n") + text(admintext::UpgradeNotHere)},
         false, false, false},
        {"older, without updates", [&] { setVersion(current - 1); }, admin_, secret, true, {answer::OK},
         {text(admintext::OpenedWithoutUpdates)}, true, true, false},
        {"older, not an administrator", [&] { setVersion(current - 1); }, clerk, pw, false, {answer::OK},
         {text(admintext::NotAdministrator, {clerk})}, false, false, false},
    };
    const UpgradeStep step = setUpgradeStep(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setVersion(current);
        ASSERT_TRUE(admin->Connection()->RunFunction(QStringLiteral("Unlock"), admin->NewParams()).isTrue());
        c.setUp();
        const int before = storedVersion();
        ScriptedAnswers answers;
        for (int32_t a : c.answers)
            answers.answer({a});
        OpenRequest r;
        r.source = db;
        r.user = c.user;
        r.password = c.password;
        r.withoutUpdates = c.withoutUpdates;
        r.language = lang::English;
        AdminDatabase& d = AdminDatabase::instance();
        const OpenOutcome o = openEntry(d, r, ds::dbkind::SQLite);
        EXPECT_EQ(answers.asked(), c.told);
        EXPECT_EQ(answers.left(), 0u);
        EXPECT_EQ(o.opened, c.opened);
        EXPECT_EQ(d.isOpen(), c.opened);
        EXPECT_EQ(o.kind, kind());
        // A refusal is told last, with OK; a No to a question tells nothing more.
        const bool refused = !c.opened && !c.answers.empty() && c.answers.back() == answer::OK;
        EXPECT_EQ(o.told, refused ? c.told.last() : QString());
        if (c.opened) {
            EXPECT_EQ(d.limitedAccess(), c.limited);
            EXPECT_EQ(d.lockedHere(), c.locked);
        }
        // Nothing changed the structure.
        EXPECT_EQ(storedVersion(), before);
        d.close();
    }
    setUpgradeStep(step);
    setVersion(current);
}

TEST_P(DatabaseLogon, ADatabaseThatCannotBeOpenedIsNamedWithTheReason)
{
    // A file that is no database of the suite; on a server, a database that does not exist.
    QString entry;
    if (onServer()) {
        entry = db + QStringLiteral("_gone");
    } else {
        entry = path(QStringLiteral("empty.sqlite"));
        QFile f(entry);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ScriptedAnswers answers;
    answers.answer({answer::OK});
    OpenRequest r;
    r.source = entry;
    r.user = QStringLiteral("Admin");
    r.password = QStringLiteral("secret");
    const OpenOutcome o = openEntry(AdminDatabase::instance(), r, ds::dbkind::SQLite);
    EXPECT_FALSE(o.opened);
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_TRUE(answers.asked()[0].startsWith(entry + QStringLiteral(": "))) << answers.asked()[0].toStdString();
    EXPECT_FALSE(AdminDatabase::instance().isOpen());

    // A file that does not exist is told before any logon, with its name as resolved.
    if (!onServer()) {
        answers.answer({answer::OK});
        r.source = path(QStringLiteral("nothing"));
        const OpenOutcome missing = openEntry(AdminDatabase::instance(), r, ds::dbkind::SQLite);
        EXPECT_EQ(missing.told, text(admintext::FileMissing, {path(QStringLiteral("nothing.sqlite"))}));
        EXPECT_EQ(answers.asked().value(1), missing.told);
    }
}

TEST_P(DatabaseLogon, TheAdministrationLevelOfEachKindOfAdministrator)
{
    // A system administrator, and an administrator who is none.
    addUser(admin, QStringLiteral("boss"), QStringLiteral("pw"), true);
    struct Case {
        const char* user;
        const char* password;
        int fileLevel;
        int serverLevel;
    };
    const Case cases[] = {
        {"Admin", "secret", adminlevel::File, adminlevel::SysAdmin},
        {"boss", "pw", adminlevel::File, adminlevel::NotSysAdmin},
        {"Admin", "secret", adminlevel::File, adminlevel::SysAdmin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        ASSERT_EQ(open(QString::fromUtf8(c.user), QString::fromUtf8(c.password)), QString());
        EXPECT_EQ(AdminDatabase::instance().adminLevel(), onServer() ? c.serverLevel : c.fileLevel);
    }
}

// The settings of the page: kind, entry and user of the last open and the
// history, newest first, compared exactly and written whole; no password.
TEST_P(DatabaseLogon, AnOpenStoresTheChoiceAndTheHistoryButNoPassword)
{
    QELSettings store(QStringLiteral("QELAdmin"));
    store.setValue(QStringLiteral("1"), Variant(QStringLiteral("/old/one.sqlite")));
    store.setValue(QStringLiteral("2"), Variant(db));
    store.setValue(QStringLiteral("4"), Variant(QStringLiteral("/behind/a/gap.sqlite")));
    ASSERT_EQ(open(), QString());
    const StoredChoice c = DatabaseSettings(store).load();
    EXPECT_EQ(c.kind, kind());
    EXPECT_EQ(c.lastEntry, db);
    EXPECT_EQ(c.lastUser, QStringLiteral("Admin"));
    EXPECT_EQ(c.history, (QStringList{db, QStringLiteral("/old/one.sqlite")}));
    EXPECT_EQ(store.Value(QStringLiteral("4")), QString());
    QFile file(store.fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("secret"));
}

// After an open the administrator is warned when the newest backup is
// missing or old: more than seven days without daily backups (384), more
// than two with them (385), none at all (383). The newest of the backup log
// and the option older programs wrote counts, whatever order the rows came in.
TEST_P(DatabaseLogon, AnOpenWarnsAboutMissingOrOldBackups)
{
    const QDateTime now = QDateTime::currentDateTime();
    struct Case {
        const char* name;
        std::vector<int> loggedDaysAgo;   // rows of the backup log, in the order written
        const char* option;               // Backup/LastBackupTime as an older program wrote it, "" for none
        bool everyDay;
        int warned;                       // 0: no warning
        bool demo = false;                // the demo database's mark
    };
    const QString nineDaysAgo = now.addDays(-9).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    const QByteArray nine = nineDaysAgo.toUtf8();
    const Case cases[] = {
        {"none recorded", {}, "", false, admintext::NoBackups},
        {"none recorded, daily backups", {}, "", true, admintext::NoBackups},
        {"today", {0}, "", false, 0},
        {"three days ago", {3}, "", false, 0},
        {"eight days ago", {8}, "", false, admintext::NoRecentBackups},
        {"three days ago, daily backups", {3}, "", true, admintext::NoRecentDailyBackups},
        {"two days ago, daily backups", {2}, "", true, 0},
        {"the newest row counts, written first", {1, 20}, "", false, 0},
        {"only the older option text, nine days ago", {}, nine.constData(), false, admintext::NoRecentBackups},
        {"an old log row and a newer option text", {30}, nine.constData(), true, admintext::NoRecentDailyBackups},
        {"an unreadable option text", {}, "2009-13-45", false, admintext::NoBackups},
        {"the demo database, none recorded", {}, "", false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rawExec(db, QStringLiteral("DELETE FROM QELBackupLog"));
        rawExec(db, QStringLiteral("DELETE FROM QELOption WHERE Category = 'Backup'"));
        for (int days : c.loggedDaysAgo)
            recordBackup(admin, now.addDays(-days), QStringLiteral("/backups/%1.bak").arg(days));
        // Only what the case names: the log's writer writes the option too.
        rawExec(db, QStringLiteral("DELETE FROM QELOption WHERE Category = 'Backup'"));
        if (*c.option)
            admin->Connection()->WriteOption(0, QStringLiteral("Backup"), QStringLiteral("LastBackupTime"),
                                             Variant(QString::fromUtf8(c.option)));
        if (c.everyDay)
            admin->Connection()->WriteOption(0, QStringLiteral("Backup"), QStringLiteral("EveryDayBackup"),
                                             Variant(QStringLiteral("1")));
        if (c.demo)
            markDemoDatabase(*admin->Connection());
        else
            rawExec(db, QStringLiteral("DELETE FROM QELOption WHERE Category = 'Database' AND Name = 'Demo'"));
        ScriptedAnswers answers;
        if (c.warned)
            answers.answer({answer::OK});
        ASSERT_EQ(open(), QString());
        EXPECT_EQ(answers.asked(), c.warned ? QStringList{text(c.warned)} : QStringList());
        EXPECT_EQ(answers.left(), 0u);
        AdminDatabase::instance().close();
    }
}

// The backup log's writer as the backup dialog will call it: a row with the
// file, kind and the logged-on user, read back as the newest; only an
// administrator writes it, and a time that is no time is refused.
TEST_P(DatabaseLogon, TheBackupLogIsWrittenByAdministratorsOnly)
{
    const QDateTime at(QDate(2026, 11, 30), QTime(22, 15, 2));
    recordBackup(admin, at, QStringLiteral("/backups/full.bak"), QStringLiteral("full"));
    ds::ParamsPtr p = admin->NewParams();
    const Variant newest = admin->Connection()->RunFunction(QStringLiteral("LastBackup"), p);
    // The fixture's backup of today is the newest; the one written here is older.
    EXPECT_EQ(dateTimeFromDate(newest.toDouble()).date(), QDate::currentDate());
    rawExec(db, QStringLiteral("DELETE FROM QELBackupLog WHERE Kind = 'test'"));
    const Variant written = admin->Connection()->RunFunction(QStringLiteral("LastBackup"), p);
    EXPECT_EQ(dateTimeFromDate(written.toDouble()).toString(Qt::ISODate), at.toString(Qt::ISODate));
    EXPECT_EQ(p->text(QStringLiteral("FileName")), QStringLiteral("/backups/full.bak"));
    EXPECT_EQ(p->text(QStringLiteral("Kind")), QStringLiteral("full"));
    EXPECT_EQ(p->text(QStringLiteral("UserName")), QStringLiteral("Admin"));

    const auto clerk = connect(db, QStringLiteral("clerk"), QStringLiteral("pw"));
    ds::ParamsPtr q = clerk->NewParams();
    q->setItem(QStringLiteral("FileName"), QStringLiteral("/backups/mine.bak"));
    EXPECT_THROW(clerk->Connection()->RunFunction(QStringLiteral("RecordBackup"), q), Error);
    ds::ParamsPtr bad = admin->NewParams();
    bad->setItem(QStringLiteral("FileName"), QStringLiteral("/backups/x.bak"));
    bad->setItem(QStringLiteral("Finished"), QStringLiteral("yesterday"));
    EXPECT_THROW(admin->Connection()->RunFunction(QStringLiteral("RecordBackup"), bad), Error);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELBackupLog")).toInt(), 1);
    clerk->Disconnect();
}

TEST(DatabaseSettingsRules, HistoryLengthAndOrder)
{
    QELSettings store(QStringLiteral("QELAdminHistoryTest"));
    DatabaseSettings settings(store);
    struct Length {
        const char* stored;
        int read;
    };
    for (const Length& l : {Length{"", 20}, Length{"0", 20}, Length{"x", 20}, Length{"5", 5}, Length{"250", 100}}) {
        store.setValue(QStringLiteral("HistoryLen"), Variant(QString::fromUtf8(l.stored)));
        EXPECT_EQ(settings.historyLength(), l.read) << l.stored;
    }
    store.Delete(QStringLiteral("HistoryLen"));

    // Linux paths: two spellings are two files; the entry moves to the top.
    settings.saveHistory(QStringLiteral("/data/a.sqlite"));
    settings.saveHistory(QStringLiteral("/data/A.sqlite"));
    EXPECT_EQ(settings.saveHistory(QStringLiteral(" /data/a.sqlite ")),
              (QStringList{QStringLiteral("/data/a.sqlite"), QStringLiteral("/data/A.sqlite")}));
    // At most twenty are kept, the oldest go.
    for (int i = 1; i <= 25; ++i)
        settings.saveHistory(QStringLiteral("/db/%1.sqlite").arg(i));
    const QStringList kept = settings.load().history;
    ASSERT_EQ(kept.size(), dbhistory::Kept);
    EXPECT_EQ(kept.first(), QStringLiteral("/db/25.sqlite"));
    EXPECT_EQ(kept.last(), QStringLiteral("/db/6.sqlite"));
    EXPECT_EQ(store.Value(QStringLiteral("21")), QString());

    // The user: kept when typed; for a database server an empty one too (the login's own).
    settings.saveOpened(ds::dbkind::SQLite, QStringLiteral("/db/1.sqlite"), QStringLiteral(" anna "));
    settings.saveOpened(ds::dbkind::SQLite, QStringLiteral("/db/1.sqlite"), QString());
    EXPECT_EQ(settings.load().lastUser, QStringLiteral("anna"));
    settings.saveOpened(ds::dbkind::PostgreSQL, QStringLiteral("srv\\firm"), QString());
    EXPECT_EQ(settings.load().lastUser, QString());
    EXPECT_EQ(settings.load().kind, ds::dbkind::PostgreSQL);
    EXPECT_EQ(settings.load().lastEntry, QStringLiteral("srv\\firm"));
}

DS_ON_BOTH_BACKENDS(DatabaseLogon);
