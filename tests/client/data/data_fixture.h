// Databases for the tests of the data layer, made through the layer's own
// logon, and the shortcuts the tests share. Tests that touch a database are
// parameterised by backend: an SQLite file in a temporary folder, or a
// database on the test run's PostgreSQL cluster (tests/support/pg_server.h)
// reached through a connection file, with the same expected results.
#pragma once

#include "support/qstring_print.h"

#include "client/data/dataglobals.h"
#include "client/data/datamap.h"
#include "client/data/sessions.h"
#include "components/dataserver/cache/record_cache.h"
#include "raw_db.h"
#include "shared/bug_fixture.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace datatest {

enum class Backend { Sqlite, Postgres };
inline void PrintTo(Backend b, std::ostream* os)
{
    *os << (b == Backend::Postgres ? "PostgreSQL" : "SQLite");
}

// "SQLite" and "PostgreSQL", the last part of the test names (CTest gives
// the ".../PostgreSQL" tests the cluster).
std::string backendName(const ::testing::TestParamInfo<Backend>& info);

// The error number a call raises (0 when it raises none).
using rawdb::errorOf;

// The texts of a field on every row of a cache, first to last (none for a
// null cache).
QStringList fieldTexts(const qel::ds::CachePtr& c, const QString& field);

class DataTest : public qeltest::BugFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    virtual Backend backend() const { return Backend::Sqlite; }
    bool onServer() const { return backend() == Backend::Postgres; }
    // The database kind of the backend: 1 SQLite, 2 PostgreSQL.
    int32_t kind() const { return onServer() ? 2 : 1; }

    QString path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    // The data source of a database called name that does not exist yet:
    // SQLite "<folder>/<name>.sqlite"; PostgreSQL "<folder>/<name>.qeldb", a
    // connection file naming a new database on the cluster.
    QString databaseFor(const QString& name);
    // A new database with the administrator Admin (password "secret"),
    // made by a logon with the create option; answers its data source. A
    // logon that fails is a fatal failure (so is one of logon() and
    // logonAsProgram()): a SetUp returns on HasFatalFailure(), a test body
    // that logs on wraps the call in ASSERT_NO_FATAL_FAILURE. On PostgreSQL
    // Admin is one login of the cluster for every database: a second
    // database beside one whose logins have other passwords (the demo's)
    // is made with the password the login has now.
    QString newDatabase(const QString& name = QStringLiteral("test"), const QString& password = QStringLiteral("secret"));
    // What the session's DataBase holds after LoadDB of the data source: the
    // file's path, or the database name the connection file gives.
    QString databaseName(const QString& db) const;
    // A connection file of kind 2 naming a database of the cluster (type
    // "PostgreSQL" or "MSSQL"), with further lines for [DataBase] and [Config].
    QString writeServerFile(const QString& fileName, const QString& type, const QString& database,
                            const QString& dataBaseLines = QString(), const QString& configLines = QString());

    // A logged-on session of the database (a fatal failure when it fails).
    qel::DataGlobalsPtr logon(const QString& db, const QString& user = QStringLiteral("Admin"),
                              const QString& password = QStringLiteral("secret"));
    // The session as the logon window keeps it: in Sessions and the map.
    qel::DataGlobalsPtr logonAsProgram(const QString& db, const QString& user = QStringLiteral("Admin"),
                                       const QString& password = QStringLiteral("secret"));
    int32_t addUser(const qel::DataGlobalsPtr& admin, const QString& name, const QString& password,
                    bool isAdmin = false);
    // A statement through an administrator's connection (rights checked).
    void exec(const qel::DataGlobalsPtr& admin, const QString& sql);
    // Statements and values past the server (setting up what the server
    // does not allow, checking what it wrote): an SQLite connection of its
    // own, or the cluster's superuser on the database. Unquoted names are
    // folded on PostgreSQL as the server's own are.
    void rawExec(const QString& db, const QString& sql);
    // The first column of every row as text, joined by ",".
    QString rawValue(const QString& db, const QString& sql);
    // Every row, each column as text: one statement where a test would
    // otherwise ask row by row.
    std::vector<QStringList> rawRows(const QString& db, const QString& sql);

    QTemporaryDir m_dir;

private:
    // Sessions made by logon(), ended before the databases go.
    std::vector<std::weak_ptr<qel::QELDataGlobals>> m_sessions;
};

class BackendTest : public DataTest, public ::testing::WithParamInterface<Backend> {
protected:
    Backend backend() const override { return GetParam(); }
};

// A new database with its administrator's session. Suites deriving from it
// return from their SetUp when it was skipped or failed:
// `if (IsSkipped() || HasFatalFailure()) return;`.
class AdminSessionTest : public BackendTest {
protected:
    void SetUp() override;

    QString m_db;
    qel::DataGlobalsPtr m_admin;
};

}  // namespace datatest

// Every parameterised suite runs on each backend. Suites deriving from
// BackendTest return from their SetUp when BackendTest::SetUp skipped the
// test (no cluster): `if (IsSkipped()) return;`.
#define QEL_DATA_BACKENDS(Suite)                                                                              \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite,                                                                 \
                             ::testing::Values(datatest::Backend::Sqlite, datatest::Backend::Postgres),       \
                             datatest::backendName)
// A suite of what only a database server has.
#define QEL_DATA_SERVER_ONLY(Suite) \
    INSTANTIATE_TEST_SUITE_P(Server, Suite, ::testing::Values(datatest::Backend::Postgres), datatest::backendName)
