// The in-memory evaluator against SQLite: every condition selects the same
// rows of the fixture table EvalRows in memory as the translated SQL does on
// SQLite, and the evaluator's own rules (three-valued logic, names resolved
// once, what it refuses) hold.
#include "casefile.h"
#include "sqltest.h"

#include "platform/error.h"

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::sql;

namespace {

// Fixture rows are read once through SQLite, filtered in memory by an Evaluator, and then SQLite
// filters the same table itself, so that both answers can be compared as one line of IDs. The two
// lists here run in step: the position of a name in names is the index the evaluator uses in a
// row. The later tests leave the fixture rows aside and use small rows and lookups of their own to
// pin down nulls, name lookup and refusals.
struct Table {
    QStringList names;
    std::vector<std::vector<Variant>> rows;
};

const Table& evalRows()
{
    // The lambda runs on the first call only, so all conditions share one reading of the table,
    // and the returned reference stays valid. If the reading throws, the static remains
    // uninitialised and the next call tries again.
    static const Table t = [] {
        Table table;
        std::vector<ValueType> types;
        // Names and types are collected in catalog order, so the SELECT * below has to give its
        // columns in that same order for names[i] to describe row[i].
        for (const Column& c : sqltest::catalog().columns(QStringLiteral("EvalRows"))) {
            table.names << c.name;
            types.push_back(valueTypeOf(c.type));
        }
        sqltest::SqliteDb db;
        const Emitted e = Statement::parse(QStringLiteral("SELECT * FROM EvalRows ORDER BY ID"), Dialect::Jet)
                              .toSql(Target::SQLite, &sqltest::catalog());
        table.rows = db.rows(e, types);
        return table;
    }();
    return t;
}

QString inMemory(const QString& condition, Dialect dialect)
{
    const Table& t = evalRows();
    // The lookup ignores case and gives -1 for a name that is not a column, which the evaluator
    // refuses with an error.
    const Evaluator ev(Condition::parse(condition, dialect), [&](const QString& name) {
        for (int i = 0; i < t.names.size(); ++i)
            if (t.names[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    });
    QStringList ids;
    // The first column is taken to be the ID. The rows were read in ID order, which matches the
    // ORDER BY in onSqlite; the comparison is between strings, so order counts.
    for (const auto& row : t.rows)
        if (ev.matches(row))
            ids << QString::number(row[0].toLong());
    // The wording has to match what SqliteDb::run returns: IDs 1 and 3 give "1 | 3", and an empty
    // selection gives "none".
    return ids.isEmpty() ? QStringLiteral("none") : ids.join(QStringLiteral(" | "));
}

QString onSqlite(const QString& condition, Dialect dialect)
{
    // One connection serves all the conditions, as they only read.
    static sqltest::SqliteDb db;
    Statement s = Statement::parse(QStringLiteral("SELECT ID FROM EvalRows"), dialect);
    s.andWhere(Condition::parse(condition, dialect));
    s.setOrderBy(OrderBy::parse(QStringLiteral("ID"), Dialect::Jet));
    return db.run(s.toSql(Target::SQLite, &sqltest::catalog()));
}

class EvaluatorAgainstSqlite : public ::testing::TestWithParam<sqltest::EvalCase> {};

TEST_P(EvaluatorAgainstSqlite, SelectsTheSameRows)
{
    const sqltest::EvalCase& c = GetParam();
    QString sqlite;
    QString memory;
    bool sqliteFailed = false;
    bool memoryFailed = false;
    sqlite = onSqlite(c.condition, c.dialect);
    // The two sides report failure differently: SQLite's comes back as text beginning with
    // "error", the evaluator's as a thrown qel::Error. Both become a flag, since the messages
    // themselves need not agree.
    sqliteFailed = sqlite.startsWith(QStringLiteral("error"));
    try {
        memory = inMemory(c.condition, c.dialect);
    } catch (const qel::Error& e) {
        memoryFailed = true;
        memory = e.description();
    }
    // A conversion that fails fails on both sides.
    EXPECT_EQ(sqliteFailed, memoryFailed) << c.condition.toStdString() << "\nSQLite: " << sqlite.toStdString()
                                          << "\nmemory: " << memory.toStdString();
    if (!sqliteFailed && !memoryFailed) {
        EXPECT_EQ(memory.toStdString(), sqlite.toStdString()) << c.condition.toStdString();
    }
}

// Cases are named c0, c1 and so on, because a condition holds spaces and signs that a test name
// may not contain.
INSTANTIATE_TEST_SUITE_P(Conditions, EvaluatorAgainstSqlite, ::testing::ValuesIn(sqltest::evaluatorConditions()),
                         [](const ::testing::TestParamInfo<sqltest::EvalCase>& info) { return "c" + std::to_string(info.index); });

TEST(Evaluator, NullsFollowThreeValuedLogic)
{
    const QStringList names{QStringLiteral("A"), QStringLiteral("B")};
    auto index = [&](const QString& n) { return int(names.indexOf(n)); };
    const std::vector<Variant> row{Variant::null(), Variant(1)};
    // A is null and B is 1 in each case. B In (2, A) is Null because 1 = 2 is false and 1 = Null
    // is unknown, while B In (1, A) is True as one match is enough. EXCL turns an unknown into
    // True, unlike NOT. The & operator reads null as empty text, but + passes it on.
    struct {
        const char* condition;
        const char* value;   // True, False or Null
    } const cases[] = {
        {"A = 1", "Null"},         {"NOT (A = 1)", "Null"},       {"A = 1 OR B = 1", "True"},
        {"A = 1 AND B = 1", "Null"}, {"A = 1 AND B = 2", "False"}, {"A Is Null", "True"},
        {"B In (2, A)", "Null"},   {"B In (1, A)", "True"},       {"A Between 0 And 2", "Null"},
        {"EXCL A = 1", "True"},    {"EXCL B = 1", "False"},       {"A & 'x' = 'x'", "True"},
        {"A + 'x' Is Null", "True"}, {"Nz(A, 5) = 5", "True"},    {"IIf(A = 1, 1, 2) = 2", "True"},
    };
    for (const auto& c : cases) {
        const Evaluator ev(Condition::parse(QString::fromUtf8(c.condition), Dialect::Jet), index);
        EXPECT_EQ(sqltest::formatValue(ev.value(row)).toStdString(), c.value) << c.condition;
        // A row matches only on True; Null counts as no match, just like False.
        EXPECT_EQ(ev.matches(row), QLatin1String(c.value) == QLatin1String("True")) << c.condition;
    }
}

TEST(Evaluator, ResolvesFieldNamesOnceAndNamesTheUnknownOne)
{
    int lookups = 0;
    const Evaluator ev(Condition::parse(QStringLiteral("A.Code = 'x' OR A.Code = 'y' OR Amount > 1"), Dialect::Jet),
                       [&](const QString& name) {
                           ++lookups;
                           return name == QLatin1String("A.Code") ? 0 : 1;
                       });
    // Three lookups for two distinct names: each occurrence in the condition is resolved
    // separately, while the evaluator is being constructed.
    EXPECT_EQ(lookups, 3);
    // Only the middle comparison can hold, as "Y" equals 'y' when case is ignored and the amount 0
    // is not above 1.
    const std::vector<Variant> row{Variant("Y"), Variant(0)};
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(ev.matches(row));
    EXPECT_EQ(lookups, 3);

    try {
        // The refusal must come from the constructor, since no row is ever evaluated here.
        Evaluator bad(Condition::parse(QStringLiteral("Missing = 1"), Dialect::Jet), [](const QString&) { return -1; });
        FAIL() << "an unknown field must be refused";
    } catch (const qel::Error& e) {
        EXPECT_EQ(e.number(), sql::err::UnknownColumn);
        EXPECT_TRUE(e.description().contains(QLatin1String("Missing")));
    }
}

TEST(Evaluator, RefusesWhatNeedsTheDatabase)
{
    // This lookup accepts every name, so an unknown field cannot be the reason for the refusal.
    auto any = [](const QString&) { return 0; };
    for (const char* c : {"ID IN (SELECT ID FROM GRArticle)", "EXISTS (SELECT * FROM GRArticle)", "Sum(Amount) > 1"}) {
        try {
            Evaluator ev(Condition::parse(QString::fromUtf8(c), Dialect::Jet), any);
            ADD_FAILURE() << c << " must be refused";
        } catch (const qel::Error& e) {
            EXPECT_EQ(e.number(), sql::err::NotSupported) << c;
        }
    }
}

TEST(Evaluator, ConditionMatchesWithAFieldCallback)
{
    // The match needs case folding beyond ASCII, as õ must match Õ, and a bracketed name with a
    // space in it. 1 February 2009 satisfies the date limit.
    const Condition c = Condition::parse(QStringLiteral("Name Like 'õ*' AND [Doc Date] >= #1/1/2009#"), Dialect::Jet);
    auto field = [](const QString& name) {
        return name == QLatin1String("Name") ? Variant("ÕUN") : Variant::fromDate(dateSerial(2009, 2, 1));
    };
    EXPECT_TRUE(conditionMatches(c, field));
    EXPECT_TRUE(conditionMatches(Condition(), field));   // no condition: every row
}

}  // namespace
