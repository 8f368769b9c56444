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

struct Table {
    QStringList names;
    std::vector<std::vector<Variant>> rows;
};

const Table& evalRows()
{
    static const Table t = [] {
        Table table;
        std::vector<ValueType> types;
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
    const Evaluator ev(Condition::parse(condition, dialect), [&](const QString& name) {
        for (int i = 0; i < t.names.size(); ++i)
            if (t.names[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    });
    QStringList ids;
    for (const auto& row : t.rows)
        if (ev.matches(row))
            ids << QString::number(row[0].toLong());
    return ids.isEmpty() ? QStringLiteral("none") : ids.join(QStringLiteral(" | "));
}

QString onSqlite(const QString& condition, Dialect dialect)
{
    static sqltest::SqliteDb db;
    Statement s = Statement::parse(QStringLiteral("SELECT ID FROM EvalRows"), dialect);
    s.andWhere(Condition::parse(condition, dialect));
    s.setOrderBy(OrderBy::parse(QStringLiteral("ID"), Dialect::Jet));
    return db.run(s.toSql(Target::SQLite, &sqltest::catalog()));
}

struct EvalCase {
    Dialect dialect;
    QString condition;
};

// The conditions of the case table over EvalRows, and further ones that probe
// the corners where SQL and a naive evaluator part ways.
std::vector<EvalCase> evalCases()
{
    std::vector<EvalCase> out;
    for (const sqltest::Case& c : sqltest::loadCases(QStringLiteral("cases.txt")))
        if (c.inputKind == QLatin1String("condition") && c.table == QLatin1String("EvalRows") && c.sqliteError.isEmpty()
            && !c.input.contains(QLatin1String("GETDATE")))
            out.push_back({c.dialect == QLatin1String("tsql") ? Dialect::TSql : Dialect::Jet, c.input});
    const char* const more[] = {
        "Name <> 'smith'",                      // Null names are neither equal nor unequal
        "NOT (Amount > 10)",                    // NOT of Null is Null
        "Amount > 10 OR Name = 'Smith'",        // True OR Null
        "Amount > 10 AND Name Is Not Null",
        "Code > 'A'",                           // text order without regard to case
        "Code = 10",                            // a number against a text column
        "Name & Code = ''",
        "Qty * 2 >= Amount",
        "Amount - Qty > 0",
        "DocDate > #3/5/2009 12:00:00#",
        "DocDate Between #3/1/2009# And #3/5/2009#",
        "Type In (1, 3) AND NOT IsCertified",
        "IsCertified = 0",
        "Notes Like '*[!a-z]*'",                // a negated class
        "Name Like '?mith'",
        "Code Like '#*'",                       // a digit
        "Code Like '[A-C]#'",
        "Mid(Notes, 4, 3) = 'x]'",
        "InStr(3, Notes, 's') > 0",
        "Right(Code, 1) = '2'",
        "LCase(Notes) = 'šž'",
        "CStr(IsCertified) = '-1'",
        "CStr(DocDate) = '05.03.2009'",
        "CInt(Qty) = 2",
        "CDbl(Code) > 5",                       // CDbl of a non-number fails on both sides? see the errors test
        "Format(Amount, '#,##0.00') = '1,000.00'",
        "Format(DocDate, 'd.m.yy hh:nn') = '5.3.09 14:07'",
        "DatePart('q', DocDate) = 1",
        "DatePart('ww', DocDate) = 10",
        "DateDiff('m', DocDate, #5/1/2009#) = 2",
        "DateDiff('ww', #3/1/2009#, DocDate) = 1",
        "DateAdd('d', -1, DocDate) = #3/4/2009#",
        "Year(DateSerial(2009, 14, 1)) = Year(DocDate) + 1",
        "Nz(Notes) = ''",
        "IIf(Amount > 12, 'x', Null) Is Null",
        "Len(Trim(Name)) = 0",
        "EXCL (Type = 1 OR Type = 2)",
        "(Type = 1) XOR IsCertified",
        "Amount Mod 3 = 1",
        "Qty / 0 Is Null",
    };
    for (const char* c : more)
        out.push_back({Dialect::Jet, QString::fromUtf8(c)});
    out.push_back({Dialect::TSql, QStringLiteral("Amount % 3 = 1")});
    out.push_back({Dialect::TSql, QStringLiteral("CAST(Code AS int) > 1")});
    out.push_back({Dialect::TSql, QStringLiteral("Name LIKE '[s]%' OR Name LIKE '%#%'")});
    out.push_back({Dialect::TSql, QStringLiteral("ISNUMERIC(Code) = 1")});
    out.push_back({Dialect::TSql, QStringLiteral("CASE Type WHEN 1 THEN 'a' WHEN 2 THEN 'b' END = 'B'")});
    return out;
}

class EvaluatorAgainstSqlite : public ::testing::TestWithParam<EvalCase> {};

TEST_P(EvaluatorAgainstSqlite, SelectsTheSameRows)
{
    const EvalCase& c = GetParam();
    QString sqlite;
    QString memory;
    bool sqliteFailed = false;
    bool memoryFailed = false;
    sqlite = onSqlite(c.condition, c.dialect);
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

INSTANTIATE_TEST_SUITE_P(Conditions, EvaluatorAgainstSqlite, ::testing::ValuesIn(evalCases()),
                         [](const ::testing::TestParamInfo<EvalCase>& info) { return "c" + std::to_string(info.index); });

TEST(Evaluator, NullsFollowThreeValuedLogic)
{
    const QStringList names{QStringLiteral("A"), QStringLiteral("B")};
    auto index = [&](const QString& n) { return int(names.indexOf(n)); };
    const std::vector<Variant> row{Variant::null(), Variant(1)};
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
    EXPECT_EQ(lookups, 3);
    const std::vector<Variant> row{Variant("Y"), Variant(0)};
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(ev.matches(row));
    EXPECT_EQ(lookups, 3);

    try {
        Evaluator bad(Condition::parse(QStringLiteral("Missing = 1"), Dialect::Jet), [](const QString&) { return -1; });
        FAIL() << "an unknown field must be refused";
    } catch (const qel::Error& e) {
        EXPECT_EQ(e.number(), sql::err::UnknownColumn);
        EXPECT_TRUE(e.description().contains(QLatin1String("Missing")));
    }
}

TEST(Evaluator, RefusesWhatNeedsTheDatabase)
{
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
    const Condition c = Condition::parse(QStringLiteral("Name Like 'õ*' AND [Doc Date] >= #1/1/2009#"), Dialect::Jet);
    auto field = [](const QString& name) {
        return name == QLatin1String("Name") ? Variant("ÕUN") : Variant::fromDate(dateSerial(2009, 2, 1));
    };
    EXPECT_TRUE(conditionMatches(c, field));
    EXPECT_TRUE(conditionMatches(Condition(), field));   // no condition: every row
}

}  // namespace
