// qel_newdemo [-U login] [-W] <data source>: makes the demo database on a
// PostgreSQL server (scripts/run --new-demo), so that the client works on it
// as on the SQLite demo.
//
// The login given (else libpq's default: PGUSER, the account) must be allowed
// to make databases and logins; its password is asked for when the server
// wants one (always with -W; PGPASSWORD and the password file serve too) and
// is kept nowhere. The demo's administrator is a login of the server like
// every user of a database there: "admin" with the demo password, made here
// when the server has none. It may make databases only while the template
// builder makes the demo as that administrator (structure, roles, the clerk's
// login, the demo data) and no longer.
#include "serverlogin.h"

#include "components/dataserver/access/pg_rights.h"
#include "components/dataserver/core/database_kind.h"
#include "platform/error.h"
#include "shared/templatebuild.h"
#include "shared/uistrings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>

#include <cstdio>

#include <termios.h>
#include <unistd.h>

using namespace qel;
using newdemo::ServerLogin;

namespace {

namespace text {
constexpr int DemoNotMade = 1190;
constexpr int Usage = 1191;
constexpr int AskPassword = 1192;
constexpr int LoginRefused = 1193;
constexpr int NoRights = 1194;
constexpr int DatabaseExists = 1195;
constexpr int ForeignLogin = 1196;
constexpr int Ready = 1197;
}  // namespace text

int say(int id, const QStringList& args = {}, int exitCode = 1)
{
    std::fprintf(exitCode == 0 ? stdout : stderr, "%s\n", qPrintable(UIStrings::GetUIString(id, args)));
    return exitCode;
}

// The password typed on the terminal without echo; empty without a terminal.
QString askPassword(const QString& login)
{
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty)
        return QString();
    std::fputs(qPrintable(UIStrings::GetUIString(text::AskPassword, {login})), tty);
    std::fflush(tty);
    termios before{};
    const bool quiet = tcgetattr(fileno(tty), &before) == 0;
    if (quiet) {
        termios noEcho = before;
        noEcho.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(fileno(tty), TCSAFLUSH, &noEcho);
    }
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, tty) != nullptr;
    if (quiet)
        tcsetattr(fileno(tty), TCSAFLUSH, &before);
    std::fputs("\n", tty);
    std::fclose(tty);
    QString password = read ? QString::fromUtf8(line) : QString();
    while (password.endsWith(QLatin1Char('\n')) || password.endsWith(QLatin1Char('\r')))
        password.chop(1);
    return password;
}

// The demo administrator's login may make databases and the database's role
// keeper while the demo is made; afterwards it keeps only what the suite gives
// an administrator (neither right), or what it had before.
class DatabaseRight {
public:
    DatabaseRight(ServerLogin& server, const QString& role) : m_server(server), m_role(role) {}
    ~DatabaseRight()
    {
        QString taken;
        if (m_gaveDb)
            taken += QStringLiteral(" NOCREATEDB");
        if (m_gaveRole)
            taken += QStringLiteral(" NOCREATEROLE");
        if (!taken.isEmpty())
            m_server.exec(QStringLiteral("ALTER ROLE ") + m_server.identifier(m_role) + taken);
    }
    // Makes the login (`there` empty) or gives it what it lacks.
    bool give(const std::optional<ServerLogin::Role>& there, const QString& password)
    {
        const QString R = m_server.identifier(m_role);
        if (!there) {
            m_gaveDb = m_gaveRole =
                m_server.exec(QStringLiteral("CREATE ROLE ") + R + QStringLiteral(" LOGIN CREATEROLE CREATEDB PASSWORD ")
                              + m_server.literal(m_server.passwordVerifier(m_role, password)))
                && m_server.exec(QStringLiteral("COMMENT ON ROLE ") + R + QStringLiteral(" IS ")
                                 + m_server.literal(ds::pg::suiteLoginComment()));
            return m_gaveDb;
        }
        const bool db = !there->createDb;
        const bool role = !there->createRole;
        if (!db && !role)
            return true;
        const bool given = m_server.exec(QStringLiteral("ALTER ROLE ") + R + (db ? QStringLiteral(" CREATEDB") : QString())
                                         + (role ? QStringLiteral(" CREATEROLE") : QString()));
        m_gaveDb = given && db;
        m_gaveRole = given && role;
        return given;
    }

private:
    ServerLogin& m_server;
    QString m_role;
    bool m_gaveDb = false;
    bool m_gaveRole = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    UIStrings::InitUIStrings();
    UIStrings::setUILanguage(UIStrings::systemLanguage());
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();

    QString source;
    QString login;
    bool askFirst = false;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("-U") && i + 1 < args.size())
            login = args[++i];
        else if (args[i] == QLatin1String("-W"))
            askFirst = true;
        else if (source.isEmpty() && !args[i].startsWith(QLatin1Char('-')))
            source = args[i];
        else
            return say(text::Usage, {program}, 2);
    }
    if (source.isEmpty())
        return say(text::Usage, {program}, 2);

    try {
        const ds::PgTarget target = ds::parsePgDataSource(source);
        if (target.database.isEmpty())
            return say(text::Usage, {program}, 2);

        ServerLogin server;
        QString password = askFirst ? askPassword(login.isEmpty() ? QString::fromLocal8Bit(qgetenv("USER")) : login)
                                    : QString();
        if (!server.connect(target, login, password) && server.needsPassword() && password.isEmpty()) {
            password = askPassword(login.isEmpty() ? QString::fromLocal8Bit(qgetenv("USER")) : login);
            if (!password.isEmpty())
                server.connect(target, login, password);
        }
        if (server.login().isEmpty())
            return say(text::LoginRefused, {server.error()});
        if (!server.mayMakeDatabasesAndLogins())
            return say(text::NoRights, {server.login()});
        if (server.databaseExists(target.database))
            return say(text::DatabaseExists, {target.database});

        const DemoUser& admin = demoUsers().front();
        const QString role = ds::pgRoleName(QString::fromLatin1(admin.name));
        const std::optional<ServerLogin::Role> there = server.role(role);
        if (there && !there->comment.startsWith(QLatin1String("QEL ")))
            return say(text::ForeignLogin, {role});
        DatabaseRight right(server, role);
        if (!right.give(there, QString::fromLatin1(admin.password)))
            return say(text::DemoNotMade, {server.error()});
        createDemoDatabase(source, ds::dbkind::PostgreSQL);
    } catch (const Error& e) {
        return say(text::DemoNotMade, {e.description()});
    }
    return say(text::Ready, {source}, 0);
}
