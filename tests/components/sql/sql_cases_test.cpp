// The table of collected examples (fixtures/cases.txt): each input is
// translated for SQLite and PostgreSQL and compared with the expected text and
// parameters, and the SQLite text runs on the fixture database and must give
// the expected rows. The table is rewritten from the current output by the
// case-table tool (tools/sqlcases), for review.
#include "case_run.h"
#include "casefile.h"
#include "sqltest.h"

#include "platform/error.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

using namespace qel;
using namespace qel::sql;
using sqltest::Case;
using sqltest::CaseOutcome;

namespace {

const QString kCaseFile = QStringLiteral("cases.txt");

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
    const CaseOutcome a = sqltest::runCase(c);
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

// The rewriter of the case-table tool: a case whose expectations are wrong
// or missing gets the translator's answers and keeps its name, comments and
// input; a table written and read again is the same table.
TEST(SqlCaseFile, RewrittenCasesHoldTheCurrentAnswers)
{
    const std::vector<Case> cases = sqltest::loadCases(kCaseFile);
    ASSERT_FALSE(cases.empty());
    const auto named = [&](const char* inputKind, bool sqliteError, bool ownPostgresParams) -> const Case* {
        for (const Case& c : cases)
            if (c.inputKind == QLatin1String(inputKind) && c.sqliteError.isEmpty() != sqliteError
                && (!ownPostgresParams || c.hasPostgresParams))
                return &c;
        return nullptr;
    };
    const Case* samples[] = {named("statement", false, false), named("condition", false, false),
                             named("order", false, false), named("statement", true, false),
                             named("statement", false, true)};
    for (const Case* original : samples) {
        ASSERT_TRUE(original);
        SCOPED_TRACE(original->name.toStdString());
        // Up to date: nothing changes, an error written as a part of the message included.
        EXPECT_EQ(sqltest::caseLines(sqltest::withOutcome(*original, sqltest::runCase(*original))),
                  sqltest::caseLines(*original));
        Case damaged = *original;
        damaged.sqlite = QStringLiteral("SELECT wrong");
        damaged.sqliteError.clear();
        damaged.postgres.clear();
        damaged.postgresError = QStringLiteral("0x1 stale");
        damaged.params = QStringLiteral("'stale'");
        damaged.hasPostgresParams = !original->hasPostgresParams;
        damaged.postgresParams = QStringLiteral("'stale'");
        damaged.hasResult = false;
        damaged.result.clear();
        const Case rewritten = sqltest::withOutcome(damaged, sqltest::runCase(damaged));
        // A stale error is replaced by the whole message; the table may hold a part of it.
        Case expected = *original;
        if (!expected.sqliteError.isEmpty())
            expected.sqliteError = rewritten.sqliteError;
        if (!expected.postgresError.isEmpty())
            expected.postgresError = rewritten.postgresError;
        if (!expected.hasResult) {
            expected.hasResult = rewritten.hasResult;
            expected.result = rewritten.result;
        }
        EXPECT_EQ(sqltest::caseLines(rewritten).join(u'\n').toStdString(),
                  sqltest::caseLines(expected).join(u'\n').toStdString());
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("cases.txt"));
    const QStringList header = sqltest::caseFileHeader(kCaseFile);
    ASSERT_TRUE(sqltest::saveCases(copy, cases, header));
    EXPECT_EQ(sqltest::caseFileHeader(copy), header);
    const std::vector<Case> again = sqltest::loadCases(copy);
    ASSERT_EQ(again.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(sqltest::caseLines(again[i]), sqltest::caseLines(cases[i]));
    EXPECT_FALSE(sqltest::saveCases(dir.filePath(QStringLiteral("missing/cases.txt")), cases, header));
}

}  // namespace
