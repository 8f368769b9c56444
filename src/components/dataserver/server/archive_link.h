// The archive of a database: a second database of the suite that keeps the
// rows the live one sheds. An administrator's session reaches it through an
// archive link: on SQLite the archive file attached to the session's own
// connection as the schema "qel_archive", so that one statement reads the
// live tables and writes the archive's. The link runs statements that its
// callers build from the schema's names only (quoted by the dialect, values
// bound), past the gate for caller SQL; it is a C++ interface, never offered
// to scripts.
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
class QELConnect;

namespace archive {

// The schema name the archive's tables are reached by.
inline QString schemaName() { return QStringLiteral("qel_archive"); }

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

    std::shared_ptr<Session> m_session;
    QString m_location;
};

// What a location holds, checked without attaching it for long: the refusal
// a link would give (Refusal::None when it is an archive of the live
// database).
Refusal check(QELConnect& connection, const QString& location);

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
