// Whether a stored archive location still looks like the live database's
// archive, checked for showing it and nothing more: no link, no work as the
// owner, nothing asked of the administrator. On PostgreSQL the database must
// exist on the server and the live database's route (the foreign server
// "qel_archive", its dbname option) must name it, both read as the
// administrator's own login; on SQLite the file is attached for a moment and
// its mark and identity read, as check() does. The mark and the identity read
// through the route stay the link's work (Link::open).
#pragma once

#include "components/dataserver/server/archive_link.h"

#include <QtCore/QString>

namespace qel::ds {

class QELConnect;

namespace archive {

// Refusal::None when the location is shown as found; on PostgreSQL
// NoLocation (no such database), NotSupported (no route at all) or
// NotAnArchive (the route names another database). Administrators only.
Refusal probe(QELConnect& connection, const QString& location);

}  // namespace archive
}  // namespace qel::ds
