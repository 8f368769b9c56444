// The kinds of database, as the numbers that scripts, connection files and
// the server's Connect (DBType) and connection (DBKind) use for them. Code
// that only chooses by the kind (which backend to open, where a log file
// goes) names them here; what the databases do differently is asked of the
// backend and its dialect (backend.h).
#pragma once

namespace qel::ds::dbkind {

inline constexpr int SQLite = 1;       // a database file
inline constexpr int PostgreSQL = 2;   // a database server
inline constexpr int Oracle = 3;       // named by connection files; no backend opens it

// A database that is a file on this computer, not a database server: it has a
// path (logs and dumps go beside it), and the server keeps no logons of its own.
inline constexpr bool isFile(int kind)
{
    return kind == SQLite;
}

// A kind the data server opens.
inline constexpr bool opens(int kind)
{
    return kind == SQLite || kind == PostgreSQL;
}

}  // namespace qel::ds::dbkind
