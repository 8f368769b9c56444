// A new database made from the template by the administration program (the
// New button of the database page): the entry names where (an SQLite file,
// ".sqlite" added when it has no database-file extension, or a database on
// a PostgreSQL server), the typed user becomes its first administrator
// (on a database server, his login), and it opens at once.
//
// An existing database is never changed: without the administrator's
// override (Ctrl+Shift at New) the new one is refused (55); with it, a file
// is replaced after question 54, the old file set aside beside it
// ("<name>-replaced-<stamp>"), never deleted. A database server's database
// that exists is always refused. A file is built in a new file of the same
// folder and renamed into place only when every step succeeded; a failure
// removes what was made (that file, or the new database on the server) and
// says why (220 when the login may not make databases or roles).
#pragma once

#include "components/dataserver/core/database_kind.h"

#include <QtCore/QString>

namespace qel::admin {

class AdminDatabase;

namespace newdb {

struct Request {
    QString entry;                               // as typed on the page
    int kindChosen = ds::dbkind::SQLite;         // the kind the page's list shows
    QString user;
    QString password;
    bool overwrite = false;                      // Ctrl+Shift held at New
    int language = 0;                            // the template's texts
};

struct Outcome {
    bool made = false;      // every step succeeded: the database is ready
    bool opened = false;    // and it opened in the program
    int kind = 0;
    QString entry;          // where it was made: a file's path, or the server entry
    QString setAside;       // the old file the override set aside
    QString told;           // the refusal or failure told, "" when none
};

// Where an entry makes a database: its kind and the entry to open (an
// absolute file path with its extension, or the server entry as typed).
struct Target {
    int kind = 0;
    QString entry;
    QString dataPath;   // for the server's procedures: before the last "\" or "/"
    QString dataName;   // after it
};
Target targetOf(const QString& entry, int kindChosen);

// Asks 53, checks, makes, opens; every refusal and failure is told through
// ask() before it returns.
Outcome create(AdminDatabase& db, const Request& request);

}  // namespace newdb
}  // namespace qel::admin
