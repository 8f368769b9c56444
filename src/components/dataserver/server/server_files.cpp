// Folders and files of the database server's machine, read through the
// server's own functions as the logged-on login: pg_ls_dir and pg_stat_file
// for a folder's entries, pg_read_binary_file for a file in pieces. The path
// is always a bound value; what the login may read is the server's decision.
#include "components/dataserver/server/connection.h"

#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/session.h"

namespace qel::ds {

// Each method here that reaches the server's machine calls this first, so nothing is queried
// before both checks pass. The rights are checked before the database kind: someone without
// administrator rights gets that refusal even on SQLite.
Session& QELConnect::serverAdminSession() const
{
    Session& s = *m_session;
    s.requireAdmin();
    if (s.dialect().kind() != dbkind::PostgreSQL)
        fail(err::NotSupported, QStringLiteral("a database server's machine only"));
    return s;
}

namespace {

// Joins a folder to the entry names put after it: "/srv" becomes "/srv/", while "/" stays as it is
// and does not turn into "//".
QString withSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : QString(path + QLatin1Char('/'));
}

void requireAbsolute(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')))
        fail(err::BadArgument, QStringLiteral("a path on the server begins with /: %1").arg(path));
}

}  // namespace

// Lists what the login lacks, separated by commas; an empty text means that all four rights are
// there.
QString QELConnect::serverFilesRefusal()
{
    Session& s = serverAdminSession();
    const ResultSet r = s.query(QStringLiteral(
        "SELECT pg_catalog.pg_has_role(current_user, 'pg_read_server_files', 'USAGE'), "
        "pg_catalog.has_function_privilege('pg_catalog.pg_ls_dir(text, boolean, boolean)', 'EXECUTE'), "
        "pg_catalog.has_function_privilege('pg_catalog.pg_stat_file(text, boolean)', 'EXECUTE'), "
        "pg_catalog.has_function_privilege('pg_catalog.pg_read_binary_file(text, bigint, bigint)', 'EXECUTE')"));
    // Same order as the columns of the query above, since the loop pairs them by index. A right
    // added to one must be added to the other, and to the loop's bound.
    static const char* const needs[] = {"pg_read_server_files", "EXECUTE pg_ls_dir", "EXECUTE pg_stat_file",
                                        "EXECUTE pg_read_binary_file"};
    QStringList missing;
    for (int i = 0; i < 4; ++i)
        if (r.rows.empty() || !r.rows.front().at(i).toBool())
            missing << QLatin1String(needs[i]);
    return missing.join(QStringLiteral(", "));
}

// A folder that does not exist gives an empty list, like an empty folder, because pg_ls_dir is
// told to accept a missing one; "." and ".." are left out. The left join keeps an entry that
// vanishes before its pg_stat_file call, and COALESCE then reports it as not a folder.
std::vector<QELConnect::ServerEntry> QELConnect::serverFolder(const QString& path)
{
    Session& s = serverAdminSession();
    requireAbsolute(path);
    const ResultSet r = s.query(
        QStringLiteral("SELECT n, COALESCE(st.isdir, false) FROM pg_catalog.pg_ls_dir(?, true, false) AS n "
                       "LEFT JOIN LATERAL pg_catalog.pg_stat_file(? || n, true) AS st ON true"),
        {QVariant(path), QVariant(withSlash(path))});
    std::vector<ServerEntry> out;
    out.reserve(r.rows.size());
    for (const auto& row : r.rows)
        out.push_back({row.at(0).toString(), row.at(1).toBool()});
    return out;
}

// Gives -1 for a missing path and for a folder, so 0 always means an existing, empty file.
qint64 QELConnect::serverFileSize(const QString& path)
{
    Session& s = serverAdminSession();
    requireAbsolute(path);
    const ResultSet r =
        s.query(QStringLiteral("SELECT st.size, st.isdir FROM pg_catalog.pg_stat_file(?, true) AS st"), {QVariant(path)});
    if (r.rows.empty() || r.rows.front().at(0).isNull() || r.rows.front().at(1).toBool())
        return -1;
    return r.rows.front().at(0).toLongLong();
}

// For a file of 2500 bytes and a length of 1000, the offsets 0, 1000 and 2000 return 1000, 1000
// and 500 bytes. Unlike serverFileSize, a missing file raises the server's error.
QByteArray QELConnect::readServerFile(const QString& path, qint64 offset, qint64 length)
{
    Session& s = serverAdminSession();
    requireAbsolute(path);
    const ResultSet r = s.query(QStringLiteral("SELECT pg_catalog.pg_read_binary_file(?, ?::bigint, ?::bigint)"),
                                {QVariant(path), QVariant(offset), QVariant(length)});
    return r.rows.empty() ? QByteArray() : r.rows.front().at(0).toByteArray();
}

}  // namespace qel::ds
