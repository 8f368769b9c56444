// Databases made through the server's own procedures, on both backends: the
// suites are parametrised by the database kind (1 SQLite files in a
// temporary folder, 2 databases on the test run's PostgreSQL cluster, see
// tests/support/pg_server.h), with the same expected results. Shortcuts for
// the tests of the data server.
#pragma once

#include "components/dataserver/backends/backends.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/user_object.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/server/server.h"
#include "raw_db.h"

#include <gtest/gtest.h>

#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

namespace dserr = qel::ds::err;

namespace qel::ds {
class Backend;
}

namespace dstest {

// The error number a call raises (0 when it raises none).
using rawdb::errorOf;

// A lock wait (setBusyTimeout) longer than any test may run: where a test
// holds a lock and checks that a logon or a read does not wait for it, a
// wait cannot end by itself and shows as the test's time-out, however slow
// the machine is.
constexpr int kWaitLongerThanATest = 20 * 60 * 1000;

// Statements and queries on a database past the server (an SQLite file, or a
// PostgreSQL database as the cluster's superuser), for setting up and
// checking what the server wrote. Names in the text are folded on
// PostgreSQL as the server's own are.
void rawExec(const QString& db, const QString& sql);
QVariant rawValue(const QString& db, const QString& sql);
// The first column of every row as text (numbers in their shortest form,
// Booleans 1 and 0, Null empty).
QStringList rawColumn(const QString& db, const QString& sql);
// Every row as its columns joined by the separator, rows joined by ",".
QString rawRows(const QString& db, const QString& sql, const QString& separator = QStringLiteral(":"));
bool rawColumnExists(const QString& db, const QString& table, const QString& column);
// Whether the database exists; an empty database made past the server.
bool databaseExists(const QString& db);
void makeEmptyDatabase(const QString& db);
// An open connection past the server (transactions, locks held by "another
// program"); closed with the object.
std::unique_ptr<qel::ds::Backend> rawConnection(const QString& db);

// The database kinds the suites run on, and their names in test names
// ("Backends/DsLogon.Something/PostgreSQL").
::testing::internal::ParamGenerator<int> backends();
std::string backendName(const ::testing::TestParamInfo<int>& info);

class DataServerTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override;
    void TearDown() override;

    int kind() const { return GetParam(); }
    bool onServer() const { return GetParam() == qel::ds::dbkind::PostgreSQL; }

    // A file in the temporary folder.
    QString path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    // The data source of a database called name that does not exist yet:
    // a file in the temporary folder, or a database on the test cluster.
    QString databaseFor(const QString& name) const;
    // A new database made as the client's logon makes it (Connect with the
    // create flag, then the three procedures); its administrator is admin.
    // On PostgreSQL the administrator's login is made first, with the rights
    // to make databases and logins.
    QString createDatabase(const QString& name = QStringLiteral("test.qeldb"),
                           const QString& admin = QStringLiteral("Admin"),
                           const QString& password = QStringLiteral("secret"));
    // The same database for a test that needs it and not its making: a copy
    // of one made so once per build of the test program and schema. On
    // SQLite the first test that needs it makes it under a lock file, so
    // that parallel tests share it; on PostgreSQL it is a database of the
    // cluster (pgtest::copyOfMadeOnce) and the copy's administrator's login,
    // made again for the test, holds what it holds in a database just made.
    QString copiedDatabase(const QString& name = QStringLiteral("test.qeldb"));
    // A server connected as the user (raises what Connect raises).
    qel::ds::ServerPtr connect(const QString& db, const QString& user, const QString& password);
    // Adds a user through an administrator's connection.
    int32_t addUser(const qel::ds::ServerPtr& adminServer, const QString& name, const QString& password,
                    bool admin = false);
    // PostgreSQL: a login of the cluster made past the suite (a database
    // administrator's work), with the rights to make databases and logins.
    void makeServerLogin(const QString& name, const QString& password);

    QTemporaryDir m_dir;

private:
    QString copiedOnServer(const QString& name, const QString& program);
};

// A new database with its administrator "Admin" and the user "clerk"
// (password "pw"), both connected.
class ClerkTest : public DataServerTest {
protected:
    void SetUp() override;
    // A rights row of a user (0: all users) written by the administrator as
    // the rights page writes it, with an active row filter when one is given;
    // the clerk's connection reads the rights again.
    void grant(int32_t user, const QString& category, const QString& object, int32_t bits,
               const QString& filter = QString());

    QString db;
    qel::ds::ServerPtr admin;
    qel::ds::ServerPtr clerk;
    int32_t clerkId = 0;
};

}  // namespace dstest

// Runs the suite on both database kinds.
#define DS_ON_BOTH_BACKENDS(Suite) INSTANTIATE_TEST_SUITE_P(Backends, Suite, dstest::backends(), dstest::backendName)
