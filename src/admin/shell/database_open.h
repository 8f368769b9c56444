// How the shell opens a database: the request of a command line or a page,
// and the opener that serves it. The database page's library installs the
// opener (admin/database/database_logon.h: the entry resolved, the logon and
// its outcomes, the settings); main.cpp and the tests install it at start.
#pragma once

#include <QtCore/QString>

#include <functional>

namespace qel::admin {

class AdminDatabase;

struct OpenRequest {
    QString source;      // the database entry as given (file, connection file, "server\database")
    QString user;
    QString password;
    bool withoutUpdates = false;   // -l u: an older structure opens with limited access, no question
    bool backupOverride = false;   // Ctrl+Shift at Open: an upgrade may go on without a backup from today (69)
    bool quiet = false;            // a database just made: no warning about its backups
    int language = 4;
};

using DatabaseOpener = std::function<QString(AdminDatabase& db, const OpenRequest& request)>;
// Puts the opener in place; answers the one before.
DatabaseOpener setDatabaseOpener(DatabaseOpener opener);

// Opens through the installed opener: "" when the database is open, else
// what was told (the opener tells the user itself). Without an opener
// nothing opens.
QString openDatabase(AdminDatabase& db, const OpenRequest& request);

// The page that shows the database entry: the program hands it the command
// line's database, user and password at start.
class DatabaseEntryTarget {
public:
    virtual ~DatabaseEntryTarget() = default;
    virtual void presetEntry(const OpenRequest& request) = 0;
};

}  // namespace qel::admin
