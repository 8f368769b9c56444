/*
 * Joins a live database to its archive inside the live database's own session. On SQLite the
 * archive is a file attached beside main; on PostgreSQL it is another database, reached through
 * foreign tables in the session and through a backend connection of its own for structure and
 * triggers. A location is accepted when the archive mark and the live DatabaseID are both found in
 * it. A Link then holds the attachment or the route until it is destroyed, and m_pg decides which
 * SQL its methods build. Deleting by keys needs the key table cleared and filled first, and
 * triggers switched off are switched on again after the run.
 */
#include "components/dataserver/server/archive_link.h"

#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/server/archive_pg.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "platform/error.h"
#include "components/dataserver/access/pg_rights.h"
#include "components/dataserver/backends/pg_backend.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>

namespace qel::ds::archive {

namespace {

// Schema names that live for one call: check and create attach under them and detach again before
// they return.
const QString kChecked = QStringLiteral("qel_archive_check");
const QString kMade = QStringLiteral("qel_archive_new");

// Gate for every entry point here: a connected session, an administrator, and no open transaction
// level. The last matters because VACUUM INTO cannot run inside a transaction, and because routeTo
// and the Link's destructor roll back whatever is open.
std::shared_ptr<Session> adminSession(QELConnect& connection)
{
    std::shared_ptr<Session> s = connection.session();
    if (!s)
        fail(err::NotConnected);
    s->requireAdmin();
    if (s->depth() > 0)
        fail(err::TransactionState, QStringLiteral("the archive is reached outside a transaction only"));
    return s;
}

// Attaches a file under a schema name for the length of a scope.
class Attached {
public:
    Attached(Session& s, const QString& file, const QString& schema) : m_s(s), m_schema(schema)
    {
        // The path is bound as a parameter, so quotes in it need no escaping; the schema name is
        // an identifier and has to be quoted into the text. When this throws, the destructor does
        // not run, so nothing is detached that was never attached.
        m_s.exec(QStringLiteral("ATTACH DATABASE ? AS %1").arg(m_s.q(schema)), {QVariant(file)});
    }
    ~Attached()
    {
        if (!m_kept)
            detach();
    }
    // Hands the attachment over: after this the destructor leaves it alone and the new holder has
    // to detach it, as Link's destructor does.
    void keep() { m_kept = true; }
    void detach() noexcept
    {
        try {
            m_s.exec(QStringLiteral("DETACH DATABASE %1").arg(m_s.q(m_schema)));
        } catch (...) {
            qel::reportIgnoredError();
            // already gone: nothing to give back
        }
        // Set after a failed DETACH as well, so that the destructor does not try a second time.
        m_kept = true;
    }
    // A copy would detach the same schema twice.
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;

private:
    // Held by reference, so the session has to outlive this object.
    Session& m_s;
    QString m_schema;
    bool m_kept = false;
};

// A file attached, or nullptr when SQLite refuses it (no database).
std::unique_ptr<Attached> attach(Session& s, const QString& file, const QString& schema)
{
    // A database error becomes nullptr; any other exception passes on to the caller.
    try {
        return std::make_unique<Attached>(s, file, schema);
    } catch (const Error&) {
        return nullptr;
    }
}

// The refusal of the database attached as schema, compared with the live one.
Refusal refusalOf(Session& s, const QString& schema)
{
    const QString S = s.q(schema);
    try {
        // The mark belongs to the database as a whole, hence IDQELUser = 0. The value is trimmed
        // before the comparison, so " 1 " passes while "0" or a missing row gives NotAnArchive.
        const ResultSet mark = s.query(QStringLiteral("SELECT OptValue FROM %1.%2 WHERE Category = ? "
                                                      "AND Name = ? AND IDQELUser = 0")
                                           .arg(S, s.q(QStringLiteral("QELOption"))),
                                       {QVariant(QStringLiteral("Database")), QVariant(QStringLiteral("Archive"))});
        if (mark.empty() || mark.rows[0][0].toString().trimmed() != QStringLiteral("1"))
            return Refusal::NotAnArchive;
        const ResultSet id = s.query(QStringLiteral("SELECT Value FROM %1.%2 WHERE Name = ?").arg(S, s.q(QStringLiteral("QELDBInfo"))),
                                     {QVariant(QStringLiteral("DatabaseID"))});
        // An archive starts as a copy of the live database and so carries its DatabaseID. A live
        // database without an identity matches nothing: two empty values are not taken as equal.
        const QString liveId = s.info(QStringLiteral("DatabaseID"));
        if (id.empty() || liveId.isEmpty() || id.rows[0][0].toString() != liveId)
            return Refusal::OtherDatabase;
    } catch (const Error&) {
        return Refusal::NotAnArchive;   // no database, or not one of the suite
    }
    return Refusal::None;
}

Refusal locationRefusal(const QString& location)
{
    const QFileInfo fi(location);
    // The file has to exist beforehand, because SQLite's ATTACH would make a new empty database
    // for a missing path. A directory is refused here too.
    if (location.trimmed().isEmpty() || !fi.exists() || !fi.isFile())
        return Refusal::NoLocation;
    return Refusal::None;
}

QString unusedNameBeside(const QString& location)
{
    // Eight hexadecimal digits padded with zeros: the random value 255 gives ".part-000000ff". The
    // name keeps the directory of the location, so the later rename stays within one folder. A
    // name already taken is drawn again.
    for (;;) {
        const QString name = location + QStringLiteral(".part-%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                        QLatin1Char('0'));
        if (!QFileInfo::exists(name))
            return name;
    }
}

}  // namespace

// Runs no SQL: the attachment or the route has to be in place already, since the destructor takes
// it down without asking.
Link::Link(std::shared_ptr<Session> session, QString location)
    : m_session(std::move(session)), m_location(std::move(location))
{
}

Link::~Link()
{
    try {
        // Open levels are rolled back before the DETACH, because SQLite does not detach a database
        // that a transaction is still using.
        m_session->rollbackAll();
        if (!m_pg) {
            m_session->exec(QStringLiteral("DETACH DATABASE %1").arg(m_session->q(schemaName())));
            // Puts back the value widenCache read. Zero means none was read, and then the setting
            // stays. The archive's own cache setting needs no such step, as it goes with the
            // attachment.
            if (m_mainCache != 0)
                m_session->exec(QStringLiteral("PRAGMA main.cache_size = %1").arg(m_mainCache));
        }
    } catch (...) {
        qel::reportIgnoredError();
        // the session closed first: the attachment went with it
    }
}

namespace {

const QString kOwnerReason = QStringLiteral(
    "The archive is reached as this database's owner, by a server login with CREATEROLE typed for this work and never "
    "stored.");

PgBackend& pgOf(Session& s)
{
    // The cast is unchecked: callers must already know that the session's dialect is PostgreSQL.
    return static_cast<PgBackend&>(*s.backend);
}

// The foreign tables of the route, checked: the route made to point at the
// database (its login let in), the tables imported again, the mark and the
// identity compared; all of it kept only when the database is an archive
// of this one.
Refusal routeTo(Session& s, const QString& name)
{
    // Both tests come before anything is changed: an unknown database gives NoLocation, and a
    // session without a routed foreign server gives NotSupported.
    if (!pgroute::databaseExists(s, name))
        return Refusal::NoLocation;
    const QString routed = pgroute::routedDatabase(s);
    if (routed.isEmpty())
        return Refusal::NotSupported;
    PgBackend& b = pgOf(s);
    // ALTER SERVER, GRANT and the import are transactional in PostgreSQL, so one level covers them
    // and a refusal leaves the earlier route as it was.
    s.beginLevel();
    try {
        if (routed != name) {
            // Options of a DDL statement take no bound parameters, so the database name is written
            // in as an escaped literal.
            s.exec(QStringLiteral("ALTER SERVER %1 OPTIONS (SET dbname %2)")
                       .arg(s.q(foreignServerName()), b.escapeLiteral(name)));
            // Finds the remote login that the current user is mapped to on the foreign server; it
            // needs CONNECT on the new database before the import can reach it. Without a mapped
            // user nothing is granted.
            const ResultSet login = s.query(QStringLiteral(
                "SELECT o.option_value FROM pg_catalog.pg_user_mappings m, pg_catalog.pg_options_to_table(m.umoptions) o "
                "WHERE m.srvname = ? AND m.usename = current_user AND o.option_name = 'user'"),
                {QVariant(foreignServerName())});
            if (!login.empty())
                s.exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2")
                           .arg(b.escapeIdentifier(name), b.escapeIdentifier(login.rows[0][0].toString())));
        }
        pgroute::plannerCosts(s);
        pgroute::importArchive(s);
        const Refusal r = refusalOf(s, schemaName());
        // The rollback returns the route to the database it named before and undoes the import, so
        // a refused database leaves no trace in the session's schema.
        if (r != Refusal::None) {
            s.rollbackLevel();
            return r;
        }
        s.commitLevel();
    } catch (const Error& e) {
        s.rollbackAll();
        return Refusal::NotAnArchive;   // not reached, or no database of the suite
    }
    return Refusal::None;
}

}  // namespace

std::unique_ptr<Link> Link::openOnServer(QELConnect& connection, std::shared_ptr<Session> s, const QString& location,
                                         Refusal* why)
{
    const QString name = location.trimmed();
    // The caller may pass no pointer for the reason; a refusal then shows only as an empty result.
    auto refuse = [&](Refusal r) {
        if (why)
            *why = r;
        return std::unique_ptr<Link>();
    };
    if (name.isEmpty())
        return refuse(Refusal::NoLocation);
    const std::shared_ptr<QELServ> server = connection.Server();
    if (!server)
        fail(err::NotConnected);
    auto route = std::make_unique<PgRoute>();
    // Made before routeTo so that the route is changed under it, and kept in the route so that it
    // lasts as long as the Link. On a refusal it ends when this function returns.
    route->owner = std::make_unique<pg::OwnerWork>(*s, serverLoginAsk(*server, kOwnerReason));
    if (Refusal r = routeTo(*s, name); r != Refusal::None)
        return refuse(r);
    // The direct connection to the archive is opened only after routeTo has confirmed the mark and
    // the identity.
    route->archive = pgroute::openArchive(*s, name);
    // to_regclass gives NULL for a table that does not exist instead of raising an error. The key
    // table is imported only in that case, since importing a name already present would fail.
    if (s->query(QStringLiteral("SELECT pg_catalog.to_regclass(?)"),
                 {QVariant(s->q(schemaName()) + QLatin1Char('.') + s->q(keysTableName()))})
            .rows[0][0]
            .isNull())
        s->exec(QStringLiteral("IMPORT FOREIGN SCHEMA public LIMIT TO (%1) FROM SERVER %2 INTO %3")
                    .arg(s->q(keysTableName()), s->q(foreignServerName()), s->q(schemaName())));
    if (why)
        *why = Refusal::None;
    std::unique_ptr<Link> link(new Link(s, name));
    link->m_pg = std::move(route);
    return link;
}

std::unique_ptr<Link> Link::open(QELConnect& connection, const QString& location, Refusal* why)
{
    std::shared_ptr<Session> s = adminSession(connection);
    auto refuse = [&](Refusal r) {
        if (why)
            *why = r;
        return std::unique_ptr<Link>();
    };
    if (s->dialect().kind() == dbkind::PostgreSQL)
        return openOnServer(connection, s, location, why);
    if (s->dialect().kind() != dbkind::SQLite)
        return refuse(Refusal::NotSupported);
    // The file is tested first, then attached, then compared. Each refusal after the attach
    // returns while the Attached object still owns the schema, so its destructor detaches it.
    if (Refusal r = locationRefusal(location); r != Refusal::None)
        return refuse(r);
    std::unique_ptr<Attached> attached = attach(*s, location, schemaName());
    if (!attached)
        return refuse(Refusal::NotAnArchive);
    if (Refusal r = refusalOf(*s, schemaName()); r != Refusal::None)
        return refuse(r);
    // From here on the Link's destructor does the detaching.
    attached->keep();
    if (why)
        *why = Refusal::None;
    // The path is stored in absolute form, so a later change of the working directory does not
    // alter what it names.
    std::unique_ptr<Link> link(new Link(s, QFileInfo(location).absoluteFilePath()));
    link->m_systemWork = std::make_unique<SystemWork>(*s);
    // Comes after the attach, because it sets the cache of the archive's schema as well as that of
    // main.
    link->widenCache();
    return link;
}

namespace {

// The page cache of each file while a link lives, in KiB: a synchronisation
// reads the changed rows of a table several times, and rows spread over a
// table reach most of its pages; SQLite's own 2 MiB would read them from
// the file again at every statement. Memory is taken only as pages are read.
constexpr int kLinkCacheKiB = 65536;

}  // namespace

void Link::widenCache()
{
    // Read before it is overwritten, so that the destructor can restore it. The sign is kept with
    // it, because SQLite reads a positive size as pages and a negative one as KiB.
    const ResultSet rs = query(QStringLiteral("PRAGMA main.cache_size"));
    m_mainCache = rs.empty() ? 0 : rs.rows[0][0].toInt();
    // Negative means KiB: -65536 allows 64 MiB for each of the two files, 128 MiB together at
    // most.
    for (const QString& schema : {QStringLiteral("main"), schemaName()})
        exec(QStringLiteral("PRAGMA %1.cache_size = %2").arg(quote(schema)).arg(-kLinkCacheKiB));
}

Refusal check(QELConnect& connection, const QString& location)
{
    std::shared_ptr<Session> s = adminSession(connection);
    if (s->dialect().kind() == dbkind::PostgreSQL) {
        // Checked as a link checks it (the mark and the identity read
        // through the route); a refused database is never routed to.
        const QString name = location.trimmed();
        // These two tests are made here although routeTo repeats them: they answer before open
        // builds its OwnerWork.
        if (name.isEmpty() || !pgroute::databaseExists(*s, name))
            return Refusal::NoLocation;
        if (pgroute::routedDatabase(*s).isEmpty())
            return Refusal::NotSupported;
        Refusal why = Refusal::None;
        // The Link is a temporary, gone again before the result is returned. For an accepted
        // database the route stays pointed at it, because routeTo has committed.
        return Link::open(connection, name, &why) ? Refusal::None : why;
    }
    if (s->dialect().kind() != dbkind::SQLite)
        return Refusal::NotSupported;
    if (Refusal r = locationRefusal(location); r != Refusal::None)
        return r;
    // The attachment ends with this function, whatever the answer is.
    std::unique_ptr<Attached> attached = attach(*s, location, kChecked);
    return attached ? refusalOf(*s, kChecked) : Refusal::NotAnArchive;
}

void create(QELConnect& connection, const QString& location)
{
    std::shared_ptr<Session> s = adminSession(connection);
    if (s->dialect().kind() != dbkind::SQLite)
        fail(err::NotSupported, QStringLiteral("an archive of this kind of database"));
    // A blank location is refused with the same error as an existing file; an existing file is
    // never overwritten.
    if (location.trimmed().isEmpty() || QFileInfo::exists(location))
        fail(err::BadArgument, QStringLiteral("the archive %1 exists already").arg(location));
    // The copy is built under a temporary name and renamed at the end, so an archive without its
    // mark never stands at the location.
    const QString part = unusedNameBeside(location);
    auto removePart = [&] {
        // The empty suffix removes the file itself, the others the side files SQLite may leave
        // next to it.
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(part + QLatin1String(suffix));
    };
    try {
        s->exec(QStringLiteral("VACUUM INTO ?"), {QVariant(part)});
        {
            // The inner block detaches the copy before the rename; otherwise the file would be
            // moved while SQLite holds it open.
            Attached made(*s, part, kMade);
            const QString M = s->q(kMade);
            const Binds db = {QVariant(QStringLiteral("Database"))};
            // The copy brings along the live database's own option rows. Earlier rows of these
            // names are removed first, so that the mark inserted next is the single one refusalOf
            // can find.
            s->exec(QStringLiteral("DELETE FROM %1.\"QELOption\" WHERE Category = ? AND Name IN ('Archive', "
                                   "'ArchivePath')")
                        .arg(M),
                    db);
            const QString options = QStringLiteral("%1.\"QELOption\"").arg(M);
            s->exec(QStringLiteral("INSERT INTO %1 (ID, IDQELUser, Category, Name, OptValue) "
                                   "VALUES (%2, 0, ?, 'Archive', '1')")
                        .arg(options, nextOwnOptionKey(options)),
                    db);
            // Clears the column for every user in the copy; the M prefix keeps the live table out
            // of it.
            s->exec(QStringLiteral("UPDATE %1.\"QELUser\" SET Mode1 = NULL").arg(M));
        }
        // QFile::rename does not replace an existing file but returns false, so a file that
        // appeared at the location in the meantime is kept and the call fails.
        if (!QFile::rename(part, location))
            fail(err::CannotWrite, QStringLiteral("the archive cannot be written to %1").arg(location));
    } catch (...) {
        removePart();
        throw;
    }
}

// Tells what a server administrator still has to run for the route. Without the extension it is
// CREATE EXTENSION and the GRANT together, with the extension but no usage right the GRANT alone,
// and otherwise an empty text, as for any other kind of database.
QString missingRouteStatement(QELConnect& connection)
{
    std::shared_ptr<Session> s = adminSession(connection);
    if (s->dialect().kind() != dbkind::PostgreSQL)
        return QString();
    const QString owner = pg::ownerRole(*s);
    // The wrapper's name is taken from the catalogue row, so the privilege function is not asked
    // about a wrapper that does not exist, which would be an error.
    const ResultSet rs = s->query(QStringLiteral(
        "SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_extension WHERE extname = 'postgres_fdw'), "
        "EXISTS (SELECT 1 FROM pg_catalog.pg_foreign_data_wrapper WHERE fdwname = 'postgres_fdw' "
        "AND pg_catalog.has_foreign_data_wrapper_privilege(?, fdwname, 'USAGE'))"),
        {QVariant(owner)});
    const bool made = rs.rows[0][0].toBool(), usable = rs.rows[0][1].toBool();
    const QString grant = QStringLiteral("GRANT USAGE ON FOREIGN DATA WRAPPER postgres_fdw TO %1;").arg(pgOf(*s).escapeIdentifier(owner));
    if (!made)
        return QStringLiteral("CREATE EXTENSION postgres_fdw; ") + grant;
    return usable ? QString() : grant;
}

// Puts the archive's schema in front of the object's name. "CREATE UNIQUE INDEX ix ON t (a)" keeps
// its head, then gets the quoted schema and a dot before "ix ON t (a)". The table after ON stays
// bare, because SQLite looks for it in the index's own schema. Other statements, such as CREATE
// VIEW, give an empty text.
QString intoArchive(const QString& createStatement)
{
    static const QRegularExpression head(
        QStringLiteral("^\\s*CREATE\\s+(UNIQUE\\s+)?(TABLE|INDEX|TRIGGER)\\s+(IF\\s+NOT\\s+EXISTS\\s+)?"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(createStatement);
    if (!m.hasMatch())
        return QString();
    return createStatement.left(m.capturedEnd()) + QStringLiteral("\"%1\".").arg(schemaName())
           + createStatement.mid(m.capturedEnd());
}

QString Link::quote(const QString& identifier) const
{
    return m_session->q(identifier);
}

// Always qualified: a bare name would be looked up among the temporary tables first and could hit
// a work table.
QString Link::live(const QString& table) const
{
    return (m_pg ? quote(QStringLiteral("public")) + QLatin1Char('.') : QStringLiteral("main.")) + quote(table);
}

int Link::kind() const
{
    return m_session->dialect().kind();
}

QString Link::workTable(const QString& name) const
{
    return (m_pg ? QStringLiteral("pg_temp.") : QStringLiteral("temp.")) + quote(name);
}

// On the server the keys lie in the archive itself, seen through a foreign table; with an attached
// file they are a temporary table of the session.
QString Link::keys() const
{
    return m_pg ? archived(keysTableName()) : workTable(keysTableName());
}

// Comes before each new set of keys. With an attached file it also makes the table on first use;
// on the server openOnServer has seen to that.
void Link::clearKeys()
{
    if (!m_pg)
        exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (ID INTEGER PRIMARY KEY)").arg(quote(keysTableName())));
    exec(QStringLiteral("DELETE FROM %1").arg(keys()));
}

// Deletes the archived rows whose key column matches an ID now in the key table. It neither fills
// nor empties that table.
int64_t Link::deleteArchivedByKeys(const QString& table, const QString& key)
{
    // On the server a join of two foreign tables of one server goes to the
    // archive as one statement; IN (...) would delete row by row.
    if (m_pg)
        return exec(QStringLiteral("DELETE FROM %1 A USING %2 W WHERE A.%3 = W.ID").arg(archived(table), keys(), quote(key)));
    return exec(QStringLiteral("DELETE FROM %1 WHERE %2 IN (SELECT ID FROM %3)").arg(archived(table), quote(key), keys()));
}

// Builds a comparison that is true or false but never NULL: two NULLs count as the same, a NULL
// and a value as different. Plain "=" would let a change to or from NULL go unnoticed.
QString Link::same(const QString& left, const QString& right, const DeclaredColumn& column) const
{
    // COLLATE BINARY overrides the column's own collation, so "Abc" and "abc" differ even in a
    // NOCASE column.
    if (!m_pg)
        return QStringLiteral("%1 IS %2 COLLATE BINARY").arg(left, right);
    // citext compares without regard to case; the cast to text makes a change of case count as a
    // difference.
    if (column.type.contains(QLatin1String("citext"), Qt::CaseInsensitive))
        return QStringLiteral("%1::text IS NOT DISTINCT FROM %2::text").arg(left, right);
    return QStringLiteral("%1 IS NOT DISTINCT FROM %2").arg(left, right);
}

bool Link::separateArchive() const
{
    return m_pg != nullptr;
}

// Runs on the archive's own connection, not in the session's transaction, so rolling the session
// back does not undo it; archiveTriggersOn does. DISABLE TRIGGER USER leaves the internal triggers
// of constraints active.
void Link::archiveTriggersOff()
{
    if (!m_pg)
        return;
    Backend& a = *m_pg->archive;
    for (const QString& t : pgroute::archiveTables(a))
        a.exec(QStringLiteral("ALTER TABLE public.%1 DISABLE TRIGGER USER").arg(a.dialect().quote(t)));
}

void Link::archiveTriggersOn() noexcept
{
    if (!m_pg || !m_pg->archive)
        return;
    Backend& a = *m_pg->archive;
    // Each step on its own: one that fails leaves the others to run.
    auto step = [](auto work) {
        try {
            work();
        } catch (...) {
            qel::reportIgnoredError();
        }
    };
    // The rows tables of the run (its transaction has ended), here and there.
    for (int n = 1; n <= m_pg->rowsTables; ++n)
        step([&] {
            m_session->exec(QStringLiteral("DROP FOREIGN TABLE IF EXISTS %1").arg(archived(pgroute::rowsTablePrefix() + QString::number(n))));
        });
    m_pg->rowsTables = 0;
    step([&] { pgroute::dropRowsTables(a); });
    // Stays empty when the listing fails, and the loop then has nothing to do.
    QStringList tables;
    step([&] { tables = pgroute::archiveTables(a); });
    for (const QString& t : tables)
        step([&] { a.exec(QStringLiteral("ALTER TABLE public.%1 ENABLE TRIGGER USER").arg(a.dialect().quote(t))); });
    // The copies carried the live keys: the identity counters go past them.
    ResultSet identities;
    step([&] {
        identities = a.query(QStringLiteral(
            "SELECT c.relname, a.attname FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
            "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'public' AND c.relkind = 'r' "
            "AND a.attidentity <> '' AND NOT a.attisdropped"));
    });
    for (const auto& row : identities.rows)
        step([&] {
            const QString T = QStringLiteral("public.") + a.dialect().quote(row[0].toString());
            const QString C = a.dialect().quote(row[1].toString());
            // With false as the last argument setval makes the given number the next one handed
            // out: a highest key of 41 leads to 42, an empty table to 1. pg_get_serial_sequence
            // parses its table argument as an identifier but takes the column name literally, so T
            // is quoted and the column is passed bare.
            a.query(QStringLiteral("SELECT pg_catalog.setval(pg_catalog.pg_get_serial_sequence(?, ?), "
                                   "coalesce((SELECT max(%1) FROM %2), 0) + 1, false)")
                        .arg(C, T),
                    {QVariant(T), QVariant(row[1].toString())});
        });
}

void Link::dropArchiveTriggers(const QString& prefix)
{
    if (!m_pg)
        return;
    Backend& a = *m_pg->archive;
    // starts_with is used because LIKE would read an underscore in the prefix as a wildcard. It
    // minds case, and the prefix is lowered first, so it finds names stored in lower case.
    const ResultSet rs = a.query(QStringLiteral(
        "SELECT c.relname, t.tgname FROM pg_catalog.pg_trigger t JOIN pg_catalog.pg_class c ON c.oid = t.tgrelid "
        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'public' AND NOT t.tgisinternal "
        "AND pg_catalog.starts_with(t.tgname::text, ?)"),
        {QVariant(prefix.toLower())});
    for (const auto& row : rs.rows)
        a.exec(QStringLiteral("DROP TRIGGER %1 ON public.%2")
                   .arg(a.dialect().quote(row[1].toString()), a.dialect().quote(row[0].toString())));
}

QString Link::archiveRowsTable(const std::vector<DeclaredColumn>& columns)
{
    if (!m_pg)
        fail(err::NotSupported, QStringLiteral("a rows table beside an attached archive"));
    Backend& a = *m_pg->archive;
    // Counted up before use, so the first table gets the suffix 1; archiveTriggersOn relies on
    // this count to drop the tables again.
    const QString name = pgroute::rowsTablePrefix() + QString::number(++m_pg->rowsTables);
    QStringList defs;
    for (const DeclaredColumn& c : columns)
        defs << quote(c.name) + QLatin1Char(' ') + c.type;
    const QString list = defs.join(QStringLiteral(", "));
    // UNLOGGED spares the write-ahead log. The rows are needed for one run only, so losing them in
    // a server crash does no harm.
    a.exec(QStringLiteral("CREATE UNLOGGED TABLE public.%1 (%2)").arg(a.dialect().quote(name), list));
    // Declared here rather than imported: the run's remote transaction may
    // read the archive's catalogue as it was before the table.
    exec(QStringLiteral("CREATE FOREIGN TABLE %1 (%2) SERVER %3 OPTIONS (schema_name 'public', table_name %4)")
             .arg(archived(name), list, quote(foreignServerName()), pgOf(*m_session).escapeLiteral(name)));
    return archived(name);
}

// Needed on the server after tables or columns of the archive change, because foreign tables keep
// the columns they were imported with. An attached file shows its changes directly.
void Link::archiveStructureChanged()
{
    if (m_pg)
        pgroute::importArchive(*m_session);
}

void Link::addArchiveTable(const QString& table)
{
    if (!m_pg) {
        // The live statements are replayed with the archive's schema put in, the table before its
        // indexes. Triggers are not asked for, so the archive gets none from here.
        for (const QString& sql : liveDefinitions(QStringLiteral("table"), table))
            exec(sql);
        for (const QString& sql : liveDefinitions(QStringLiteral("index"), table))
            exec(sql);
        return;
    }
    // A table the live database lacks is passed over without an error.
    const auto columns = liveColumns(table);
    if (!columns)
        return;
    Backend& a = *m_pg->archive;
    QStringList defs;
    // On the server the table is built from names, types, NOT NULL and the primary key; defaults,
    // identity and other indexes are not carried over.
    for (const DeclaredColumn& c : *columns)
        defs << a.dialect().quote(c.name) + QLatin1Char(' ') + c.type + (c.notNull ? QStringLiteral(" NOT NULL") : QString());
    const ResultSet key = query(QStringLiteral(
        "SELECT a.attname FROM pg_catalog.pg_index i JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid "
        "AND a.attnum = ANY (i.indkey) WHERE i.indrelid = pg_catalog.to_regclass(?) AND i.indisprimary"),
        {QVariant(live(table))});
    QStringList keyColumns;
    for (const auto& row : key.rows)
        keyColumns << a.dialect().quote(row[0].toString());
    if (!keyColumns.isEmpty())
        defs << QStringLiteral("PRIMARY KEY (%1)").arg(keyColumns.join(QStringLiteral(", ")));
    a.exec(QStringLiteral("CREATE TABLE public.%1 (%2)").arg(a.dialect().quote(table), defs.join(QStringLiteral(", "))));
}

// The column is added without NOT NULL even when column.notNull is set, since the rows already
// archived have no value for it.
void Link::addArchiveColumn(const QString& table, const DeclaredColumn& column)
{
    if (!m_pg) {
        exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(archived(table), quote(column.name), column.type));
        return;
    }
    Backend& a = *m_pg->archive;
    a.exec(QStringLiteral("ALTER TABLE public.%1 ADD COLUMN %2 %3")
               .arg(a.dialect().quote(table), a.dialect().quote(column.name), column.type));
}

void Link::dropArchiveColumn(const QString& table, const QString& column)
{
    if (m_pg) {
        // Its indexes go with it.
        Backend& a = *m_pg->archive;
        a.exec(QStringLiteral("ALTER TABLE public.%1 DROP COLUMN %2").arg(a.dialect().quote(table), a.dialect().quote(column)));
        return;
    }
    // SQLite drops no column an index uses: those indexes first.
    const ResultSet rs = query(
        QStringLiteral("SELECT DISTINCT il.name FROM pragma_index_list(?, ?) il, pragma_index_info(il.name, ?) ii "
                       "WHERE ii.name = ? COLLATE NOCASE AND il.origin = 'c'"),
        {QVariant(table), QVariant(schemaName()), QVariant(schemaName()), QVariant(column)});
    for (const auto& row : rs.rows)
        exec(QStringLiteral("DROP INDEX %1.%2").arg(quote(schemaName()), quote(row[0].toString())));
    exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(archived(table), quote(column)));
}

// Stops at the first row found, so the table is not counted through. An empty text counts as held
// here, because only NULL is left out.
bool Link::archiveHolds(const QString& table, const QString& column)
{
    if (m_pg) {
        Backend& a = *m_pg->archive;
        return !a.query(QStringLiteral("SELECT 1 FROM public.%1 WHERE %2 IS NOT NULL LIMIT 1")
                            .arg(a.dialect().quote(table), a.dialect().quote(column)))
                    .empty();
    }
    return !query(QStringLiteral("SELECT 1 FROM %1 WHERE %2 IS NOT NULL LIMIT 1").arg(archived(table), quote(column))).empty();
}

// One spelling for both kinds: the schema is the attached file on SQLite and the set of foreign
// tables on the server.
QString Link::archived(const QString& table) const
{
    return quote(schemaName()) + QLatin1Char('.') + quote(table);
}

int64_t Link::exec(const QString& sql, const Binds& binds)
{
    return m_session->exec(sql, binds);
}

void Link::begin()
{
    m_session->beginLevel();
}

void Link::commit()
{
    m_session->commitLevel();
}

void Link::rollback() noexcept
{
    try {
        m_session->rollbackLevel();
    } catch (...) {
        // When the single level cannot be rolled back the whole transaction is ended, so callers
        // must not count on outer levels still being open.
        m_session->rollbackAll();
    }
}

ResultSet Link::query(const QString& sql, const Binds& binds)
{
    return m_session->query(sql, binds);
}

std::optional<std::vector<DeclaredColumn>> Link::columnsOf(const QString& schema, const QString& table)
{
    const ResultSet rs = query(QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info(?, ?)"),
                               {QVariant(table), QVariant(schema)});
    if (rs.empty())
        return std::nullopt;
    std::vector<DeclaredColumn> out;
    out.reserve(rs.rows.size());
    for (const auto& row : rs.rows)
        out.push_back({row[0].toString(), row[1].toString(), row[2].toInt() != 0});
    return out;
}

std::optional<std::vector<DeclaredColumn>> Link::liveColumns(const QString& table)
{
    if (m_pg)
        return pgroute::columnsOf(*m_session->backend, table);
    return columnsOf(QStringLiteral("main"), table);
}

std::optional<std::vector<DeclaredColumn>> Link::archiveColumns(const QString& table)
{
    // Read over the archive's own connection, so the answer is the real table and not the foreign
    // table's possibly older column list.
    if (m_pg)
        return pgroute::columnsOf(*m_pg->archive, table);
    return columnsOf(schemaName(), table);
}

QStringList Link::liveDefinitions(const QString& kind, const QString& table)
{
    if (m_pg)
        return {};   // the server keeps no statements: addArchiveTable builds the table

    // The indexes SQLite makes itself for constraints have no statement and are left out; they
    // come back with the table. The rowid order keeps the order of the schema table.
    const ResultSet rs = query(QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type = ? AND tbl_name = ? "
                                              "COLLATE NOCASE AND sql IS NOT NULL ORDER BY rowid"),
                               {QVariant(kind), QVariant(table)});
    QStringList out;
    for (const auto& row : rs.rows)
        out << intoArchive(row[0].toString());
    // Drops the empty texts intoArchive returns for statements it does not recognise, so that none
    // of them is executed.
    out.removeAll(QString());
    return out;
}

QStringList Link::archiveTriggers(const QString& table)
{
    if (m_pg) {
        // For a table the archive lacks to_regclass is NULL, the comparison matches nothing and
        // the list comes back empty.
        const ResultSet rs = m_pg->archive->query(QStringLiteral(
            "SELECT t.tgname FROM pg_catalog.pg_trigger t WHERE t.tgrelid = pg_catalog.to_regclass(?) AND NOT t.tgisinternal "
            "ORDER BY t.tgname"),
            {QVariant(QStringLiteral("public.") + quote(table))});
        QStringList out;
        for (const auto& row : rs.rows)
            out << row[0].toString();
        return out;
    }
    const ResultSet rs = query(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'trigger' AND "
                                              "tbl_name = ? COLLATE NOCASE ORDER BY name")
                                   .arg(quote(schemaName())),
                               {QVariant(table)});
    QStringList out;
    for (const auto& row : rs.rows)
        out << row[0].toString();
    return out;
}

}  // namespace qel::ds::archive
