// A database entry as a user types it in either program (the logon window,
// the administration program's database page, a command line) and what it
// names: a connection file (".qeldb", INI text), an SQLite database file,
// or a database on a PostgreSQL server ("server\database",
// "server:port\database", a socket folder, or a server alone). Both
// programs resolve entries here, beside parsePgDataSource, which reads the
// data source this resolution hands the server.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QLatin1String>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace qel::ds::entry {

inline constexpr QLatin1String ConnectionFileExtension(".qeldb");
// The extension a file entry without one is tried with.
inline constexpr QLatin1String DatabaseFileExtension(".sqlite");
// The SQLite files' extensions.
const QStringList& sqliteFileExtensions();

// A database-file extension: the SQLite files' or ".mdb", which old entries name.
bool hasFileExtension(const QString& text);
// The file begins with SQLite's header, whatever its name.
bool isSqliteFile(const QString& path);
// A file rather than a database server: a database-file extension, a drive
// letter, a network path, a path with "/", or an existing file.
bool isFileEntry(const QString& text);
// "server\database" or "server:port\database", also with a socket folder as
// the server ("/run/postgresql:5433\firm"): a "\" before a last part without
// "/" that no database file, drive path or network path explains.
bool isServerEntry(const QString& text);
// A database name alone (no server, file, service or connection string).
bool isBareName(const QString& text);

enum class Form {
    None,             // an empty entry
    ConnectionFile,   // a ".qeldb" that is no SQLite file
    File,             // an SQLite database file
    Server,           // a database server, with or without the database
};

struct DbEntry {
    Form form = Form::None;
    int kind = 0;             // dbkind:: the entry names (0 for an empty entry)
    bool found = false;       // a named file exists (a server entry always counts as found)
    QString text;             // the entry, trimmed
    QString connectionFile;   // Form::ConnectionFile: the file as named
    QString serverEntry;      // Form::Server: the entry as typed
    // The database: a file's absolute path; a connection file's Path (made
    // absolute beside the file for a database file); a server entry with a
    // database as it stands; "" for a server alone.
    QString database;
    QString dataSource;       // a connection file's DataSource
};

// What the entry names. A connection file's Type decides its kind ("MSSQL"
// and "PostgreSQL" a database server, "Oracle" kind 3, anything else an
// SQLite file); a file entry without a database-file extension that does not
// exist as named is tried with ".sqlite".
DbEntry resolve(const QString& entry);

// The data source Connect is handed for a database of the given kind when
// the caller names `given` for the resolved entry. For a database server:
// a connection file describes the whole server (host, port, database,
// service), so the file itself goes whenever the caller names what it gave
// (nothing, its Path, its DataSource, the file); a server entry with its
// database goes as it stands; a server alone is its login's default
// database ("server\") or "server\<name>" for a bare name. Otherwise, and
// for every other kind, `given` as it is.
QString connectSource(const DbEntry& entry, const QString& given, int kind);

// Values of one section of an INI text (a connection file): keys in lower
// case, blanks around keys and values dropped, matching quotes around a
// value removed, the first of a repeated key kept. Throws OpenFailed when
// the file cannot be read.
QHash<QString, QString> iniSection(const QString& path, const QString& section);

// The data source that opens the entry itself: the file of an SQLite
// entry, the connect source of a server entry.
QString sourceOf(const DbEntry& entry);

}  // namespace qel::ds::entry
