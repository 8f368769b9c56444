// The upgrade of an older database in the administration program on both
// kinds: the guard before it as a table of states (the answers, the backup
// recorded, the administrator's override, -l u) with scripted answers, a
// real upgrade of an older database (the safety copy of a file beside it),
// and a failing step that leaves the database at its version.
#include "admin_fixture.h"

#include "admin/database/database_logon.h"
#include "admin/database/database_upgrade.h"
#include "admin/database/server_login.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_texts.h"
#include "components/dataserver/server/connection.h"
#include "shared/msgbox.h"
#include "shared/templatebuild.h"
#include "shared/textutil.h"
#include "qstring_print.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

using namespace qel;
using namespace qel::admin;
using dstest::rawExec;
using dstest::rawValue;

namespace admintest {

class DatabaseUpgrade : public AdminDbTest {
protected:
    int storedVersion(const QString& database) const
    {
        return rawValue(database, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'StructureVersion'")).toInt();
    }
    void setVersion(int version)
    {
        rawExec(db, QStringLiteral("UPDATE QELDBInfo SET Value = '%1' WHERE Name = 'StructureVersion'").arg(version));
    }
    QString option(const QString& category, const QString& name) const
    {
        return rawValue(db, QStringLiteral("SELECT OptValue FROM QELOption WHERE IDQELUser = 0 AND Category = '%1' "
                                           "AND Name = '%2'")
                                .arg(category, name))
            .toString();
    }
    void recordBackup(const QString& when)
    {
        admin->Connection()->WriteOption(0, QStringLiteral("Backup"), QStringLiteral("LastBackupTime"), Variant(when));
    }
    bool hasTable(const QString& database, const QString& name) const
    {
        const QString sql = onServer()
                                ? QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE lower(table_name) = '%1'")
                                : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND lower(name) = '%1'");
        return rawValue(database, sql.arg(name.toLower())).toInt() > 0;
    }
    // An older database: a structure version behind, tables of the
    // structure missing (the backup log among them) and no version of the
    // program stored.
    void makeOlder(int current)
    {
        setVersion(current - 1);
        rawExec(db, QStringLiteral("DROP TABLE WPStatement"));
        rawExec(db, QStringLiteral("DROP TABLE QELBackupLog"));
        rawExec(db, QStringLiteral("DELETE FROM QELOption WHERE Category = 'Database' AND Name = 'VersionNumber'"));
    }
    // Makes the database older and opens it, agreeing to the upgrade (a
    // database server with a backup recorded today).
    OpenOutcome upgradeOlder(int current, ScriptedAnswers& answers)
    {
        makeOlder(current);
        if (onServer())
            recordBackup(QDateTime::currentDateTime().toString(Qt::ISODate));
        answers.answer({answer::Yes, answer::OK});
        return openAsAdmin();
    }
    // makeOlder for a database that may be older already (a failed upgrade).
    void makeOlderOnce(int current)
    {
        if (hasTable(db, QStringLiteral("WPStatement")))
            makeOlder(current);
    }
    OpenOutcome openAsAdmin(bool withoutUpdates = false, bool backupOverride = false)
    {
        OpenRequest r;
        r.source = db;
        r.user = QStringLiteral("Admin");
        r.password = QStringLiteral("secret");
        r.withoutUpdates = withoutUpdates;
        r.backupOverride = backupOverride;
        r.language = lang::English;
        return openEntry(AdminDatabase::instance(), r, ds::dbkind::SQLite);
    }
    QStringList safetyCopies() const
    {
        const QFileInfo fi(db);
        return QDir(fi.absolutePath())
            .entryList({fi.completeBaseName() + QStringLiteral("-before-upgrade-*")}, QDir::Files, QDir::Name);
    }
    int current() const { return storedVersion(db); }
};

}  // namespace admintest
using namespace admintest;

TEST(UpgradeParts, TheSafetyCopyIsNamedBesideTheFileAndTheBackupTimeReadInEveryForm)
{
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(upgrade::safetyCopyPath(QStringLiteral("/nowhere/data/My Books.sqlite"), at),
              QStringLiteral("/nowhere/data/My Books-before-upgrade-20260304-050607.sqlite"));
    EXPECT_EQ(upgrade::safetyCopyPath(QStringLiteral("/nowhere/plain"), at),
              QStringLiteral("/nowhere/plain-before-upgrade-20260304-050607"));
    struct Case {
        const char* text;
        QDateTime at;
    };
    const Case cases[] = {
        {"2026-03-04T05:06:07", at},
        {"04.03.2026 05:06:07", at},
        {"04.03.2026", QDateTime(QDate(2026, 3, 4), QTime(0, 0))},
        {"", QDateTime()},
        {"yesterday", QDateTime()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(upgrade::parseBackupTime(QString::fromUtf8(c.text)), c.at);
    }
}

// The guard once the administrator chose to upgrade. A database server needs
// a backup recorded today, or the override and question 69; a file gets its
// safety copy from the upgrade and is never asked. -l u asks nothing.
TEST_P(DatabaseUpgrade, TheGuardBeforeTheUpgradeAsATableOfStates)
{
    const int now = current();
    const QString question = adminText(admintext::StructureOutOfDate) + QStringLiteral(". ") + adminText(admintext::Upgrade);
    enum class Backup { None, Yesterday, Today, TodayOldForm, TodayInTheLog, YesterdayInTheLog };
    struct Case {
        const char* name;
        Backup backup;
        bool override_;
        bool withoutUpdates;
        std::vector<int32_t> answers;   // on a database server
        QStringList told;               // on a database server
        bool opened;
        bool limited;
        bool upgraded;
    };
    const QString q67 = adminText(admintext::NoBackupNoUpgrade), q68 = adminText(admintext::NoBackupCannotUpgrade),
                  q69 = adminText(admintext::NoBackupUpgradeAnyway), t65 = adminText(admintext::OpenedLimited);
    // A finished upgrade is told.
    const QString done = adminText(admintext::UpgradeDone, {qel::text::VersionText()});
    const Case cases[] = {
        {"backup today", Backup::Today, false, false, {answer::Yes, answer::OK}, {question, done}, true, false, true},
        {"backup today, older form", Backup::TodayOldForm, false, false, {answer::Yes, answer::OK}, {question, done},
         true, false, true},
        {"backup today in the backup log", Backup::TodayInTheLog, false, false, {answer::Yes, answer::OK},
         {question, done}, true, false, true},
        {"backup yesterday in the backup log, refused", Backup::YesterdayInTheLog, false, false,
         {answer::Yes, answer::No, answer::OK}, {question, q67, q68}, false, false, false},
        {"no backup, opened limited", Backup::None, false, false, {answer::Yes, answer::Yes, answer::OK},
         {question, q67, t65}, true, true, false},
        {"no backup, refused", Backup::None, false, false, {answer::Yes, answer::No, answer::OK}, {question, q67, q68},
         false, false, false},
        {"backup yesterday, refused", Backup::Yesterday, false, false, {answer::Yes, answer::No, answer::OK},
         {question, q67, q68}, false, false, false},
        {"override, upgraded anyway", Backup::None, true, false, {answer::Yes, answer::Yes, answer::OK},
         {question, q69, done}, true, false, true},
        {"override, refused", Backup::Yesterday, true, false, {answer::Yes, answer::No, answer::OK},
         {question, q69, q68}, false, false, false},
        {"override with a backup today", Backup::Today, true, false, {answer::Yes, answer::OK}, {question, done}, true,
         false, true},
        {"without updates", Backup::None, true, true, {answer::OK}, {adminText(admintext::OpenedWithoutUpdates)}, true, true,
         false},
    };
    int steps = 0;
    QString fileSeen;
    const UpgradeStep before = setUpgradeStep([&](const ds::ServerPtr& server, const QString& file) {
        ++steps;
        fileSeen = file;
        EXPECT_TRUE(server->isConnected());
        // As the real step does: a file's safety copy is recorded.
        if (!file.isEmpty())
            admintest::recordBackup(server, QDateTime::currentDateTime(), file + QStringLiteral(".copy"));
        setVersion(now);
        return QString();
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setVersion(now - 1);
        const QDateTime yesterday = QDateTime(QDate::currentDate().addDays(-1), QTime(23, 59, 59));
        rawExec(db, QStringLiteral("DELETE FROM QELOption WHERE Category = 'Backup'"));
        rawExec(db, QStringLiteral("DELETE FROM QELBackupLog"));
        switch (c.backup) {
        case Backup::None:
            break;
        case Backup::TodayInTheLog:
            admintest::recordBackup(admin, QDateTime(QDate::currentDate(), QTime(0, 0, 1)), QStringLiteral("/b/today"));
            rawExec(db, QStringLiteral("DELETE FROM QELOption WHERE Category = 'Backup'"));
            break;
        case Backup::YesterdayInTheLog:
            admintest::recordBackup(admin, yesterday, QStringLiteral("/b/yesterday"));
            rawExec(db, QStringLiteral("DELETE FROM QELOption WHERE Category = 'Backup'"));
            break;
        case Backup::Yesterday:
            recordBackup(yesterday.toString(Qt::ISODate));
            break;
        case Backup::Today:
            recordBackup(QDateTime(QDate::currentDate(), QTime(0, 0, 1)).toString(Qt::ISODate));
            break;
        case Backup::TodayOldForm:
            recordBackup(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" 00:00:01"));
            break;
        }
        // A file is never asked for a backup: it is copied by the upgrade.
        const bool asFile = !onServer() && !c.withoutUpdates;
        // A database opened with no backup recorded is warned about, before
        // the note of an open without updates.
        QStringList told = c.told;
        std::vector<int32_t> given = c.answers;
        if (!asFile && c.opened && c.backup == Backup::None) {
            told.insert(c.withoutUpdates ? told.size() - 1 : told.size(), adminText(admintext::NoBackups));
            given.push_back(answer::OK);
        }
        ScriptedAnswers answers;
        if (asFile)
            answers.answer({answer::Yes, answer::OK});
        else
            for (int32_t a : given)
                answers.answer({a});
        steps = 0;
        fileSeen = QStringLiteral("?");
        const OpenOutcome o = openAsAdmin(c.withoutUpdates, c.override_);
        EXPECT_EQ(answers.asked(), asFile ? (QStringList{question, done}) : told);
        EXPECT_EQ(answers.left(), 0u);
        EXPECT_EQ(o.opened, asFile || c.opened);
        AdminDatabase& d = AdminDatabase::instance();
        EXPECT_EQ(d.isOpen(), asFile || c.opened);
        if (d.isOpen()) {
            EXPECT_EQ(d.limitedAccess(), !asFile && c.limited);
        }
        const bool upgraded = asFile || c.upgraded;
        EXPECT_EQ(steps, upgraded ? 1 : 0);
        if (upgraded) {
            EXPECT_EQ(fileSeen, onServer() ? QString() : QFileInfo(db).absoluteFilePath());
        }
        EXPECT_EQ(storedVersion(db), upgraded ? now : now - 1);
        d.close();
    }
    setUpgradeStep(before);
    setVersion(now);
}

// A Yes to the upgrade brings an older database up to date in one go and
// opens it: the missing table made, the program's version stored; a file is
// first copied beside itself, and the copy recorded as today's backup.
TEST_P(DatabaseUpgrade, AnOlderDatabaseIsUpgradedAndOpened)
{
    const int now = current();
    ScriptedAnswers answers;
    const OpenOutcome o = upgradeOlder(now, answers);
    EXPECT_TRUE(o.opened) << o.told.toStdString();
    EXPECT_EQ(answers.left(), 0u);
    EXPECT_EQ(answers.asked().last(), adminText(admintext::UpgradeDone, {qel::text::VersionText()}));
    EXPECT_FALSE(AdminDatabase::instance().limitedAccess());
    EXPECT_EQ(storedVersion(db), now);
    EXPECT_TRUE(hasTable(db, QStringLiteral("WPStatement")));
    EXPECT_TRUE(hasTable(db, QStringLiteral("QELBackupLog")));
    EXPECT_EQ(option(QStringLiteral("Database"), QStringLiteral("VersionNumber")), qel::text::VersionText());
    // The upgraded database serves the new table.
    const auto c = AdminDatabase::instance().server()->Connection();
    EXPECT_EQ(c->readSql(QStringLiteral("SELECT COUNT(*) FROM WPStatement")).rows.size(), 1u);
    // Made without the template, it gets none of the template's forms.
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELForms")).toInt(), 0);
    AdminDatabase::instance().close();

    if (onServer()) {
        EXPECT_EQ(safetyCopies(), QStringList());
        return;
    }
    const QStringList copies = safetyCopies();
    ASSERT_EQ(copies.size(), 1);
    const QString copy = QFileInfo(db).absolutePath() + QStringLiteral("/") + copies[0];
    EXPECT_EQ(option(QStringLiteral("Backup"), QStringLiteral("LastBackupFile")), copy);
    EXPECT_EQ(upgrade::parseBackupTime(option(QStringLiteral("Backup"), QStringLiteral("LastBackupTime"))).date(),
              QDate::currentDate());
    // The copy is the database as it was before, and the first row of the
    // backup log the upgrade made.
    EXPECT_EQ(storedVersion(copy), now - 1);
    EXPECT_FALSE(hasTable(copy, QStringLiteral("WPStatement")));
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELBackupLog")).toInt(), 1);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT FileName || '|' || Kind || '|' || UserName FROM QELBackupLog")).toString(),
              copy + QStringLiteral("|before-upgrade|Admin"));
}

// A database made before the company card came into the template gets the
// card's forms and its shortcut when it is brought up to date; the forms it
// has keep what the administrator changed in them.
TEST_P(DatabaseUpgrade, TheUpgradeBringsTheTemplatesNewFormsAndKeepsTheDatabasesOwn)
{
    const int now = current();
    qel::applyTableData(*admin, qel::readTableDataFolder(qel::setupTemplateFolder()));
    rawExec(db, QStringLiteral("DELETE FROM QELShortcut WHERE QELIndex = 'QELSCGRCompanyCard'"));
    rawExec(db, QStringLiteral("DELETE FROM QELForms WHERE QELIndex LIKE 'QELGRCompanyCard%'"));
    rawExec(db, QStringLiteral("UPDATE QELForms SET Width = 4321 WHERE QELIndex = 'QELGRCompanyList'"));
    ScriptedAnswers answers;
    const OpenOutcome o = upgradeOlder(now, answers);
    ASSERT_TRUE(o.opened) << o.told.toStdString();
    AdminDatabase::instance().close();
    EXPECT_EQ(storedVersion(db), now);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELForms WHERE QELIndex LIKE 'QELGRCompanyCard%'")).toInt(), 3);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT Type FROM QELForms WHERE QELIndex = 'QELGRCompanyCard'")).toInt(), 4);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT t.QELIndex FROM QELShortcut s JOIN QELTree t ON t.ID = s.IDQELTree "
                                          "JOIN QELForms f ON f.ID = s.IDQELForms WHERE s.QELIndex = 'QELSCGRCompanyCard' "
                                          "AND f.QELIndex = 'QELGRCompanyCard'"))
                  .toString(),
              QStringLiteral("QELRegisters"));
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT Width FROM QELForms WHERE QELIndex = 'QELGRCompanyList'")).toInt(), 4321);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELForms WHERE QELIndex = 'QELGRCompanyList'")).toInt(), 1);
}

// The template's forms and shortcuts are added inside the upgrade's
// transaction: a shortcut the database refuses undoes the forms added
// before it and the upgrade itself, and the administrator is told that
// nothing changed. Once the cause is gone the upgrade brings both.
TEST_P(DatabaseUpgrade, AFailureWhileAddingTheTemplatesFormsLeavesTheDatabaseAtItsVersion)
{
    const int now = current();
    qel::applyTableData(*admin, qel::readTableDataFolder(qel::setupTemplateFolder()));
    rawExec(db, QStringLiteral("DELETE FROM QELShortcut WHERE QELIndex = 'QELSCGRCompanyCard'"));
    rawExec(db, QStringLiteral("DELETE FROM QELForms WHERE QELIndex LIKE 'QELGRCompanyCard%'"));
    const QString cards = QStringLiteral("SELECT COUNT(*) FROM QELForms WHERE QELIndex LIKE 'QELGRCompanyCard%'");
    if (onServer()) {
        rawExec(db, QStringLiteral("CREATE FUNCTION refuse_shortcut() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                   "RAISE EXCEPTION 'shortcut refused'; END $$"));
        rawExec(db, QStringLiteral("CREATE TRIGGER refuse_shortcut BEFORE INSERT ON QELShortcut FOR EACH ROW "
                                   "EXECUTE FUNCTION refuse_shortcut()"));
    } else {
        rawExec(db, QStringLiteral("CREATE TRIGGER refuse_shortcut BEFORE INSERT ON QELShortcut BEGIN "
                                   "SELECT RAISE(ABORT, 'shortcut refused'); END"));
    }
    ScriptedAnswers answers;
    const OpenOutcome o = upgradeOlder(now, answers);
    EXPECT_FALSE(o.opened);
    ASSERT_EQ(answers.asked().size(), 2);
    const QString told = answers.asked()[1];
    EXPECT_TRUE(told.contains(QStringLiteral("shortcut refused"))) << told.toStdString();
    EXPECT_TRUE(told.endsWith(adminText(admintext::UpgradeUndone))) << told.toStdString();
    EXPECT_EQ(storedVersion(db), now - 1);
    EXPECT_FALSE(hasTable(db, QStringLiteral("WPStatement")));
    EXPECT_EQ(rawValue(db, cards).toInt(), 0);

    rawExec(db, onServer() ? QStringLiteral("DROP TRIGGER refuse_shortcut ON QELShortcut")
                           : QStringLiteral("DROP TRIGGER refuse_shortcut"));
    if (onServer())
        rawExec(db, QStringLiteral("DROP FUNCTION refuse_shortcut()"));
    answers.answer({answer::Yes, answer::OK});
    ASSERT_TRUE(openAsAdmin().opened);
    AdminDatabase::instance().close();
    EXPECT_EQ(storedVersion(db), now);
    EXPECT_EQ(rawValue(db, cards).toInt(), 3);
    EXPECT_EQ(
        rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELShortcut WHERE QELIndex = 'QELSCGRCompanyCard'")).toInt(),
        1);
}

// The upgrade of a database last changed before the conditions held IDs
// rewrites its stored conditions first, in the upgrade's transaction.
TEST_P(DatabaseUpgrade, TheUpgradeRewritesStoredCodesToIds)
{
    const int now = current();
    makeOlder(now);
    if (onServer())
        recordBackup(QDateTime::currentDateTime().toString(Qt::ISODate));
    rawExec(db, QStringLiteral("INSERT INTO BRAccount (Code, Name) VALUES ('4010', 'Sales')"));
    rawExec(db, QStringLiteral("INSERT INTO BQListRow (SortNo, SYS_FLAGS, Field, Condition, Argument) "
                               "VALUES (1, 0, 'BRAccount.Code', '=', '4010')"));
    rawExec(db, QStringLiteral("UPDATE QELOption SET OptValue = '38000' WHERE Category = 'Database' "
                               "AND Name = 'LastStrucChange'"));
    ScriptedAnswers answers;
    answers.answer({answer::Yes, answer::OK});
    ASSERT_TRUE(openAsAdmin().opened);
    AdminDatabase::instance().close();
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT Argument FROM BQListRow")).toString(),
              rawValue(db, QStringLiteral("SELECT ID FROM BRAccount WHERE Code = '4010'")).toString());
    EXPECT_EQ(option(QStringLiteral("QELQuery"), QStringLiteral("CodeToID")), QStringLiteral("1"));
    EXPECT_EQ(storedVersion(db), now);
}

// A step that fails undoes the whole upgrade: the table the first step made
// is gone again, the version and the stored program version stay, and the
// administrator is told that nothing changed. Once the cause is gone the
// upgrade succeeds.
TEST_P(DatabaseUpgrade, AFailingStepLeavesTheDatabaseAtItsVersion)
{
    const int now = current();
    makeOlder(now);
    if (onServer())
        recordBackup(QDateTime::currentDateTime().toString(Qt::ISODate));
    refuseStructureStamp(db, onServer(), true);
    ScriptedAnswers answers;
    answers.answer({answer::Yes, answer::OK});
    const OpenOutcome o = openAsAdmin();
    EXPECT_FALSE(o.opened);
    EXPECT_FALSE(AdminDatabase::instance().isOpen());
    ASSERT_EQ(answers.asked().size(), 2);
    const QString told = answers.asked()[1];
    EXPECT_TRUE(told.startsWith(adminText(admintext::UpgradeFailed) + QStringLiteral("\r\n"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("stamp refused"))) << told.toStdString();
    EXPECT_TRUE(told.endsWith(adminText(admintext::UpgradeUndone))) << told.toStdString();
    EXPECT_EQ(storedVersion(db), now - 1);
    EXPECT_FALSE(hasTable(db, QStringLiteral("WPStatement")));
    EXPECT_EQ(option(QStringLiteral("Database"), QStringLiteral("VersionNumber")), QString());
    // A file's safety copy stays with its record: it was made before.
    if (!onServer()) {
        EXPECT_EQ(safetyCopies().size(), 1);
        EXPECT_FALSE(option(QStringLiteral("Backup"), QStringLiteral("LastBackupFile")).isEmpty());
    }

    refuseStructureStamp(db, onServer(), false);
    answers.answer({answer::Yes, answer::OK});
    EXPECT_TRUE(openAsAdmin().opened);
    EXPECT_EQ(storedVersion(db), now);
    EXPECT_TRUE(hasTable(db, QStringLiteral("WPStatement")));
    AdminDatabase::instance().close();
}

// An administrator whose login may not make roles upgrades a database
// server's database with a server login he types for the work (never
// stored); cancelled, the upgrade fails and the database stays at its
// version. A file needs no server login and never asks.
TEST_P(DatabaseUpgrade, ALoginThatMayNotMakeRolesIsHelpedByATypedServerLogin)
{
    const int now = current();
    addUser(admin, QStringLiteral("boss"), QStringLiteral("pw"), true);
    struct Case {
        const char* name;
        bool typed;
    };
    for (const Case& c : {Case{"cancelled", false}, Case{"typed", true}}) {
        SCOPED_TRACE(c.name);
        makeOlderOnce(now);
        if (onServer())
            recordBackup(QDateTime::currentDateTime().toString(Qt::ISODate));
        QStringList askedFor, reasons;
        const serverlogin::Asker before = serverlogin::setAsker([&](const QString& database, const QString& reason) {
            askedFor << database;
            reasons << reason;
            return c.typed ? std::optional<serverlogin::Login>({QStringLiteral("Admin"), QStringLiteral("secret")})
                           : std::nullopt;
        });
        const bool upgrades = !onServer() || c.typed;
        ScriptedAnswers answers;
        answers.answer({answer::Yes, answer::OK});
        OpenRequest r;
        r.source = db;
        r.user = QStringLiteral("boss");
        r.password = QStringLiteral("pw");
        r.language = lang::English;
        const OpenOutcome o = openEntry(AdminDatabase::instance(), r, ds::dbkind::SQLite);
        serverlogin::setAsker(before);
        EXPECT_EQ(o.opened, upgrades) << o.told.toStdString();
        EXPECT_EQ(askedFor.size(), onServer() ? 1 : 0);
        // The upgrade's login is asked for as the one that changes the structure.
        for (int i = 0; i < askedFor.size(); ++i)
            EXPECT_EQ(reasons[i], adminText(admintext::ServerLoginReason, {askedFor[i]}));
        EXPECT_EQ(answers.left(), 0u);
        if (!upgrades) {
            ASSERT_EQ(answers.asked().size(), 2);
            EXPECT_TRUE(answers.asked()[1].startsWith(adminText(admintext::UpgradeFailed))) << answers.asked()[1].toStdString();
        }
        EXPECT_EQ(storedVersion(db), upgrades ? now : now - 1);
        EXPECT_EQ(hasTable(db, QStringLiteral("WPStatement")), upgrades);
        AdminDatabase::instance().close();
        if (upgrades)
            break;
    }
}

DS_ON_BOTH_BACKENDS(DatabaseUpgrade);
