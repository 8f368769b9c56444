// What an SQLite connection needs to run the translator's SQL: the collation
// QELNOCASE (text compared and sorted without regard to case, non-ASCII
// letters included) and the qel_* functions that SQLite lacks. The data
// server calls this once on every connection it opens; with QSQLITE the
// handle is QSqlDatabase::driver()->handle() (a sqlite3*).
#pragma once

struct sqlite3;

namespace qel::sql {

// Returns SQLITE_OK, or the first error code of a registration.
int registerSqliteExtensions(sqlite3* db);

// The function qel_system_work() (closed periods' triggers ask it whether
// the suite's own work writes): 1 while the count is above 0; always 0
// without a count (as registerSqliteExtensions makes it).
int registerSystemWork(sqlite3* db, const int* count);

}  // namespace qel::sql
