// The archive benchmarks' live database on a cluster: made as the bench
// login's, with postgres_fdw made once by the superuser and granted to the
// database's owner role, so that the archive's route can be made over it.
#pragma once

#include "bench_support.h"

namespace qelbench {

// Makes the database `name` and returns its data source.
inline QString pgLiveWithRoute(const PgCluster& cluster, const QString& name)
{
    const QString live = cluster.dataSource(name);
    createDatabase(live, QStringLiteral("bench"), QStringLiteral("bench"), qel::ds::dbkind::PostgreSQL);
    PGconn* inLive = pgConnect(cluster.conninfo(name));
    pgRun(inLive, "CREATE EXTENSION IF NOT EXISTS postgres_fdw");
    pgRun(inLive, "DO $$BEGIN EXECUTE format('GRANT USAGE ON FOREIGN DATA WRAPPER postgres_fdw TO %I', "
                  "(SELECT value FROM qeldbinfo WHERE name = 'UserRole')); END$$");
    PQfinish(inLive);
    return live;
}

}  // namespace qelbench
