// The table of collected examples (fixtures/cases.txt): each input is
// translated for SQLite and PostgreSQL and compared with the expected text and
// parameters, and the SQLite text runs on the fixture database and must give
// the expected rows. With QEL_SQL_UPDATE_CASES=1 the test rewrites the table
// from the current output (for review, never in CI).
#include "casefile.h"
#include "sqltest.h"

#include "platform/error.h"

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::sql;
using sqltest::Case;

namespace {

const QString kCaseFile = QStringLiteral("cases.txt");

Dialect dialectOf(const Case& c)
{
    return c.dialect == QLatin1String("tsql") ? Dialect::TSql : Dialect::Jet;
}

Emitted translate(const Case& c, Target target)
{
    const Dialect d = dialectOf(c);
    if (c.inputKind == QLatin1String("condition"))
        return Condition::parse(c.input, d).toSql(target, &sqltest::catalog(), c.table);
    if (c.inputKind == QLatin1String("order"))
        return OrderBy::parse(c.input, d).toSql(target, &sqltest::catalog(), c.table);
    return Statement::parse(c.input, d).toSql(target, &sqltest::catalog());
}

QString errorText(const qel::Error& e)
{
    return QStringLiteral("0x%1 %2").arg(QString::number(uint32_t(e.number()), 16).toUpper(), e.description());
}

struct Actual {
    QString sqlite, sqliteError, sqliteParams;
    QString postgres, postgresError, postgresParams;
    QString result;
    bool hasResult = false;
};

sqltest::SqliteDb& database()
{
    static sqltest::SqliteDb db;
    return db;
}

// The rows the case gives on SQLite: statements as they are, conditions as
// the IDs of the table's rows they select, orders as the IDs in that order.
QString runOnSqlite(const Case& c, const Emitted& e)
{
    sqltest::SqliteDb& db = database();
    db.exec(QStringLiteral("SAVEPOINT sqlcase"));
    QString result;
    try {
        if (c.inputKind == QLatin1String("statement")) {
            result = db.run(e);
        } else if (c.inputKind == QLatin1String("condition")) {
            Statement s = Statement::parse(QStringLiteral("SELECT ID FROM ") + c.table, dialectOf(c));
            s.andWhere(Condition::parse(c.input, dialectOf(c)));
            s.setOrderBy(OrderBy::parse(QStringLiteral("ID"), Dialect::Jet));
            result = db.run(s.toSql(Target::SQLite, &sqltest::catalog()));
        } else {
            const Statement s = Statement::parse(
                QStringLiteral("SELECT ID FROM %1 ORDER BY %2, ID").arg(c.table, c.input), dialectOf(c));
            result = db.run(s.toSql(Target::SQLite, &sqltest::catalog()));
        }
    } catch (const qel::Error& err) {
        result = QStringLiteral("error: ") + err.description();
    }
    db.exec(QStringLiteral("ROLLBACK TO sqlcase"));
    db.exec(QStringLiteral("RELEASE sqlcase"));
    return result;
}

Actual compute(const Case& c)
{
    Actual a;
    try {
        const Emitted e = translate(c, Target::SQLite);
        a.sqlite = e.text;
        a.sqliteParams = sqltest::formatParams(e.params);
        a.result = runOnSqlite(c, e);
        a.hasResult = true;
    } catch (const qel::Error& e) {
        a.sqliteError = errorText(e);
    }
    try {
        const Emitted e = translate(c, Target::PostgreSQL);
        a.postgres = e.text;
        a.postgresParams = sqltest::formatParams(e.params);
    } catch (const qel::Error& e) {
        a.postgresError = errorText(e);
    }
    return a;
}

// "0x80040E14 fragment": the number must match and the message hold the fragment.
void expectError(const QString& expected, const QString& actual, const char* target)
{
    ASSERT_FALSE(actual.isEmpty()) << target << ": expected the error " << expected.toStdString();
    const QString number = expected.section(u' ', 0, 0);
    const QString fragment = expected.section(u' ', 1);
    EXPECT_TRUE(actual.startsWith(number, Qt::CaseInsensitive)) << target << ": " << actual.toStdString();
    EXPECT_TRUE(actual.contains(fragment)) << target << ": " << actual.toStdString();
}

class SqlCases : public ::testing::TestWithParam<Case> {};

TEST_P(SqlCases, TranslatesAndRuns)
{
    const Case& c = GetParam();
    const Actual a = compute(c);
    if (!c.sqliteError.isEmpty()) {
        expectError(c.sqliteError, a.sqliteError, "SQLite");
    } else {
        ASSERT_TRUE(a.sqliteError.isEmpty()) << a.sqliteError.toStdString();
        EXPECT_EQ(a.sqlite.toStdString(), c.sqlite.toStdString());
        EXPECT_EQ(a.sqliteParams.toStdString(), c.params.toStdString());
        if (c.hasResult) {
            EXPECT_EQ(a.result.toStdString(), c.result.toStdString());
        }
        EXPECT_FALSE(a.result.startsWith(QStringLiteral("error"))) << a.result.toStdString();
    }
    if (!c.postgresError.isEmpty()) {
        expectError(c.postgresError, a.postgresError, "PostgreSQL");
    } else {
        ASSERT_TRUE(a.postgresError.isEmpty()) << a.postgresError.toStdString();
        EXPECT_EQ(a.postgres.toStdString(), c.postgres.toStdString());
        EXPECT_EQ(a.postgresParams.toStdString(), (c.hasPostgresParams ? c.postgresParams : c.params).toStdString());
    }
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string out;
    for (QChar ch : info.param.name) {
        const char16_t u = ch.unicode();
        out += (u < 128 && ch.isLetterOrNumber()) ? char(u) : '_';
    }
    return out + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Collected, SqlCases, ::testing::ValuesIn(sqltest::loadCases(kCaseFile)), caseName);

// Rewrites the table from the current output; run by hand and review the diff.
TEST(SqlCaseFile, UpdateWhenAsked)
{
    if (qEnvironmentVariable("QEL_SQL_UPDATE_CASES") != QLatin1String("1"))
        GTEST_SKIP() << "set QEL_SQL_UPDATE_CASES=1 to rewrite fixtures/cases.txt";
    std::vector<Case> cases = sqltest::loadCases(kCaseFile);
    for (Case& c : cases) {
        const Actual a = compute(c);
        c.sqlite = a.sqlite;
        c.sqliteError = a.sqliteError;
        c.postgres = a.postgres;
        c.postgresError = a.postgresError;
        c.params = a.sqliteError.isEmpty() ? a.sqliteParams : a.postgresParams;
        c.hasPostgresParams = a.postgresError.isEmpty() && a.sqliteError.isEmpty() && a.postgresParams != a.sqliteParams;
        c.postgresParams = a.postgresParams;
        c.hasResult = a.hasResult;
        c.result = a.result;
    }
    sqltest::saveCases(kCaseFile, cases, sqltest::caseFileHeader(kCaseFile));
}

}  // namespace
