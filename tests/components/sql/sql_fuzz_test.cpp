// A randomised test of the translator: the collected examples are mutated
// (spans cut, repeated and spliced, tokens and odd characters put in) with a
// fixed seed, and every result is parsed in both dialects, translated for
// both targets and, for conditions, evaluated in memory. Nothing may crash or
// throw anything but qel::Error, and SQLite must be able to prepare whatever
// the translator gives (a syntax error there is a translator fault). Inputs
// that once broke it are kept in fixtures/fuzz-found.txt and run first.
#include "casefile.h"
#include "sqltest.h"

#include "platform/error.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <random>

using namespace qel;
using namespace qel::sql;

namespace {

// Example inputs form a pool, mutate turns one of them into a damaged text, and exercise sends
// that text through the parsers, the translations, SQLite and the evaluator. An Outcome is carried
// through all the calls and collects counts and faults, which the tests judge only at the end. The
// kept inputs take the same path without being mutated.
QStringList seeds()
{
    QStringList out;
    for (const sqltest::Case& c : sqltest::loadCases(QStringLiteral("cases.txt")))
        out << c.input;
    // Up to five statements are taken from each script, so the pool also holds inputs that are not
    // in the case table.
    out << sqltest::fixtureStatements(QStringLiteral("schema.sql")).mid(0, 5);
    out << sqltest::fixtureStatements(QStringLiteral("data.sql")).mid(0, 5);
    return out;
}

QStringList foundInputs()
{
    const QString text = QString::fromUtf8(
        qeltest::readAll(qeltest::sourceDir() + QStringLiteral("/components/sql/fixtures/fuzz-found.txt")));
    QStringList out;
    // Each line is one input, so an input containing a line break cannot be kept here. Only a # in
    // the first column marks a comment, and the line is added untrimmed because spaces at its ends
    // may matter.
    for (const QString& line : text.split(u'\n'))
        if (!line.startsWith(u'#') && !line.trimmed().isEmpty())
            out << line;
    return out;
}

// Keywords carry their own spaces so that they stay separate words wherever they land. Brackets,
// quotes and calls are often left open on purpose, and some numbers lie at or past the limits of
// the integer types.
const QStringList kTokens = {
    QStringLiteral("("), QStringLiteral(")"), QStringLiteral("'"), QStringLiteral("\""), QStringLiteral("["),
    QStringLiteral("]"), QStringLiteral("#"), QStringLiteral("`"), QStringLiteral(","), QStringLiteral("."),
    QStringLiteral(";"), QStringLiteral("*"), QStringLiteral("%"), QStringLiteral("&"), QStringLiteral("\\"),
    QStringLiteral(" AND "), QStringLiteral(" OR "), QStringLiteral(" NOT "), QStringLiteral(" SELECT "),
    QStringLiteral(" FROM "), QStringLiteral(" WHERE "), QStringLiteral(" UNION "), QStringLiteral(" IN "),
    QStringLiteral(" LIKE "), QStringLiteral(" IS NULL"), QStringLiteral(" BETWEEN "), QStringLiteral(" EXCL "),
    QStringLiteral(" CASE WHEN "), QStringLiteral(" END "), QStringLiteral(" TOP 3 "), QStringLiteral(" GROUP BY "),
    QStringLiteral(" ORDER BY "), QStringLiteral(" INNER JOIN "), QStringLiteral(" ON "), QStringLiteral(" AS "),
    QStringLiteral("IIf("), QStringLiteral("Format("), QStringLiteral("DateAdd('m', "), QStringLiteral("Mid("),
    QStringLiteral("CAST("), QStringLiteral(" AS int)"), QStringLiteral("Count(*)"), QStringLiteral("Null"),
    QStringLiteral("#1/2/2003#"), QStringLiteral("'x''y'"), QStringLiteral("N'õ'"), QStringLiteral("1e308"),
    QStringLiteral("-2147483648"), QStringLiteral("99999999999999999999"), QStringLiteral("0.5"),
    QStringLiteral("Name"), QStringLiteral("ID"), QStringLiteral("A."), QStringLiteral("GRArticle"),
    QStringLiteral("[x y]"), QStringLiteral("õ"), QStringLiteral("\u00A0"), QStringLiteral("\t"), QStringLiteral("\n"),
    QStringLiteral("--"), QStringLiteral("/*"), QStringLiteral("?"), QStringLiteral("@"), QStringLiteral("$"),
    // The forms of dates, patterns, TOP, names and chains.
    QStringLiteral(" ESCAPE '!'"), QStringLiteral(" WITH TIES "), QStringLiteral("EOMONTH("), QStringLiteral(", 104)"),
    QStringLiteral("CONVERT(varchar(10), "), QStringLiteral("CONVERT(datetime, "), QStringLiteral(" AS date)"),
    QStringLiteral(" AS time)"), QStringLiteral("DateValue("), QStringLiteral("'20090105'"), QStringLiteral("dbo."),
    QStringLiteral("[dbo]."), QStringLiteral("x.dbo."), QStringLiteral("IsCertified * "), QStringLiteral(" OR ID = 1"),
    QStringLiteral(" AND ID <> 2"), QStringLiteral(" & Null"), QStringLiteral(" + 1"),
};

// All choices come from the caller's generator, so adding a step or drawing one more number
// changes every later input of a run with the same seed.
QString mutate(const QString& input, const QStringList& pool, std::mt19937& rng)
{
    QString s = input;
    const int steps = 1 + int(rng() % 2);
    for (int k = 0; k < steps; ++k) {
        // The length is taken again in each round, as the round before may have changed it.
        const int n = int(s.size());
        // For a text of 5 characters, at() gives 0 to 4, a character that exists, and at(1) gives
        // 0 to 5, which includes the position after the last one. An empty text gives 0 instead of
        // a remainder by zero.
        auto at = [&](int extra = 0) { return n + extra > 0 ? int(rng() % uint32_t(n + extra)) : 0; };
        switch (rng() % 7) {
        case 0: {   // cut a span
            const int p = at();
            // A span that runs past the end is cut short by remove, so the length needs no check.
            s.remove(p, 1 + int(rng() % 6));
            break;
        }
        case 1:   // put in a token
            s.insert(at(1), kTokens[int(rng() % uint32_t(kTokens.size()))]);
            break;
        case 2: {   // repeat a span
            const int p = at();
            // The span is copied out before it is inserted. With "abcdef", position 2 and length
            // 3, the result is "abcdecdef".
            s.insert(p, s.mid(p, 1 + int(rng() % 12)));
            break;
        }
        case 3:   // cut the end off
            // The position may equal the length, in which case the text stays whole.
            s.truncate(at(1));
            break;
        case 4: {   // splice with another input
            // The start of this text is joined to the tail of another, which may be the same
            // input. An empty other text is tested first, since a remainder by its size would
            // divide by zero.
            const QString& other = pool[int(rng() % uint32_t(pool.size()))];
            s = s.left(at(1)) + other.mid(other.isEmpty() ? 0 : int(rng() % uint32_t(other.size())));
            break;
        }
        case 5: {   // an odd character
            static const char16_t odd[] = {u'\'', u'"', u'#', u'[', u']', u'(', u')', u'0', u'\\', u'\u00f5', u'\u2028', u'\0'};
            // An empty text has no character to replace. The replacement keeps the length, and it
            // may put a zero character in the middle of the text.
            if (n > 0)
                s[at()] = QChar(odd[rng() % (sizeof odd / sizeof odd[0])]);
            break;
        }
        default: {   // swap two words
            QStringList words = s.split(u' ');
            // Texts of one or two words are left alone. The two positions may also coincide, which
            // changes nothing.
            if (words.size() > 2) {
                const int a = int(rng() % uint32_t(words.size()));
                const int b = int(rng() % uint32_t(words.size()));
                words.swapItemsAt(a, b);
                s = words.join(u' ');
            }
            break;
        }
        }
    }
    // Repeats and splices can make a text grow, so the result is cut to 4000 characters to bound
    // the work on one input.
    return s.left(4000);
}

// Faults are collected instead of failing at the first one, so a single run shows them together
// with the inputs that caused them.
struct Outcome {
    int translated = 0;   // inputs that some reading translated
    int refused = 0;      // inputs that every reading refused
    QStringList faults;
};

// Everything one input goes through; only qel::Error may come out.
void exercise(const QString& text, sqltest::SqliteDb& db, Outcome& out)
{
    // The values stand in the order of the names in fields below, so the index found there selects
    // the right one. A value of each kind is present, and Notes is null so that conditions also
    // meet a null.
    static const std::vector<Variant> row = {Variant(1), Variant("Õun"), Variant("A1"), Variant(Currency{125000}),
                                             Variant(1.5), Variant::fromDate(39877.5), Variant(true), Variant(1),
                                             Variant::null()};
    static const QStringList fields = {QStringLiteral("ID"),  QStringLiteral("Name"),   QStringLiteral("Code"),
                                       QStringLiteral("Amount"), QStringLiteral("Qty"), QStringLiteral("DocDate"),
                                       QStringLiteral("IsCertified"), QStringLiteral("Type"), QStringLiteral("Notes")};
    bool any = false;
    // Each input is read in both dialects and in three ways, whatever kind of text it started as;
    // a refusal by one reading does not stop the others.
    for (const Dialect d : {Dialect::Jet, Dialect::TSql}) {
        // The flag any is set only when the whole function returns. A qel::Error is a proper
        // refusal and leaves no trace, while any other exception becomes a fault together with the
        // input.
        auto guarded = [&](const char* what, const std::function<void()>& fn) {
            try {
                fn();
                any = true;
            } catch (const qel::Error&) {
            } catch (const std::exception& e) {
                out.faults << QStringLiteral("%1 threw %2: %3").arg(QLatin1String(what), QString::fromUtf8(e.what()), text);
            } catch (...) {
                out.faults << QStringLiteral("%1 threw something unknown: %2").arg(QLatin1String(what), text);
            }
        };
        guarded("statement", [&] {
            const Statement s = Statement::parse(text, d);
            // The first three results are dropped; these calls only show what they throw, with and
            // without the catalog. A qel::Error from one of them ends this reading before SQLite
            // is reached.
            s.toSql(Target::PostgreSQL);
            s.toSql(Target::SQLite);
            s.toSql(Target::PostgreSQL, &sqltest::catalog());
            const Emitted e = s.toSql(Target::SQLite, &sqltest::catalog());
            // A mutated statement may still write to the tables, and the connection is shared by
            // all inputs. ROLLBACK TO undoes the changes but keeps the savepoint open, so RELEASE
            // is needed as well, or savepoints would pile up.
            db.exec(QStringLiteral("SAVEPOINT fuzz"));
            const QString r = db.probe(e);
            db.exec(QStringLiteral("ROLLBACK TO fuzz"));
            db.exec(QStringLiteral("RELEASE fuzz"));
            // Only errors in the form of the SQL, or a column that does not exist, count as
            // faults. Others, such as a missing table, can follow from the damaged input itself
            // and are passed over.
            if (r.startsWith(QLatin1String("prepare:")) && (r.contains(QLatin1String("syntax error"))
                                                           || r.contains(QLatin1String("unrecognized token"))
                                                           || r.contains(QLatin1String("incomplete input"))
                                                           || r.contains(QLatin1String("no such column"))))
                out.faults << QStringLiteral("SQLite refuses the translation (%1): %2 => %3").arg(r, text, e.text);
        });
        guarded("condition", [&] {
            const Condition c = Condition::parse(text, d);
            c.toSql(Target::PostgreSQL, &sqltest::catalog(), QStringLiteral("EvalRows"));
            const Emitted e = c.toSql(Target::SQLite, &sqltest::catalog(), QStringLiteral("EvalRows"));
            // An input without a condition gives empty text, and a WHERE with nothing after it
            // would be a syntax error made by the test.
            if (!e.text.isEmpty()) {
                // The copy keeps whatever else was emitted with the condition, and only its text
                // is wrapped in a query. The query just reads, so no savepoint is taken.
                Emitted probe = e;
                probe.text = QStringLiteral("SELECT ID FROM \"EvalRows\" WHERE ") + e.text;
                const QString r = db.probe(probe);
                if (r.startsWith(QLatin1String("prepare:")) && (r.contains(QLatin1String("syntax error"))
                                                               || r.contains(QLatin1String("no such column"))))
                    out.faults << QStringLiteral("SQLite refuses the condition (%1): %2 => %3").arg(r, text, e.text);
            }
            // The lookup is exact in case, unlike the one in the evaluator tests: "id" gives -1
            // and is refused. That refusal also keeps this reading from counting as translated,
            // even though SQLite took the condition.
            const Evaluator ev(c, [&](const QString& name) { return int(fields.indexOf(name)); });
            ev.value(row);
        });
        // Sort orders are only translated and never sent to SQLite.
        guarded("order", [&] {
            const OrderBy o = OrderBy::parse(text, d);
            o.toSql(Target::SQLite, &sqltest::catalog(), QStringLiteral("EvalRows"));
            o.toSql(Target::PostgreSQL);
        });
    }
    // Each input counts once, not once per reading: a text refused as a statement but accepted as
    // an order in one dialect is translated.
    ++(any ? out.translated : out.refused);
}

TEST(SqlFuzz, KeptInputsStayHandled)
{
    // All kept inputs run on one database, as they do in the random test.
    sqltest::SqliteDb db;
    Outcome out;
    for (const QString& input : foundInputs())
        exercise(input, db, out);
    EXPECT_TRUE(out.faults.isEmpty()) << out.faults.join(u'\n').toStdString();
}

TEST(SqlFuzz, MutatedExamplesRaiseOnlyErrors)
{
    sqltest::SqliteDb db;
    const QStringList pool = seeds();
    // QEL_SQL_FUZZ_SEED and QEL_SQL_FUZZ_ITERATIONS explore further by hand.
    const uint32_t seed = qEnvironmentVariableIsSet("QEL_SQL_FUZZ_SEED")
        ? uint32_t(qEnvironmentVariableIntValue("QEL_SQL_FUZZ_SEED"))
        : 20240611u;
    std::mt19937 rng(seed);
    const int iterations = qEnvironmentVariableIntValue("QEL_SQL_FUZZ_ITERATIONS") > 0
        ? qEnvironmentVariableIntValue("QEL_SQL_FUZZ_ITERATIONS")
        : 10000;
    Outcome out;
    // The same generator picks the input and mutates it, so one input from the middle of a run
    // cannot be made again without the draws before it.
    for (int i = 0; i < iterations; ++i)
        exercise(mutate(pool[int(rng() % uint32_t(pool.size()))], pool, rng), db, out);
    // Only the first 20 faults are printed, as one mistake can show up in a great many inputs.
    EXPECT_TRUE(out.faults.isEmpty()) << out.faults.mid(0, 20).join(u'\n').toStdString();
    // The mutations must reach the translation, not only the lexer.
    EXPECT_GT(out.translated, iterations / 20);
    // With 10000 iterations, more than 500 inputs must be translated and more than 2000 refused.
    // The second limit shows that the mutations really damage the examples; both are shares, so
    // they hold for other run lengths too.
    EXPECT_GT(out.refused, iterations / 5);
}

}  // namespace
