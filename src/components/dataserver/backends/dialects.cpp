/*
 * Picks the dialect for a database kind; the PostgreSQL one is a function-local static, so
 * references to it stay valid between calls.
 */
#include "components/dataserver/backends/backends.h"
#include "components/dataserver/backends/pg_backend.h"

#include "components/dataserver/core/errors.h"

namespace qel::ds {

const Dialect& dialectOf(int kind)
{
    static const PgDialect postgres;
    switch (kind) {
    case dbkind::SQLite: return sqliteDialect();
    case dbkind::PostgreSQL: return postgres;
    default: fail(err::OpenFailed, QStringLiteral("database kind %1 is not available").arg(kind));
    }
}

}  // namespace qel::ds
