#include "components/dataserver/backends/sqlite_support.h"

#include "components/dataserver/core/errors.h"
#include "components/sql/sqliteext.h"

#include <QtCore/QString>

#include <sqlite3.h>

#include <mutex>

namespace qel::ds {

void configureSqliteLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Refused (SQLITE_MISUSE) when something in the process started the
        // library already: it then keeps its defaults, which are correct.
        // The library's own 64 KiB: with the library of this system (3.40) a
        // spill limit of 256 KiB or more makes a statement that writes a few
        // thousand scattered rows after another one in the same transaction
        // fail with "database or disk is full" (the archive's synchronisation
        // and the bench database's million rows met it). Never spilling would
        // keep a long level's whole sub-journal in memory.
        sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, 64 << 10);
    });
}

void registerSqliteSupport(sqlite3* db)
{
    const int rc = sql::registerSqliteExtensions(db);
    if (rc != SQLITE_OK)
        fail(err::OpenFailed, QStringLiteral("the SQL functions cannot be registered (%1)").arg(rc));
}

}  // namespace qel::ds
