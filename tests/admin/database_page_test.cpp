// The database page in the main window on both kinds, driven as a user
// drives it: the entry, user and password typed and Open clicked (or Enter
// in the password box), a refused logon that leaves the page as it was, the
// Browse button's file choice that sets the kind, and Lock and Unlock.
#include "database_page_fixture.h"

#include "admin/database/database_page.h"
#include "admin/database/sql_window.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_main.h"
#include "admin/shell/admin_page.h"
#include "admin/shell/admin_texts.h"
#include "admin/shell/database_open.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/core/database_kind.h"
#include "shared/filedialogcontrol.h"
#include "shared/msgbox.h"
#include "qstring_print.h"

#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

using namespace qel;
using namespace qel::admin;
using dstest::rawValue;

namespace admintest {

class DatabasePageTest : public DatabasePageWindowTest {
protected:
    void SetUp() override
    {
        DatabasePageWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
    }
    QString lockedBy() const
    {
        return rawValue(db, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'LockedBy'")).toString();
    }

};

}  // namespace admintest
using namespace admintest;

TEST_P(DatabasePageTest, OpensWhatTheUserTypesAndThenServesTheOpenDatabase)
{
    // Nothing open: the entry can be chosen, the maintenance waits.
    EXPECT_TRUE(page->openButton()->isEnabled());
    EXPECT_FALSE(page->closeButton()->isEnabled());
    EXPECT_FALSE(page->maintenance()->lockButton()->isEnabled());
    EXPECT_FALSE(page->maintenance()->backupButton()->isEnabled());

    type(page->entryBox()->lineEdit(), db);
    type(page->userBox(), QStringLiteral("Admin"));
    type(page->passwordBox(), QStringLiteral("secret"));
    click(page->openButton());

    AdminDatabase& d = AdminDatabase::instance();
    ASSERT_TRUE(d.isOpen());
    EXPECT_EQ(page->kindList()->currentData().toInt(), kind());
    EXPECT_EQ(page->kindList()->currentText(),
              adminText(onServer() ? admintext::KindPostgres : admintext::KindSqlite));
    EXPECT_EQ(page->entryBox()->currentText(), db);
    EXPECT_EQ(page->entryBox()->itemText(0), db);
    EXPECT_TRUE(window->windowTitle().endsWith(db)) << window->windowTitle().toStdString();
    // Another database may be chosen, opened or made at once; this one may be closed.
    for (QWidget* w : std::initializer_list<QWidget*>{page->kindList(), page->entryBox(), page->userBox(),
                                                      page->passwordBox(), page->openButton(), page->newButton(),
                                                      page->closeButton()})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // Backup and restore serve a file and a server alike.
    EXPECT_TRUE(page->maintenance()->backupButton()->isEnabled());
    EXPECT_TRUE(page->maintenance()->restoreButton()->isEnabled());
    // The other tabs may be chosen now.
    window->chooseTab(admintab::Users);
    EXPECT_EQ(window->currentTab(), admintab::Users);
    window->chooseTab(admintab::Database);

    // Lock and unlock: the caption shows what a click does.
    EXPECT_EQ(page->maintenance()->lockButton()->text(), adminText(admintext::Lock));
    click(page->maintenance()->lockButton());
    EXPECT_EQ(lockedBy(), QStringLiteral("Admin"));
    EXPECT_TRUE(d.lockedHere());
    EXPECT_EQ(page->maintenance()->lockButton()->text(), adminText(admintext::Unlock));
    click(page->maintenance()->lockButton());
    EXPECT_EQ(lockedBy(), QString());
    EXPECT_FALSE(d.lockedHere());
    EXPECT_EQ(page->maintenance()->lockButton()->text(), adminText(admintext::Lock));
}

namespace admintest {

// A page holding changes not saved (an option changed, an item typed).
class EditingPage : public AdminPage {
public:
    EditingPage() : AdminPage(pagehears::CloseDatabase) {}
    bool editing = false;
    int releases = 0;
    bool unsavedChanges() const override { return editing; }

protected:
    void load() override {}
    void release() override { ++releases; }
};

}  // namespace admintest

// Another database without a restart: A opened by typing and a click, B
// typed over it and opened with Enter (A closes first), changes not saved
// on a page asked about before the database closes (No keeps it), Close,
// then New makes and opens a third.
TEST_P(DatabasePageTest, AnotherDatabaseOpensClosesAndIsMadeWithoutARestart)
{
    auto* options = new EditingPage;
    window->setPage(admintab::Options, options);
    const QString second = createDatabase(QStringLiteral("second.qeldb"));
    {
        const ds::ServerPtr s = connect(second, QStringLiteral("Admin"), QStringLiteral("secret"));
        recordBackup(s, QDateTime::currentDateTime(), second + QStringLiteral(".backup"));
        s->Disconnect();
    }
    AdminDatabase& d = AdminDatabase::instance();
    type(page->entryBox()->lineEdit(), db);
    type(page->userBox(), QStringLiteral("Admin"));
    type(page->passwordBox(), QStringLiteral("secret"));
    click(page->openButton());
    ASSERT_TRUE(d.isOpen());
    const ds::ServerPtr first = d.server();
    window->chooseTab(admintab::Options);
    ASSERT_EQ(window->currentTab(), admintab::Options);
    window->chooseTab(admintab::Database);

    // B typed over A and opened with Enter: A is closed, B open, the caption names B.
    type(page->entryBox()->lineEdit(), second);
    type(page->passwordBox(), QStringLiteral("secret"));
    QTest::keyClick(page->passwordBox(), Qt::Key_Return);
    ASSERT_TRUE(d.isOpen());
    EXPECT_NE(d.server(), first);
    EXPECT_FALSE(first->isConnected());
    EXPECT_EQ(d.displayName(), second);
    EXPECT_TRUE(window->windowTitle().endsWith(second)) << window->windowTitle().toStdString();
    EXPECT_EQ(options->releases, 1);

    // Changes not saved: No keeps the database open, Yes closes it.
    options->editing = true;
    {
        ScriptedAnswers answers;
        answers.answer({answer::No});
        click(page->closeButton());
        EXPECT_EQ(answers.asked(), QStringList{adminText(admintext::CloseLosesChanges)});
    }
    EXPECT_TRUE(d.isOpen());
    {
        ScriptedAnswers answers;
        answers.answer({answer::No});
        type(page->entryBox()->lineEdit(), db);
        type(page->passwordBox(), QStringLiteral("secret"));
        click(page->openButton());   // another database: the same question first
        EXPECT_EQ(answers.asked(), QStringList{adminText(admintext::CloseLosesChanges)});
    }
    EXPECT_EQ(d.displayName(), second);
    {
        ScriptedAnswers answers;
        answers.answer({answer::Yes});
        click(page->closeButton());
        EXPECT_EQ(answers.left(), 0u);
    }
    options->editing = false;
    EXPECT_FALSE(d.isOpen());
    EXPECT_FALSE(page->closeButton()->isEnabled());
    EXPECT_EQ(window->windowTitle(), adminText(admintext::Caption, {QString()}).trimmed());
    window->chooseTab(admintab::Options);
    EXPECT_EQ(window->currentTab(), admintab::Database);

    // New after a close, and New over an open database.
    const QString made = databaseFor(QStringLiteral("made.sqlite"));
    type(page->entryBox()->lineEdit(), made);
    type(page->passwordBox(), QStringLiteral("secret"));
    {
        ScriptedAnswers answers;
        answers.answer({answer::Yes});
        click(page->newButton());
        EXPECT_EQ(answers.asked(), QStringList{adminText(admintext::CreateNewDatabase)});
    }
    ASSERT_TRUE(d.isOpen());
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("made"))) << window->windowTitle().toStdString();
    const ds::ServerPtr madeServer = d.server();
    const QString other = databaseFor(QStringLiteral("other.sqlite"));
    type(page->entryBox()->lineEdit(), other);
    type(page->passwordBox(), QStringLiteral("secret"));
    {
        ScriptedAnswers answers;
        answers.answer({answer::Yes});
        click(page->newButton());
    }
    ASSERT_TRUE(d.isOpen());
    EXPECT_FALSE(madeServer->isConnected());
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("other"))) << window->windowTitle().toStdString();
}

TEST_P(DatabasePageTest, ARefusedLogonIsToldAndLeavesThePageAsItWas)
{
    type(page->entryBox()->lineEdit(), db);
    type(page->userBox(), QStringLiteral("Admin"));
    type(page->passwordBox(), QStringLiteral("wrong"));
    {
        ScriptedAnswers answers;
        answers.answer({answer::OK});
        QTest::keyClick(page->passwordBox(), Qt::Key_Return);
        EXPECT_EQ(answers.asked(), QStringList{adminText(admintext::InvalidLogon)});
    }
    EXPECT_FALSE(AdminDatabase::instance().isOpen());
    EXPECT_TRUE(page->openButton()->isEnabled());
    EXPECT_TRUE(page->passwordBox()->isEnabled());
    EXPECT_EQ(page->entryBox()->currentText(), db);
    EXPECT_FALSE(page->maintenance()->lockButton()->isEnabled());
    // The other tabs stay closed.
    window->chooseTab(admintab::Users);
    EXPECT_EQ(window->currentTab(), admintab::Database);

    // The user mends the password and opens.
    type(page->passwordBox(), QStringLiteral("secret"));
    click(page->openButton());
    EXPECT_TRUE(AdminDatabase::instance().isOpen());
}

TEST_P(DatabasePageTest, BrowseChoosesAFileAndTheKindItNames)
{
    QString server = path(QStringLiteral("server.qeldb"));
    {
        QFile f(server);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[DataBase]\r\nType=PostgreSQL\r\nServer=dbhost\r\nPath=firm\r\n");
    }
    const QString file = path(QStringLiteral("local.sqlite"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("SQLite format 3\0", 16));
    }
    filedialog::Chooser before = filedialog::chooser();
    QStringList offered;
    QString answerWith;
    filedialog::chooser() = [&](const filedialog::Request& r) {
        offered = r.nameFilters;
        filedialog::Answer a;
        if (!answerWith.isEmpty())
            a.paths << answerWith;
        return a;
    };
    struct Case {
        QString chosen;   // "" cancels
        QString shown;
        int kind;
    };
    const Case cases[] = {
        {server, server, ds::dbkind::PostgreSQL},
        {file, file, ds::dbkind::SQLite},
        {QString(), file, ds::dbkind::SQLite},   // a cancel changes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        answerWith = c.chosen;
        click(page->browseButton());
        EXPECT_EQ(page->entryBox()->currentText(), c.shown);
        EXPECT_EQ(page->kindList()->currentData().toInt(), c.kind);
    }
    filedialog::chooser() = before;
    ASSERT_EQ(offered.size(), 1);
    EXPECT_TRUE(offered[0].startsWith(adminText(admintext::DatabaseFiles))) << offered[0].toStdString();
    EXPECT_TRUE(offered[0].contains(QStringLiteral("*.qeldb"))) << offered[0].toStdString();
    EXPECT_TRUE(offered[0].contains(QStringLiteral("*.sqlite"))) << offered[0].toStdString();
}

// An older database opened without its upgrade: limited access in the
// caption, and no place in the history.
TEST_P(DatabasePageTest, AnOlderDatabaseOpenedWithLimitedAccessSaysSo)
{
    const int current = rawValue(db, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'StructureVersion'")).toInt();
    dstest::rawExec(db, QStringLiteral("UPDATE QELDBInfo SET Value = '%1' WHERE Name = 'StructureVersion'").arg(current - 1));
    type(page->entryBox()->lineEdit(), db);
    type(page->userBox(), QStringLiteral("Admin"));
    type(page->passwordBox(), QStringLiteral("secret"));
    {
        ScriptedAnswers answers;
        answers.answer({answer::No, answer::Yes, answer::OK});
        click(page->openButton());
        EXPECT_EQ(answers.left(), 0u);
    }
    ASSERT_TRUE(AdminDatabase::instance().isOpen());
    EXPECT_TRUE(AdminDatabase::instance().limitedAccess());
    EXPECT_TRUE(window->windowTitle().endsWith(db + adminText(admintext::LimitedSuffix)))
        << window->windowTitle().toStdString();
    EXPECT_EQ(page->entryBox()->findText(db), -1);
}

// With a database server open, Browse saves a connection file for it (no
// password), through which the database opens again; with a file open it
// chooses another database, as with none open.
TEST_P(DatabasePageTest, BrowseSavesAConnectionFileOfAnOpenDatabaseServer)
{
    ASSERT_EQ(open(), QString());
    EXPECT_TRUE(page->browseButton()->isEnabled());
    if (!onServer())
        return;
    const QString saved = path(QStringLiteral("saved.qeldb"));
    filedialog::Chooser before = filedialog::chooser();
    QString offeredName;
    filedialog::chooser() = [&](const filedialog::Request& r) {
        offeredName = r.fileName;
        return filedialog::Answer{{saved}, 0};
    };
    click(page->browseButton());
    filedialog::chooser() = before;
    const QString database = db.mid(db.lastIndexOf(QLatin1Char('\\')) + 1);
    EXPECT_TRUE(offeredName.endsWith(database + QStringLiteral(".qeldb"))) << offeredName.toStdString();
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Type=PostgreSQL"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Path=") + database)) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("secret")));

    OpenRequest r;
    r.source = saved;
    r.user = QStringLiteral("Admin");
    r.password = QStringLiteral("secret");
    AdminDatabase::instance().close();
    EXPECT_EQ(openDatabase(AdminDatabase::instance(), r), QString());
    EXPECT_EQ(AdminDatabase::instance().connection()->DBKind(), ds::dbkind::PostgreSQL);
}

// The SQL window over the open database: a query's rows, a change's count,
// and the server's reason for a statement it refuses.
TEST_P(DatabasePageTest, TheSqlWindowRunsStatementsOnTheOpenDatabase)
{
    EXPECT_FALSE(page->openSqlButton()->isEnabled());
    ASSERT_EQ(open(), QString());
    click(page->openSqlButton());
    SqlWindow* w = page->sqlWindow();
    ASSERT_TRUE(w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    auto runTyped = [&](const QString& sql) {
        w->statementBox()->setFocus();
        w->statementBox()->selectAll();
        QTest::keyClick(w->statementBox(), Qt::Key_Delete);
        QTest::keyClicks(w->statementBox(), sql);
        QTest::mouseClick(w->runButton(), Qt::LeftButton, Qt::NoModifier, w->runButton()->rect().center());
    };
    auto column = [&](int c) {
        QStringList out;
        for (int r = 0; r < w->resultTable()->rowCount(); ++r)
            out << w->resultTable()->item(r, c)->text();
        return out;
    };

    runTyped(QStringLiteral("SELECT Name, Granted FROM QELUser ORDER BY Name"));
    ASSERT_EQ(w->resultTable()->columnCount(), 2);
    EXPECT_EQ(w->resultTable()->horizontalHeaderItem(0)->text().toLower(), QStringLiteral("name"));
    EXPECT_EQ(column(0), (QStringList{QStringLiteral("Admin"), QStringLiteral("clerk")}));
    EXPECT_EQ(w->statusLine()->text(), adminText(admintext::SqlRowsShown, {QStringLiteral("2")}));

    runTyped(QStringLiteral("UPDATE QELUser SET Granted = 5 WHERE Name = 'clerk'"));
    EXPECT_EQ(w->statusLine()->text(), adminText(admintext::SqlRowsChanged, {QStringLiteral("1")}));
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT Granted FROM QELUser WHERE Name = 'clerk'")).toInt(), 5);

    // A statement the server cannot run: its reason, no rows, nothing changed.
    runTyped(QStringLiteral("UPDATE NoSuchTable SET X = 1"));
    EXPECT_EQ(w->resultTable()->rowCount(), 0);
    EXPECT_FALSE(w->statusLine()->text().isEmpty());
    EXPECT_NE(w->statusLine()->text(), adminText(admintext::SqlRowsChanged, {QStringLiteral("0")}));
    w->close();
}

DS_ON_BOTH_BACKENDS(DatabasePageTest);
