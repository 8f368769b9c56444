// The function table: one row per function of the source dialects, with its
// names, the type of its value, how each target writes it, its value in
// memory and the function SQLite calls for it. A new function is one row
// here (and its Fn in ast.h); see "How to add a SQL function" in
// docs/architecture.md.
#include "components/sql/functions.h"

#include "components/sql/emitter.h"
#include "components/sql/runtime.h"
#include "components/sql/treeutil.h"

#include "platform/error.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace qel::sql::detail {

namespace {

// Fn::Max has to stay the last enumerator, because the table is an array indexed by the
// enumerator's number; an Fn placed behind Max would fall outside it.
constexpr std::size_t kFnCount = std::size_t(Fn::Max) + 1;

// Bits for the table's date arguments. They count the arguments of the qel_* function, not those
// of the source call: qel_dateadd has the interval at 0, so its date is Arg2 although the
// evaluation finds it in a[1].
constexpr uint8_t Arg0 = 1u;
constexpr uint8_t Arg1 = 2u;
constexpr uint8_t Arg2 = 4u;

// ------------------------------------------------------------ calls reshaped by dialect and arity

// ISNULL(x, y) is T-SQL's Coalesce; ISNULL(x) the test.
void isNullWithDefault(Expr& e, const FnSource&)
{
    // The arguments stay as they are, since Coalesce takes them in the same order. With one
    // argument the Fn stays IsNullFn, whose writer and evaluation look at the first argument
    // alone. The argument count decides here, not the dialect.
    if (e.args.size() == 2)
        e.fn = Fn::Coalesce;
}

// T-SQL's LEN leaves trailing blanks out.
void lenOfTSql(Expr& e, const FnSource& src)
{
    // LenTrim's row has no spelling, so functionByName never returns it; the parser's LEN row gets
    // there through this switch.
    if (src.dialect == Dialect::TSql)
        e.fn = Fn::LenTrim;
}

// T-SQL's ISNUMERIC answers 1 or 0.
void isNumericOfTSql(Expr& e, const FnSource& src)
{
    // The flag travels with the expression: both writers of IsNumeric read it, and the evaluation
    // reads its counterpart in FnArgs.
    if (src.dialect == Dialect::TSql)
        e.intResult = true;
}

// Jet's ROUND takes one or two arguments; T-SQL's two, or three with a
// third of 0 (no truncation), and rounds half away from zero.
void roundByDialect(Expr& e, const FnSource& src)
{
    // One ROUND row accepts 1 to 3 arguments for both dialects, so the exact count can be checked
    // only here, where the dialect is known.
    const std::size_t n = e.args.size();
    if (src.dialect != Dialect::TSql) {
        if (n == 3)
            syntaxError(src.text, e.pos, QStringLiteral("Wrong number of arguments"));
        return;
    }
    if (n < 2)
        syntaxError(src.text, e.pos, QStringLiteral("Wrong number of arguments"));
    if (n == 3) {
        const Expr& f = *e.args[2];
        // The third argument must be known while translating, so anything but a literal is
        // refused. The fallback of 1 makes a literal without a numeric value fail as well:
        // ROUND(x, 2, 0) passes, ROUND(x, 2, 1) does not.
        if (f.kind != ExprKind::Literal || f.value.toDoubleOr(1) != 0)
            translateFail(err::NotSupported, QStringLiteral("ROUND with truncation is not supported"), src.nextPos);
        // The 0 has done its work and must go: the writers pass on the arguments they find, and a
        // third one would end up in the SQL as an extra argument.
        e.args.pop_back();
    }
    // A RoundAway made here has exactly two arguments, which postgresRoundAway needs, as it writes
    // the comma before the decimals unconditionally.
    e.fn = Fn::RoundAway;
}

// Arguments become (start, text, search): CHARINDEX(search, text [, start])
// is reordered, a call without a start starts at 1.
void inStrArguments(Expr& e, const FnSource& src)
{
    // INSTR and CHARINDEX share a row, so the spelling used in the source tells the argument
    // orders apart. The row demands at least two arguments, which makes the swap possible.
    if (qstrcmp(src.spelling.name, "CHARINDEX") == 0) {
        std::swap(e.args[0], e.args[1]);
        // Moves the start from last to first. CHARINDEX('b', 'abc', 2) is ('abc', 'b', 2) after
        // the swap and (2, 'abc', 'b') after the rotation.
        if (e.args.size() == 3)
            std::rotate(e.args.begin(), e.args.begin() + 2, e.args.end());
    }
    // INSTR('abc', 'b') becomes (1, 'abc', 'b'). From here on there are three arguments, as inStr,
    // inStrValue and qel_instr expect without checking again.
    if (e.args.size() == 2)
        e.args.insert(e.args.begin(), makeLiteral(Variant(1), e.pos));
}

}  // namespace

// The rows are written here, inside a friend of Emitter: a row's writing
// composes the emitter's parts (put, expr, asText, the target's datePart ...).
struct FnWriters {
    using Row = FnRow;
    using W = Emitter;

    // ------------------------------------------------------------ writings both targets share

    static void iif(W& w, const Expr& e)
    {
        // A condition that is Null takes the ELSE branch in SQL's CASE; the evaluation in the
        // table agrees by treating an unknown truth as false.
        const auto& a = e.args;
        w.put(QStringLiteral("CASE WHEN "));
        w.condition(*a[0], POr);
        w.put(QStringLiteral(" THEN "));
        w.expr(*a[1], POr);
        w.put(QStringLiteral(" ELSE "));
        w.expr(*a[2], POr);
        w.put(QStringLiteral(" END"));
    }

    static void nz(W& w, const Expr& e)
    {
        const auto& a = e.args;
        w.put(QStringLiteral("COALESCE("));
        w.expr(*a[0], POr);
        w.put(QStringLiteral(", "));
        // A missing default depends on the type of the value tested: an empty text for text, 0 for
        // anything else. That keeps both arguments of COALESCE comparable for text and numbers.
        if (a.size() > 1)
            w.expr(*a[1], POr);
        else
            w.put(a[0]->type == ValueType::Text ? QStringLiteral("''") : QStringLiteral("0"));
        w.put(u')');
    }

    static void isNull(W& w, const Expr& e)
    {
        // The operand is asked for at PConcat and not at POr, because IS NULL follows it directly:
        // a OR b would otherwise read as a OR (b IS NULL). The outer parentheses protect the test
        // from the operators around it.
        w.put(u'(');
        w.expr(*e.args[0], PConcat);
        w.put(QStringLiteral(" IS NULL)"));
    }

    static void coalesce(W& w, const Expr& e)
    {
        const auto& a = e.args;
        w.put(QStringLiteral("COALESCE("));
        // Also serves T-SQL's ISNULL(x, y), which isNullWithDefault has turned into this function.
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (i)
                w.put(QStringLiteral(", "));
            w.expr(*a[i], POr);
        }
        w.put(u')');
    }

    static void cstr(W& w, const Expr& e)
    {
        // Text needs no conversion and is written as it is; other types go through the emitter's
        // cstr, which knows the target.
        if (e.args[0]->type == ValueType::Text)
            w.expr(*e.args[0], POr);
        else
            w.cstr(*e.args[0]);
    }

    // Format(value) is CStr; Format(value, format) the target's formatting.
    static void format(W& w, const Expr& e, FnEmit withFormat)
    {
        // The one-argument form never reaches withFormat, so sqliteFormat and postgresFormat can
        // read a[1] without looking at the count.
        if (e.args.size() == 1)
            w.cstr(*e.args[0]);
        else
            withFormat(w, e);
    }

    // Inside this struct the name hides the namespace's function of the same name, so the
    // evaluations in the table have to call detail::datePart. The same goes for dateAdd and
    // dateDiff below.
    static void datePart(W& w, const Expr& e, Interval iv) { w.datePart(iv, *e.args[0]); }

    static void dateAdd(W& w, const Expr& e)
    {
        const auto& a = e.args;
        // The interval is written into the SQL as the enumerator's number, for both targets, so
        // the called function must use the same numbering. Reordering Interval changes what the
        // number means there.
        w.put(QStringLiteral("qel_dateadd(%1, ").arg(int(e.interval)));
        w.expr(*a[0], POr);
        w.put(QStringLiteral(", "));
        w.dateArg(*a[1]);
        w.put(u')');
    }

    static void dateDiff(W& w, const Expr& e)
    {
        const auto& a = e.args;
        // As in dateAdd the interval comes first as a number, which puts the dates at positions 1
        // and 2 of qel_datediff; the row's Arg1 | Arg2 says the same.
        w.put(QStringLiteral("qel_datediff(%1, ").arg(int(e.interval)));
        w.dateArg(*a[0]);
        w.put(QStringLiteral(", "));
        w.dateArg(*a[1]);
        w.put(u')');
    }

    // length(x), or with `trimmed` length(rtrim(x, ' ')).
    static void length(W& w, const Expr& e, bool trimmed)
    {
        // The argument is taken as text, so a number counts the characters of its written form.
        // 'ab' followed by two blanks gives 4 for Len and 2 when trimmed; blanks in front count in
        // both.
        w.put(QStringLiteral("length("));
        if (trimmed)
            w.put(QStringLiteral("rtrim("));
        w.asText(*e.args[0]);
        if (trimmed)
            w.put(QStringLiteral(", ' ')"));
        w.put(u')');
    }

    static void inStr(W& w, const Expr& e)
    {
        const auto& a = e.args;
        // Relies on inStrArguments having run: the arguments are start, text, search, and a[2]
        // exists whatever the source call left out.
        w.put(QStringLiteral("qel_instr("));
        w.expr(*a[0], POr);
        w.put(QStringLiteral(", "));
        w.asText(*a[1]);
        w.put(QStringLiteral(", "));
        w.asText(*a[2]);
        w.put(u')');
    }

    // name(x, ' '): the trims take off blanks only.
    static void trim(W& w, const Expr& e, const char* name)
    {
        // The name comes from the table because the targets differ: trimming both ends is trim on
        // SQLite and btrim on PostgreSQL, each taking the characters to remove as second argument.
        w.put(QLatin1String(name));
        w.put(u'(');
        w.asText(*e.args[0]);
        w.put(QStringLiteral(", ' ')"));
    }

    static void replace(W& w, const Expr& e)
    {
        const auto& a = e.args;
        // The evaluation replaces without regard to case, which the built-in replace of SQLite and
        // PostgreSQL does not do; hence a function of our own on both targets.
        w.put(QStringLiteral("qel_replace("));
        w.asText(*a[0]);
        w.put(QStringLiteral(", "));
        w.asText(*a[1]);
        w.put(QStringLiteral(", "));
        w.asText(*a[2]);
        w.put(u')');
    }

    // name([DISTINCT] x); Min and Max of a text expression compare without
    // regard to case; on PostgreSQL Sum, Avg, Min and Max of Yes/No values
    // count them as numbers.
    static void aggregate(W& w, const Expr& e, const char* name, Target target)
    {
        // The order of the cases below matters: a star has no value to convert, so it is handled
        // first. PostgreSQL has no sum, avg, min or max over boolean, so those get a cast to
        // integer, while count accepts any type and needs none.
        const Expr& x = *e.args[0];
        w.put(QLatin1String(name));
        w.put(u'(');
        if (e.distinct)
            w.put(QStringLiteral("DISTINCT "));
        if (x.kind == ExprKind::Star)
            w.put(u'*');
        else if ((e.fn == Fn::Min || e.fn == Fn::Max) && x.type == ValueType::Text && !x.plainColumn)
            w.caselessArgument(x);
        else if (target == Target::PostgreSQL && x.type == ValueType::Boolean && e.fn != Fn::Count)
            w.castAs(x, "integer");
        else
            w.expr(x, POr);
        w.put(u')');
    }

    // ------------------------------------------------------------ SQLite's writings

    static void sqliteFormat(W& w, const Expr& e)
    {
        const auto& a = e.args;
        // SQLite's own values do not tell a date or a currency from a plain number, so the value's
        // ValueType goes along as a third argument. The 2 in the row's qel_format entry is the
        // position of that argument, counted from 0.
        w.put(QStringLiteral("qel_format("));
        w.expr(*a[0], POr);
        w.put(QStringLiteral(", "));
        w.expr(*a[1], POr);
        w.put(QStringLiteral(", %1)").arg(int(a[0]->type)));
    }

    static void sqliteRound(W& w, const Expr& e)
    {
        w.put(QStringLiteral("qel_round("));
        // qel_round takes three arguments here: value, decimals and the flag for rounding away
        // from zero. Round(x) becomes qel_round(x, 0, 0), and T-SQL's ROUND(x, 2) becomes
        // qel_round(x, 2, 1).
        w.args(e);
        if (e.args.size() == 1)
            w.put(QStringLiteral(", 0"));
        w.put(e.fn == Fn::RoundAway ? QStringLiteral(", 1)") : QStringLiteral(", 0)"));
    }

    static void sqliteIsNumeric(W& w, const Expr& e)
    {
        w.put(QStringLiteral("qel_isnumeric("));
        w.expr(*e.args[0], POr);
        // Tells the function whether to answer 1 or 0 or a truth value. The row's qel_isnumeric
        // entry names position 1 for this flag and has -1 in the place of the type argument, which
        // this call does not write.
        w.put(QStringLiteral(", %1)").arg(e.intResult ? 1 : 0));
    }

    // Sums of currency are rounded to the 4 decimals the type keeps.
    static void sqliteSum(W& w, const Expr& e)
    {
        // SQLite adds fractions as doubles, so a sum may carry a tail such as 0.30000000000000004;
        // rounding the finished sum gives 0.3. It has to enclose the aggregate, since rounding the
        // single values would leave the tail of the addition.
        const bool currency = e.args[0]->type == ValueType::Currency;
        if (currency)
            w.put(QStringLiteral("round("));
        aggregate(w, e, "sum", Target::SQLite);
        if (currency)
            w.put(QStringLiteral(", 4)"));
    }

    // ------------------------------------------------------------ PostgreSQL's writings

    static void postgresCInt(W& w, const Expr& e)
    {
        // After qel_clng the cast to smallint supplies the range of an Integer: PostgreSQL raises
        // an error for a result outside -32768 to 32767.
        w.put(QStringLiteral("CAST("));
        w.fn("qel_clng", e);
        w.put(QStringLiteral(" AS smallint)"));
    }

    static void postgresCDate(W& w, const Expr& e)
    {
        // A value that is already a date is written unchanged; other types are converted by
        // qel_cdate.
        if (e.args[0]->type == ValueType::Date)
            w.expr(*e.args[0], POr);
        else
            w.fn("qel_cdate", e);
    }

    static void postgresFormat(W& w, const Expr& e)
    {
        const auto& a = e.args;
        // The format is translated into a to_char pattern while the SQL is written, so its text
        // must be known now; a column or a computed format cannot be translated this way.
        if (a[1]->kind != ExprKind::Literal || a[1]->value.kind() != Variant::Kind::String)
            translateFail(err::NotSupported, QStringLiteral("Format needs a constant format on PostgreSQL"), e.pos);
        bool date = false;
        bool percent = false;
        // Has to come before the value is written: the call sets date and percent, and they decide
        // how the first argument of to_char looks.
        const QString pattern = postgresFormatPattern(a[1]->value.stringRef(), date, percent);
        w.put(QStringLiteral("to_char("));
        if (date) {
            w.dateArg(*a[0]);
        } else {
            // to_char is overloaded by type, so the cast settles on the numeric one.
            w.castAs(*a[0], "numeric");
            // to_char does not scale for a percent format, so the value is multiplied here: 0.25
            // is handed over as 25.
            if (percent)
                w.put(QStringLiteral(" * 100"));
        }
        w.put(QStringLiteral(", "));
        // The flag is raised for this one parameter, so that to_char gets a pattern of a definite
        // text type, and then put back to what it was; left on, it would change how later
        // parameters are written.
        const bool saved = w.m_castTextParams;
        w.m_castTextParams = true;
        w.param(Variant(pattern), false);
        w.m_castTextParams = saved;
        w.put(u')');
    }

    static void postgresDateValue(W& w, const Expr& e)
    {
        // Truncating to the day leaves midnight and keeps the timestamp type, matching dayOrTime
        // with day set.
        w.put(QStringLiteral("date_trunc('day', "));
        w.dateArg(*e.args[0]);
        w.put(u')');
    }

    static void postgresTimeValue(W& w, const Expr& e)
    {
        // The time is added to 1899-12-30, day zero of the source's dates, because the result must
        // still be a date value: 2024-05-01 14:30 becomes 1899-12-30 14:30.
        w.put(QStringLiteral("(TIMESTAMP '1899-12-30' + CAST("));
        w.dateArg(*e.args[0]);
        w.put(QStringLiteral(" AS time))"));
    }

    // EOMONTH(date [, months]): the month's first day, plus a month, less a day.
    static void postgresEndOfMonth(W& w, const Expr& e)
    {
        // Starting from the first of the month keeps short months from shifting the result.
        // EOMONTH of 2024-01-31 with 1 month: 2024-01-01, plus 1 + 1 months is 2024-03-01, less a
        // day is 2024-02-29.
        const auto& a = e.args;
        w.put(QStringLiteral("(date_trunc('month', "));
        w.dateArg(*a[0]);
        if (a.size() > 1) {
            w.put(QStringLiteral(") + ("));
            // Asked for at PAdd because + 1 follows; an expression that binds more loosely would
            // otherwise take the 1 into its last operand.
            w.expr(*a[1], PAdd);
            w.put(QStringLiteral(" + 1) * INTERVAL '1 month' - INTERVAL '1 day')"));
        } else {
            w.put(QStringLiteral(") + INTERVAL '1 month' - INTERVAL '1 day')"));
        }
    }

    // left(text, n), right(text, n), substr(text, start [, n]).
    static void postgresPart(W& w, const Expr& e, const char* name)
    {
        // The first argument is forced to text, since these functions work on text and the source
        // may pass a number. The rest is written from index 1 on, so Mid's optional length needs
        // no case of its own.
        w.put(QLatin1String(name));
        w.put(u'(');
        w.asText(*e.args[0]);
        w.put(QStringLiteral(", "));
        w.args(e, 1);
        w.put(u')');
    }

    static void postgresRoundAway(W& w, const Expr& e)
    {
        // PostgreSQL has round with a number of decimals for numeric but not for double precision,
        // so the cast is needed. Rounding numeric also takes halves away from zero, as T-SQL does.
        w.put(QStringLiteral("round(CAST("));
        w.expr(*e.args[0], POr);
        w.put(QStringLiteral(" AS numeric), "));
        w.args(e, 1);
        w.put(u')');
    }

    static void postgresIsNumeric(W& w, const Expr& e)
    {
        // The function yields a boolean on PostgreSQL; the cast turns it into the 1 or 0 that
        // T-SQL expects.
        if (e.intResult)
            w.put(QStringLiteral("CAST("));
        w.textFn("qel_isnumeric", *e.args[0]);
        if (e.intResult)
            w.put(QStringLiteral(" AS integer)"));
    }

    // ------------------------------------------------------------ values in memory

    static Variant absIntFix(const FnArgs& a, Fn fn)
    {
        // Whole numbers, currency and the rest are handled apart so that the first two never pass
        // through a double. Int and Fix return a whole number unchanged. Abs widens to 64 bits
        // first, since the absolute value of -2147483648 does not fit in 32. A Boolean is left to
        // the last case.
        const Variant& v = a[0];
        if (isIntegral(v.kind()) && v.kind() != Variant::Kind::Boolean)
            return fn == Fn::Abs ? fromInt64(std::llabs(int64_t(v.toLong()))) : v;
        // Works on the scaled integer behind the currency, so the four decimals stay exact.
        if (v.kind() == Variant::Kind::Currency) {
            const int64_t raw = v.toCurrency().raw;
            if (fn == Fn::Abs)
                return Variant::fromCurrencyRaw(raw < 0 ? -raw : raw);
            // Integer division cuts towards zero, which is what Fix wants; Int must go down, so a
            // negative amount with a fraction loses one more. For -2.5 the raw value is -25000:
            // Fix gives -2, Int gives -3.
            int64_t whole = raw / Currency::Scale;
            if (fn == Fn::Int && raw < 0 && raw % Currency::Scale != 0)
                --whole;
            return Variant::fromCurrencyRaw(whole * Currency::Scale);
        }
        // Same difference for doubles: Int(-2.5) is floor, -3, and Fix(-2.5) is trunc, -2.
        const double d = numberOf(v);
        return Variant(fn == Fn::Abs ? std::fabs(d) : fn == Fn::Int ? std::floor(d) : std::trunc(d));
    }

    static Variant round(const FnArgs& a, bool halfEven)
    {
        // A call without decimals rounds to a whole number.
        const int decimals = a.size() > 1 ? int(a[1].toLong()) : 0;
        const Variant& v = a[0];
        // A whole number has nothing to round unless decimals is negative, and returning it here
        // keeps its kind instead of making it a Double.
        if (isIntegral(v.kind()) && v.kind() != Variant::Kind::Boolean && decimals >= 0)
            return v;
        // halfEven is true for Round and false for RoundAway, the T-SQL form: 2.5 gives 2 for the
        // first and 3 for the second.
        const double r = roundTo(numberOf(v), decimals, halfEven);
        // Currency stays currency. llround removes the small error the double brings when it is
        // scaled back, so 1.23 is stored as exactly 12300.
        if (v.kind() == Variant::Kind::Currency)
            return Variant(Currency{std::llround(r * double(Currency::Scale))});
        return Variant(r);
    }

    static Variant leftRight(const FnArgs& a, bool left)
    {
        const QString s = textOf(a[0]);
        const int32_t n = a[1].toLong();
        // Must be caught here, because QString::left and right take a negative count as the whole
        // string. A count beyond the end needs no check; it also gives the whole text.
        if (n < 0)
            runtimeFail(qel::err::InvalidProcedureCall, QStringLiteral("Left/Right: negative length"));
        return Variant(left ? s.left(n) : s.right(n));
    }

    static Variant mid(const FnArgs& a)
    {
        const QString s = textOf(a[0]);
        // The source counts characters from 1, QString from 0, hence start - 1 below: Mid('abcd',
        // 2, 2) is s.mid(1, 2), 'bc'. A start behind the end gives an empty text, not an error.
        const int32_t start = a[1].toLong();
        if (start < 1)
            runtimeFail(qel::err::InvalidProcedureCall, QStringLiteral("Mid: the start must be 1 or more"));
        if (a.size() > 2) {
            const int32_t len = a[2].toLong();
            // QString::mid reads a length of -1 as everything up to the end, so negative lengths
            // have to be stopped before the call.
            if (len < 0)
                runtimeFail(qel::err::InvalidProcedureCall, QStringLiteral("Mid: negative length"));
            return Variant(s.mid(start - 1, len));
        }
        return Variant(s.mid(start - 1));
    }

    static Variant inStrValue(const FnArgs& a)
    {
        // Expects the order start, text, search that inStrArguments has set up.
        const int32_t start = a[0].toLong();
        if (start < 1)
            runtimeFail(qel::err::InvalidProcedureCall, QStringLiteral("InStr: the start must be 1 or more"));
        const QString s = textOf(a[1]);
        const QString find = textOf(a[2]);
        // An empty search text may also be found just behind the last character. In 'abc' a start
        // of 4 gives 4 for an empty search and 0 for any other; a start of 5 gives 0 for both.
        if (start > s.size() + (find.isEmpty() ? 1 : 0))
            return Variant(0);
        if (find.isEmpty())
            return Variant(int(start));
        // indexOf counts from 0 and returns -1 when nothing is found, so adding 1 gives both the
        // position counted from 1 and the 0 for no match. Searching 'abc' for 'B' from 1 finds
        // index 1 and returns 2.
        const qsizetype at = s.indexOf(find, start - 1, Qt::CaseInsensitive);
        return Variant(int(at + 1));
    }

    static Variant replaceValue(const FnArgs& a)
    {
        QString s = textOf(a[0]);
        const QString find = textOf(a[1]);
        // QString::replace with an empty search text would insert the replacement around each
        // character; the text has to come back unchanged instead.
        if (find.isEmpty())
            return Variant(s);
        return Variant(s.replace(find, textOf(a[2]), Qt::CaseInsensitive));
    }

    // The date alone (midnight) or the time of day alone (on day zero).
    static Variant dayOrTime(const FnArgs& a, bool day)
    {
        // Splits whole seconds, not the raw date number, so that the day and the time come from
        // the same value.
        const int64_t secs = secondsOf(dateOf(a[0]));
        // Rounding down keeps the time of day between 0 and 86399 also before day zero: -21600
        // seconds is day -1 with 64800 seconds left, which is 18:00. A plain division would give
        // day 0 and a negative time.
        const int64_t days = floorDiv(secs, kSecondsPerDay);
        return Variant::fromDate(day ? linearToOle(double(days))
                                     : linearToOle(double(secs - days * kSecondsPerDay) / double(kSecondsPerDay)));
    }

    static Variant endOfMonth(const FnArgs& a)
    {
        const QDate d = partsOf(dateOf(a[0])).date;
        const int months = a.size() > 1 ? int(a[1].toLong()) : 0;
        // Same path as postgresEndOfMonth: the first of the month, months + 1 further, one day
        // back. With 0 months 2024-02-10 goes to 2024-03-01 and back to 2024-02-29, so leap years
        // need no case.
        const QDate last = QDate(d.year(), d.month(), 1).addMonths(months + 1).addDays(-1);
        // QDate becomes invalid when the months lead outside its range; that is reported as an
        // overflow rather than turned into a date number.
        if (!last.isValid())
            runtimeFail(qel::err::Overflow, QStringLiteral("EOMONTH: the date is out of range"));
        return Variant::fromDate(oleOf(last, 0));
    }

    // ------------------------------------------------------------ the table

    static std::array<Row, kFnCount> build()
    {
        using T = FnType;
        using I = Interval;
        // Columns: Fn, {spellings}, flags, type, firstDate, endDate, SQLite, PostgreSQL, evaluation, SQLite's qel_*
        // (name, argument counts, date arguments, type argument, intResult argument), the parser's reshaping.
        const Row rows[] = {
            {Fn::IIf, {{"IIF", 3, 3}}, FnKeepsNulls, T::BothBranches, 0, 0, iif, iif,
             [](const FnArgs& a) { return truthOf(a[0]).value_or(false) ? a[1] : a[2]; }, {}},
            {Fn::Nz, {{"NZ", 1, 2}}, FnKeepsNulls, T::FirstArg, 0, 0, nz, nz,
             [](const FnArgs& a) { return !a[0].isNull() ? a[0] : a.size() > 1 ? a[1] : Variant(); }, {}},
            {Fn::IsNullFn, {{"ISNULL", 1, 2}}, FnKeepsNulls, T::Boolean, 0, 0, isNull, isNull,
             [](const FnArgs& a) { return Variant(a[0].isNull()); }, {}, isNullWithDefault},
            {Fn::Coalesce, {{"COALESCE", 1, 64}}, FnKeepsNulls, T::AllArgs, 0, 0, coalesce, coalesce,
             [](const FnArgs& a) {
                 // Returns the first value that is not Null with its own kind; no conversion to a
                 // common type takes place here.
                 for (const Variant& v : a.values)
                     if (!v.isNull())
                         return v;
                 // Reached when the arguments are Null throughout. The Null is named, as a
                 // default-built Variant is not used for it here.
                 return Variant::null();
             },
             {}},
            {Fn::CStr, {{"CSTR", 1, 1}}, 0, T::Text, 0, 0, cstr, cstr,
             [](const FnArgs& a) { return Variant(textOf(a[0])); }, {"qel_cstr", 2, 2, 0, 1}},
            {Fn::CLng, {{"CLNG", 1, 1}}, FnNumberArg, T::Integer, 0, 0,
             [](W& w, const Expr& e) { w.fn("qel_clng", e); }, [](W& w, const Expr& e) { w.fn("qel_clng", e); },
             [](const FnArgs& a) {
                 // True counts as -1 in the source dialects, so Booleans are set apart and do not
                 // depend on how toLong treats them.
                 return a[0].kind() == Variant::Kind::Boolean ? Variant(a[0].toBool() ? -1 : 0) : Variant(int(a[0].toLong()));
             },
             {"qel_clng", 1, 1}},
            {Fn::CInt, {{"CINT", 1, 1}}, FnNumberArg, T::Integer, 0, 0, [](W& w, const Expr& e) { w.fn("qel_cint", e); },
             postgresCInt, [](const FnArgs& a) { return Variant::fromInteger(a[0].toInteger()); }, {"qel_cint", 1, 1}},
            {Fn::CDbl, {{"CDBL", 1, 1}}, FnNumberArg, T::Double, 0, 0, [](W& w, const Expr& e) { w.fn("qel_cdbl", e); },
             [](W& w, const Expr& e) { w.castAs(*e.args[0], "double precision"); },
             [](const FnArgs& a) { return Variant(a[0].toDouble()); }, {"qel_cdbl", 1, 1}},
            {Fn::CCur, {{"CCUR", 1, 1}}, FnNumberArg, T::Currency, 0, 0, [](W& w, const Expr& e) { w.fn("qel_ccur", e); },
             [](W& w, const Expr& e) { w.castAs(*e.args[0], "numeric(19,4)"); },
             [](const FnArgs& a) { return Variant(a[0].toCurrency()); }, {"qel_ccur", 1, 1}},
            {Fn::CDate, {{"CDATE", 1, 1}, {"CVDATE", 1, 1}}, 0, T::Date, 0, 0,
             [](W& w, const Expr& e) { w.fn("qel_cdate", e); }, postgresCDate,
             [](const FnArgs& a) { return Variant::fromDate(dateOf(a[0])); }, {"qel_cdate", 1, 1, Arg0}},
            {Fn::CBool, {{"CBOOL", 1, 1}}, 0, T::Boolean, 0, 0, [](W& w, const Expr& e) { w.fn("qel_cbool", e); },
             [](W& w, const Expr& e) { w.textFn("qel_cbool", *e.args[0]); },
             [](const FnArgs& a) { return Variant(a[0].toBool()); }, {"qel_cbool", 1, 1}},
            {Fn::Format, {{"FORMAT", 1, 2}}, 0, T::Text, 0, 0, [](W& w, const Expr& e) { format(w, e, sqliteFormat); },
             [](W& w, const Expr& e) { format(w, e, postgresFormat); },
             [](const FnArgs& a) { return Variant(formatValue(a[0], a.size() > 1 ? textOf(a[1]) : QString())); },
             {"qel_format", 3, 3, 0, 2}},
            {Fn::Year, {{"YEAR", 1, 1}}, 0, T::Integer, 0, 1, [](W& w, const Expr& e) { datePart(w, e, I::Year); },
             [](W& w, const Expr& e) { datePart(w, e, I::Year); },
             [](const FnArgs& a) { return Variant(detail::datePart(I::Year, dateOf(a[0]))); }, {}},
            {Fn::Month, {{"MONTH", 1, 1}}, 0, T::Integer, 0, 1, [](W& w, const Expr& e) { datePart(w, e, I::Month); },
             [](W& w, const Expr& e) { datePart(w, e, I::Month); },
             [](const FnArgs& a) { return Variant(detail::datePart(I::Month, dateOf(a[0]))); }, {}},
            {Fn::Day, {{"DAY", 1, 1}}, 0, T::Integer, 0, 1, [](W& w, const Expr& e) { datePart(w, e, I::Day); },
             [](W& w, const Expr& e) { datePart(w, e, I::Day); },
             [](const FnArgs& a) { return Variant(detail::datePart(I::Day, dateOf(a[0]))); }, {}},
            {Fn::Hour, {{"HOUR", 1, 1}}, 0, T::Integer, 0, 1, [](W& w, const Expr& e) { datePart(w, e, I::Hour); },
             [](W& w, const Expr& e) { datePart(w, e, I::Hour); },
             [](const FnArgs& a) { return Variant(detail::datePart(I::Hour, dateOf(a[0]))); }, {}},
            {Fn::Minute, {{"MINUTE", 1, 1}}, 0, T::Integer, 0, 1, [](W& w, const Expr& e) { datePart(w, e, I::Minute); },
             [](W& w, const Expr& e) { datePart(w, e, I::Minute); },
             [](const FnArgs& a) { return Variant(detail::datePart(I::Minute, dateOf(a[0]))); }, {}},
            {Fn::Second, {{"SECOND", 1, 1}}, 0, T::Integer, 0, 1, [](W& w, const Expr& e) { datePart(w, e, I::Second); },
             [](W& w, const Expr& e) { datePart(w, e, I::Second); },
             [](const FnArgs& a) { return Variant(detail::datePart(I::Second, dateOf(a[0]))); }, {}},
            {Fn::Weekday, {{"WEEKDAY", 1, 1}}, 0, T::Integer, 0, 1,
             [](W& w, const Expr& e) { datePart(w, e, I::Weekday); }, [](W& w, const Expr& e) { datePart(w, e, I::Weekday); },
             [](const FnArgs& a) { return Variant(detail::datePart(I::Weekday, dateOf(a[0]))); }, {}},
            {Fn::DatePart, {{"DATEPART", 2, 2}}, FnInterval, T::Integer, 0, 1,
             [](W& w, const Expr& e) { datePart(w, e, e.interval); }, [](W& w, const Expr& e) { datePart(w, e, e.interval); },
             [](const FnArgs& a) { return Variant(detail::datePart(a.interval, dateOf(a[0]))); },
             {"qel_datepart", 2, 2, Arg1}},
            {Fn::DateAdd, {{"DATEADD", 3, 3}}, FnInterval, T::Date, 1, 2, dateAdd, dateAdd,
             [](const FnArgs& a) { return Variant::fromDate(detail::dateAdd(a.interval, a[0].toDouble(), dateOf(a[1]))); },
             {"qel_dateadd", 3, 3, Arg2}},
            {Fn::DateDiff, {{"DATEDIFF", 3, 3}}, FnInterval, T::Integer, 0, 2, dateDiff, dateDiff,
             [](const FnArgs& a) { return fromInt64(detail::dateDiff(a.interval, dateOf(a[0]), dateOf(a[1]))); },
             {"qel_datediff", 3, 3, Arg1 | Arg2}},
            {Fn::DateSerial, {{"DATESERIAL", 3, 3}}, 0, T::Date, 0, 0,
             [](W& w, const Expr& e) { w.fn("qel_dateserial", e); }, [](W& w, const Expr& e) { w.fn("qel_dateserial", e); },
             [](const FnArgs& a) {
                 // The parts go through toInteger, the same conversion CInt uses, in the order
                 // year, month, day.
                 return Variant::fromDate(dateSerial(a[0].toInteger(), a[1].toInteger(), a[2].toInteger()));
             },
             {"qel_dateserial", 3, 3}},
            {Fn::DateValue, {{"DATEVALUE", 1, 1}}, 0, T::Date, 0, 1,
             [](W& w, const Expr& e) { w.fn("qel_datevalue", e); }, postgresDateValue,
             [](const FnArgs& a) { return dayOrTime(a, true); }, {"qel_datevalue", 1, 1, Arg0}},
            {Fn::TimeValue, {{"TIMEVALUE", 1, 1}}, 0, T::Date, 0, 1,
             [](W& w, const Expr& e) { w.fn("qel_timevalue", e); }, postgresTimeValue,
             [](const FnArgs& a) { return dayOrTime(a, false); }, {"qel_timevalue", 1, 1, Arg0}},
            {Fn::EOMonth, {{"EOMONTH", 1, 2}}, 0, T::Date, 0, 1, [](W& w, const Expr& e) { w.fn("qel_eomonth", e); },
             postgresEndOfMonth, endOfMonth, {"qel_eomonth", 1, 2, Arg0}},
            {Fn::Now, {{"NOW", 0, 0}, {"GETDATE", 0, 0}}, FnVolatile, T::Date, 0, 0,
             [](W& w, const Expr&) { w.put(QStringLiteral("qel_now()")); },
             [](W& w, const Expr&) { w.put(QStringLiteral("LOCALTIMESTAMP")); },
             [](const FnArgs&) { return Variant::fromDateTime(QDateTime::currentDateTime()); }, {"qel_now", 0, 0}},
            {Fn::Date, {{"DATE", 0, 0}}, FnVolatile, T::Date, 0, 0,
             [](W& w, const Expr&) { w.put(QStringLiteral("qel_date()")); },
             [](W& w, const Expr&) { w.put(QStringLiteral("CAST(CURRENT_DATE AS timestamp)")); },
             [](const FnArgs&) { return Variant::fromDate(std::floor(dateFromDateTime(QDateTime::currentDateTime()))); },
             {"qel_date", 0, 0}},
            {Fn::Left, {{"LEFT", 2, 2}}, 0, T::Text, 0, 0, [](W& w, const Expr& e) { w.fn("qel_left", e); },
             [](W& w, const Expr& e) { postgresPart(w, e, "left"); }, [](const FnArgs& a) { return leftRight(a, true); },
             {"qel_left", 2, 2}},
            {Fn::Right, {{"RIGHT", 2, 2}}, 0, T::Text, 0, 0, [](W& w, const Expr& e) { w.fn("qel_right", e); },
             [](W& w, const Expr& e) { postgresPart(w, e, "right"); }, [](const FnArgs& a) { return leftRight(a, false); },
             {"qel_right", 2, 2}},
            {Fn::Mid, {{"MID", 2, 3}, {"SUBSTRING", 3, 3}}, 0, T::Text, 0, 0,
             [](W& w, const Expr& e) { w.fn("qel_mid", e); }, [](W& w, const Expr& e) { postgresPart(w, e, "substr"); },
             mid, {"qel_mid", 2, 3}},
            {Fn::Len, {{"LEN", 1, 1}}, 0, T::Integer, 0, 0, [](W& w, const Expr& e) { length(w, e, false); },
             [](W& w, const Expr& e) { length(w, e, false); },
             [](const FnArgs& a) { return Variant(int(textOf(a[0]).size())); }, {}, lenOfTSql},
            {Fn::LenTrim, {}, 0, T::Integer, 0, 0, [](W& w, const Expr& e) { length(w, e, true); },
             [](W& w, const Expr& e) { length(w, e, true); },
             [](const FnArgs& a) { return Variant(int(trimBlanks(textOf(a[0]), false, true).size())); }, {}},
            {Fn::InStr, {{"INSTR", 2, 3}, {"CHARINDEX", 2, 3}}, 0, T::Integer, 0, 0, inStr, inStr, inStrValue,
             {"qel_instr", 3, 3}, inStrArguments},
            {Fn::UCase, {{"UCASE", 1, 1}, {"UPPER", 1, 1}}, 0, T::Text, 0, 0,
             [](W& w, const Expr& e) { w.textFn("qel_upper", *e.args[0]); },
             [](W& w, const Expr& e) { w.textFn("upper", *e.args[0]); },
             [](const FnArgs& a) { return Variant(textOf(a[0]).toUpper()); }, {"qel_upper", 1, 1}},
            {Fn::LCase, {{"LCASE", 1, 1}, {"LOWER", 1, 1}}, 0, T::Text, 0, 0,
             [](W& w, const Expr& e) { w.textFn("qel_lower", *e.args[0]); },
             [](W& w, const Expr& e) { w.textFn("lower", *e.args[0]); },
             [](const FnArgs& a) { return Variant(textOf(a[0]).toLower()); }, {"qel_lower", 1, 1}},
            {Fn::Trim, {{"TRIM", 1, 1}}, 0, T::Text, 0, 0, [](W& w, const Expr& e) { trim(w, e, "trim"); },
             [](W& w, const Expr& e) { trim(w, e, "btrim"); },
             [](const FnArgs& a) { return Variant(trimBlanks(textOf(a[0]), true, true)); }, {}},
            {Fn::LTrim, {{"LTRIM", 1, 1}}, 0, T::Text, 0, 0, [](W& w, const Expr& e) { trim(w, e, "ltrim"); },
             [](W& w, const Expr& e) { trim(w, e, "ltrim"); },
             [](const FnArgs& a) { return Variant(trimBlanks(textOf(a[0]), true, false)); }, {}},
            {Fn::RTrim, {{"RTRIM", 1, 1}}, 0, T::Text, 0, 0, [](W& w, const Expr& e) { trim(w, e, "rtrim"); },
             [](W& w, const Expr& e) { trim(w, e, "rtrim"); },
             [](const FnArgs& a) { return Variant(trimBlanks(textOf(a[0]), false, true)); }, {}},
            {Fn::Replace, {{"REPLACE", 3, 3}}, 0, T::Text, 0, 0, replace, replace, replaceValue, {"qel_replace", 3, 3}},
            {Fn::Val, {{"VAL", 1, 1}}, 0, T::Double, 0, 0, [](W& w, const Expr& e) { w.textFn("qel_val", *e.args[0]); },
             [](W& w, const Expr& e) { w.textFn("qel_val", *e.args[0]); },
             [](const FnArgs& a) { return Variant(valOf(textOf(a[0]))); }, {"qel_val", 1, 1}},
            {Fn::Abs, {{"ABS", 1, 1}}, FnNumberArg, T::NumberOfFirst, 0, 0, [](W& w, const Expr& e) { w.fn("abs", e); },
             [](W& w, const Expr& e) { w.fn("abs", e); }, [](const FnArgs& a) { return absIntFix(a, Fn::Abs); }, {}},
            {Fn::Int, {{"INT", 1, 1}}, FnNumberArg, T::NumberOfFirst, 0, 0,
             [](W& w, const Expr& e) { w.fn("qel_int", e); }, [](W& w, const Expr& e) { w.fn("floor", e); },
             [](const FnArgs& a) { return absIntFix(a, Fn::Int); }, {"qel_int", 1, 1}},
            {Fn::Fix, {{"FIX", 1, 1}}, FnNumberArg, T::NumberOfFirst, 0, 0,
             [](W& w, const Expr& e) { w.fn("qel_fix", e); }, [](W& w, const Expr& e) { w.fn("trunc", e); },
             [](const FnArgs& a) { return absIntFix(a, Fn::Fix); }, {"qel_fix", 1, 1}},
            // qel_round(x, decimals, awayFromZero) is registered by hand (sqliteext.cpp).
            {Fn::Round, {{"ROUND", 1, 3}}, FnNumberArg, T::NumberOfFirst, 0, 0, sqliteRound,
             [](W& w, const Expr& e) { w.fn("qel_round", e); }, [](const FnArgs& a) { return round(a, true); }, {},
             roundByDialect},
            {Fn::RoundAway, {}, FnNumberArg, T::NumberOfFirst, 0, 0, sqliteRound, postgresRoundAway,
             [](const FnArgs& a) { return round(a, false); }, {}},
            {Fn::IsNumeric, {{"ISNUMERIC", 1, 1}}, 0, T::BooleanOrInteger, 0, 0, sqliteIsNumeric, postgresIsNumeric,
             [](const FnArgs& a) {
                 // A date is ruled out before isNumeric is asked, so a date value never counts as
                 // a number whatever its storage.
                 const bool numeric = a[0].kind() != Variant::Kind::Date && a[0].isNumeric();
                 // The kind of the answer follows the flag isNumericOfTSql sets, so the value in
                 // memory has the same kind as the written SQL.
                 return a.intResult ? Variant(numeric ? 1 : 0) : Variant(numeric);
             },
             {"qel_isnumeric", 2, 2, 0, -1, 1}, isNumericOfTSql},
            {Fn::Count, {{"COUNT", 1, 1}}, FnAggregate, T::Integer, 0, 0,
             [](W& w, const Expr& e) { aggregate(w, e, "count", Target::SQLite); },
             [](W& w, const Expr& e) { aggregate(w, e, "count", Target::PostgreSQL); }, nullptr, {}},
            {Fn::Sum, {{"SUM", 1, 1}}, FnAggregate | FnNumberArg, T::NumberOfFirst, 0, 0, sqliteSum,
             [](W& w, const Expr& e) { aggregate(w, e, "sum", Target::PostgreSQL); }, nullptr, {}},
            {Fn::Avg, {{"AVG", 1, 1}}, FnAggregate | FnNumberArg, T::Double, 0, 0,
             [](W& w, const Expr& e) { aggregate(w, e, "avg", Target::SQLite); },
             [](W& w, const Expr& e) { aggregate(w, e, "avg", Target::PostgreSQL); }, nullptr, {}},
            {Fn::Min, {{"MIN", 1, 1}}, FnAggregate | FnNumberArg, T::FirstArg, 0, 0,
             [](W& w, const Expr& e) { aggregate(w, e, "min", Target::SQLite); },
             [](W& w, const Expr& e) { aggregate(w, e, "min", Target::PostgreSQL); }, nullptr, {}},
            {Fn::Max, {{"MAX", 1, 1}}, FnAggregate | FnNumberArg, T::FirstArg, 0, 0,
             [](W& w, const Expr& e) { aggregate(w, e, "max", Target::SQLite); },
             [](W& w, const Expr& e) { aggregate(w, e, "max", Target::PostgreSQL); }, nullptr, {}},
        };
        // Compares the counts alone, so each Fn must have exactly one row: a row given twice in
        // place of another would still compile.
        static_assert(std::size(rows) == kFnCount, "one row per Fn");
        std::array<Row, kFnCount> byFn{};
        // Rows are placed by their enumerator, so their order in the list above is free and a
        // lookup by Fn is a plain index.
        for (const Row& r : rows)
            byFn[std::size_t(r.fn)] = r;
        return byFn;
    }
};

namespace {

const std::array<FnRow, kFnCount>& table()
{
    // Built at the first call and kept until the program ends. Initialisation of a local static is
    // safe between threads, and the pointers functionByName hands out stay valid because the array
    // never moves.
    static const std::array<FnRow, kFnCount> rows = FnWriters::build();
    return rows;
}

}  // namespace

const FnRow& fnRow(Fn fn)
{
    // Indexes without a range check, so fn must be one of the enumerators up to Fn::Max.
    return table()[std::size_t(fn)];
}

std::span<const FnRow> fnRows()
{
    // A view of the static table in the order of the enumerators; nothing is copied.
    return table();
}

FnName functionByName(const QString& upperName)
{
    // The names are collected once, at the first call, and point into the table instead of copying
    // rows.
    static const QHash<QString, FnName> names = [] {
        QHash<QString, FnName> out;
        // Spelling slots a row does not use have a null name and are skipped, so rows without
        // names, such as LenTrim and RoundAway, cannot be found here. A name must belong to one
        // row only: a second insert would replace the first.
        for (const FnRow& row : table())
            for (const FnSpelling& s : row.spellings)
                if (s.name)
                    out.insert(QString::fromLatin1(s.name), FnName{&row, &s});
        return out;
    }();
    // The lookup is by exact text and the spellings are in capitals, so the caller has to pass
    // upper case. An unknown name gives a default-built FnName.
    return names.value(upperName);
}

Interval intervalFromText(const QString& text)
{
    // Holds the abbreviations of both dialects side by side. Some look alike but differ: y is the
    // day of the year while yy is the year, and m is the month while minutes are n or mi. Inside
    // this function the name hides the table() above.
    static const QHash<QString, Interval> table = {
        {QStringLiteral("yyyy"), Interval::Year},     {QStringLiteral("yy"), Interval::Year},
        {QStringLiteral("year"), Interval::Year},     {QStringLiteral("q"), Interval::Quarter},
        {QStringLiteral("qq"), Interval::Quarter},    {QStringLiteral("quarter"), Interval::Quarter},
        {QStringLiteral("m"), Interval::Month},       {QStringLiteral("mm"), Interval::Month},
        {QStringLiteral("month"), Interval::Month},   {QStringLiteral("y"), Interval::DayOfYear},
        {QStringLiteral("dy"), Interval::DayOfYear},  {QStringLiteral("dayofyear"), Interval::DayOfYear},
        {QStringLiteral("d"), Interval::Day},         {QStringLiteral("dd"), Interval::Day},
        {QStringLiteral("day"), Interval::Day},       {QStringLiteral("w"), Interval::Weekday},
        {QStringLiteral("dw"), Interval::Weekday},    {QStringLiteral("weekday"), Interval::Weekday},
        {QStringLiteral("ww"), Interval::Week},       {QStringLiteral("wk"), Interval::Week},
        {QStringLiteral("week"), Interval::Week},     {QStringLiteral("h"), Interval::Hour},
        {QStringLiteral("hh"), Interval::Hour},       {QStringLiteral("hour"), Interval::Hour},
        {QStringLiteral("n"), Interval::Minute},      {QStringLiteral("mi"), Interval::Minute},
        {QStringLiteral("minute"), Interval::Minute}, {QStringLiteral("s"), Interval::Second},
        {QStringLiteral("ss"), Interval::Second},     {QStringLiteral("second"), Interval::Second},
    };
    // Blanks around the text and its case do not matter, so ' YYYY ' gives Interval::Year. Text
    // that names no interval gives Interval::None, which the caller has to check for.
    return table.value(text.trimmed().toLower(), Interval::None);
}

}  // namespace qel::sql::detail
