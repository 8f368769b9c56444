/*
 * Turns a data source's connection settings into what the client programs need, runs them, and
 * asks the server questions over a separate libpq connection. Settings pass through toolParams,
 * which drops the password, and connectionString then makes one argument of them; the password
 * goes separately to run or Link. A tool is picked by findTool, and its version output goes
 * through toolMajor into versionRefusal. LentRoles works through a Link it holds by reference, so
 * that Link must outlive it. The last two functions read the text of a pg_restore listing.
 */
#include "admin/database/pg_tools.h"

#include "admin/shell/admin_texts.h"
#include "components/dataserver/backends/pg_connect.h"
#include "shared/processwait.h"
#include "shared/qelbug.h"

#include <libpq-fe.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>

#include <algorithm>

namespace qel::admin::pgtools {

namespace {

// Replaces a keyword's value where it stands, else appends it, so each keyword occurs once and the
// last value set wins.
void setParam(Params& params, const QString& key, const QString& value)
{
    for (auto& p : params) {
        if (p.first == key) {
            p.second = value;
            return;
        }
    }
    params.emplace_back(key, value);
}

// A connection string or URI as its keywords, in libpq's order.
Params expanded(const QString& conninfo)
{
    Params out;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    // libpq allocates both the message and the option array, so each is freed by its own call. A
    // string that cannot be parsed yields an empty list and its message is dropped.
    if (error)
        PQfreemem(error);
    if (!options)
        return out;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        // The array lists every keyword libpq knows, with a null value for those the string does
        // not name; these are skipped.
        if (o->val && *o->val)
            out.emplace_back(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
    }
    PQconninfoFree(options);
    return out;
}

}  // namespace

Params toolParams(const ds::PgTarget& target, const QString& user, const QString& database)
{
    Params out;
    for (const auto& [key, value] : target.params) {
        // With conninfo set, a dbname holding "=" or "://" is itself a connection string. Given
        // dbname "host=a port=5433" and then host "b", the result is host b, port 5433, since the
        // later setting overrides the expanded one.
        if (key == QLatin1String("dbname") && target.conninfo && (value.contains(QLatin1Char('=')) || value.contains(QLatin1String("://")))) {
            for (const auto& [k, v] : expanded(value))
                setParam(out, k, v);
        } else {
            setParam(out, key, value);
        }
    }
    // The password goes to the child's environment only.
    out.erase(std::remove_if(out.begin(), out.end(), [](const auto& p) { return p.first == QLatin1String("password"); }),
              out.end());
    if (!user.isEmpty())
        setParam(out, QStringLiteral("user"), user);
    if (!database.isEmpty())
        setParam(out, QStringLiteral("dbname"), database);
    return out;
}

QString connectionString(const Params& params)
{
    QStringList parts;
    for (const auto& [key, value] : params) {
        QString v = value;
        // Backslashes are doubled before quotes are escaped; the other way round, the backslash
        // put before a quote would be doubled too and the quote would end the value. The value
        // a\b'c becomes a\\b\'c.
        v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        v.replace(QLatin1Char('\''), QStringLiteral("\\'"));
        parts << key + QStringLiteral("='") + v + QLatin1Char('\'');
    }
    return parts.join(QLatin1Char(' '));
}

int toolMajor(const QString& versionOutput)
{
    static const QRegularExpression version(QStringLiteral("\\(PostgreSQL\\)\\s+(\\d+)"));
    const QRegularExpressionMatch m = version.match(versionOutput);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString findTool(const QString& tool, int serverMajor, const QString& versionsRoot)
{
    QList<int> versions;
    for (const QString& name : QDir(versionsRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Folders whose name is no number, or that lack this executable, do not count as versions.
        bool number = false;
        const int v = name.toInt(&number);
        if (number && QFileInfo(versionsRoot + QLatin1Char('/') + name + QStringLiteral("/bin/") + tool).isExecutable())
            versions << v;
    }
    if (versions.isEmpty())
        return tool;
    std::sort(versions.begin(), versions.end());
    // Starts from the newest and takes the first that is not older than the server. With 13, 15
    // and 17 installed, server 14 gets 15; server 18 gets 17, which versionRefusal then turns
    // down.
    int chosen = versions.back();
    for (int v : versions) {
        if (v >= serverMajor) {
            chosen = v;
            break;
        }
    }
    return versionsRoot + QLatin1Char('/') + QString::number(chosen) + QStringLiteral("/bin/") + tool;
}

QProcessEnvironment toolEnvironment(const QString& password)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed even when no password is given, so that an inherited PGPASSWORD or PGUSER cannot
    // stand in for the login chosen here. Other variables, such as PGHOST, stay.
    for (const char* v : {"PGPASSWORD", "PGUSER", "PGDATABASE", "PGSERVICE", "PGOPTIONS"})
        env.remove(QLatin1String(v));
    if (!password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), password);
    return env;
}

QString Run::why() const
{
    if (!started)
        return errors.isEmpty() ? program : errors;
    const QString said = errors.trimmed();
    // A crash is reported as such even if the tool had written something; a silent failure gives
    // the program and its exit code, as in "pg_dump: 1".
    if (crashed || said.isEmpty())
        return QStringLiteral("%1: %2").arg(QFileInfo(program).fileName()).arg(crashed ? QStringLiteral("crashed")
                                                                                        : QString::number(exitCode));
    return said;
}

Run run(const QString& program, const QStringList& arguments, const QString& password, const Started& started)
{
    Run r;
    r.program = program;
    QProcess p;
    p.setProcessEnvironment(toolEnvironment(password));
    p.start(program, arguments);
    if (!p.waitForStarted()) {
        r.errors = program + QStringLiteral(": ") + p.errorString();
        return r;
    }
    r.started = true;
    if (started)
        started(p);
    // Events are handled during the wait, but without user input, so no click can start another
    // action while the tool runs.
    waitWhileAnswering(p, [] { QELDoEvents(QEventLoop::ExcludeUserInputEvents); });
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.output = QString::fromUtf8(p.readAllStandardOutput());
    r.errors = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString versionRefusal(const QString& program, int toolMajorVersion, int serverMajor)
{
    // A version of 0, which toolMajor gives for unreadable output, is refused and shown as "?".
    if (toolMajorVersion >= serverMajor && toolMajorVersion > 0)
        return QString();
    return adminText(admintext::ToolTooOld, {program,
                                             toolMajorVersion > 0 ? QString::number(toolMajorVersion) : QStringLiteral("?"),
                                             QString::number(serverMajor)});
}

}  // namespace qel::admin::pgtools

namespace qel::admin::pgtools {

Link::Link(const Params& params, const QString& password)
{
    Params withPassword = params;
    if (!password.isEmpty())
        withPassword.emplace_back(QStringLiteral("password"), password);
    m_conn = ds::pg::connectWith(withPassword, false);
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        // The message belongs to the connection, so it is copied before PQfinish. A failed
        // connection object must be finished as well; m_conn is then null, which ok() and the
        // other methods test.
        m_error = m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed() : QStringLiteral("out of memory");
        if (m_conn)
            PQfinish(m_conn);
        m_conn = nullptr;
    }
}

Link::~Link()
{
    if (m_conn)
        PQfinish(m_conn);
}

bool Link::ok() const
{
    return m_conn != nullptr;
}

int Link::serverMajor() const
{
    // libpq gives the version as one number: 150004 / 10000 is 15.
    return m_conn ? PQserverVersion(m_conn) / 10000 : 0;
}

namespace {

// Holds bound values as UTF-8 for PQexecParams. The pointers refer to the bytes in data, so a
// Bound has to live until the call returns.
struct Bound {
    std::vector<QByteArray> data;
    std::vector<const char*> pointers;
    explicit Bound(const QStringList& values)
    {
        for (const QString& v : values)
            data.push_back(v.toUtf8());
        for (const QByteArray& d : data)
            pointers.push_back(d.constData());
    }
};

}  // namespace

QString Link::value(const QString& sql, const QStringList& values)
{
    if (!m_conn)
        return QString();
    const Bound b(values);
    PGresult* r = PQexecParams(m_conn, sql.toUtf8().constData(), int(values.size()), nullptr,
                               b.pointers.empty() ? nullptr : b.pointers.data(), nullptr, nullptr, 0);
    QString out;
    if (PQresultStatus(r) == PGRES_TUPLES_OK) {
        // No row, an SQL NULL and an empty text all give "" without touching m_error. A statement
        // that returns no result set, such as a GRANT, ends in the else branch, so it belongs in
        // exec.
        if (PQntuples(r) > 0 && !PQgetisnull(r, 0, 0))
            out = QString::fromUtf8(PQgetvalue(r, 0, 0));
    } else {
        m_error = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    }
    PQclear(r);
    return out;
}

bool Link::exec(const QString& sql, const QStringList& values)
{
    if (!m_conn)
        return false;
    const Bound b(values);
    PGresult* r = PQexecParams(m_conn, sql.toUtf8().constData(), int(values.size()), nullptr,
                               b.pointers.empty() ? nullptr : b.pointers.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(r);
    // A statement that returns rows counts as success too; its rows are discarded.
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok)
        m_error = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    PQclear(r);
    return ok;
}

// Names cannot be bound as parameters, so a statement built from text takes them through here. The
// result includes the surrounding double quotes and is empty without a connection.
QString Link::identifier(const QString& name) const
{
    if (!m_conn)
        return QString();
    const QByteArray utf8 = name.toUtf8();
    char* quoted = PQescapeIdentifier(m_conn, utf8.constData(), std::size_t(utf8.size()));
    if (!quoted)
        return QString();
    const QString out = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return out;
}

QString Link::verifier(const QString& role, const QString& password) const
{
    if (!m_conn)
        return QString();
    // The null algorithm makes libpq ask the server for its password_encryption setting, hence the
    // need for an open connection.
    char* made = PQencryptPasswordConn(m_conn, password.toUtf8().constData(), role.toUtf8().constData(), nullptr);
    if (!made)
        return QString();
    const QString out = QString::fromUtf8(made);
    PQfreemem(made);
    return out;
}

LentRoles::LentRoles(Link& link, const QStringList& roles) : m_link(link)
{
    if (!m_link.ok() || m_link.value(QStringLiteral("SELECT rolsuper FROM pg_catalog.pg_roles WHERE rolname = current_user"))
                            == QLatin1String("t"))
        return;
    for (const QString& role : roles) {
        // Roles the login already belongs to, directly or through another role, are not recorded
        // in m_lent, so the destructor leaves those memberships alone.
        if (role.isEmpty() || m_lent.contains(role)
            || m_link.value(QStringLiteral("SELECT pg_catalog.pg_has_role(current_user, $1, 'MEMBER')"), {role})
                   == QLatin1String("t"))
            continue;
        if (!m_link.exec(QStringLiteral("GRANT %1 TO CURRENT_USER").arg(m_link.identifier(role)))) {
            // A successful SELECT leaves error() as the GRANT set it. Roles lent before this one
            // stay in m_lent and are still revoked at the end.
            m_why = adminText(admintext::ToolsNeedRole,
                              {m_link.value(QStringLiteral("SELECT current_user")), role, m_link.error()});
            return;
        }
        m_lent << role;
    }
}

LentRoles::~LentRoles()
{
    // Revoked in the reverse of the order granted; a failure here is not reported.
    for (auto it = m_lent.crbegin(); it != m_lent.crend(); ++it)
        m_link.exec(QStringLiteral("REVOKE %1 FROM CURRENT_USER").arg(m_link.identifier(*it)));
}

QString withoutArchiveRoute(const QString& list)
{
    static const QRegularExpression route(QStringLiteral("\\b(postgres_fdw|qel_archive)\\b"));
    QStringList kept;
    // Lines starting with ";" are the listing's own remarks and stay. The others keep their order,
    // which pg_restore follows when given the list. The word boundaries keep a name like
    // qel_archive2 from matching.
    for (const QString& line : list.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1Char(';')) || !route.match(line).hasMatch())
            kept << line;
    return kept.join(QLatin1Char('\n'));
}

bool isSuiteDump(const QString& list)
{
    bool info = false, users = false;
    // Matches table definitions such as "215; 1259 16385 TABLE public QELUser owner". In a "TABLE
    // DATA public QELUser" line, DATA takes the schema's place and "public" is captured, so data
    // entries alone prove nothing.
    static const QRegularExpression table(QStringLiteral("^\\s*\\d+;\\s*\\d+\\s+\\d+\\s+TABLE\\s+\\S+\\s+\"?(\\w+)\"?\\s"),
                                          QRegularExpression::MultilineOption);
    for (auto it = table.globalMatch(list); it.hasNext();) {
        const QString name = it.next().captured(1);
        info = info || name.compare(QLatin1String("QELDBInfo"), Qt::CaseInsensitive) == 0;
        users = users || name.compare(QLatin1String("QELUser"), Qt::CaseInsensitive) == 0;
    }
    return info && users;
}

}  // namespace qel::admin::pgtools
