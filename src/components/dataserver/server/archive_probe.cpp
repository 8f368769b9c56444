/*
 * Judges a stored archive location without opening a link: a PostgreSQL name is compared with the
 * dbname the live database's foreign server carries, and other kinds go to check().
 */
#include "components/dataserver/server/archive_probe.h"

#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/server/archive_pg.h"
#include "components/dataserver/server/connection.h"

namespace qel::ds::archive {

Refusal probe(QELConnect& connection, const QString& location)
{
    std::shared_ptr<Session> s = connection.session();
    if (!s)
        fail(err::NotConnected);
    s->requireAdmin();
    if (s->dialect().kind() != dbkind::PostgreSQL)
        return check(connection, location);
    // Existence is asked before the route, which makes a dropped database NoLocation even while
    // the foreign server still names it.
    const QString name = location.trimmed();
    if (name.isEmpty() || !pgroute::databaseExists(*s, name))
        return Refusal::NoLocation;
    const QString routed = pgroute::routedDatabase(*s);
    if (routed.isEmpty())
        return Refusal::NotSupported;
    return routed == name ? Refusal::None : Refusal::NotAnArchive;
}

}  // namespace qel::ds::archive
