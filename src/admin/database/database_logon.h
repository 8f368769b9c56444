// Opening a database in the administration program, the one path for the
// database page, the command line and the pages that open again: the entry
// resolved (a connection file, an SQLite file, a database server), a named
// file checked, the logon through the data server's connect with its outcome
// by the table of logon outcomes, the administrator test ("IsAdmin"), the
// lock state, the guard of an older structure (limited access, refusal or
// the upgrade step), the choice stored in the settings and the open
// announced with "cmdOpenDatabase". Every refusal is told through ask()
// before the call returns; the database stays closed then.
#pragma once

#include "admin/shell/database_open.h"
#include "components/dataserver/server/server.h"

#include <QtCore/QString>

#include <functional>

namespace qel::admin {

class AdminDatabase;

struct OpenOutcome {
    bool opened = false;
    int kind = 0;        // the kind the entry named (ds::dbkind::), 0 for an empty entry
    QString entry;       // the entry as it was opened (a file entry with the extension it was found with)
    QString told;        // what was told when it failed; "" when nothing was (an empty entry)
};

// What a Yes to the upgrade question runs once the backup rule passed, with
// the server connected in upgrade mode to the older structure; databaseFile
// is the file of a file database, empty for a database server. "" when the
// database was upgraded (the logon then connects again), else why not.
// The program's step is upgrade::run (database_upgrade.h); tests put in
// their own; with none the upgrade is refused with text 1043.
using UpgradeStep = std::function<QString(const ds::ServerPtr& server, const QString& databaseFile)>;
UpgradeStep setUpgradeStep(UpgradeStep step);

// Opens the request's entry. kindChosen is the kind the page's list shows
// (ds::dbkind::): an empty entry with a file kind opens nothing.
OpenOutcome openEntry(AdminDatabase& db, const OpenRequest& request, int kindChosen);

// Makes openDatabase() of the shell open through openEntry (the program and
// its tests install it once).
void installDatabaseLogon();

}  // namespace qel::admin
