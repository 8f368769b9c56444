/*
 * Finds the PostgreSQL cluster that the tests connect to and keeps the answer for the rest of the
 * program. The first call of cluster() clears the login variables, then takes the shared cluster
 * named by QEL_PG_CLUSTER or starts one through the harness program. Both ways read cluster.env in
 * the cluster's folder, and a failure is told in why. A cluster started here is stopped by a
 * static object's destructor at exit.
 */
#include "pg_cluster.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>

#include <cstdlib>
#include <memory>

namespace pgtest {

namespace {

// KEY=value lines of the harness's cluster.env.
bool readClusterEnv(const QString& dir, Cluster& c)
{
    QFile f(dir + QStringLiteral("/cluster.env"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // The split is at the first equals sign, so a value may hold more of them. Lines without
        // one, or with nothing before it, are skipped.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq);
        QString value = line.mid(eq + 1);
        // One pair of single quotes is taken off: '/tmp/x' becomes /tmp/x. The size check leaves a
        // lone quote as it is.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
            value = value.mid(1, value.size() - 2);
        if (key == QLatin1String("PGHOST"))
            c.host = value;
        else if (key == QLatin1String("PGPORT"))
            c.port = value;
        else if (key == QLatin1String("PGUSER"))
            c.user = value;
        else if (key == QLatin1String("PGDATA"))
            c.data = value;
        else if (key == QLatin1String("PGSSLMODE"))
            c.sslMode = value;
        else if (key == QLatin1String("PGSSLROOTCERT"))
            c.sslRootCert = value;
        else if (key == QLatin1String("QEL_PG_SOCKET"))
            c.socket = value;
    }
    // Without an entry of its own the socket is the host.
    if (c.socket.isEmpty())
        c.socket = c.host;
    // Host, port and user are required; the TLS entries may be missing.
    c.ok = !c.host.isEmpty() && !c.port.isEmpty() && !c.user.isEmpty();
    return c.ok;
}

// A cluster of this program's own, stopped when the program ends.
struct OwnCluster {
    // The destructor's body runs before the members are destroyed, so the server is stopped while
    // its folder is still there, and then dir removes it.
    std::unique_ptr<QTemporaryDir> dir;
    QString folder;
    ~OwnCluster()
    {
        // At exit, past the application object: a plain shell command.
        if (!folder.isEmpty())
            std::system(QStringLiteral("'%1' stop '%2' >/dev/null 2>&1").arg(QStringLiteral(QEL_PG_HARNESS), folder).toLocal8Bit().constData());
    }
};

bool sought = false;

OwnCluster& ownCluster()
{
    // Built on first use, which a shared cluster never reaches, so this program does not stop a
    // cluster it did not start.
    static OwnCluster own;
    return own;
}

Cluster findCluster()
{
    Cluster c;
    const QString shared = qEnvironmentVariable("QEL_PG_CLUSTER");
    if (!shared.isEmpty()) {
        c.folder = shared;
        if (!readClusterEnv(shared, c))
            c.why = QStringLiteral("the test run has no PostgreSQL cluster (see the output of qel_pg_cluster_start)");
        // A shared cluster that cannot be read is not replaced by one of our own.
        return c;
    }
    OwnCluster& own = ownCluster();
    own.dir = std::make_unique<QTemporaryDir>();
    if (!own.dir->isValid()) {
        c.why = QStringLiteral("no temporary folder");
        return c;
    }
    // Set before the start, so that the destructor also runs stop after a start that failed
    // halfway.
    own.folder = own.dir->path() + QStringLiteral("/pg");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(QEL_PG_HARNESS), {QStringLiteral("start"), own.folder});
    p.waitForFinished(180000);
    const QString out = QString::fromLocal8Bit(p.readAll());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        c.why = QStringLiteral("the PostgreSQL cluster did not start: ") + out.right(600);
        return c;
    }
    c.folder = own.folder;
    // The harness can end with 0 and still leave no usable cluster.env; its output is then the
    // reason.
    if (!readClusterEnv(own.folder, c))
        c.why = out.trimmed().isEmpty() ? QStringLiteral("no PostgreSQL server programs installed") : out.trimmed();
    return c;
}

}  // namespace

QString Cluster::conninfo(const QString& database) const
{
    auto q = [](QString v) -> QString {
        // Backslashes go first: o'b becomes 'o\'b'. The other way round, the backslash added
        // before the quote would be doubled and the value would end early.
        v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        v.replace(QLatin1Char('\''), QStringLiteral("\\'"));
        return QLatin1Char('\'') + v + QLatin1Char('\'');
    };
    // One arg() call with all values fills the places in a single pass, so a %1 inside a value
    // stays as it is.
    return QStringLiteral("host=%1 port=%2 user=%3 dbname=%4").arg(q(host), q(port), q(user), q(database));
}

bool clusterRequired()
{
    const QByteArray v = qgetenv("QEL_PG_REQUIRED").trimmed();
    // Unset, blank and 0 mean no; other values, even "no", mean yes.
    return !v.isEmpty() && v != "0";
}

const Cluster& cluster()
{
    // Runs once, and a failed search is kept too, not tried again.
    static const Cluster c = [] {
        sought = true;
        // The login of a test is the one it gives: nothing from the
        // environment of whoever runs the tests.
        for (const char* v : {"PGPASSWORD", "PGPASSFILE", "PGSERVICE", "PGSERVICEFILE", "PGUSER", "PGDATABASE",
                              "PGOPTIONS"})
            qunsetenv(v);
        // Comes after the variables are cleared, since the harness process inherits this
        // environment.
        Cluster found = findCluster();
        // A cluster taking TLS only: every libpq connection of the program,
        // the data server's included, verifies its certificate.
        if (!found.sslMode.isEmpty()) {
            // libpq reads these when it connects, so cluster() has to be called before the first
            // connection.
            qputenv("PGSSLMODE", found.sslMode.toLocal8Bit());
            qputenv("PGSSLROOTCERT", found.sslRootCert.toLocal8Bit());
        }
        return found;
    }();
    return c;
}

bool clusterSought()
{
    // Answers without starting a cluster, as calling cluster() to find out would.
    return sought;
}

}  // namespace pgtest
