// The test cluster as the suites that run on PostgreSQL use it (on top of
// pg_cluster.h): databases named "qeltest_...", connections as the cluster's
// superuser, logins made past the suite, and the clean-up that removes all
// of them between tests.
#pragma once

#include "pg_cluster.h"

#include "components/dataserver/backends/pg_backend.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

namespace pgtest {

// "socket folder:port\": the start of a data source naming a database on the cluster.
QString serverPrefix();
// A database name of this test program not used before; cleanCluster drops
// every database so named.
QString newDatabaseName(const QString& name);
// A connection to a database of the cluster as its superuser.
std::unique_ptr<qel::ds::PgBackend> superuser(const QString& database);
// Drops the tests' databases ("qeltest_%") and every role the suite or the
// tests made (commented "QEL ..."). Nothing without a cluster.
void cleanCluster();
// A login of the cluster made past the suite (a database administrator's
// work), with the rights to make databases and logins.
void makeLogin(const QString& name, const QString& password);
// A new database of this test program copied from the database `made`,
// kept for the whole run: when the cluster lacks it, make() makes one
// (answering its name) and it is renamed to `made`. The copy has the owner
// and the connect rights of `made` (which a TEMPLATE copy does not take
// over); the logins given join its owner role. Answers the copy's name.
QString copyOfMadeOnce(const QString& made, const QString& name, const std::function<QString()>& make,
                       const QStringList& logins);

}  // namespace pgtest
