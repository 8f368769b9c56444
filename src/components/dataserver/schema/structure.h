// Making and upgrading the database structure from the schema: the work of
// the named procedures CreateQELDatabase, CreateQELSystem and
// CreateQELQueries.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace qel::ds {

class Session;

namespace structure {

// Brings the structure up to the schema: on an empty database every table;
// on an older one the upgrade steps of the versions between, then the tables,
// columns and indexes that are missing. Nothing is dropped: columns an
// administrator added stay. One transaction; the version is stored last.
void createOrUpgrade(Session& s);

// The rows a database needs: on a new database its first administrator (the
// pending user of the session) with the navigator root, the structure date
// option and the database identity.
void createSystemRows(Session& s);

// The stored queries of the schema, made anew.
void createQueries(Session& s);

// The database's structure version (0 when it has none).
int storedVersion(Session& s);

// A consistent copy of a database file at path (VACUUM INTO, while it is
// open; never over an existing file), recorded as the database's last
// backup: Backup/LastBackupTime (ISO 8601) and Backup/LastBackupFile. Not
// inside a transaction; a database server has none (NotSupported).
void safetyCopy(Session& s, const QString& path);

// Where the safety copy of a database file made at a time goes: its folder,
// "<name>-<what>-<yyyyMMdd-HHmmss>.<suffix>", "-2", "-3", ... while taken.
QString safetyCopyPath(const QString& databaseFile, const QString& what, const QDateTime& at);

}  // namespace structure
}  // namespace qel::ds
