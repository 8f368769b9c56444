// The throw-away PostgreSQL cluster of the tests (scripts/pg-harness): the
// one the CTest fixture started for the whole run (QEL_PG_CLUSTER names its
// folder), or, for a test program run by hand, one started for this program
// and stopped when it ends. Tests that need it skip when there is none, or
// fail when the run requires PostgreSQL (QEL_PG_UNAVAILABLE below).
#pragma once

#include <QtCore/QString>

namespace pgtest {

struct Cluster {
    bool ok = false;
    QString why;       // why there is none
    QString host;      // the socket folder ("localhost" for a cluster started with --tls)
    QString port;
    QString user;      // the cluster's superuser (trusted on the socket)
    QString folder;    // the harness's folder (QEL_PG_CLUSTER for child processes)
    QString data;      // the server's data folder (its log is server.log there)
    QString sslMode;   // "verify-full" on a TLS cluster, else empty
    QString sslRootCert;
    QString socket;    // the socket folder, on a TLS cluster too
    // A libpq connection string for a database, as the superuser.
    QString conninfo(const QString& database) const;
};

const Cluster& cluster();

// Whether this program has asked for the cluster (and so found or started
// one): a test on database files alone never should.
bool clusterSought();

// Whether this run must have PostgreSQL: QEL_PG_REQUIRED is set to anything
// but "" or "0". scripts/test sets it, so that a cluster that cannot start
// fails the run (and CI) instead of skipping half of the suite; a developer
// without PostgreSQL leaves it unset and the PostgreSQL tests skip.
bool clusterRequired();

}  // namespace pgtest

// In a GoogleTest fixture's SetUp or a test: the test cannot reach
// PostgreSQL (why: a text) and ends here, skipped, or failed when the run
// requires PostgreSQL.
#define QEL_PG_UNAVAILABLE(why)                                                                   \
    do {                                                                                          \
        if (::pgtest::clusterRequired())                                                          \
            GTEST_FAIL() << "PostgreSQL is required in this run (QEL_PG_REQUIRED): " << (why);    \
        else                                                                                      \
            GTEST_SKIP() << (why);                                                                \
    } while (false)
