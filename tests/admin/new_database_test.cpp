// A new database from the database page on both kinds, driven as a user
// drives it: the entry, user and password typed and New clicked with the
// questions answered by script. The creator is the new database's first
// administrator and logs on to it; an existing database is refused or, with
// the override, a file is replaced with the old one set aside; a failure
// leaves nothing behind and says why.
#include "database_page_fixture.h"

#include "admin/database/database_page.h"
#include "admin/database/new_database.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_main.h"
#include "admin/shell/admin_texts.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/server/connection.h"
#include "shared/msgbox.h"
#include "qstring_print.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace qel;
using namespace qel::admin;
using dstest::rawExec;
using dstest::rawValue;

namespace admintest {

class NewDatabaseTest : public DatabasePageWindowTest {
protected:
    void SetUp() override
    {
        DatabasePageWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fresh = databaseFor(QStringLiteral("fresh.sqlite"));
        if (onServer())
            makeServerLogin(creator, creatorPassword);
    }
    // Types the entry, user and password and clicks New (with Ctrl+Shift
    // held for the override).
    void clickNew(const QString& entry, const QString& user, const QString& password, bool override_ = false)
    {
        page->kindList()->setCurrentIndex(page->kindList()->findData(kind()));
        type(page->entryBox()->lineEdit(), entry);
        type(page->userBox(), user);
        type(page->passwordBox(), password);
        QPushButton* b = page->newButton();
        ASSERT_TRUE(b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton, override_ ? Qt::ControlModifier | Qt::ShiftModifier : Qt::NoModifier,
                          b->rect().center());
    }
    // The files of the temporary folder whose names begin with the stem.
    QStringList filesLike(const QString& path) const
    {
        const QFileInfo fi(path);
        return QDir(fi.absolutePath()).entryList({fi.completeBaseName() + QStringLiteral("*")}, QDir::Files, QDir::Name);
    }
    bool serverHas(const QString& entry) const { return dstest::databaseExists(entry); }

    QString fresh;
    const QString creator = QStringLiteral("Maker");
    const QString creatorPassword = QStringLiteral("make-it");
};

}  // namespace admintest
using namespace admintest;

// A Yes to 53 makes the database from the template with the creator as its
// only administrator, opens it without a warning about backups, and the
// creator logs on to it as a client would.
TEST_P(NewDatabaseTest, TheCreatorMakesADatabaseAndIsItsFirstAdministrator)
{
    ScriptedAnswers answers;
    answers.answer({answer::Yes});
    clickNew(fresh, creator, creatorPassword);
    EXPECT_EQ(answers.asked(), QStringList{adminText(admintext::CreateNewDatabase)});
    EXPECT_EQ(answers.left(), 0u);
    AdminDatabase& d = AdminDatabase::instance();
    ASSERT_TRUE(d.isOpen());
    EXPECT_EQ(page->entryBox()->currentText(), fresh);
    EXPECT_TRUE(page->newButton()->isEnabled());   // another may be made at once
    EXPECT_EQ(rawValue(fresh, QStringLiteral("SELECT COUNT(*) FROM QELUser")).toInt(), 1);
    EXPECT_EQ(rawValue(fresh, QStringLiteral("SELECT Name FROM QELUser WHERE IsAdmin = TRUE AND IsSysAdmin = TRUE")).toString(),
              creator);
    // The template's registers are there.
    EXPECT_GT(rawValue(fresh, QStringLiteral("SELECT COUNT(*) FROM GRUnit")).toInt(), 0);
    d.close();
    // Nothing but the database itself is left in the folder.
    if (!onServer()) {
        EXPECT_EQ(filesLike(fresh), QStringList(QFileInfo(fresh).fileName()));
    }
    const ds::ServerPtr client = connect(fresh, creator, creatorPassword);
    EXPECT_EQ(client->Connection()->readSql(QStringLiteral("SELECT Name FROM QELUser")).rows.size(), 1u);
    client->Disconnect();
}

// An existing database is never changed without the override; with it a
// file is replaced only after question 54, the old one set aside beside
// it; a database server's database is always refused.
TEST_P(NewDatabaseTest, AnExistingDatabaseIsRefusedOrWithTheOverrideSetAside)
{
    struct Case {
        const char* name;
        bool override_;
        std::vector<int32_t> answers;
        bool replaced;   // on a file
    };
    const QString q53 = adminText(admintext::CreateNewDatabase), t55 = adminText(admintext::DatabaseExists),
                  q54 = adminText(admintext::DatabaseExistsOverwrite);
    // Nobody else has the database open while it is replaced.
    admin->Disconnect();
    const Case cases[] = {
        {"refused without the override", false, {answer::Yes, answer::OK}, false},
        {"the override, not replaced", true, {answer::Yes, answer::No}, false},
        {"the override, replaced", true, {answer::Yes, answer::Yes}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedAnswers answers;
        const bool onFileOverride = c.override_ && !onServer();
        if (onFileOverride)
            answers.answer(std::initializer_list<int32_t>{c.answers[0], c.answers[1]});
        else
            answers.answer({answer::Yes, answer::OK});
        clickNew(db, creator, creatorPassword, c.override_);
        const QStringList told = onFileOverride ? QStringList{q53, q54} : QStringList{q53, t55};
        EXPECT_EQ(answers.asked(), told);
        EXPECT_EQ(answers.left(), 0u);
        const bool replaced = onFileOverride && c.replaced;
        // The database at the entry: the old one with its clerk, or the new one.
        EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELUser WHERE Name = 'clerk'")).toInt(),
                  replaced ? 0 : 1);
        AdminDatabase& d = AdminDatabase::instance();
        EXPECT_EQ(d.isOpen(), replaced);
        d.close();
        if (replaced) {
            const QStringList aside = filesLike(db).filter(QStringLiteral("-replaced-"));
            ASSERT_EQ(aside.size(), 1);
            const QString old = QFileInfo(db).absolutePath() + QStringLiteral("/") + aside[0];
            EXPECT_EQ(rawValue(old, QStringLiteral("SELECT COUNT(*) FROM QELUser WHERE Name = 'clerk'")).toInt(), 1);
            EXPECT_EQ(filesLike(db).filter(QStringLiteral("-new-")), QStringList());
        }
    }
}

// A database that cannot be made leaves nothing behind: an SQLite file
// that cannot get its administrator (no name) is removed again; on a database server a
// login that may not make databases gets 220, and one that may make the
// database but not its roles gets 220 with the half-made database dropped.
TEST_P(NewDatabaseTest, AFailureLeavesNothingAndSaysWhy)
{
    if (!onServer()) {
        ScriptedAnswers answers;
        answers.answer({answer::Yes, answer::OK});
        clickNew(fresh, QString(), QStringLiteral("pw"));
        ASSERT_EQ(answers.asked().size(), 2);
        EXPECT_TRUE(answers.asked()[1].startsWith(QString(adminText(admintext::ErrorMark) + QStringLiteral(" "))))
            << answers.asked()[1].toStdString();
        EXPECT_FALSE(AdminDatabase::instance().isOpen());
        EXPECT_EQ(filesLike(fresh), QStringList());
        return;
    }
    struct Case {
        const char* name;
        const char* rights;
    };
    const Case cases[] = {{"no CREATEDB", "NOCREATEDB NOCREATEROLE"}, {"no CREATEROLE", "CREATEDB NOCREATEROLE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rawExec(db, QStringLiteral("ALTER ROLE %1 %2").arg(creator.toLower(), QLatin1String(c.rights)));
        ScriptedAnswers answers;
        answers.answer({answer::Yes, answer::OK});
        clickNew(fresh, creator, creatorPassword);
        ASSERT_EQ(answers.asked().size(), 2);
        EXPECT_TRUE(answers.asked()[1].startsWith(adminText(admintext::NotServerAdministrator, {creator})))
            << answers.asked()[1].toStdString();
        EXPECT_FALSE(AdminDatabase::instance().isOpen());
        EXPECT_FALSE(serverHas(fresh));
    }
}

TEST(NewDatabaseTarget, TheEntryNamesTheKindAndThePlace)
{
    struct Case {
        const char* entry;
        int chosen;
        int kind;
        const char* made;
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"/data/Firm", ds::dbkind::SQLite, ds::dbkind::SQLite, "/data/Firm.sqlite", "/data", "Firm.sqlite"},
        {"/data/Firm.db", ds::dbkind::PostgreSQL, ds::dbkind::SQLite, "/data/Firm.db", "/data", "Firm.db"},
        {" /data/My Firm.sqlite ", ds::dbkind::SQLite, ds::dbkind::SQLite, "/data/My Firm.sqlite", "/data",
         "My Firm.sqlite"},
        {"dbhost\\firm", ds::dbkind::SQLite, ds::dbkind::PostgreSQL, "dbhost\\firm", "dbhost", "firm"},
        {"dbhost:5433\\firm", ds::dbkind::PostgreSQL, ds::dbkind::PostgreSQL, "dbhost:5433\\firm", "dbhost:5433",
         "firm"},
        {"firm", ds::dbkind::PostgreSQL, ds::dbkind::PostgreSQL, "firm", "", "firm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const newdb::Target t = newdb::targetOf(QString::fromUtf8(c.entry), c.chosen);
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.entry, QString::fromUtf8(c.made));
        EXPECT_EQ(t.dataPath, QString::fromUtf8(c.path));
        EXPECT_EQ(t.dataName, QString::fromUtf8(c.name));
    }
}

DS_ON_BOTH_BACKENDS(NewDatabaseTest);
