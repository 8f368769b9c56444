/*
 * Runs each test against SQLite or PostgreSQL, chosen by the test parameter. SetUp prepares
 * password cost, components and, for the server, the demo logins; TearDown cleans up and restores
 * the cost. Tests pass around a data source string: newSource or demoCopy yields it, connect logs
 * on through it, and rows and value query the database directly. The demo database is built when
 * no copy source exists yet for this build's key, and is then duplicated for each caller.
 */
#include "template_fixture.h"

#include "pg_server.h"
#include "support/made_once.h"

#include "components/dataserver/backends/pg_backend.h"
#include "components/dataserver/access/users.h"
#include "shared/templatebuild.h"

#include <cmath>

namespace tmpltest {

using namespace qel;

namespace {

// The made-once database belongs to this build of the program: the
// template is compiled into it, and so is the code that builds databases.
QString madeOnceKey()
{
    static const QString key = qeltest::buildKey();
    return key;
}

}  // namespace

int64_t cents(double x)
{
    // Rounding to a millionth of a cent first repairs binary error: 1.005 * 100 gives
    // 100.49999999999999, which becomes 100.5 here and 101 below. Without it the result would be
    // 100. The sign is put back last, so -1.005 gives -101.
    const double y = std::round(std::abs(x) * 100.0 * 1e6) / 1e6;
    const int64_t c = int64_t(std::floor(y + 0.5));
    return x < 0 ? -c : c;
}

std::string backendName(const ::testing::TestParamInfo<int>& info)
{
    return info.param == 2 ? "PostgreSQL" : "SQLite";
}

void TemplateTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    ds::setPasswordCost(ds::PasswordCost::cheapest());
    ds::registerComponents();
    if (onServer()) {
        const pgtest::Cluster& c = pgtest::cluster();
        if (!c.ok)
            QEL_PG_UNAVAILABLE(c.why.toStdString());
        pgtest::cleanCluster();
        // The demo users' logins, made past the suite as a database
        // administrator would; copies of the demo database let them in.
        for (const DemoUser& u : demoUsers())
            pgtest::makeLogin(QString::fromLatin1(u.name), QString::fromLatin1(u.password));
    }
}

// GoogleTest calls this even after a fatal failure in SetUp, so the cluster's state is tested
// again before it is used.
void TemplateTest::TearDown()
{
    rawdb::closeServers();
    if (onServer() && pgtest::cluster().ok) {
        // An Error from the cleanup is dropped, so it neither fails the test nor skips restoring
        // the password cost.
        try {
            pgtest::cleanCluster();
        } catch (const Error&) {
        }
    }
    ds::setPasswordCost(ds::PasswordCost::interactive());
}

QString TemplateTest::newSource(const QString& name)
{
    if (!onServer())
        return m_dir.filePath(name + QStringLiteral(".sqlite"));
    return pgtest::serverPrefix() + pgtest::newDatabaseName(name);
}

// On the server the name is what follows the last backslash; for SQLite the source is the file
// path itself.
QString TemplateTest::databaseOf(const QString& source) const
{
    return onServer() ? source.section(QLatin1Char('\\'), -1) : source;
}

QString TemplateTest::demoCopy(const QString& name)
{
    if (!onServer()) {
        QString why;
        const QString made = qeltest::madeOnce(
            QStringLiteral(QEL_TEMPLATE_MADE_ONCE_DIR), QStringLiteral("demo-") + madeOnceKey() + QStringLiteral(".sqlite"),
            QStringLiteral("demo-*"), QString(),
            [this] {
                const QString fresh = newSource(QStringLiteral("made-once"));
                createDemoDatabase(fresh, 1);
                return fresh;
            },
            &why);
        const QString copy = newSource(name);
        if (!made.isEmpty())
            why = qeltest::copyMadeOnce(made, copy);
        // ASSERT_TRUE returns from a void function, which demoCopy is not, hence the lambda. A
        // failure is recorded, but the path is still returned.
        [&why] { ASSERT_TRUE(why.isEmpty()) << why.toStdString(); }();
        return copy;
    }
    const QString made = QStringLiteral("qeltmpl_demo_") + madeOnceKey();
    // The session sits in the postgres database because PostgreSQL can't rename a database, or use
    // it as a template, while others are connected to it.
    auto admin = pgtest::superuser(QStringLiteral("postgres"));
    if (admin->query(QStringLiteral("SELECT 1 FROM pg_catalog.pg_database WHERE datname = ?"), {QVariant(made)}).empty()) {
        // Built under a temporary name and renamed only once complete, so a build that throws
        // leaves nothing that the lookup above would take for the finished database.
        const QString fresh = newSource(QStringLiteral("made_once"));
        createDemoDatabase(fresh, 2);
        admin->exec(QStringLiteral("ALTER DATABASE ") + admin->escapeIdentifier(databaseOf(fresh)) +
                        QStringLiteral(" RENAME TO ") + admin->escapeIdentifier(made),
                    {});
    }
    const QString copy = pgtest::newDatabaseName(name);
    admin->exec(QStringLiteral("CREATE DATABASE ") + admin->escapeIdentifier(copy) + QStringLiteral(" TEMPLATE ") +
                    admin->escapeIdentifier(made),
                {});
    // The copy keeps the owner role of the database it was made from; the
    // demo users' logins (made again for every test) join it and work as it.
    const auto role = rawdb::serverQuery(copy, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'UserRole'"));
    if (!role.empty())
        for (const DemoUser& u : demoUsers())
            admin->exec(QStringLiteral("GRANT ") + admin->escapeIdentifier(role[0][0].toString()) + QStringLiteral(" TO ") +
                            admin->escapeIdentifier(ds::pgRoleName(QString::fromLatin1(u.name))),
                        {});
    rawdb::closeServers();
    return pgtest::serverPrefix() + copy;
}

// A failed logon is a non-fatal failure: the caller still gets the server object, though not
// connected.
ds::ServerPtr TemplateTest::connect(const QString& source, const QString& user, const QString& password)
{
    ds::ServerPtr server = ds::QELServ::create();
    try {
        server->Connect(source, user, password, false, kind());
    } catch (const Error& e) {
        ADD_FAILURE() << "logon of " << user.toStdString() << ": " << e.description().toStdString();
    }
    return server;
}

std::vector<rawdb::Row> TemplateTest::rows(const QString& source, const QString& sql)
{
    return onServer() ? rawdb::serverQuery(databaseOf(source), sql) : rawdb::sqlite(source, sql);
}

// A query without rows gives an empty string.
QString TemplateTest::value(const QString& source, const QString& sql)
{
    QStringList out;
    for (const rawdb::Row& row : rows(source, sql))
        out << rawdb::textOf(row[0]);
    return out.join(QLatin1Char(','));
}

}  // namespace tmpltest
