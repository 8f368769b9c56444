// Databases of the template tests on both kinds: the demo database is made
// once per build of the test program (an SQLite file in the build tree, a
// database "qeltmpl_demo_<key>" of the test cluster) and every test works on
// a copy of it; new databases are made where a test needs one. The demo
// users log on with their demo passwords.
#pragma once

#include "support/qstring_print.h"

#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "raw_db.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

#include <ostream>
#include <string>

namespace tmpltest {

// Cents of an amount, rounded half away from zero once the binary noise
// below a millionth of a cent is cleaned off: the rule of the form script.
int64_t cents(double x);

// "SQLite" and "PostgreSQL" as the last part of the test names.
std::string backendName(const ::testing::TestParamInfo<int>& info);

class TemplateTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override;
    void TearDown() override;

    int kind() const { return GetParam(); }
    bool onServer() const { return kind() == qel::ds::dbkind::PostgreSQL; }

    // The data source of a database called name that does not exist yet.
    QString newSource(const QString& name);
    // A copy of the demo database made once; its data source.
    QString demoCopy(const QString& name = QStringLiteral("demo"));
    // A server connected to the database (a test failure when it fails).
    qel::ds::ServerPtr connect(const QString& source, const QString& user = QStringLiteral("Admin"),
                               const QString& password = QStringLiteral("demo"));

    // Queries past the server: the rows, and the first column of every row
    // as text joined by ",".
    std::vector<rawdb::Row> rows(const QString& source, const QString& sql);
    QString value(const QString& source, const QString& sql);

    QTemporaryDir m_dir;

private:
    QString databaseOf(const QString& source) const;
};

}  // namespace tmpltest

#define TEMPLATE_ON_BOTH(Suite) \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::Values(1, 2), tmpltest::backendName)
