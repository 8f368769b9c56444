// The archive of a database: a second database of the suite that keeps the
// rows the live one sheds. An administrator's session reaches it through an
// archive link: on SQLite the archive file attached to the session's own
// connection as the schema "qel_archive", so that one statement reads the
// live tables and writes the archive's. The link runs statements that its
// callers build from the schema's names only (quoted by the dialect, values
// bound), past the gate for caller SQL; it is a C++ interface, never offered
// to scripts.
//
// On PostgreSQL the archive is a second database on the same server,
// reached through postgres_fdw: its tables imported as foreign tables into
// the schema "qel_archive" of the live database (the owner role's, granted
// to nobody; the link works as the owner, pg_owner_work.h). The foreign
// server "qel_archive" names the archive database; its user mapping for the
// owner role holds the archive login's password, and nothing else does. The
// link's second connection to the archive (as that login, working as the
// owner) carries the structure's changes and the trigger switches, which
// commit at once; the rows move on the live connection in its transaction.
//
// An archive carries the option Database/Archive = 1 and the live
// database's identity (QELDBInfo DatabaseID); a location whose database
// lacks either is refused, so a link never writes into another database.
#pragma once

#include "components/dataserver/core/backend.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

namespace qel::ds {

class Session;
class SystemWork;
class QELConnect;

namespace archive {

// The schema name the archive's tables are reached by.
inline QString schemaName() { return QStringLiteral("qel_archive"); }
// PostgreSQL: the foreign server of the live database that names the
// archive database, and the archive's work table of keys.
inline QString foreignServerName() { return QStringLiteral("qel_archive"); }
inline QString keysTableName() { return QStringLiteral("qel_arc_keys"); }
// The archive's own options (its mark, its last changes) live under keys
// below zero, which the live database never gives: a later option of the
// live one would otherwise take such a key and be copied over it. The key
// of the next one, as an expression over the archive's QELOption named as given.
inline QString nextOwnOptionKey(const QString& options)
{
    return QStringLiteral("(SELECT CASE WHEN min(ID) < 0 THEN min(ID) ELSE 0 END - 1 FROM %1)").arg(options);
}

// Why a location was refused.
enum class Refusal {
    None,
    NoLocation,      // nothing at the location (or an empty location)
    NotAnArchive,    // a database without Database/Archive = 1, or no database
    OtherDatabase,   // an archive of another database (DatabaseID differs)
    NotSupported,    // the live database's kind has no archive route here
};

// A column as the database declares it.
struct DeclaredColumn {
    QString name;
    QString type;        // the declared type as written ("VARCHAR(50) ...")
    bool notNull = false;
};

struct PgRoute;

class Link {
public:
    // Opens the link of an administrator's session to the archive at the
    // location (a file path on SQLite). Refused locations answer nullptr
    // with the reason in *why; other failures throw qel::Error
    // (PermissionDenied for a user who is no administrator, TransactionState
    // inside a transaction).
    static std::unique_ptr<Link> open(QELConnect& connection, const QString& location, Refusal* why);
    ~Link();   // detaches the archive
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    Session& session() const { return *m_session; }
    const QString& location() const { return m_location; }
    // A table of the live database and of the archive, quoted for statements.
    QString live(const QString& table) const;
    QString archived(const QString& table) const;
    QString quote(const QString& identifier) const;
    int kind() const;
    // A temporary table of the session's own, named with its schema ("temp"
    // on SQLite, "pg_temp" on the server) for statements over the live
    // tables; made by CREATE TEMP TABLE under the bare name.
    QString workTable(const QString& name) const;

    // The work table of keys beside the archive (a temporary table on
    // SQLite, a table of the archive database on PostgreSQL, so that a
    // delete joining it goes to the archive as one statement), quoted; it
    // has one column ID. clearKeys empties it.
    QString keys() const;
    void clearKeys();
    // Deletes the archive's rows of a table whose key is in the keys table.
    int64_t deleteArchivedByKeys(const QString& table, const QString& key);
    // A condition true when two values of a column are the same, texts
    // compared by their characters (a change of case counts).
    QString same(const QString& left, const QString& right, const DeclaredColumn& column) const;

    // Whether the structure's changes and the trigger switches commit apart
    // from the rows (PostgreSQL: on the archive's own connection).
    bool separateArchive() const;
    // PostgreSQL: the archive's triggers off for the copy; on again, with
    // the identity counters set past the highest key. Nothing on SQLite.
    void archiveTriggersOff();
    void archiveTriggersOn() noexcept;
    // PostgreSQL: the archive's triggers whose names begin with the prefix
    // dropped (those a copy of the live database carried along). Nothing on
    // SQLite, where the run drops the archive's triggers itself.
    void dropArchiveTriggers(const QString& prefix);
    // The archive's structure changed: the foreign tables imported again.
    void archiveStructureChanged();
    // PostgreSQL: a new empty table beside the archive's tables with these
    // columns (as the live database declares them), reached as a foreign
    // table, quoted: rows put there update their archive copies by one
    // UPDATE ... FROM joined in the archive, which goes there whole. Made on
    // the archive's connection, so only while no statement of the run's
    // transaction holds it; dropped when the triggers go on again.
    QString archiveRowsTable(const std::vector<DeclaredColumn>& columns);
    // Changes of the archive's structure (the archive's own connection on
    // PostgreSQL): a table made as the live one, a column added nullable,
    // a column dropped (with its indexes).
    void addArchiveTable(const QString& table);
    void addArchiveColumn(const QString& table, const DeclaredColumn& column);
    void dropArchiveColumn(const QString& table, const QString& column);
    // Whether an archive column holds any value.
    bool archiveHolds(const QString& table, const QString& column);

    int64_t exec(const QString& sql, const Binds& binds = {});
    // One transaction over both databases (the archive is part of the
    // session's connection): a rolled back run leaves both as they were.
    void begin();
    void commit();
    void rollback() noexcept;
    ResultSet query(const QString& sql, const Binds& binds = {});

    // The columns of a table in declared order; nullopt when the side has no
    // such table.
    std::optional<std::vector<DeclaredColumn>> liveColumns(const QString& table);
    std::optional<std::vector<DeclaredColumn>> archiveColumns(const QString& table);
    // The statements (tables, indexes, triggers as the database keeps them)
    // that make the live objects of a kind ("table", "index", "trigger") on
    // one table in the archive.
    QStringList liveDefinitions(const QString& kind, const QString& table);
    // The names of the archive's triggers on a table.
    QStringList archiveTriggers(const QString& table);

private:
    Link(std::shared_ptr<Session> session, QString location);
    std::optional<std::vector<DeclaredColumn>> columnsOf(const QString& schema, const QString& table);
    // SQLite: both files get a larger page cache while the link lives.
    void widenCache();
    static std::unique_ptr<Link> openOnServer(QELConnect& connection, std::shared_ptr<Session> s,
                                              const QString& location, Refusal* why);

    std::shared_ptr<Session> m_session;
    QString m_location;
    std::unique_ptr<PgRoute> m_pg;   // PostgreSQL: the owner's work and the archive's connection
    int m_mainCache = 0;             // SQLite: the live file's cache size before the link (widenCache)
    // SQLite: the link's deletions and copies are the suite's own work, which
    // closed periods let pass (on PostgreSQL the link works as the owner).
    std::unique_ptr<SystemWork> m_systemWork;
};

// What a location holds, checked without attaching it for long: the refusal
// a link would give (Refusal::None when it is an archive of the live
// database).
Refusal check(QELConnect& connection, const QString& location);

// PostgreSQL: the statement a superuser runs once so that archives can be
// made (postgres_fdw and its use by the owner role), or "" when nothing is
// missing.
QString missingRouteStatement(QELConnect& connection);

// Makes the archive of the connection's database at the location: a copy of
// the live database taken consistently while it is open (VACUUM INTO a
// temporary name in the same folder, marked Database/Archive = 1, its session
// marks cleared, then renamed into place, so a failure leaves no half
// archive). Never over an existing file (BadArgument). Administrators only.
void create(QELConnect& connection, const QString& location);

// A statement made by the dialect for the live database, moved into the
// archive's schema: "CREATE TABLE x" -> "CREATE TABLE qel_archive.x" (tables,
// indexes, triggers, "IF NOT EXISTS" kept). Empty when it is no such
// statement.
QString intoArchive(const QString& createStatement);

}  // namespace archive
}  // namespace qel::ds
