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

// An option row of user 0 (QELOption) written: changed where it is, made where it is not.
void setSystemOption(Session& s, const QString& category, const QString& name, const QString& value);

// The database's structure version (0 when it has none).
int storedVersion(Session& s);

// A backup of the database recorded: a row of QELBackupLog (when it
// finished, the file, its kind, the logged-on user) when the database has
// that table, and Backup/LastBackupTime (ISO 8601), Backup/LastBackupFile and
// Backup/LastBackup (the file) for the programs that read only those. Every kind of backup is recorded
// here (the safety copies below, the backup dialog's, the daily jobs').
void recordBackup(Session& s, const QString& file, const QString& kind, const QDateTime& finished);

// The newest backup recorded in QELBackupLog; finished is invalid when there
// is none (or the database lacks the table: an older structure).
struct RecordedBackup {
    QDateTime finished;
    QString file, kind, user;
};
RecordedBackup newestBackup(Session& s);

// A consistent copy of a database file at path (VACUUM INTO, while it is
// open; never over an existing file), recorded by recordBackup with the
// kind. Not inside a transaction; a database server has none (NotSupported).
void safetyCopy(Session& s, const QString& path, const QString& kind);

// Where the safety copy of a database file made at a time goes: its folder,
// "<name>-<what>-<yyyyMMdd-HHmmss>.<suffix>", "-2", "-3", ... while taken.
QString safetyCopyPath(const QString& databaseFile, const QString& what, const QDateTime& at);

}  // namespace structure
}  // namespace qel::ds
