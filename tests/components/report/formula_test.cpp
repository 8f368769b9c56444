// Report formulas: values of the language's constructs over a fixed record,
// the faults that parsing and evaluation report, and the texts of values.
#include "components/report/formula.h"
#include "components/report/report_errors.h"

#include "support/qstring_print.h"

#include <gtest/gtest.h>

#include <QtCore/QHash>

namespace rep = qel::report;
using qel::Variant;

namespace {

// One record, two parameters, totals over three amounts and page 2 of 7.
class FixedContext : public rep::FormulaContext {
public:
    // The lookup lower-cases the path, so {DocNo} finds the entry "docno" and the keys of m_fields
    // must be written in lower case. An unknown path raises NoSuchField instead of giving null,
    // which the {NoSuchField} case further down depends on.
    Variant field(const QString& path) const override
    {
        const QString key = path.toLower();
        // Asking contains first keeps two cases apart: "comments" is present with a null value and
        // is returned as null, while a path without an entry is a fault.
        if (!m_fields.contains(key))
            qel::report::err::fail(rep::err::NoSuchField, path);
        return m_fields.value(key);
    }
    // A parameter that was not given is null and no fault, in contrast to field(). That is why
    // "{?Who} & {?Missing}" gives plain "Mari".
    Variant parameter(const QString& name) const override
    {
        return m_params.value(name.toLower(), Variant::null());
    }
    // Count answers 3 without looking at the expression, so Count() and Count(1) need none. For
    // the other kinds the expression is evaluated once per amount and added up: 10 + 20.5 + 30.25
    // = 60.75, and Avg gives 60.75 / 3 = 20.25. Kinds other than Count and Avg get the plain sum,
    // so a value of Max from this context means nothing.
    Variant aggregate(rep::Aggregate kind, const rep::FormulaNode* e, int group) const override
    {
        // Noted before the early return, so that Count leaves its group here as well.
        lastGroup = group;
        if (kind == rep::Aggregate::Count)
            return Variant(3);
        double sum = 0;
        for (double a : {10.0, 20.5, 30.25}) {
            // Each amount gets a context of its own, whose "amount" entry is replaced while the
            // other fields keep their values. For Sum({Amount} * 2, 1) the three rounds give 20 +
            // 41 + 60.5 = 121.5. A nested evaluation writes to the lastGroup of this inner context
            // and leaves the outer one alone.
            FixedContext one;
            one.m_fields.insert(QStringLiteral("amount"), Variant(a));
            sum += rep::Formula::evaluate(*e, one).toDouble();
        }
        return Variant(kind == rep::Aggregate::Avg ? sum / 3 : sum);
    }
    int pageNumber() const override { return 2; }
    int pageCount() const override { return 7; }

    QHash<QString, Variant> m_fields{
        {QStringLiteral("docno"), Variant(QStringLiteral("A-17"))},
        {QStringLiteral("partner.name"), Variant(QStringLiteral("Õun OÜ"))},
        {QStringLiteral("amount"), Variant(qel::Currency{1234567})},   // 123.4567
        {QStringLiteral("qty"), Variant(3)},
        {QStringLiteral("docdate"), Variant::fromDate(46012)},         // 2025-12-21
        {QStringLiteral("comments"), Variant::null()},
        {QStringLiteral("iscertified"), Variant(true)},
    };
    // Names are in lower case for the same reason as the field keys: parameter() lowers what it is
    // asked for, so {?Rate} and {?rate} both read 1.2.
    QHash<QString, Variant> m_params{{QStringLiteral("rate"), Variant(1.2)},
                                     {QStringLiteral("who"), Variant(QStringLiteral("Mari"))},
                                     {QStringLiteral("lang"), Variant(4)}};
    // Mutable because aggregate() is const. The start value -2 differs from both groups the tests
    // expect, 2 and -1, so a match shows that aggregate() was really called.
    mutable int lastGroup = -2;
};

// Parses, evaluates and turns the value into text without a pattern. A fault is not caught here:
// it leaves as an exception and fails the calling test.
QString eval(const QString& text)
{
    FixedContext c;
    return rep::formatValue(rep::Formula::parse(text).evaluate(c));
}

// Parsing and evaluating share one try block, so the result does not tell which of the two failed.
// Without a fault it returns 0 and leaves *said as it was; with one, said must point to a string.
int32_t errorOf(const QString& text, QString* said)
{
    try {
        FixedContext c;
        rep::Formula::parse(text).evaluate(c);
    } catch (const qel::Error& e) {
        *said = e.description();
        return e.number();
    }
    return 0;
}

}  // namespace

// The first rows fix precedence and direction: 2 ^ 3 ^ 2 is 2 ^ 9 = 512 and not 8 ^ 2 = 64, and -2
// ^ 2 is -4 because the power binds tighter than the sign. Null spreads through + and Round and
// prints as nothing, while & joins it as an empty text.
TEST(ReportFormula, ValuesOfTheLanguage)
{
    struct Case {
        const char* formula;
        const char* want;
    };
    // Halves round away from zero, so -2.5 gives -3, and Round(1.005, 2) gives 1.01 although the
    // nearest double lies just below 1.005. A result that rounds to zero loses its minus sign.
    // Counts and positions out of range are clamped: Left with 10 ^ 20 takes the whole text, Right
    // with -5 takes nothing, and Mid from -3 starts at the first character. Negative digits round
    // before the decimal point, 1234.5 to 1200.
    const Case cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"2 ^ 3 ^ 2", "512"},
        {"-2 ^ 2", "-4"},
        {"7 \\ 2", "3"},
        {"7 Mod 3", "1"},
        {"10 / 4", "2.5"},
        {"{Qty} * {?Rate}", "3.6"},
        {"Round({Amount}, 2)", "123.46"},
        {"Round(2.5)", "3"},
        {"Round(-2.5)", "-3"},
        {"Round(1.005, 2)", "1.01"},
        {"Round({Comments}, 2)", ""},
        {"{Amount} + {Comments}", ""},
        {"{DocNo} & \" / \" & {Partner.Name}", "A-17 / Õun OÜ"},
        {"'it''s' + \" \"\"ok\"\"\"", "it's \"ok\""},
        {"{DocNo} & {Comments}", "A-17"},
        {"If({Qty} > 2, \"many\", \"few\")", "many"},
        {"If({Comments} = 'x', 1, 2)", "2"},
        {"If({Qty} >= 3 And Not {IsCertified}, 1, 0)", "0"},
        {"If({Qty} < 3 Or {IsCertified}, 1, 0)", "1"},
        {"{Qty} <> 3", "False"},
        {"'abc' < 'abd'", "True"},
        {"Format({Amount}, \"0.00\")", "123.46"},
        {"Format(1234567.891, \"#,##0.00\")", "1,234,567.89"},
        {"Format(-0.004, \"0.00\")", "0.00"},
        {"Format({DocDate}, \"dd.MM.yyyy\")", "21.12.2025"},
        {"Text({DocDate})", "2025-12-21"},
        {"{DocDate} + 10", "2025-12-31"},
        {"Year({DocDate}) * 100 + Month({DocDate})", "202512"},
        {"Day('2026-02-03')", "3"},
        {"Number(' 12.5 ') * 2", "25"},
        {"Len({Partner.Name})", "6"},
        {"Left({DocNo}, 1) & Right({DocNo}, 2) & Mid({DocNo}, 2, 1) & Mid({DocNo}, 3)", "A17-17"},
        {"Upper({Partner.Name}) & Lower('AbC') & Trim('  x ')", "ÕUN OÜabcx"},
        {"IsNull({Comments})", "True"},
        {"Nz({Comments}, 'none')", "none"},
        {"Sum({Amount})", "60.75"},
        {"Sum({Amount} * 2, 1)", "121.5"},
        {"Count()", "3"},
        {"Count", "3"},
        {"Avg({Amount})", "20.25"},
        {"\"Page \" & PageNumber & \" of \" & PageCount()", "Page 2 of 7"},
        {"AmountInWords(1234.5)", "One thousand two hundred thirty-four and 50/100"},
        {"AmountInWords(21, 'EUR')", "Twenty-one EUR and 00/100"},
        {"AmountInWords(0.99)", "Zero and 99/100"},
        {"AmountInWords(2000015.1)", "Two million fifteen and 10/100"},
        {"AmountInWords(21, 'eurot', {?Lang})", "Kakskümmend üks eurot ja 00/100"},
        {"{?Who} & {?Missing}", "Mari"},
        {"true and FALSE", "False"},
        {"Left('abc', 10 ^ 20) & Right('abc', -5) & Mid('abc', 10 ^ 30, 2)", "abc"},
        {"Mid('abcdef', -3, 2) & Round(1.5, 400) & Round(1234.5, -2)", "ab1.51200"},
    };
    // The literals hold letters such as Õ, so both sides are read as UTF-8. EXPECT_EQ lets the
    // remaining rows run after a failure, and the streamed formula names the failing row.
    for (const Case& c : cases)
        EXPECT_EQ(eval(QString::fromUtf8(c.formula)), QString::fromUtf8(c.want)) << c.formula;
}

TEST(ReportFormula, WhatAFormulaReadsIsKnownAfterParsing)
{
    // The formula repeats a field and a parameter in another case, {Amount} with {amount} and
    // {?Rate} with {?rate}. Each must be listed once, in its first spelling, and the path inside
    // Sum must be found as well as those outside.
    const rep::Formula f = rep::Formula::parse(
        QStringLiteral("If({?Rate} > 1, Sum({Amount}), {Partner.Name}) & {amount} & PageCount & {?rate}"));
    EXPECT_EQ(f.paths(), (QStringList{QStringLiteral("Amount"), QStringLiteral("Partner.Name")}));
    EXPECT_EQ(f.parameters(), QStringList{QStringLiteral("Rate")});
    EXPECT_TRUE(f.usesPageCount());
    EXPECT_TRUE(f.usesAggregates());
    // The counterpart: PageNumber alone must not be taken for a use of PageCount, nor a plain
    // field for an aggregate.
    const rep::Formula plain = rep::Formula::parse(QStringLiteral("PageNumber & {DocNo}"));
    EXPECT_FALSE(plain.usesPageCount());
    EXPECT_FALSE(plain.usesAggregates());

    // One context serves both evaluations, so the second must overwrite the 2 of the first. An
    // aggregate without a group argument reaches the context as group -1.
    FixedContext c;
    rep::Formula::parse(QStringLiteral("Sum({Amount}, 2)")).evaluate(c);
    EXPECT_EQ(c.lastGroup, 2);
    rep::Formula::parse(QStringLiteral("Max({Amount})")).evaluate(c);
    EXPECT_EQ(c.lastGroup, -1);
}

TEST(ReportFormula, FaultsAreReportedWithTheirPlace)
{
    struct Case {
        const char* formula;
        int32_t number;
        const char* says;
    };
    // Faults found while evaluating, such as a division by zero or a text where a number is
    // needed, carry the same number as faults of parsing; an unknown field has its own. Positions
    // count from 1: in "1 2" the unexpected "2" is character 3. The group of twenty-one digits
    // exceeds a 64-bit integer, so it must be refused by range before it could wrap into a valid
    // one.
    const Case cases[] = {
        {"", rep::err::BadFormula, "an empty formula"},
        {"1 +", rep::err::BadFormula, "ends too early"},
        {"(1 + 2", rep::err::BadFormula, "\")\" is missing"},
        {"1 2", rep::err::BadFormula, "at character 3: \"2\" is not expected"},
        {"{DocNo", rep::err::BadFormula, "\"}\" is missing"},
        {"{Doc No}", rep::err::BadFormula, "no field or parameter name"},
        {"{DocNo; DROP TABLE X}", rep::err::BadFormula, "no field or parameter name"},
        {"'open", rep::err::BadFormula, "no closing quote"},
        {"Shell(\"rm -rf /\")", rep::err::BadFormula, "\"Shell\" is no function"},
        {"CreateObject(\"x\")", rep::err::BadFormula, "\"CreateObject\" is no function"},
        {"DocNo", rep::err::BadFormula, "fields are written in braces"},
        {"If(1, 2)", rep::err::BadFormula, "If takes 3 arguments, not 2"},
        {"Round(1, 2, 3)", rep::err::BadFormula, "Round takes 1 to 2 arguments, not 3"},
        {"Sum({Amount}, {Qty})", rep::err::BadFormula, "group of Sum must be a whole number"},
        {"Count(1.5)", rep::err::BadFormula, "group of Count must be a whole number"},
        {"Sum({Amount}, 100000000000000000000)", rep::err::BadFormula, "group of Sum must be a whole number below 100"},
        {"1.2.3", rep::err::BadFormula, "is no number"},
        {"1 / 0", rep::err::BadFormula, "division by zero"},
        {"5 Mod 0", rep::err::BadFormula, "division by zero"},
        {"{DocNo} * 2", rep::err::BadFormula, "* needs a number, not \"A-17\""},
        {"If('yes', 1, 2)", rep::err::BadFormula, "must be True or False"},
        {"{Qty} > 'abc'", rep::err::BadFormula, "cannot be compared"},
        {"Year('soon')", rep::err::BadFormula, "a date is needed"},
        {"{NoSuchField}", rep::err::NoSuchField, "NoSuchField"},
    };
    for (const Case& c : cases) {
        QString said;
        // This call fills said, so it must stay ahead of the check of the text. With no fault at
        // all said remains empty and both expectations fail.
        EXPECT_EQ(errorOf(QString::fromUtf8(c.formula), &said), c.number) << c.formula;
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.says))) << c.formula << " said: " << said.toStdString();
    }
}

// Formulas from report files of anyone with the design right: nesting and
// chains far beyond what a report needs are refused with a fault, never a
// crash of the parser, the evaluator or the tree's release; what a report
// writes stays well within the limits.
TEST(ReportFormula, TooDeepFormulasAreRefusedAndDeepOnesStillWork)
{
    // Repeats a piece n times: repeated("+1", 3) is "+1+1+1", so with a leading "1" the formula
    // has exactly n operators.
    const auto repeated = [](const char* part, int n) -> QString { return QString::fromLatin1(part).repeated(n); };
    struct Case {
        const char* name;
        QString formula;
        const char* says;   // nullptr: it parses and evaluates to `value`
        const char* value;
    };
    // Two limits are told apart by their messages. Brackets, calls, signs and Not nest, and so do
    // powers, since 1^1^1 is read as 1^(1^1). Additions, joins, comparisons and And run from left
    // to right and count as a chain. The last three rows must still work; 100 minus signs are an
    // even number, so the 3 stays positive.
    const Case cases[] = {
        {"10,000 nested brackets", repeated("(", 10000) + QStringLiteral("1") + repeated(")", 10000), "nested more than", nullptr},
        {"30,000 additions", QStringLiteral("1") + repeated("+1", 30000), "operators in one chain", nullptr},
        {"30,000 joins", QStringLiteral("'a'") + repeated("&'a'", 30000), "operators in one chain", nullptr},
        {"30,000 minus signs", repeated("-", 30000) + QStringLiteral("1"), "nested more than", nullptr},
        {"30,000 plus signs", repeated("+", 30000) + QStringLiteral("1"), "nested more than", nullptr},
        {"30,000 Nots", repeated("Not ", 30000) + QStringLiteral("True"), "nested more than", nullptr},
        {"30,000 powers", QStringLiteral("1") + repeated("^1", 30000), "nested more than", nullptr},
        {"30,000 comparisons", QStringLiteral("1") + repeated("=1", 30000), "operators in one chain", nullptr},
        {"30,000 Ands", QStringLiteral("True") + repeated(" And True", 30000), "operators in one chain", nullptr},
        {"10,000 nested calls", repeated("Len(", 10000) + QStringLiteral("1") + repeated(")", 10000), "nested more than", nullptr},
        {"100 nested brackets", repeated("(", 100) + QStringLiteral("2") + repeated(")", 100), nullptr, "2"},
        {"300 additions", QStringLiteral("0") + repeated("+1", 300), nullptr, "300"},
        {"100 minus signs", repeated("-", 100) + QStringLiteral("3"), nullptr, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString said;
        const int32_t number = errorOf(c.formula, &said);
        // The first call shows that no fault arises, the second compares the value. If the formula
        // did fail, eval would throw and end the test here.
        if (!c.says) {
            EXPECT_EQ(number, 0) << said.toStdString();
            EXPECT_EQ(eval(c.formula), QString::fromLatin1(c.value));
            continue;
        }
        EXPECT_EQ(number, rep::err::BadFormula);
        EXPECT_TRUE(said.contains(QString::fromLatin1(c.says))) << said.left(300).toStdString();
        // The fault names the formula by its start, not its whole text.
        EXPECT_LT(said.size(), 400) << said.left(300).toStdString();
    }
}

TEST(ReportFormula, ValuesAsTheReportShowsThem)
{
    // Comparing with QString() accepts a null and an empty string alike, so this asks for no text
    // and not for a particular kind of empty.
    EXPECT_EQ(rep::formatValue(Variant()), QString());
    EXPECT_EQ(rep::formatValue(Variant::null(), QStringLiteral("0.00")), QString());
    // Currency counts ten-thousandths: 150000 is 15.0000 and shows two decimals even without a
    // pattern, whereas a double drops its trailing zeros.
    EXPECT_EQ(rep::formatValue(Variant(qel::Currency{150000})), QStringLiteral("15.00"));
    // The sum is 0.30000000000000004 as a double; the text must not show that rounding error.
    EXPECT_EQ(rep::formatValue(Variant(0.1 + 0.2)), QStringLiteral("0.3"));
    EXPECT_EQ(rep::formatValue(Variant(12), QStringLiteral("0.0")), QStringLiteral("12.0"));
    // A text that reads as a number takes the number pattern, 7.126 becoming 7.13. The next line
    // shows that any other text passes through unchanged instead of failing.
    EXPECT_EQ(rep::formatValue(Variant(QStringLiteral("7.126")), QStringLiteral("0.00")), QStringLiteral("7.13"));
    EXPECT_EQ(rep::formatValue(Variant(QStringLiteral("n/a")), QStringLiteral("0.00")), QStringLiteral("n/a"));
    EXPECT_EQ(rep::formatValue(Variant(-1234.5), QStringLiteral("#,##0.00")), QStringLiteral("-1,234.50"));
    // The fraction of the day is the time, so .5 is 12:00. A date without a fraction prints no
    // time, as the Text({DocDate}) case above shows.
    EXPECT_EQ(rep::formatValue(Variant::fromDate(46012.5)), QStringLiteral("2025-12-21 12:00"));
}
