// What every SQLite connection of the data server needs before its first
// statement: the collation QELNOCASE that the text columns are declared with,
// and the functions the translated SQL calls (the SQL translator's extensions).
#pragma once

struct sqlite3;

namespace qel::ds {

void registerSqliteSupport(sqlite3* db);

// Settings of the SQLite library for the whole process, made once before its
// first connection opens (the library takes them only before it starts). A
// statement inside a nested level writes the pages it may have to undo to a
// sub-journal; SQLite's default sends that journal to a temporary file after
// 64 KiB, so a long pass of single-row writes under a savepoint made one
// file write per page and row. Kept in memory (never spilled: a spill of a
// large sub-journal failed as "database or disk is full"), each statement's
// part is dropped again when the statement ends or its level is released.
void configureSqliteLibrary();

}  // namespace qel::ds
