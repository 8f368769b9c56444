// Long and deep texts: chains of AND, OR, "&" and "+" of any length are
// translated, run and evaluated without the translator recursing once per
// term; deep nesting and long chains of the other operators are refused
// with a syntax error, never a crash.
#include "sqltest.h"

#include "platform/error.h"

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::sql;

namespace {

// The refused forms below have as many terms as the accepted long chains, so their shape decides,
// not their size.
constexpr int kTerms = sqltest::kLongChainTerms;

// Filters EvalRows by the condition and gives the matching IDs as SqliteDb::run writes them: "3 |
// 9", "none" without rows, or "error: ..." when SQLite itself fails. An error of the translator is
// thrown on to the caller.
QString idsOf(const Condition& c, Target target = Target::SQLite)
{
    // Built and filled at the first call and shared by the later ones, which only send SELECTs and
    // so leave the rows as they were.
    static sqltest::SqliteDb db;
    Statement s = Statement::parse(QStringLiteral("SELECT ID FROM EvalRows"), Dialect::Jet);
    s.andWhere(c);
    s.setOrderBy(OrderBy::parse(QStringLiteral("ID"), Dialect::Jet));
    return db.run(std::move(s).toSql(target, &sqltest::catalog()));
}

// Gives the number of the error a condition raises, or 0 when it translates. Parsing and
// translating share one try block, so either step may be the one that refuses.
int syntaxErrorOf(const QString& text)
{
    try {
        Condition::parse(text, Dialect::Jet).toSql(Target::SQLite, &sqltest::catalog(), QStringLiteral("EvalRows"));
    } catch (const qel::Error& e) {
        // The number alone would also let an unrelated syntax error pass. Long flat chains have to
        // carry this message too, not just nested brackets.
        EXPECT_TRUE(e.description().contains(QLatin1String("nested too deeply"))) << e.description().toStdString();
        return e.number();
    }
    return 0;
}

TEST(SqlLongChains, TranslateRunAndEvaluateWithoutDeepRecursion)
{
    // A name's position in this list is its index in row4, so both have to keep the same order.
    static const QStringList fields = {QStringLiteral("ID"), QStringLiteral("Code"), QStringLiteral("Type"),
                                       QStringLiteral("Qty"), QStringLiteral("Amount")};
    // Stands for the row with ID 4: the evaluator has to match it exactly when 4 is among a case's
    // expected IDs.
    const std::vector<Variant> row4 = {Variant(4), Variant("10"), Variant(3), Variant(-2.0), Variant(Currency{-32500})};
    for (const sqltest::LongCase& c : sqltest::longConditions()) {
        SCOPED_TRACE(c.what);
        const Condition cond = Condition::parse(c.condition, Dialect::Jet);
        // The evaluator takes any number of terms.
        const Evaluator ev(cond, [&](const QString& name) { return int(fields.indexOf(name)); });
        // Splitting compares whole IDs, so a 14 would not count as 4. An expected "error: ..." has
        // no part "4", so there the evaluator must find no match, although the translator refuses
        // the same condition.
        EXPECT_EQ(ev.matches(row4), c.ids.split(QStringLiteral(" | ")).contains(QLatin1String("4")));
        if (c.ids.startsWith(QLatin1String("error: "))) {
            try {
                cond.toSql(Target::SQLite, &sqltest::catalog(), QStringLiteral("EvalRows"));
                ADD_FAILURE() << "translated";
            } catch (const qel::Error& e) {
                EXPECT_EQ(e.number(), sql::err::NotSupported);
                // Cuts off the seven characters of "error: "; the rest, such as "more than 10000
                // terms", has to be part of the message.
                EXPECT_TRUE(e.description().contains(c.ids.mid(7))) << e.description().toStdString();
            }
        } else {
            EXPECT_EQ(idsOf(cond).toStdString(), c.ids.toStdString());
        }
    }
    // More values than a statement can bind: the numbers are written out.
    const Emitted pg = Condition::parse(sqltest::longConditions().back().condition, Dialect::Jet)
                           .toSql(Target::PostgreSQL, &sqltest::catalog(), QStringLiteral("EvalRows"));
    // The last long condition is the chain of numbers, whose terms alternate between 1 and -1;
    // hence the cast of -1 in the text. A case appended after it in longConditions would break
    // this check.
    EXPECT_TRUE(pg.params.empty());
    EXPECT_TRUE(pg.text.contains(QLatin1String("CAST(-1 AS integer)"))) << pg.text.left(200).toStdString();
    // Up to the limit, terms of any kind are fine.
    EXPECT_EQ(idsOf(Condition::parse(QStringLiteral("Qty > 100") + QStringLiteral(" OR Qty > 100").repeated(3000),
                                     Dialect::Jet))
                  .toStdString(),
              "none");
}

TEST(SqlLongChains, LongChainsGoOutInFormsTheDatabasesAccept)
{
    auto translate = [](const QString& text) {
        return Condition::parse(text, Dialect::Jet).toSql(Target::SQLite, &sqltest::catalog(), QStringLiteral("EvalRows"));
    };
    // Puts 0 to n - 1 into the form: terms(3, "ID > %1") gives ID > 0, ID > 1 and ID > 2.
    auto terms = [](int n, const char* form) {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << QString::fromLatin1(form).arg(i);
        return out;
    };
    // SQLite refuses expressions deeper than 1000: a chain of 100 terms goes
    // out as groups of 64 and 36.
    const Emitted grouped = translate(terms(100, "ID > %1").join(QStringLiteral(" OR ")));
    EXPECT_TRUE(grouped.text.startsWith(QLatin1String("(\"ID\" > ? OR \"ID\" > ?"))) << grouped.text.toStdString();
    // One opening bracket for each of the two groups; brackets around single terms would raise the
    // count.
    EXPECT_EQ(grouped.text.count(u'('), 2);
    EXPECT_EQ(grouped.params.size(), std::size_t(100));
    // A long chain of one column's values is a list, in any order.
    const QStringList mixed = terms(100, "ID = %1") + QStringList{QStringLiteral("Name = 'Smith'")} + terms(80, "Type = %1");
    const Emitted lists = translate(mixed.join(QStringLiteral(" OR ")));
    // The ID and Type values become two lists, and the unlike Name term keeps its place between
    // them.
    EXPECT_TRUE(lists.text.startsWith(QLatin1String("\"ID\" IN (?, ?"))) << lists.text.toStdString();
    EXPECT_TRUE(lists.text.contains(QLatin1String("?) OR \"Name\" COLLATE QELNOCASE = ? OR \"Type\" IN (?, ?")))
        << lists.text.toStdString();
    // The values 0 to 99 take in the IDs of all rows. The same values under <> and AND, in the
    // next check, therefore leave none.
    EXPECT_EQ(idsOf(Condition::parse(mixed.join(QStringLiteral(" OR ")), Dialect::Jet)).toStdString(),
              "1 | 2 | 3 | 4 | 5 | 6 | 7 | 8 | 9");
    EXPECT_EQ(idsOf(Condition::parse(terms(100, "ID <> %1").join(QStringLiteral(" AND ")), Dialect::Jet)).toStdString(),
              "none");
    // Texts added with "+" are grouped too; "&" goes into concat calls of
    // at most 64 arguments (SQLite takes 127).
    EXPECT_EQ(idsOf(Condition::parse(QStringLiteral("Code") + QStringLiteral(" + ''").repeated(2000)
                                         + QStringLiteral(" = 'b2'"),
                                     Dialect::Jet)).toStdString(),
              "3 | 9");
    // A short chain is one flat call: columns go in by name and only the text 'a' is bound.
    EXPECT_EQ(translate(QStringLiteral("Name & 'a' & Code")).text.toStdString(), "qel_concat(\"Name\", ?, \"Code\")");
    // Code and 70 Nulls are 71 operands, too many for one call of 64, so two inner calls are
    // joined by a third.
    EXPECT_EQ(translate(QStringLiteral("Code") + QStringLiteral(" & Null").repeated(70) + QStringLiteral(" = 'b2'"))
                  .text.count(QLatin1String("qel_concat(")),
              3);
}

TEST(SqlLongChains, DeepNestingAndOtherLongChainsAreRefused)
{
    const QString deep = QString(kTerms, u'(') + QStringLiteral("ID") + QString(kTerms, u')') + QStringLiteral(" = 1");
    const QString nots = QStringLiteral("NOT ").repeated(kTerms) + QStringLiteral("ID = 1");
    // These chains have no brackets, but each operator takes the whole result to its left as an
    // operand, so they nest as deep as they are long.
    const QString minus = sqltest::longChain(QStringLiteral("ID"), QStringLiteral(" - "), [](int) { return QStringLiteral("1"); });
    // The separator is empty because the operator is part of the term: ID + 1 - 1 + 1 and so on.
    const QString mixed = sqltest::longChain(QStringLiteral("ID"), QString(), [](int i) {
        return i % 2 ? QStringLiteral(" + 1") : QStringLiteral(" - 1");
    });
    const QString compared = sqltest::longChain(QStringLiteral("ID"), QStringLiteral(" = "), [](int) { return QStringLiteral("ID"); });
    const QString calls = QStringLiteral("Abs(").repeated(kTerms) + QStringLiteral("ID") + QString(kTerms, u')');
    for (const QString& text : {deep, nots, minus, mixed, compared, calls})
        EXPECT_EQ(syntaxErrorOf(text), sql::err::Syntax) << text.left(40).toStdString();
    // Up to the limit the same forms are fine.
    EXPECT_EQ(syntaxErrorOf(QString(150, u'(') + QStringLiteral("ID") + QString(150, u')') + QStringLiteral(" = 1")), 0);
    // 150 levels pass and kTerms do not; the exact limit between them is not fixed by this test.
    EXPECT_EQ(syntaxErrorOf(QStringLiteral("ID") + QStringLiteral(" - 1").repeated(150) + QStringLiteral(" = 1")), 0);
}

TEST(SqlLongChains, TooManyTextValuesAreAClearError)
{
    // The first text counts as a term, so the list has kLongChainTerms values, 'a', 'n1', 'n2' and
    // so on, no two alike.
    const QString text = QStringLiteral("Name IN (") + sqltest::longChain(QStringLiteral("'a'"), QStringLiteral(", "), [](int i) {
        return QStringLiteral("'n%1'").arg(i);
    }) + u')';
    try {
        Condition::parse(text, Dialect::Jet).toSql(Target::SQLite, &sqltest::catalog(), QStringLiteral("EvalRows"));
        FAIL() << "translated";
    } catch (const qel::Error& e) {
        EXPECT_EQ(e.number(), sql::err::NotSupported);
        EXPECT_TRUE(e.description().contains(QLatin1String("100000 texts"))) << e.description().toStdString();
    }
}

}  // namespace
