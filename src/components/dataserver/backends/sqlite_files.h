// Whole SQLite database files copied page by page with SQLite's online
// backup: the consistent copy of an open database that a backup packs, and
// the restore that writes a backup into the live file in one transaction of
// that file (a process killed meanwhile leaves the old database whole: the
// next open rolls the unfinished write back from its journal).
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace qel::ds::sqlitefiles {

// Told after every step of pages: how many pages are still to copy of how
// many (a progress window, a test that stops the process half way).
using Progress = std::function<void(int remaining, int total)>;

// A consistent copy of the open database (its sqlite3 handle) into a new file
// at target (never over an existing one), while other clients go on
// working. Throws qel::Error (CannotWrite, BadArgument).
void copyOpenDatabase(void* sourceHandle, const QString& target, const Progress& progress = {});

// The problems SQLite's integrity check finds in a database file (empty:
// sound); a file that is no database gives its error as the one problem.
QStringList integrityProblems(const QString& file);

// Clears the session marks (QELUser.Mode1) of every user in a database file:
// a copy must not say that its users are logged on.
void clearSessionMarks(const QString& file);

// The identity of the database in a file (QELDBInfo DatabaseID), empty when
// it has none.
QString databaseId(const QString& file);

// The structure version of the suite's database in a file (QELDBInfo
// StructureVersion, 0 when it names none); -1 when the file holds no
// database of the suite (its tables QELDBInfo and QELUser missing) or is
// no database at all.
int structureVersion(const QString& file);

// Writes the database of the file from into the live file in one
// transaction of the live file, after copying the live database to the new
// file aside (when one is named). Refused (err::DatabaseBusy) while another
// connection has the live file open; the live file stays in its journal
// mode. Throws qel::Error.
void restoreInto(const QString& from, const QString& live, const QString& aside, const Progress& progress = {});

}  // namespace qel::ds::sqlitefiles
