// What every SQLite connection of the data server needs before its first
// statement: the collation QELNOCASE that the text columns are declared with,
// and the functions the translated SQL calls (the SQL translator's extensions).
#pragma once

struct sqlite3;

namespace qel::ds {

void registerSqliteSupport(sqlite3* db);

}  // namespace qel::ds
