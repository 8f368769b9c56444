// Database kind 2: a PostgreSQL database through libpq.
//
// The data source of kind 2 names a database on a server in one of these
// forms (docs/architecture.md):
//   - a connection file (".qeldb", INI text) with Type "PostgreSQL" or
//     "MSSQL": [DataBase] Server (host or socket folder), Port, Path (the
//     database), DataSource (a service of pg_service.conf), SSLMode;
//   - a libpq connection string ("host=... dbname=...") or URI
//     ("postgresql://host:port/db");
//   - "server\database", "server:port\database" or "server/database"; a bare
//     name is a database on the default server.
// The password is typed at logon or comes from libpq's password file
// (.pgpass, PGPASSFILE, a service's passfile); a Password in a connection
// file is read for compatibility only, never written.
//
// Values travel as bound parameters of prepared statements (texts as
// untyped parameters, so that PostgreSQL gives them the type of the column
// they meet: citext comparisons stay case-insensitive). Suite users are
// login roles: role names are escaped by libpq and passwords are turned into
// SCRAM verifiers on the client (PQencryptPasswordConn), so no clear text
// reaches the server or its logs.
#pragma once

#include "components/dataserver/core/backend.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace qel::ds {

// The storage conventions of PostgreSQL (docs/architecture.md): boolean,
// timestamp, numeric(19,4), citext, integer identity keys; index and table
// names folded to lower case like the translator's.
class PgDialect : public Dialect {
public:
    int kind() const override { return dbkind::PostgreSQL; }
    QString name() const override { return QStringLiteral("PostgreSQL"); }
    sql::Target target() const override { return sql::Target::PostgreSQL; }
    QString reportDriver() const override { return QStringLiteral("PostgreSQL"); }
    QString describeSource(const QString& dataSource) const override;
    bool checksLogins() const override { return true; }
    bool holdsRights() const override { return true; }
    bool foldsResultNames() const override { return true; }
    QString quote(const QString& identifier) const override;
    QString columnDefinition(const Column& column) const override;
    QStringList userColumnPreparation(const Column& column) const override;
    QString userColumnDefinition(const Column& column) const override;
    QString castTo(const QString& expression, const Column& to) const override;
    QString alterColumnType(const QString& table, const Column& column, const QString& usingExpression) const override;
    // The translator orders Nulls first going up and last going down: an
    // index with Nulls first gives either order read forwards or backwards.
    QString indexColumnOrder() const override { return QStringLiteral(" NULLS FIRST"); }
    QStringList syncTriggers(const Table& table, const Table& general) const override;
    QStringList referenceTriggers(const Table& table, const Schema& schema) const override;
    QStringList closingTriggers(const Table& table, const Schema& schema) const override;
    QVariant toStorage(const Variant& value, const Column& column) const override;
    Variant fromStorage(const QVariant& value, ColumnType type) const override;
    QString lockRows() const override { return QStringLiteral(" FOR UPDATE"); }
    QString holdsValue(const QString& quotedColumn, const Column& column) const override;
};

// Where a kind-2 data source points, as libpq keywords and values in order
// (a connection string or URI first, under "dbname", expanded by libpq).
struct PgTarget {
    std::vector<std::pair<QString, QString>> params;
    QString compatPassword;   // the Password of a connection file (read, never written)
    QString server;           // for display: host or socket folder, ":port" when given
    QString database;         // the database name, when the source names it
    bool conninfo = false;    // the source is a libpq connection string or URI
    QString display() const;  // "server\database" (numbered connection property 12)
};
// Parses a data source of kind 2; throws OpenFailed for a connection file
// that cannot be read.
PgTarget parsePgDataSource(const QString& dataSource);

// The PostgreSQL role of a suite user: the name folded to lower case, as an
// unquoted name would be, so that logging on ignores case as QELUser does.
QString pgRoleName(const QString& userName);

namespace pg {
// The server's own relations in a database's schema, named "qel_..." like its
// functions (made with the rights, access/pg_rights.h): the map of logins to
// suite users, the view of the session's user that policies read "#UID" from
// and the owner's view through which a login links follow-up documents. No
// tables of the suite.
inline constexpr QLatin1String kLoginsRelation("qel_logins");
inline constexpr QLatin1String kSessionUserRelation("qel_session_user");
// The marks of the suite's own work in a transaction (access/pg_closing.h).
inline constexpr QLatin1String kSystemWorkRelation("qel_system_work");
inline constexpr QLatin1String kDocumentLinksRelation("qel_document_links");
bool isServerRelation(const QString& name);
}  // namespace pg

class PgBackend : public Backend {
public:
    // The login of the next open(): a user name (the role is its folded
    // form) and a password (empty: libpq's password file or service).
    virtual void setLogin(const QString& user, const QString& password) = 0;
    // Names and literals escaped by libpq for the connection's encoding.
    virtual QString escapeIdentifier(const QString& name) = 0;
    virtual QString escapeLiteral(const QString& text) = 0;
    // The SCRAM-SHA-256 verifier of a password for a role, made on the client.
    virtual QString passwordVerifier(const QString& role, const QString& password) = 0;
    // The database the connection is on, and the role it logged on as.
    virtual QString databaseName() const = 0;
    virtual QString loginRole() const = 0;
    // Opens the maintenance database of the data source's server ("postgres",
    // else "template1") instead of its database: work on the server's roles.
    virtual void openServer(const QString& location) = 0;
    // Another database of the same server as the same login (the jobs'
    // database of the scheduled backups); throws OpenFailed.
    virtual std::unique_ptr<PgBackend> openOther(const QString& database) const = 0;
    // The server's version as a number (150004 for 15.4).
    virtual int serverVersion() const = 0;
    // Whether the last open() made the database (open with create), and
    // whether it failed because the database does not exist.
    virtual bool createdDatabase() const = 0;
    virtual bool databaseMissing() const = 0;
};

std::unique_ptr<PgBackend> makePostgresBackend();

}  // namespace qel::ds
