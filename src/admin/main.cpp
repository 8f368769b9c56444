// QELAdmin66, the administration program: the shell started from the
// command line, with the pages of the role folders on their tabs.
#include "admin/archive/archive_page.h"
#include "admin/database/database_logon.h"
#include "admin/database/database_page.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_main.h"
#include "admin/shell/admin_program.h"
#include "admin/rights/rights_page.h"
#include "admin/navrights/navrights_page.h"
#include "admin/tables/extras_page.h"
#include "admin/tables/options_page.h"
#include "admin/tables/tables_page.h"
#include "admin/users/active_users_page.h"
#include "admin/users/users_page.h"
#include "shared/application.h"
#include "shared/servfunctions/servfunctions_records.h"

#include <QtCore/QCoreApplication>

// Sets up the application object first, since the code after it works with Qt, then drops the
// program name from the arguments, installs the logon and registers the server methods.
// AdminProgram takes the arguments and owns the window whose tabs are filled here. Every page is
// built on the same AdminDatabase instance, so they all work on one open database. Control ends in
// start() or, when that returns no value, in the event loop.
int main(int argc, char** argv)
{
    qel::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QELAdmin66"));
    QStringList arguments = QCoreApplication::arguments();
    // Qt puts the program name first in the list; AdminProgram gets only what follows it.
    arguments.removeFirst();
    qel::admin::installDatabaseLogon();
    // The repair's stock balances are the server functions' work.
    qel::QELServFunctions::registerServerMethods();
    qel::admin::AdminProgram program(arguments);
    qel::admin::AdminDatabase& db = qel::admin::AdminDatabase::instance();
    program.window().setPage(qel::admin::admintab::Database, new qel::admin::DatabasePage(db));
    program.window().setPage(qel::admin::admintab::Users, new qel::admin::UsersPage(db));
    program.window().setPage(qel::admin::admintab::UserRights, new qel::admin::RightsPage(db));
    program.window().setPage(qel::admin::admintab::Connected, new qel::admin::ActiveUsersPage(db));
    program.window().setPage(qel::admin::admintab::Navigator, new qel::admin::NavRightsPage(db));
    program.window().setPage(qel::admin::admintab::Tables, new qel::admin::TablesPage(db));
    program.window().setPage(qel::admin::admintab::Options, new qel::admin::OptionsPage(db));
    program.window().setPage(qel::admin::admintab::Archive, new qel::admin::ArchivePage(db));
    program.window().setPage(qel::admin::admintab::Extras, new qel::admin::ExtrasPage(db));
    // Tests whether there is a value, not what it is: an exit code of 0 also ends the run here,
    // without entering the event loop.
    if (const std::optional<int> ended = program.start())
        return *ended;
    return app.exec();
}
