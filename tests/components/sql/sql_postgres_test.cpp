// The case table on PostgreSQL: a throw-away cluster (initdb into a temporary
// folder, a private socket directory, no TCP) with the support functions,
// the fixture schema and rows translated for PostgreSQL; every case's
// PostgreSQL text must run and give the rows SQLite gives. Skipped when no
// PostgreSQL server programs are installed.
#include "casefile.h"
#include "sqltest.h"

#include "platform/error.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <unistd.h>

using namespace qel;
using namespace qel::sql;
using sqltest::Case;

namespace {

QString postgresBinDir()
{
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString bin = root.filePath(*it + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/pg_ctl")))
            return bin;
    }
    return QString();
}

// Runs a server program, as the user postgres when the tests run as root.
bool runServerProgram(const QString& program, const QStringList& args, QString* output)
{
    QProcess p;
    if (geteuid() == 0) {
        QStringList all{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program};
        all << args;
        p.start(QStringLiteral("runuser"), all);
    } else {
        p.start(program, args);
    }
    p.setProcessChannelMode(QProcess::MergedChannels);
    const bool done = p.waitForFinished(120000);
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class PostgresCluster {
public:
    bool start(QString& why)
    {
        const QString bin = postgresBinDir();
        if (bin.isEmpty()) {
            why = QStringLiteral("no PostgreSQL server programs installed");
            return false;
        }
        if (!m_dir.isValid()) {
            why = QStringLiteral("no temporary folder");
            return false;
        }
        m_bin = bin;
        m_data = m_dir.path() + QStringLiteral("/data");
        m_socket = m_dir.path() + QStringLiteral("/sock");
        QDir().mkpath(m_socket);
        if (geteuid() == 0) {
            QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("postgres"), m_dir.path()});
            QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup
                                                    | QFile::ExeOther | QFile::ReadGroup | QFile::ReadOther);
        }
        QString out;
        if (!runServerProgram(bin + QStringLiteral("/initdb"),
                              {QStringLiteral("-D"), m_data, QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-U"),
                               QStringLiteral("qel"), QStringLiteral("--encoding"), QStringLiteral("UTF8"),
                               QStringLiteral("--locale"), QStringLiteral("C.UTF-8")},
                              &out)) {
            why = QStringLiteral("initdb failed: ") + out.right(400);
            return false;
        }
        if (!runServerProgram(bin + QStringLiteral("/pg_ctl"),
                              {QStringLiteral("-D"), m_data, QStringLiteral("-o"),
                               QStringLiteral("-k %1 -c listen_addresses=''").arg(m_socket), QStringLiteral("-l"),
                               m_dir.path() + QStringLiteral("/log"), QStringLiteral("-w"), QStringLiteral("start")},
                              &out)) {
            why = QStringLiteral("pg_ctl start failed: ") + out.right(400);
            return false;
        }
        m_running = true;
        return true;
    }

    ~PostgresCluster()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("qelpg"), false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("qelpg"));
        if (m_running)
            runServerProgram(m_bin + QStringLiteral("/pg_ctl"),
                             {QStringLiteral("-D"), m_data, QStringLiteral("-m"), QStringLiteral("immediate"),
                              QStringLiteral("-w"), QStringLiteral("stop")},
                             nullptr);
    }

    const QString& socket() const { return m_socket; }

private:
    QTemporaryDir m_dir;
    QString m_bin, m_data, m_socket;
    bool m_running = false;
};

QString runOnPostgres(QSqlDatabase& db, const Emitted& e)
{
    if (e.text.isEmpty())
        return QString();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // PostgreSQL prepares no DDL: a text without parameters runs as it is.
    if (e.params.empty()) {
        if (!q.exec(e.text))
            return QStringLiteral("error: ") + q.lastError().text();
    } else {
        if (!q.prepare(e.text))
            return QStringLiteral("error: ") + q.lastError().text();
        for (const QVariant& v : e.bindValues())
            q.addBindValue(v);
        if (!q.exec())
            return QStringLiteral("error: ") + q.lastError().text();
    }
    if (!q.isSelect()) {
        const bool dml = e.text.startsWith(QLatin1String("INSERT")) || e.text.startsWith(QLatin1String("UPDATE"))
            || e.text.startsWith(QLatin1String("DELETE"));
        return dml ? QStringLiteral("changed %1").arg(q.numRowsAffected()) : QStringLiteral("done");
    }
    QStringList rows;
    while (q.next()) {
        QStringList row;
        for (int c = 0; c < q.record().count(); ++c) {
            const ValueType t = std::size_t(c) < e.columns.size() ? e.columns[std::size_t(c)].type : ValueType::Unknown;
            row << sqltest::formatValue(valueFromStorage(q.value(c), t, Target::PostgreSQL));
        }
        rows << row.join(QStringLiteral(", "));
    }
    return rows.isEmpty() ? QStringLiteral("none") : rows.join(QStringLiteral(" | "));
}

QString sortedRows(const QString& result)
{
    QStringList rows = result.split(QStringLiteral(" | "));
    rows.sort();
    return rows.join(QStringLiteral(" | "));
}

TEST(SqlPostgres, CaseTableGivesTheSameRows)
{
    PostgresCluster cluster;
    QString why;
    if (!cluster.start(why))
        GTEST_SKIP() << why.toStdString();

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("qelpg"));
    db.setHostName(cluster.socket());
    db.setUserName(QStringLiteral("qel"));
    db.setDatabaseName(QStringLiteral("postgres"));
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();

    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(postgresSupportSql())) << q.lastError().text().toStdString();
    }
    for (const QString& file : {QStringLiteral("schema.sql"), QStringLiteral("data.sql")})
        for (const QString& s : sqltest::fixtureStatements(file)) {
            const QString r = runOnPostgres(db, Statement::parse(s, Dialect::Jet).toSql(Target::PostgreSQL, &sqltest::catalog()));
            ASSERT_FALSE(r.startsWith(QStringLiteral("error"))) << s.toStdString() << ": " << r.toStdString();
        }

    int ran = 0;
    for (const Case& c : sqltest::loadCases(QStringLiteral("cases.txt"))) {
        if (!c.postgresError.isEmpty() || !c.sqliteError.isEmpty())
            continue;
        SCOPED_TRACE(c.name.toStdString());
        const Dialect d = c.dialect == QLatin1String("tsql") ? Dialect::TSql : Dialect::Jet;
        Statement s;
        if (c.inputKind == QLatin1String("condition")) {
            s = Statement::parse(QStringLiteral("SELECT ID FROM ") + c.table, d);
            s.andWhere(Condition::parse(c.input, d));
            s.setOrderBy(OrderBy::parse(QStringLiteral("ID"), Dialect::Jet));
        } else if (c.inputKind == QLatin1String("order")) {
            s = Statement::parse(QStringLiteral("SELECT ID FROM %1 ORDER BY %2, ID").arg(c.table, c.input), d);
        } else {
            s = Statement::parse(c.input, d);
        }
        const Emitted e = s.toSql(Target::PostgreSQL, &sqltest::catalog());
        QSqlQuery(db).exec(QStringLiteral("BEGIN"));
        const QString result = runOnPostgres(db, e);
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        ++ran;
        EXPECT_FALSE(result.startsWith(QStringLiteral("error"))) << e.text.toStdString() << "\n" << result.toStdString();
        // SQLite empties a table with DELETE and counts the rows; TRUNCATE does not.
        if (!c.hasResult || s.kind() == StatementKind::Truncate)
            continue;
        // Without ORDER BY the order of the rows is the database's own.
        if (c.input.contains(QLatin1String("ORDER BY"), Qt::CaseInsensitive) || c.inputKind != QLatin1String("statement"))
            EXPECT_EQ(result.toStdString(), c.result.toStdString());
        else
            EXPECT_EQ(sortedRows(result).toStdString(), sortedRows(c.result).toStdString());
    }
    EXPECT_GT(ran, 150);

    // The evaluator's conditions: PostgreSQL selects the rows SQLite selects.
    sqltest::SqliteDb sqlite;
    for (const sqltest::EvalCase& c : sqltest::evaluatorConditions()) {
        SCOPED_TRACE(c.condition.toStdString());
        Statement s = Statement::parse(QStringLiteral("SELECT ID FROM EvalRows"), c.dialect);
        s.andWhere(Condition::parse(c.condition, c.dialect));
        s.setOrderBy(OrderBy::parse(QStringLiteral("ID"), Dialect::Jet));
        const QString expected = sqlite.run(s.toSql(Target::SQLite, &sqltest::catalog()));
        QString result;
        try {
            const Emitted e = s.toSql(Target::PostgreSQL, &sqltest::catalog());
            QSqlQuery(db).exec(QStringLiteral("BEGIN"));
            result = runOnPostgres(db, e);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            if (result.startsWith(QStringLiteral("error")) != expected.startsWith(QStringLiteral("error")))
                ADD_FAILURE() << e.text.toStdString() << "\nPostgreSQL: " << result.toStdString()
                              << "\nSQLite: " << expected.toStdString();
        } catch (const qel::Error& e) {
            result = QStringLiteral("error: ") + e.description();
        }
        if (!expected.startsWith(QStringLiteral("error"))) {
            EXPECT_EQ(result.toStdString(), expected.toStdString());
        }
    }
}

}  // namespace
