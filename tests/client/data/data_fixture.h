// Databases for the tests of the data layer, made through the layer's own
// logon, and the shortcuts the tests share. Tests that touch a database are
// parameterised by backend (SQLite now; PostgreSQL joins as a second value).
#pragma once

#include "client/data/dataglobals.h"
#include "client/data/datamap.h"
#include "client/data/sessions.h"
#include "shared/bug_fixture.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

#include <functional>
#include <ostream>
#include <string>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace datatest {

enum class Backend { Sqlite };

std::string backendName(const ::testing::TestParamInfo<Backend>& info);

// The error number a call raises (0 when it raises none).
int32_t errorOf(const std::function<void()>& f);

class DataTest : public qeltest::BugFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    virtual Backend backend() const { return Backend::Sqlite; }

    QString path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    // A new database with the administrator Admin (password "secret"),
    // made by a logon with the create option; answers its data source.
    QString newDatabase(const QString& name = QStringLiteral("test"));
    // A logged-on session of the database (a test failure when it fails).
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
    // does not allow, checking what it wrote).
    void rawExec(const QString& db, const QString& sql);
    QString rawValue(const QString& db, const QString& sql);

    QTemporaryDir m_dir;
};

class BackendTest : public DataTest, public ::testing::WithParamInterface<Backend> {
protected:
    Backend backend() const override { return GetParam(); }
};

}  // namespace datatest

// Every parameterised suite runs on each backend available.
#define QEL_DATA_BACKENDS(Suite) \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::Values(datatest::Backend::Sqlite), datatest::backendName)
