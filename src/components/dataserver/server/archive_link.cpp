#include "components/dataserver/server/archive_link.h"

#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/server/connection.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>

namespace qel::ds::archive {

namespace {

const QString kChecked = QStringLiteral("qel_archive_check");
const QString kMade = QStringLiteral("qel_archive_new");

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
        m_s.exec(QStringLiteral("ATTACH DATABASE ? AS %1").arg(m_s.q(schema)), {QVariant(file)});
    }
    ~Attached()
    {
        if (!m_kept)
            detach();
    }
    void keep() { m_kept = true; }
    void detach() noexcept
    {
        try {
            m_s.exec(QStringLiteral("DETACH DATABASE %1").arg(m_s.q(m_schema)));
        } catch (...) {
            // already gone: nothing to give back
        }
        m_kept = true;
    }
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;

private:
    Session& m_s;
    QString m_schema;
    bool m_kept = false;
};

// A file attached, or nullptr when SQLite refuses it (no database).
std::unique_ptr<Attached> attach(Session& s, const QString& file, const QString& schema)
{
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
        const ResultSet mark = s.query(QStringLiteral("SELECT OptValue FROM %1.\"QELOption\" WHERE Category = ? "
                                                      "AND Name = ? AND IDQELUser = 0")
                                           .arg(S),
                                       {QVariant(QStringLiteral("Database")), QVariant(QStringLiteral("Archive"))});
        if (mark.empty() || mark.rows[0][0].toString().trimmed() != QStringLiteral("1"))
            return Refusal::NotAnArchive;
        const ResultSet id = s.query(QStringLiteral("SELECT Value FROM %1.\"QELDBInfo\" WHERE Name = ?").arg(S),
                                     {QVariant(QStringLiteral("DatabaseID"))});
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
    if (location.trimmed().isEmpty() || !fi.exists() || !fi.isFile())
        return Refusal::NoLocation;
    return Refusal::None;
}

QString unusedNameBeside(const QString& location)
{
    for (;;) {
        const QString name = location + QStringLiteral(".part-%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                        QLatin1Char('0'));
        if (!QFileInfo::exists(name))
            return name;
    }
}

}  // namespace

Link::Link(std::shared_ptr<Session> session, QString location)
    : m_session(std::move(session)), m_location(std::move(location))
{
}

Link::~Link()
{
    try {
        m_session->rollbackAll();
        m_session->exec(QStringLiteral("DETACH DATABASE %1").arg(m_session->q(schemaName())));
    } catch (...) {
        // the session closed first: the attachment went with it
    }
}

std::unique_ptr<Link> Link::open(QELConnect& connection, const QString& location, Refusal* why)
{
    std::shared_ptr<Session> s = adminSession(connection);
    auto refuse = [&](Refusal r) {
        if (why)
            *why = r;
        return std::unique_ptr<Link>();
    };
    if (s->dialect().kind() != dbkind::SQLite)
        return refuse(Refusal::NotSupported);
    if (Refusal r = locationRefusal(location); r != Refusal::None)
        return refuse(r);
    std::unique_ptr<Attached> attached = attach(*s, location, schemaName());
    if (!attached)
        return refuse(Refusal::NotAnArchive);
    if (Refusal r = refusalOf(*s, schemaName()); r != Refusal::None)
        return refuse(r);
    attached->keep();
    if (why)
        *why = Refusal::None;
    return std::unique_ptr<Link>(new Link(s, QFileInfo(location).absoluteFilePath()));
}

Refusal check(QELConnect& connection, const QString& location)
{
    std::shared_ptr<Session> s = adminSession(connection);
    if (s->dialect().kind() != dbkind::SQLite)
        return Refusal::NotSupported;
    if (Refusal r = locationRefusal(location); r != Refusal::None)
        return r;
    std::unique_ptr<Attached> attached = attach(*s, location, kChecked);
    return attached ? refusalOf(*s, kChecked) : Refusal::NotAnArchive;
}

void create(QELConnect& connection, const QString& location)
{
    std::shared_ptr<Session> s = adminSession(connection);
    if (s->dialect().kind() != dbkind::SQLite)
        fail(err::NotSupported, QStringLiteral("an archive of this kind of database"));
    if (location.trimmed().isEmpty() || QFileInfo::exists(location))
        fail(err::BadArgument, QStringLiteral("the archive %1 exists already").arg(location));
    const QString part = unusedNameBeside(location);
    auto removePart = [&] {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(part + QLatin1String(suffix));
    };
    try {
        s->exec(QStringLiteral("VACUUM INTO ?"), {QVariant(part)});
        {
            Attached made(*s, part, kMade);
            const QString M = s->q(kMade);
            const Binds db = {QVariant(QStringLiteral("Database"))};
            s->exec(QStringLiteral("DELETE FROM %1.\"QELOption\" WHERE Category = ? AND Name IN ('Archive', "
                                   "'ArchivePath')")
                        .arg(M),
                    db);
            s->exec(QStringLiteral("INSERT INTO %1.\"QELOption\" (IDQELUser, Category, Name, OptValue) "
                                   "VALUES (0, ?, 'Archive', '1')")
                        .arg(M),
                    db);
            s->exec(QStringLiteral("UPDATE %1.\"QELUser\" SET Mode1 = NULL").arg(M));
        }
        if (!QFile::rename(part, location))
            fail(err::CannotWrite, QStringLiteral("the archive cannot be written to %1").arg(location));
    } catch (...) {
        removePart();
        throw;
    }
}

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

QString Link::live(const QString& table) const
{
    return QStringLiteral("main.") + quote(table);
}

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
    return columnsOf(QStringLiteral("main"), table);
}

std::optional<std::vector<DeclaredColumn>> Link::archiveColumns(const QString& table)
{
    return columnsOf(schemaName(), table);
}

QStringList Link::liveDefinitions(const QString& kind, const QString& table)
{
    const ResultSet rs = query(QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type = ? AND tbl_name = ? "
                                              "COLLATE NOCASE AND sql IS NOT NULL ORDER BY rowid"),
                               {QVariant(kind), QVariant(table)});
    QStringList out;
    for (const auto& row : rs.rows)
        out << intoArchive(row[0].toString());
    out.removeAll(QString());
    return out;
}

QStringList Link::archiveTriggers(const QString& table)
{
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
