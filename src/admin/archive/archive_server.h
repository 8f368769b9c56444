// The archive of a database on a PostgreSQL server: a second database of the
// suite on the same server, made as the restore makes a database (a copy of
// the live one under the live one's owner role), marked Database/Archive = 1,
// given a login of its own (a random password that only the live database's
// user mapping holds), and reached from the live database through
// postgres_fdw (the foreign server and schema "qel_archive", the owner
// role's, archive_link.h). All of it runs as the server login that the
// administrator typed for it; a failure leaves no archive and no login.
#pragma once

#include "admin/database/pg_tools.h"

#include <QtCore/QString>

namespace qel::ds {
class QELConnect;
}

namespace qel::admin::archive {

// The name proposed for the archive database: the live one's name and
// "_arhiiv", shortened to the server's 63 bytes.
QString proposedServerLocation(const QString& liveDatabase);

// The archive's login for an archive database (one per archive).
QString archiveLoginName(const QString& archiveDatabase);

// Makes the archive database `name` of the connection's database and the
// route to it. "" when done, else the reason. Where postgres_fdw is not yet
// usable by the owner role, the login makes it so when it may (a superuser);
// when it may not, nothing is made and *routeRefused is set.
QString createOnServer(ds::QELConnect& connection, const pgtools::Login& login, const QString& name,
                       bool* routeRefused = nullptr);

}  // namespace qel::admin::archive
