/*
 * Serves the needs particular to PostgreSQL sessions: reaching the concrete backend, logging on,
 * working on a database from outside it, and answering sp_who. Work on a whole database goes
 * through a short-lived second connection to the server's maintenance database, closed when its
 * holder goes out of scope. The session functions instead use the backend the session already
 * holds, found by a dynamic cast.
 */
#include "components/dataserver/backends/pg_session.h"

#include "components/dataserver/core/errors.h"
#include "components/dataserver/backends/pg_backend.h"
#include "components/dataserver/core/session.h"
#include "components/sql/sql.h"

#include <QtCore/QRegularExpression>

namespace qel::ds::pg {

PgBackend& backend(Session& s)
{
    // A session without a backend and one with another kind of backend both end as null here, so
    // both raise NotConnected.
    auto* b = s.backend ? dynamic_cast<PgBackend*>(s.backend.get()) : nullptr;
    if (!b)
        fail(err::NotConnected);
    return *b;
}

bool hasStandardBodies(Session& s)
{
    // The number is the major version times 10000 plus the minor one: 13.12 gives 130012 and is
    // refused, 14.0 gives 140000 and passes.
    return backend(s).serverVersion() >= 140000;
}

std::unique_ptr<Backend> open(const QString& dataSource, const QString& user, const QString& password, bool create,
                              bool* missing)
{
    std::unique_ptr<PgBackend> b = makePostgresBackend();
    b->setLogin(user, password);
    if (missing)
        *missing = false;
    try {
        b->open(dataSource, create);
    } catch (...) {
        // Read before the rethrow, since unwinding destroys b and its answer with it.
        if (missing)
            *missing = b->databaseMissing();
        throw;
    }
    return b;
}

namespace {

// The database a data source names, and its server's maintenance database
// opened as the login, for work on the database from outside it.
struct ServerOf {
    QString database;
    std::unique_ptr<PgBackend> server;
};

ServerOf serverOf(const QString& dataSource, const QString& user, const QString& password)
{
    const PgTarget target = parsePgDataSource(dataSource);
    // A blank name is refused before any connection is made.
    if (target.database.trimmed().isEmpty())
        fail(err::BadArgument, QStringLiteral("no database is named"));
    std::unique_ptr<PgBackend> b = makePostgresBackend();
    b->setLogin(user, password);
    b->openServer(dataSource);
    return {target.database, std::move(b)};
}

}  // namespace

bool databaseExists(const QString& dataSource, const QString& user, const QString& password)
{
    // Asked through the maintenance database: a login that is no user of
    // an existing database learns that it exists too.
    const ServerOf s = serverOf(dataSource, user, password);
    return !s.server
                ->query(QStringLiteral("SELECT 1 FROM pg_catalog.pg_database WHERE datname = ?"),
                        {QVariant(s.database)})
                .empty();
}

void dropDatabase(const QString& dataSource, const QString& user, const QString& password)
{
    const ServerOf s = serverOf(dataSource, user, password);
    // PostgreSQL takes no bound parameter for the name in DROP DATABASE, so it is escaped into the
    // text. It also refuses to drop the database a connection is using, hence the maintenance
    // database.
    s.server->exec(QStringLiteral("DROP DATABASE IF EXISTS ") + s.server->escapeIdentifier(s.database), {});
}

bool serverQuery(Session& s, const QString& text, Translated& out)
{
    // Matches the whole text, so "EXEC dbo.sp_who2;" passes but "sp_who 5", with an argument, does
    // not.
    static const QRegularExpression spWho(QStringLiteral("^\\s*(exec(ute)?\\s+)?(dbo\\.)?sp_who2?\\s*;?\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (!dynamic_cast<PgBackend*>(s.backend.get()) || !spWho.match(text).hasMatch())
        return false;
    // Asked only once the text is recognized, so other statements return false without needing a
    // user here.
    s.requireUser();
    out = Translated();
    out.kind = StatementKind::Select;
    // A client on a Unix socket has neither host name nor address and shows as 'local'. Background
    // processes without a database or user are left out.
    out.sql = QStringLiteral(
        "SELECT pid AS \"SPID\", usename::text AS \"loginame\", datname::text AS \"dbname\", "
        "COALESCE(client_hostname, host(client_addr), 'local')::text AS \"hostname\", "
        "application_name::text AS \"program_name\", state::text AS \"status\", "
        "date_trunc('second', backend_start)::timestamp AS \"login_time\" "
        "FROM pg_catalog.pg_stat_activity WHERE datname IS NOT NULL AND usename IS NOT NULL ORDER BY pid");
    // Names and types follow the order of the select list; change all three together.
    out.resultNames = {QStringLiteral("SPID"),         QStringLiteral("loginame"), QStringLiteral("dbname"),
                       QStringLiteral("hostname"),     QStringLiteral("program_name"), QStringLiteral("status"),
                       QStringLiteral("login_time")};
    out.resultTypes = {ColumnType::Long, ColumnType::Memo, ColumnType::Memo, ColumnType::Memo,
                       ColumnType::Memo, ColumnType::Memo, ColumnType::Date};
    out.typesKnown = true;
    return true;
}

}  // namespace qel::ds::pg
