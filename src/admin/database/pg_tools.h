// The PostgreSQL client programs (pg_dump, pg_restore) as the backup and
// the restore of a database on a server run them: found beside the
// server's version, started with an argument list (never a shell), the
// connection as libpq keywords in one argument, the password only in the
// child's PGPASSWORD (never an argument, a file or a log), and their
// version compared with the server's, since a tool older than the server
// cannot read it.
#pragma once

#include "components/dataserver/backends/pg_backend.h"

#include <QtCore/QProcessEnvironment>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <utility>
#include <vector>

class QProcess;
struct pg_conn;

namespace qel::admin::pgtools {

using Params = std::vector<std::pair<QString, QString>>;

// The login the tools connect as. An empty password leaves it to libpq
// (a password file, a trusted socket).
struct Login {
    QString name;
    QString password;
};

// The connection of a data source for the tools: a connection string or URI
// expanded into its keywords, then the source's own; user the login's,
// dbname replaced when database is given; never a password.
Params toolParams(const ds::PgTarget& target, const QString& user, const QString& database = QString());

// The keywords as one connection string, each value quoted.
QString connectionString(const Params& params);

// The major version a tool's --version prints ("pg_dump (PostgreSQL) 15.18
// (Debian 15.18-0+deb12u1)": 15, "16beta2": 16); 0 when it names none.
int toolMajor(const QString& versionOutput);

// The tool for a server of that major version: the oldest version folder
// under versionsRoot ("<root>/<N>/bin/<tool>") not older than the server,
// else the newest there, else the name alone (found on the PATH).
QString findTool(const QString& tool, int serverMajor,
                 const QString& versionsRoot = QStringLiteral("/usr/lib/postgresql"));

// The child's environment: the program's own without libpq's login
// variables of whoever started it, PGPASSWORD the login's when it has one.
QProcessEnvironment toolEnvironment(const QString& password);

// How a tool ended.
struct Run {
    bool started = false;
    bool crashed = false;
    int exitCode = -1;
    QString output;
    QString errors;
    QString program;
    bool ok() const { return started && !crashed && exitCode == 0; }
    // Why it did not end well, for the user: the tool's own last words.
    QString why() const;
};

// Called once the tool has started (tests end it there).
using Started = std::function<void(QProcess&)>;

// Runs the tool and waits for it, letting the window repaint meanwhile.
Run run(const QString& program, const QStringList& arguments, const QString& password,
        const Started& started = {});

// "" when the tool can read a server of that major version, else the
// refusal naming the tool and both versions.
QString versionRefusal(const QString& program, int toolMajorVersion, int serverMajor);

}  // namespace qel::admin::pgtools

namespace qel::admin::pgtools {

// A connection of its own to the server as the login (the password given to
// libpq in memory only), for what the tools need asked first.
class Link {
public:
    Link(const Params& params, const QString& password);
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    bool ok() const;
    QString error() const { return m_error; }
    int serverMajor() const;
    // The first value of the statement's first row ("" when none); the
    // values bound. Sets error() and gives "" when it fails.
    QString value(const QString& sql, const QStringList& values = {});
    // Runs the statement, the values bound; false with error() when it fails.
    bool exec(const QString& sql, const QStringList& values = {});
    // A name quoted for a statement by the server's rules.
    QString identifier(const QString& name) const;
    // The password's verifier for the role, made here (SCRAM by the
    // server's setting), so that no clear text reaches the server.
    QString verifier(const QString& role, const QString& password) const;

private:
    pg_conn* m_conn = nullptr;
    QString m_error;
};

// Roles lent to the login of a link for one run of the tools: each role it
// may not work as yet is granted to it (a login with CREATEROLE may grant
// any role that is no superuser's), and taken away again when this ends.
// A superuser needs none. why() says which role the login could not get.
class LentRoles {
public:
    LentRoles(Link& link, const QStringList& roles);
    ~LentRoles();
    LentRoles(const LentRoles&) = delete;
    LentRoles& operator=(const LentRoles&) = delete;
    QString why() const { return m_why; }

private:
    Link& m_link;
    QStringList m_lent;
    QString m_why;
};

// Whether pg_restore --list shows a dump of the suite's database: its
// catalogue tables QELDBInfo and QELUser are there.
bool isSuiteDump(const QString& list);

// pg_restore --list without the entries of the archive's route (postgres_fdw,
// the foreign server, mapping, schema and tables "qel_archive"): the list
// given back when there are none.
QString withoutArchiveRoute(const QString& list);

}  // namespace qel::admin::pgtools
