// The look of the administration program's windows in every language and at
// the larger font: the main window with no database (the database page), and
// with one open on the database page, its SQL, repair, backup and restore windows,
// the users and the connected-users pages, in an entry too, and on the
// rights page for all users and for a user with a row filter being edited,
// the tables page and the options page.
#include "look.h"

#include "admin/database/backup_dialog.h"
#include "admin/database/database_logon.h"
#include "admin/database/database_page.h"
#include "admin/database/repair_dialog.h"
#include "admin/database/restore_dialog.h"
#include "admin/database/server_login.h"
#include "admin/database/sql_window.h"
#include "admin/shell/admin_database.h"
#include "admin/rights/rights_page.h"
#include "admin/shell/admin_main.h"
#include "admin/shell/database_open.h"
#include "components/dataserver/access/users.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/server/server.h"
#include "platform/error.h"
#include "shared/uistrings.h"
#include "admin/users/active_users_page.h"
#include "admin/users/users_page.h"
#include "admin/navrights/navrights_page.h"
#include "admin/tables/options_page.h"
#include "shared/propsheet.h"
#include "admin/tables/tables_page.h"
#include "admin/tables/user_fields_dialog.h"
#include "admin/tables/extras_page.h"
#include "admin/tables/field_select_dialog.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeWidget>

using namespace qel;
using namespace qel::admin;

namespace admintest {

// A new SQLite database (the look does not depend on the kind) with its
// administrator, and the main window with the users' pages.
class AdminLookBase : public ::testing::Test {
protected:
    // Builds the database over a server connection of its own and drops it, then makes the window
    // with its pages. The database is left closed on purpose: the first picture shows the window
    // without one, and the test calls open() when it needs it.
    void SetUp() override
    {
        // Has to come before Connect and open(), which both deal with the administrator's
        // password: at the default cost every run would spend its time on hashing.
        ds::setPasswordCost(ds::PasswordCost::cheapest());
        ds::registerComponents();
        AdminUIStrings::InitUIStrings();
        installDatabaseLogon();
        db = dir.filePath(QStringLiteral("look.sqlite"));
        auto server = ds::QELServ::create();
        try {
            // The file does not exist yet, so the fourth argument is true here. An Error thrown by
            // this call does not end the setup: the procedures below run on the same server object
            // either way.
            server->Connect(db, QStringLiteral("Admin"), QStringLiteral("secret"), true, ds::dbkind::SQLite);
        } catch (const Error&) {
        }
        for (QLatin1String proc : ds::serverproc::StructureProcedures)
            server->RunProcedure(proc, server->NewParams());
        // A backup of today, so the open warns about none.
        ds::ParamsPtr backup = server->NewParams();
        // Only a name goes into the record; nothing here writes a file under it.
        backup->setItem(QStringLiteral("FileName"), QString(db + QStringLiteral(".backup")));
        server->Connection()->RunFunction(QStringLiteral("RecordBackup"), backup);
        // The window does not use this connection: its pages work through the AdminDatabase
        // instance, which open() opens later.
        server->Disconnect();
        // The window and all pages get the same AdminDatabase instance, so one open() reaches them
        // all.
        window = std::make_unique<AdminMainWindow>(AdminDatabase::instance());
        window->setPage(admintab::Database, new DatabasePage(AdminDatabase::instance()));
        users = new UsersPage(AdminDatabase::instance());
        window->setPage(admintab::Users, users);
        connected = new ActiveUsersPage(AdminDatabase::instance());
        window->setPage(admintab::Connected, connected);
        rights = new RightsPage(AdminDatabase::instance());
        window->setPage(admintab::UserRights, rights);
        window->setPage(admintab::Navigator, new NavRightsPage(AdminDatabase::instance()));
        tables = new TablesPage(AdminDatabase::instance());
        window->setPage(admintab::Tables, tables);
        window->setPage(admintab::Options, new OptionsPage(AdminDatabase::instance()));
        extras = new ExtrasPage(AdminDatabase::instance());
        window->setPage(admintab::Extras, extras);
    }
    // The window goes first, so no page is left when its database closes. The instance outlives
    // the test: left open, it would give the next run a database where "admin-closed" expects
    // none.
    void TearDown() override
    {
        window.reset();
        AdminDatabase::instance().close();
    }
    // Gives an empty string on success, which the test compares with, so that a failed open prints
    // its text. User and password have to match those SetUp created the database with.
    QString open()
    {
        OpenRequest r;
        r.source = db;
        r.user = QStringLiteral("Admin");
        r.password = QStringLiteral("secret");
        return openDatabase(AdminDatabase::instance(), r);
    }

    // Declared first, so destroyed last: the folder with the database is removed only after the
    // members below are gone, and after TearDown has closed the file.
    QTemporaryDir dir;
    QString db;
    std::unique_ptr<AdminMainWindow> window;
    // Kept to reach the pages' buttons and lists, and valid only while the window lives. Pages
    // without a pointer here are fetched by window->page() and a cast.
    UsersPage* users = nullptr;
    ActiveUsersPage* connected = nullptr;
    RightsPage* rights = nullptr;
    TablesPage* tables = nullptr;
    ExtrasPage* extras = nullptr;
};

// SetUp runs again for each parameter, so each run starts from a new database and a new window.
class AdminLook : public qeltest::look::LookOf<AdminLookBase> {};

}  // namespace admintest
using namespace admintest;

// One test walks through all pages in a fixed order, since later pictures build on the earlier
// steps: the open database, the added fields, the inserted rows. A failed ASSERT ends the walk,
// and the pictures after it are not taken.
TEST_P(AdminLook, EveryPage)
{
    window->setLanguage();
    look(window.get(), "admin-closed");
    ASSERT_EQ(open(), QString());
    // Set again because the first call was made with no database open.
    window->setLanguage();
    look(window.get(), "admin-database-open");
    {
        auto* page = qobject_cast<DatabasePage*>(window->page(admintab::Database));
        ASSERT_TRUE(page);
        QTest::mouseClick(page->openSqlButton(), Qt::LeftButton);
        ASSERT_TRUE(page->sqlWindow());
        page->sqlWindow()->statementBox()->setPlainText(QStringLiteral("SELECT ID, Name, IsAdmin FROM QELUser"));
        page->sqlWindow()->run();
        look(page->sqlWindow(), "admin-sql");
        page->sqlWindow()->close();
        // The dialogs live on the stack though the window is their parent. They are destroyed at
        // the end of this block, before the window, and so leave its children in time; otherwise
        // the window would delete them too. They are shown, not executed, so the test goes on.
        RepairDialog repairDialog(AdminDatabase::instance().server(), false, window.get());
        repairDialog.show();
        look(&repairDialog, "admin-repair");
        // The string holds one backslash: dbhost\firm. The dialog's buttons are not pressed, so no
        // such server is needed.
        serverlogin::ServerLoginDialog loginDialog(QStringLiteral("dbhost\\firm"), window.get());
        loginDialog.show();
        look(&loginDialog, "admin-server-login");
        BackupDialog backupDialog(AdminDatabase::instance(), window.get());
        backupDialog.show();
        look(&backupDialog, "admin-backup");
        RestoreDialog restoreDialog(AdminDatabase::instance(), [] { return true; }, window.get());
        restoreDialog.show();
        look(&restoreDialog, "admin-restore");
    }
    window->chooseTab(admintab::Users);
    look(window.get(), "admin-users");
    QTest::mouseClick(users->addButton(), Qt::LeftButton);
    look(window.get(), "admin-users-entry");
    // Ends the entry before the tab changes, so no half-made user stays behind for the later
    // pictures.
    QTest::mouseClick(users->cancelButton(), Qt::LeftButton);
    window->chooseTab(admintab::Connected);
    look(window.get(), "admin-connected");
    window->chooseTab(admintab::UserRights);
    look(window.get(), "admin-rights");
    // A user on a register: the Deny column, and a new row filter typed
    // (its button enabled, the active box waiting).
    rights->users()->setCurrentItem(rights->users()->topLevelItem(1));
    // Looks for the name kept in the item's data, not for the shown text, which may differ by
    // language. If nothing matches, the current item stays as it was and the check below stops the
    // test.
    for (QTreeWidgetItemIterator it(rights->objects()); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == QLatin1String("GRCompany"))
            rights->objects()->setCurrentItem(*it);
    ASSERT_EQ(rights->objectName(), QStringLiteral("GRCompany"));
    rights->filterBox()->setText(QStringLiteral("Code > 'A'"));
    look(window.get(), "admin-rights-user");
    window->chooseTab(admintab::Navigator);
    look(window.get(), "admin-navigator");
    // The tables with their summaries, and the user-fields dialog of a table with a field and a link.
    {
        ds::ServerPtr server = AdminDatabase::instance().server();
        // The descriptor is edited here and takes effect only with ApplyTableDescriptor. append()
        // hands back the new field, so its size or type is set in the same statement.
        ds::userfields::TableDescriptor d = server->TableDescriptor(QStringLiteral("GRArticle"));
        d.append(said("U_Colour", "U_Varv", "U_Krasa", "U_Vari")).size = 20;
        d.append(QStringLiteral("I_Unit")).typeCode = 4;
        // The link names its field as table#field, so I_Unit has to be in the descriptor applied
        // with it.
        server->ApplyTableDescriptor(
            d, {{QStringLiteral("UserLinks"), QStringLiteral("GRArticle#I_Unit"), QStringLiteral("GRUnit"), true, false}});
    }
    window->chooseTab(admintab::Tables);
    // Clicks the third column's header (sections count from 0). Column widths may change with
    // language and font, so the point is computed: a section starting at 240 is clicked at (245,
    // 5). The click goes to the viewport, which receives a scroll area's mouse events.
    QTest::mouseClick(tables->list()->header()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(tables->list()->header()->sectionViewportPosition(2) + 5, 5));
    look(window.get(), "admin-tables");
    UserFieldsDialog fields(AdminDatabase::instance(), QStringLiteral("GRArticle"), window.get());
    fields.show();
    look(&fields, "admin-user-fields");
    fields.close();
    // The options with a category of choices open.
    window->chooseTab(admintab::Options);
    auto* options = qobject_cast<OptionsPage*>(window->page(admintab::Options));
    ASSERT_TRUE(options);
    // The category is found by its key, which does not depend on the language.
    options->systemSheet()->setExpandedKey(QStringLiteral("GRCurrency"), true);
    look(window.get(), "admin-options");
    // The selection of an export, and the extras with a source and a script's settings, then a new item.
    {
        FieldSelectDialog select(window.get());
        select.setMode(selectmode::Export);
        select.setEntries(tables->buildFieldList());
        select.show();
        look(&select, "admin-field-select");
        select.close();
        const auto c = AdminDatabase::instance().connection();
        const QString tools = said("Invoice tools", "Arvete tööriistad", "Rēķinu rīki", "Laskutyökalut");
        // Written straight to the tables, past the pages, so the rows must be there before the
        // Extras tab is chosen.
        c->insertRow(QStringLiteral("QELScript"), {QStringLiteral("Name")}, {Variant(tools)});
        c->insertRow(QStringLiteral("QELMOption"), {QStringLiteral("Category"), QStringLiteral("Name"), QStringLiteral("OptValue")},
                     {Variant(QStringLiteral("PLUGINS.ExtArticle")),
                      Variant(said("Supplier prices", "Tarnijate hinnad", "Piegādātāju cenas", "Toimittajien hinnat")),
                      Variant(QStringLiteral("[DataSource]\r\nName=prices.csv\r\n"))});
        // Carries the same name as the QELScript row, which ties these settings to that script.
        c->insertRow(QStringLiteral("QELMOption"), {QStringLiteral("Category"), QStringLiteral("Name"), QStringLiteral("OptValue")},
                     {Variant(QStringLiteral("SCRIPTS.Internal")), Variant(tools),
                      Variant(QStringLiteral("[General]\r\nMenu=Tools,Shift+F5\r\n"))});
    }
    window->chooseTab(admintab::Extras);
    // Three rows were inserted but two items are expected: the source is one, the script together
    // with its settings the other.
    ASSERT_EQ(extras->list()->topLevelItemCount(), 2);
    look(window.get(), "admin-extras");
    QTest::mouseClick(extras->addButton(), Qt::LeftButton);
    look(window.get(), "admin-extras-new");
    QTest::mouseClick(extras->cancelButton(), Qt::LeftButton);
}

QEL_LOOK_TEST_SUITE(AdminLook);
