// The throw-away PostgreSQL cluster of the tests (scripts/pg-harness): the
// one the CTest fixture started for the whole run (QEL_PG_CLUSTER names its
// folder), or, for a test program run by hand, one started for this program
// and stopped when it ends. Tests that need it skip when there is none.
#pragma once

#include <QtCore/QString>

namespace pgtest {

struct Cluster {
    bool ok = false;
    QString why;       // why there is none
    QString host;      // the socket folder
    QString port;
    QString user;      // the cluster's superuser (trusted on the socket)
    QString folder;    // the harness's folder (QEL_PG_CLUSTER for child processes)
    QString data;      // the server's data folder (its log is server.log there)
    // A libpq connection string for a database, as the superuser.
    QString conninfo(const QString& database) const;
};

const Cluster& cluster();

}  // namespace pgtest
