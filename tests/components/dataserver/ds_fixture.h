// A temporary folder with databases made through the server's own
// procedures, and shortcuts for the tests of the data server.
#pragma once

#include "components/dataserver/connection.h"
#include "components/dataserver/dserrors.h"
#include "components/dataserver/server.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

#include <functional>

namespace dserr = qel::ds::err;

namespace dstest {

// The error number a call raises (0 when it raises none).
int32_t errorOf(const std::function<void()>& f);

// Statements and queries on a database file past the server, for setting up
// and checking what the server wrote.
void rawExec(const QString& db, const QString& sql);
QVariant rawValue(const QString& db, const QString& sql);

class DataServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    // A new database made as the client's logon makes it (Connect with the
    // create flag, then the three procedures); its administrator is admin.
    QString createDatabase(const QString& name = QStringLiteral("test.qeldb"),
                           const QString& admin = QStringLiteral("Admin"),
                           const QString& password = QStringLiteral("secret"));
    // A server connected as the user (raises what Connect raises).
    qel::ds::ServerPtr connect(const QString& db, const QString& user, const QString& password);
    // Adds a user through an administrator's connection.
    int32_t addUser(const qel::ds::ServerPtr& adminServer, const QString& name, const QString& password,
                    bool admin = false);

    QTemporaryDir m_dir;
};

}  // namespace dstest
