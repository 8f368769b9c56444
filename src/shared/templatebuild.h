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
#include "shared/uistrings.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <vector>

namespace qel::ds {
class QELConnect;
class QELServ;
}

namespace qel {

// The rows of one table a data pass wrote.
struct TableCounts {
    QString table;       // the object type, as the file names it
    int inserted = 0;
    int updated = 0;
    int unchanged = 0;
};

// A link of a file that allows missing rows whose row was not found: left
// without value.
struct MissingLink {
    QString table;    // the file's table
    QString column;   // the link column
    QString target;   // the table it leads to
    QString key;      // the target's key column
    QString value;    // the key the file gave
};

struct TemplateCounts {
    int inserted = 0;    // rows added
    int updated = 0;     // rows there whose values changed
    int unchanged = 0;   // rows there already as the files have them (or kept by "mode keep")
    int linked = 0;      // link values written in the second pass
    std::vector<TableCounts> tables;   // per file, in the order written
    std::vector<MissingLink> missing;  // links left without value (TableData::linksMayMiss)
};

// Asked with the counts after the rows are written and before they are
// committed; false rolls everything back (applyTableData then throws
// ImportDeclined).
using ConfirmCounts = std::function<bool(const TemplateCounts&)>;

// Asked between slices of the pass (after each batch of new rows and each
// file), so that the program paints its progress window and reads its Cancel
// there; false stops the pass, and applyTableData rolls everything back and
// throws TemplateCancelled.
using BetweenSlices = std::function<bool()>;

// Errors of a template's content: unknown names, values that do not fit,
// links that lead nowhere.
constexpr int32_t TemplateDataError = int32_t(0x80040581);
// The confirmation of the counts answered no: nothing was written.
constexpr int32_t ImportDeclined = int32_t(0x80040582);
// The pass was stopped between its slices: nothing was written.
constexpr int32_t TemplateCancelled = int32_t(0x80040583);

// Why a data import cannot start: the database is not connected (in the
// user's language).
QString notConnectedText();

// The files' texts in one language. A column "Name@et" gives the Estonian
// of the column Name, whose own cells are English; an empty cell leaves the
// English. apply() writes the language's texts into their columns and leaves
// the columns of other languages out. A key column with a text of the
// language (a unit's code) renames its row: the links that name the row by
// its English key follow it, in the same files and in files applied later
// through the same object (the demo data after the setup template).
class TemplateLanguage {
public:
    explicit TemplateLanguage(int language);
    int language() const { return m_language; }
    std::vector<TableData> apply(const std::vector<TableData>& files);

private:
    int m_language;
    QHash<QString, QHash<QString, QString>> m_renamed;   // "table|column" (folded) -> English -> the language's
};

// Applies the files to the database the server is connected to, with their
// texts in the language (English without one). Files are written in an
// order where the rows a key refers to come first.
// With confirm, the counts are asked for before the commit; slice is asked
// between the slices of the pass.
TemplateCounts applyTableData(ds::QELServ& server, const std::vector<TableData>& files,
                              TemplateLanguage* language = nullptr, const ConfirmCounts& confirm = {},
                              const BetweenSlices& slice = {});

// The setup template's forms and navigator shortcuts that the database
// lacks, added to it (a database made before a form came into the template
// gets it when it is brought up to date); the forms and shortcuts it has are
// kept as they are, and a shortcut goes only into a template folder the
// database has (a database made without the template gets nothing).
TemplateCounts addTemplateForms(ds::QELServ& server);

// The template folders compiled into the programs.
QString setupTemplateFolder();
QString demoTemplateFolder();

// Makes a new database (an SQLite file, kind 1, or a PostgreSQL database,
// kind 2, that does not exist yet) with its structure, the administrator
// user/password and the setup template with its texts in the language (the
// register rows: document types, payment terms, units, ...). Throws
// qel::Error.
void createDatabaseFromTemplate(const QString& dataSource, int kind, const QString& user, const QString& password,
                                int language = lang::English);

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
// The template's texts are in the language (English without one).
void createDemoDatabase(const QString& dataSource, int kind, int language = lang::English);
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
// temporary file first, so a failed build leaves nothing half made), in the
// user's language. Answers false with the reason in error when it cannot.
bool ensureDemoDatabase(QString* error = nullptr);

}  // namespace qel
