// A login of a PostgreSQL server on the server's maintenance database: what
// making the demo needs before the suite's own connection can log on (the
// demo administrator's login). The password stays in memory; names and
// texts are escaped by libpq, and a password reaches the server only as a
// SCRAM verifier.
#pragma once

#include "components/dataserver/backends/pg_backend.h"

#include <QtCore/QByteArrayList>
#include <QtCore/QString>

#include <optional>

typedef struct pg_conn PGconn;

namespace newdemo {

class ServerLogin {
public:
    ServerLogin() = default;
    ~ServerLogin();
    ServerLogin(const ServerLogin&) = delete;
    ServerLogin& operator=(const ServerLogin&) = delete;

    // Logs on to the server the data source names, as `login` (empty:
    // libpq's default) with `password` (empty: PGPASSWORD or the password
    // file). False with error() when it cannot.
    bool connect(const qel::ds::PgTarget& target, const QString& login, const QString& password);
    // The last connect failed for want of a password.
    bool needsPassword() const { return m_needsPassword; }
    QString error() const { return m_error; }
    QString login() const;

    // Whether the login may make databases and logins.
    bool mayMakeDatabasesAndLogins();
    bool databaseExists(const QString& name);

    struct Role {
        bool createDb = false;
        QString comment;   // "QEL login" for a login the suite made
    };
    std::optional<Role> role(const QString& name);

    // One statement; false with error() when it fails.
    bool exec(const QString& sql);
    QString identifier(const QString& name);
    QString literal(const QString& text);
    QString passwordVerifier(const QString& role, const QString& password);

private:
    // The first row of a query with text parameters; nullopt when it fails
    // or answers no row.
    std::optional<QStringList> firstRow(const char* sql, const QByteArrayList& params);

    PGconn* m_conn = nullptr;
    QString m_error;
    bool m_needsPassword = false;
};

}  // namespace newdemo
