// The case table on PostgreSQL: a database of its own on the throw-away
// cluster of scripts/pg-harness (tests/support/pg_cluster.h) with the
// support functions, the fixture schema and rows translated for PostgreSQL;
// every case's PostgreSQL text must run and give the rows SQLite gives.
// Skipped when no PostgreSQL server programs are installed.
#include "casefile.h"
#include "sqltest.h"

#include "platform/error.h"

#include "pg_cluster.h"

#include <gtest/gtest.h>

#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <unistd.h>

using namespace qel;
using namespace qel::sql;
using sqltest::Case;

namespace {

// A database of its own on the test run's cluster (scripts/pg-harness),
// dropped again at the end.
class PostgresDatabase {
public:
    // Uses two connections one after the other: a database cannot be created from within itself,
    // so an admin connection to "postgres" makes it and "qelpg" then opens it. On failure the
    // result is false and why holds the reason.
    bool open(QString& why)
    {
        const pgtest::Cluster& c = pgtest::cluster();
        if (!c.ok) {
            why = c.why;
            return false;
        }
        // The process id keeps test processes that share a cluster apart. Tests within one process
        // get the same name, so each has to drop its database before the next one opens.
        m_name = QStringLiteral("qelsql_%1").arg(getpid());
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("qelpg_admin"));
            admin.setHostName(c.host);
            admin.setPort(c.port.toInt());
            admin.setUserName(c.user);
            admin.setDatabaseName(QStringLiteral("postgres"));
            if (!admin.open()) {
                why = admin.lastError().text();
                return false;
            }
            QSqlQuery q(admin);
            // Clears away what an earlier process with the same id may have left. The result is
            // not looked at, because a database that could not be dropped makes the CREATE below
            // fail.
            q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_name));
            // template0 may be copied with an encoding other than its own, so the result is UTF-8
            // whatever the cluster's default is. A database name cannot be a bound parameter and
            // goes into the text.
            if (!q.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(m_name))) {
                why = q.lastError().text();
                return false;
            }
            m_made = true;
        }
        // Has to stay outside the block above: Qt wants no QSqlDatabase or QSqlQuery of a
        // connection alive when it is removed.
        QSqlDatabase::removeDatabase(QStringLiteral("qelpg_admin"));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("qelpg"));
        db.setHostName(c.host);
        db.setPort(c.port.toInt());
        db.setUserName(c.user);
        db.setDatabaseName(m_name);
        if (!db.open()) {
            why = db.lastError().text();
            return false;
        }
        return true;
    }

    // Undoes open in reverse: closes and removes "qelpg", then drops the database over a new admin
    // connection, as a session cannot drop the database it is connected to. The inner blocks end
    // the handles before each removeDatabase.
    ~PostgresDatabase()
    {
        {
            // The false fetches the connection without opening it. If open gave up before adding
            // it, the handle is invalid and there is nothing to close.
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("qelpg"), false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("qelpg"));
        if (!m_made)
            return;
        const pgtest::Cluster& c = pgtest::cluster();
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("qelpg_admin"));
            admin.setHostName(c.host);
            admin.setPort(c.port.toInt());
            admin.setUserName(c.user);
            admin.setDatabaseName(QStringLiteral("postgres"));
            // FORCE ends sessions the server still counts as connected to the database, which
            // would make a plain DROP fail.
            if (admin.open())
                QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("qelpg_admin"));
    }

private:
    QString m_name;
    // Set as soon as CREATE DATABASE has succeeded, so the database is dropped even when
    // connecting to it fails afterwards.
    bool m_made = false;
};

// Writes results in the same form as SqliteDb::run, so the two can be compared as strings.
// Database failures come back as "error: ..." and are not thrown; an empty text runs nothing and
// gives an empty string.
QString runOnPostgres(QSqlDatabase& db, const Emitted& e)
{
    if (e.text.isEmpty())
        return QString();
    QSqlQuery q(db);
    // Has to be set before the query runs. The rows are read once from first to last, so none need
    // to be kept for going back.
    q.setForwardOnly(true);
    // PostgreSQL prepares no DDL: a text without parameters runs as it is.
    if (e.params.empty()) {
        if (!q.exec(e.text))
            return QStringLiteral("error: ") + q.lastError().text();
    } else {
        if (!q.prepare(e.text))
            return QStringLiteral("error: ") + q.lastError().text();
        // Values are bound by position, so bindValues has to list them in the order of the
        // placeholders.
        for (const QVariant& v : e.bindValues())
            q.addBindValue(v);
        if (!q.exec())
            return QStringLiteral("error: ") + q.lastError().text();
    }
    // Without a result set the first word decides between a row count and "done". The comparison
    // is case-sensitive and relies on the translator writing these keywords in capitals.
    if (!q.isSelect()) {
        const bool dml = e.text.startsWith(QLatin1String("INSERT")) || e.text.startsWith(QLatin1String("UPDATE"))
            || e.text.startsWith(QLatin1String("DELETE"));
        return dml ? QStringLiteral("changed %1").arg(q.numRowsAffected()) : QStringLiteral("done");
    }
    QStringList rows;
    while (q.next()) {
        QStringList row;
        for (int c = 0; c < q.record().count(); ++c) {
            // The translator's column type tells how a stored value is to be read back; a result
            // column beyond its list is read as Unknown.
            const ValueType t = std::size_t(c) < e.columns.size() ? e.columns[std::size_t(c)].type : ValueType::Unknown;
            row << sqltest::formatValue(valueFromStorage(q.value(c), t, Target::PostgreSQL));
        }
        rows << row.join(QStringLiteral(", "));
    }
    return rows.isEmpty() ? QStringLiteral("none") : rows.join(QStringLiteral(" | "));
}

// Sorts as text, so "10" comes before "2", which does no harm as both sides of a comparison are
// sorted alike. Repeated rows are kept, so a wrong number of them still shows.
QString sortedRows(const QString& result)
{
    QStringList rows = result.split(QStringLiteral(" | "));
    rows.sort();
    return rows.join(QStringLiteral(" | "));
}

// The support functions (standard SQL bodies or, as servers before 14 get
// them, text bodies), the fixture schema and its rows.
void fill(QSqlDatabase& db, bool standardBodies)
{
    {
        QSqlQuery q(db);
        // The functions have to exist before translated statements call them. A failed ASSERT only
        // leaves fill itself, so SetUp needs ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(q.exec(postgresSupportSql(standardBodies))) << q.lastError().text().toStdString();
    }
    // The order of the files matters: the rows need the tables of the schema.
    for (const QString& file : {QStringLiteral("schema.sql"), QStringLiteral("data.sql")})
        for (const QString& s : sqltest::fixtureStatements(file)) {
            const QString r = runOnPostgres(db, Statement::parse(s, Dialect::Jet).toSql(Target::PostgreSQL, &sqltest::catalog()));
            ASSERT_FALSE(r.startsWith(QStringLiteral("error"))) << s.toStdString() << ": " << r.toStdString();
        }
}

// The fixture database of a test, filled.
class SqlPostgres : public ::testing::Test {
protected:
    // gtest makes a new fixture object for each test, so each test gets a freshly filled database
    // and cannot see another's changes.
    void SetUp() override
    {
        QString why;
        if (!m_database.open(why))
            QEL_PG_UNAVAILABLE(why.toStdString());
        db = QSqlDatabase::database(QStringLiteral("qelpg"));
        ASSERT_NO_FATAL_FAILURE(fill(db, standardBodies()));
    }

    // SetUp runs on the finished object and so reaches the override of a derived class; a call
    // from the constructor would not.
    virtual bool standardBodies() const { return true; }

    // Members are destroyed in reverse order. Declared after db, this one would remove the
    // connection while db still held it.
    PostgresDatabase m_database;
    QSqlDatabase db;   // goes before the database is dropped
};

// The case table on either form of the support functions.
class SqlPostgresBodies : public SqlPostgres, public ::testing::WithParamInterface<bool> {
protected:
    bool standardBodies() const override { return GetParam(); }
};
INSTANTIATE_TEST_SUITE_P(Functions, SqlPostgresBodies, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             // Becomes the last part of the test's name, where gtest takes no
                             // spaces or dashes.
                             return std::string(i.param ? "StandardBodies" : "TextBodies");
                         });

TEST_P(SqlPostgresBodies, CaseTableGivesTheSameRows)
{

    int ran = 0;
    for (const Case& c : sqltest::loadCases(QStringLiteral("cases.txt"))) {
        // A case that expects an error on either database has no rows to compare.
        if (!c.postgresError.isEmpty() || !c.sqliteError.isEmpty())
            continue;
        SCOPED_TRACE(c.name.toStdString());
        const Dialect d = c.dialect == QLatin1String("tsql") ? Dialect::TSql : Dialect::Jet;
        Statement s;
        // A bare condition or sort list is put into a SELECT of IDs first. Both forms sort by ID
        // at the end, so rows that tie otherwise still come in a fixed order.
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
        // A case may change rows, and the rollback restores them for the next one. It also ends
        // the failed state in which PostgreSQL refuses further statements after an error.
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
    // Keeps the test from passing with hardly anything compared, should the filter above skip too
    // many cases.
    EXPECT_GT(ran, 150);

    // The evaluator's conditions: PostgreSQL selects the rows SQLite selects.
    sqltest::SqliteDb sqlite;
    for (const sqltest::EvalCase& c : sqltest::evaluatorConditions()) {
        SCOPED_TRACE(c.condition.toStdString());
        Statement s = Statement::parse(QStringLiteral("SELECT ID FROM EvalRows"), c.dialect);
        s.andWhere(Condition::parse(c.condition, c.dialect));
        s.setOrderBy(OrderBy::parse(QStringLiteral("ID"), Dialect::Jet));
        // These conditions carry no expected rows, so SQLite's answer is the measure. The
        // statement is translated twice, here and for PostgreSQL below, and must not be moved
        // from.
        const QString expected = sqlite.run(s.toSql(Target::SQLite, &sqltest::catalog()));
        QString result;
        try {
            const Emitted e = s.toSql(Target::PostgreSQL, &sqltest::catalog());
            QSqlQuery(db).exec(QStringLiteral("BEGIN"));
            result = runOnPostgres(db, e);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            // Either both databases fail or neither does; the wording of their errors may differ.
            if (result.startsWith(QStringLiteral("error")) != expected.startsWith(QStringLiteral("error")))
                ADD_FAILURE() << e.text.toStdString() << "\nPostgreSQL: " << result.toStdString()
                              << "\nSQLite: " << expected.toStdString();
        } catch (const qel::Error& e) {
            result = QStringLiteral("error: ") + e.description();
        }
        // Rows are compared only where SQLite gave some. A refusal by the translator, caught
        // above, differs from them and fails here.
        if (!expected.startsWith(QStringLiteral("error"))) {
            EXPECT_EQ(result.toStdString(), expected.toStdString());
        }
    }
}

// Conditions of 100,000 terms: the rows SQLite gives.
TEST_F(SqlPostgres, LongChainsGiveTheSameRows)
{
    // The list forms and the grouped "&" (PostgreSQL takes at most 100
    // arguments); the others go to PostgreSQL alike.
    for (const sqltest::LongCase& c : sqltest::longConditions()) {
        // Leaves the OR of ID comparisons and the "&" chain. The choice goes by how the labels in
        // longConditions begin, so rewording a label there can change what runs here.
        if (c.ids.startsWith(QLatin1String("error")) || QByteArray(c.what).startsWith("AND")
            || QByteArray(c.what).startsWith("+"))
            continue;
        SCOPED_TRACE(c.what);
        Statement s = Statement::parse(QStringLiteral("SELECT ID FROM EvalRows"), Dialect::Jet);
        s.andWhere(Condition::parse(c.condition, Dialect::Jet));
        s.setOrderBy(OrderBy::parse(QStringLiteral("ID"), Dialect::Jet));
        EXPECT_EQ(runOnPostgres(db, std::move(s).toSql(Target::PostgreSQL, &sqltest::catalog())).toStdString(),
                  c.ids.toStdString());
    }
}

}  // namespace
