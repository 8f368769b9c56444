#include "ds_fixture.h"

#include "support/made_once.h"
#include "pg_server.h"
#include "raw_db.h"
#include "support/test_support.h"

#include "components/dataserver/backends/backends.h"
#include "components/dataserver/backends/pg_backend.h"
#include "components/dataserver/access/users.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

namespace dstest {

using namespace qel::ds;

namespace {

// A database on the cluster is named host:port\database; a file's path
// has no backslash, and is told apart without asking for the cluster, which
// a program run without the run's cluster would start for itself (initdb
// and a server for every SQLite test).
bool isServerDatabase(const QString& db)
{
    return db.contains(QLatin1Char('\\')) && pgtest::cluster().ok && db.startsWith(pgtest::serverPrefix());
}

QString serverDatabaseName(const QString& db)
{
    return db.mid(db.lastIndexOf(QLatin1Char('\\')) + 1);
}

// The made-once databases of this build of the test program and of the
// schema it reads: a new build or schema makes them again.
QString madeOnceKey()
{
    static const QString key = qeltest::buildKey(
        qeltest::readAll(qeltest::dataDir() + QStringLiteral("/schema/qel-schema.txt")));
    return key;
}

// Everything the tests made on the cluster (pg_server.h).
void cleanCluster()
{
    rawdb::closeServers();
    pgtest::cleanCluster();
}

// The rows of a statement on either kind of database.
std::vector<rawdb::Row> rawRowsOf(const QString& db, const QString& sql)
{
    return isServerDatabase(db) ? rawdb::serverQuery(serverDatabaseName(db), sql) : rawdb::sqlite(db, sql);
}

}  // namespace

void rawExec(const QString& db, const QString& sql)
{
    if (isServerDatabase(db))
        rawdb::serverExec(serverDatabaseName(db), sql);
    else
        rawdb::sqlite(db, sql);
}

QVariant rawValue(const QString& db, const QString& sql)
{
    const std::vector<rawdb::Row> rows = rawRowsOf(db, sql);
    return rows.empty() ? QVariant() : rows[0][0];
}

QStringList rawColumn(const QString& db, const QString& sql)
{
    QStringList out;
    for (const rawdb::Row& row : rawRowsOf(db, sql))
        out << rawdb::textOf(row[0]);
    return out;
}

QString rawRows(const QString& db, const QString& sql, const QString& separator)
{
    QStringList out;
    for (const rawdb::Row& row : rawRowsOf(db, sql)) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << rawdb::textOf(v);
        out << cells.join(separator);
    }
    return out.join(QLatin1Char(','));
}

bool rawColumnExists(const QString& db, const QString& table, const QString& column)
{
    if (isServerDatabase(db)) {
        const ResultSet rs = rawdb::server(serverDatabaseName(db)).query(
            QStringLiteral("SELECT 1 FROM information_schema.columns WHERE table_schema = current_schema() "
                           "AND table_name = ? AND column_name = ?"),
            {QVariant(table.toLower()), QVariant(column.toLower())});
        return !rs.empty();
    }
    return rawValue(db, QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('%1') WHERE name = '%2'").arg(table, column))
               .toInt()
           > 0;
}

bool databaseExists(const QString& db)
{
    if (!isServerDatabase(db))
        return QFile::exists(db);
    auto admin = pgtest::superuser(QStringLiteral("postgres"));
    return !admin->query(QStringLiteral("SELECT 1 FROM pg_catalog.pg_database WHERE datname = ?"),
                         {QVariant(serverDatabaseName(db))})
                .empty();
}

void makeEmptyDatabase(const QString& db)
{
    if (!isServerDatabase(db))
        return;   // SQLite makes the file with its first statement
    auto admin = pgtest::superuser(QStringLiteral("postgres"));
    admin->exec(QStringLiteral("CREATE DATABASE ") + admin->escapeIdentifier(serverDatabaseName(db)), {});
}

std::unique_ptr<Backend> rawConnection(const QString& db)
{
    if (isServerDatabase(db))
        return pgtest::superuser(serverDatabaseName(db));
    std::unique_ptr<Backend> b = makeSqliteBackend();
    b->open(db, false);
    return b;
}

::testing::internal::ParamGenerator<int> backends()
{
    return ::testing::Values(1, 2);
}

std::string backendName(const ::testing::TestParamInfo<int>& info)
{
    return info.param == 2 ? "PostgreSQL" : "SQLite";
}

void DataServerTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    if (onServer()) {
        const pgtest::Cluster& c = pgtest::cluster();
        if (!c.ok)
            QEL_PG_UNAVAILABLE(c.why.toStdString());
        cleanCluster();
    }
    // The cheapest hashes keep the fixtures fast; the stored hashes name
    // their cost, so verification is the same code.
    setPasswordCost(qel::ds::PasswordCost::cheapest());
    registerComponents();
}

void DataServerTest::TearDown()
{
    setPasswordCost(qel::ds::PasswordCost::interactive());
    if (onServer()) {
        try {
            cleanCluster();
        } catch (const qel::Error&) {
        }
    }
}

QString DataServerTest::databaseFor(const QString& name) const
{
    if (!onServer())
        return path(name);
    return pgtest::serverPrefix() + pgtest::newDatabaseName(name);
}

void DataServerTest::makeServerLogin(const QString& name, const QString& password)
{
    pgtest::makeLogin(name, password);
}

QString DataServerTest::createDatabase(const QString& name, const QString& admin, const QString& password)
{
    const QString db = databaseFor(name);
    if (onServer())
        makeServerLogin(admin, password);
    auto server = QELServ::create();
    try {
        server->Connect(db, admin, password, true, kind());
        ADD_FAILURE() << "a new database connects without its structure";
    } catch (const qel::Error& e) {
        EXPECT_EQ(e.number(), err::StructureOutOfDate) << e.description().toStdString();
    }
    EXPECT_EQ(server->RunProcedure(serverproc::CreateQELDatabase, server->NewParams()).toText(),
              QStringLiteral("OK"));
    EXPECT_EQ(server->RunProcedure(serverproc::CreateQELSystem, server->NewParams()).toText(),
              QStringLiteral("OK"));
    EXPECT_EQ(server->RunProcedure(serverproc::CreateQELQueries, server->NewParams()).toText(),
              QStringLiteral("OK"));
    server->Disconnect();
    return db;
}

QString DataServerTest::copiedDatabase(const QString& name)
{
    // Named by the program too: programs of one folder keep their own.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (onServer())
        return copiedOnServer(name, program);
    const QString prefix = QStringLiteral("ds-") + program + QLatin1Char('-');
    QString why;
    const QString made = qeltest::madeOnce(
        QCoreApplication::applicationDirPath() + QStringLiteral("/made"),
        prefix + madeOnceKey() + QStringLiteral(".sqlite"), prefix + QLatin1Char('*'), QString(),
        [this] {
            // createDatabase checks each step without stopping: a failed one
            // leaves nothing to keep.
            const QString fresh = createDatabase(QStringLiteral("made.qeldb"));
            return HasFailure() ? QString() : fresh;
        },
        &why);
    const QString db = path(name);
    if (!made.isEmpty())
        why = qeltest::copyMadeOnce(made, db);
    EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    return db;
}

QString DataServerTest::copiedOnServer(const QString& name, const QString& program)
{
    const QString admin = QStringLiteral("Admin"), password = QStringLiteral("secret");
    makeServerLogin(admin, password);
    QString made = QStringLiteral("qeltmpl_ds_") + program.toLower() + QLatin1Char('_') + madeOnceKey().left(16);
    made.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
    const QString copy = pgtest::copyOfMadeOnce(made.left(63), name,
                                                [this] {
                                                    const QString fresh = createDatabase(QStringLiteral("made"));
                                                    return HasFailure() ? QString() : serverDatabaseName(fresh);
                                                },
                                                {admin});
    const QString db = pgtest::serverPrefix() + copy;
    // The administrator's login is made again for every test: it reached the
    // copy as a member of the owner role, and works as the owner, whose
    // writes pass every check of the rows (a closed period's too). A change
    // of the rights gives the login its own rights in the copy, as the
    // making of a database does; then it leaves the owner role, as the
    // structure's work leaves the login that made a database.
    auto server = connect(db, admin, password);
    server->Connection()->Execute(QStringLiteral("UPDATE QELUser SET IsAdmin = IsAdmin WHERE ID = 0"), 0);
    server->Disconnect();
    const QString owner
        = rawValue(db, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'UserRole'")).toString();
    auto super = pgtest::superuser(copy);
    super->exec(QStringLiteral("REVOKE %1 FROM %2")
                    .arg(super->escapeIdentifier(owner), super->escapeIdentifier(qel::ds::pgRoleName(admin))),
                {});
    rawdb::closeServers();
    return db;
}

ServerPtr DataServerTest::connect(const QString& db, const QString& user, const QString& password)
{
    auto server = QELServ::create();
    server->Connect(db, user, password, false, kind());
    return server;
}

int32_t DataServerTest::addUser(const ServerPtr& adminServer, const QString& name, const QString& password,
                                bool admin)
{
    auto users = std::dynamic_pointer_cast<QELUserAdmin>(adminServer->Connection()->Functions());
    return users->AddUser(name, password, 0, admin);
}

void ClerkTest::SetUp()
{
    DataServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    db = copiedDatabase();
    admin = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
    clerkId = addUser(admin, QStringLiteral("clerk"), QStringLiteral("pw"));
    clerk = connect(db, QStringLiteral("clerk"), QStringLiteral("pw"));
}

void ClerkTest::grant(int32_t user, const QString& category, const QString& object, int32_t bits,
                      const QString& filter)
{
    QStringList f{QStringLiteral("Category"), QStringLiteral("ObjectName"), QStringLiteral("Granted")};
    std::vector<qel::Variant> v{qel::Variant(category), qel::Variant(object), qel::Variant(bits)};
    if (user != 0) {
        f << QStringLiteral("IDQELUser");
        v.push_back(qel::Variant(user));
    }
    if (!filter.isEmpty()) {
        f << QStringLiteral("FCondition") << QStringLiteral("FActive");
        v.push_back(qel::Variant(filter));
        v.push_back(qel::Variant(true));
    }
    admin->Connection()->insertRow(QStringLiteral("QELUrights"), f, v);
    clerk->Connection()->RunFunction(connfunc::ResetAuditInfo, ParamsPtr());
}

}  // namespace dstest
