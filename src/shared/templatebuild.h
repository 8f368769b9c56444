// Building a database from table-data files (tabledata.h): the template of
// every new database (data/templates/setup, compiled in as ":/templates/
// setup") and the demo database (setup, then data/templates/demo).
//
// The rows reach the database through the data server with the connected
// user's rights (an administrator's, for a new database), every value bound.
// Table and column names are checked against the schema, values converted by
// the column's type, rows already there matched by the file's key columns
// (so applying the same files again updates instead of duplicating). A link
// column holds the key of the row it points to: it is written with its row
// when that row is known by then, otherwise in a second pass once every file
// is written. Everything is one transaction: an error leaves the database as
// it was. Errors are qel::Error with "file:line: what" in the description.
#pragma once

#include "shared/tabledata.h"

#include <QtCore/QString>

#include <memory>
#include <vector>

namespace qel::ds {
class QELConnect;
class QELServ;
}

namespace qel {

struct TemplateCounts {
    int inserted = 0;    // rows added
    int updated = 0;     // rows there whose values changed
    int unchanged = 0;   // rows there already as the files have them (or kept by "mode keep")
    int linked = 0;      // link values written in the second pass
};

// Errors of a template's content: unknown names, values that do not fit,
// links that lead nowhere.
constexpr int32_t TemplateDataError = int32_t(0x80040581);

// Applies the files to the database the server is connected to. Files are
// written in an order where the rows a key refers to come first.
TemplateCounts applyTableData(ds::QELServ& server, const std::vector<TableData>& files);

// The template folders compiled into the programs.
QString setupTemplateFolder();
QString demoTemplateFolder();

// Makes a new database (an SQLite file, kind 1, or a PostgreSQL database,
// kind 2, that does not exist yet) with its structure, the administrator
// user/password and the setup template. Throws qel::Error.
void createDatabaseFromTemplate(const QString& dataSource, int kind, const QString& user, const QString& password);

// The demo database: the setup template, the demo users and the demo data.
// The demo users and their passwords are demo data: only this database has
// them, and the README names them.
struct DemoUser {
    const char* name;
    const char* password;
    bool admin;
};
const std::vector<DemoUser>& demoUsers();
// Builds the demo database and marks it as the demo (isDemoDatabase). On a
// PostgreSQL server the connection logs on as the demo's administrator, a
// login that may make databases and logins; a demo user whose login another
// database of the suite uses already joins with the password it has.
void createDemoDatabase(const QString& dataSource, int kind);
// Whether the connected database is a demo database: the mark the demo's
// build writes (the database-wide option Database/Demo), never its name or
// place. The demo is not warned about missing backups.
bool isDemoDatabase(ds::QELConnect& connection);
// Writes that mark (an administrator's connection).
void markDemoDatabase(ds::QELConnect& connection);

// Where the client looks for the demo database: "QEL60DB/Demo.sqlite" in the
// user's data folder.
QString demoDatabasePath();
// Whether a data source names the file at demoDatabasePath() (the same file
// by another spelling too).
bool isDemoDatabasePath(const QString& dataSource);
// Builds the demo database at demoDatabasePath() when it is missing (into a
// temporary file first, so a failed build leaves nothing half made). Answers
// false with the reason in error when it cannot.
bool ensureDemoDatabase(QString* error = nullptr);

}  // namespace qel
