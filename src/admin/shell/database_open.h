// Opens a database for the administration program: the data source named
// on the command line (a database file, a connection file, or a database
// server's "server\database"), through the data server's connect, as the
// user with the password given. The database page replaces this with its
// own choice of database once it exists.
#pragma once

#include <QtCore/QString>

namespace qel::admin {

class AdminDatabase;

struct OpenRequest {
    QString source;
    QString user;
    QString password;
    bool withoutUpdates = false;   // an older structure is opened as it is
    int language = 4;
};

// Connects, fills the database's values and announces "cmdOpenDatabase".
// Answers "" on success, else why it failed (in the user's language); the
// database stays closed then.
QString openDatabase(AdminDatabase& db, const OpenRequest& request);

// The kind of database (ds::dbkind::) a data source names, and the source
// the server connects to.
struct ResolvedSource {
    int kind = 0;
    QString source;
};
ResolvedSource resolveSource(const QString& given);

}  // namespace qel::admin
