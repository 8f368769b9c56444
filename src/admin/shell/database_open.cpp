/*
 * Keeps the process's one opener and hands each request to it; without an opener a request closes
 * the given database and answers a fixed text, which callers take as failure.
 */
#include "admin/shell/database_open.h"

#include "admin/shell/admin_database.h"

namespace qel::admin {

namespace {

DatabaseOpener& opener()
{
    static DatabaseOpener o;
    return o;
}

}  // namespace

DatabaseOpener setDatabaseOpener(DatabaseOpener o)
{
    DatabaseOpener before = std::move(opener());
    opener() = std::move(o);
    return before;
}

QString openDatabase(AdminDatabase& db, const OpenRequest& request)
{
    if (!opener()) {
        db.close();
        return QStringLiteral("no database opener is installed");
    }
    return opener()(db, request);
}

}  // namespace qel::admin
