#include "components/dataserver/backends/sqlite_support.h"

#include "components/dataserver/core/errors.h"
#include "components/sql/sqliteext.h"

#include <QtCore/QString>

#include <sqlite3.h>

namespace qel::ds {

void registerSqliteSupport(sqlite3* db)
{
    const int rc = sql::registerSqliteExtensions(db);
    if (rc != SQLITE_OK)
        fail(err::OpenFailed, QStringLiteral("the SQL functions cannot be registered (%1)").arg(rc));
}

}  // namespace qel::ds
