/*
 * Evaluates SQL operators, casts, date functions, LIKE patterns and Format strings on Variant
 * values, and writes PostgreSQL patterns for the last two and for the CONVERT styles. Dates arrive
 * as OLE day numbers, whose fraction points away from zero before day zero; the date code turns
 * them into linear days or seconds, computes there and goes back through linearToOle. Null travels
 * as a Null Variant or an empty optional, and failures leave as qel::Error. LIKE and Format texts
 * are parsed first, and the evaluator and the PostgreSQL writers read the same parsed items.
 */
#include "components/sql/runtime.h"

#include "components/sql/functions.h"

#include "platform/error.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>

#include <cmath>
#include <limits>

namespace qel::sql::detail {

// The error number travels in the exception, so a catcher can sort failures by it, as castValue
// does. Being noreturn, it can close functions such as datePart in place of a return value.
[[noreturn]] void runtimeFail(int32_t number, const QString& what)
{
    throw qel::Error(number, QStringLiteral("qel::sql"), what);
}

// Boolean counts as integral, so arithmetic adds two Booleans as whole numbers: True + True gives
// 2 unless numberOfTruth has changed them first.
bool isIntegral(Variant::Kind k)
{
    return k == Variant::Kind::Boolean || k == Variant::Kind::Byte || k == Variant::Kind::Integer
        || k == Variant::Kind::Long;
}

namespace {

// Date and String are not number kinds here; compareValues has branches of its own for them.
bool isNumberKind(Variant::Kind k)
{
    return isIntegral(k) || k == Variant::Kind::Single || k == Variant::Kind::Double || k == Variant::Kind::Currency;
}

}  // namespace

// A Boolean takes part in arithmetic as 1 or 0, as the stored values do;
// where the suite's SQL wants a Yes/No value as a number, the translator
// and the evaluator turn it into -1 or 1 first (numberOfTruth).
double numberOf(const Variant& v)
{
    if (v.kind() == Variant::Kind::Boolean)
        return v.toBool() ? 1.0 : 0.0;
    // A date counts in linear days, so sums and comparisons also hold before day zero: the OLE
    // value -1.25 becomes -0.75.
    if (v.kind() == Variant::Kind::Date)
        return oleToLinear(v.toDate());
    return v.toDouble();
}

namespace {

// Whole-number counterpart of numberOf: it keeps integral operands out of double, with the same 1
// or 0 for a Boolean.
int64_t integralOf(const Variant& v)
{
    if (v.kind() == Variant::Kind::Boolean)
        return v.toBool() ? 1 : 0;
    return v.toLong();
}

}  // namespace

// Narrows a 64-bit result to an int when it fits and otherwise goes to double, so 2147483647 + 1
// yields the double 2147483648 instead of wrapping. Doubles hold whole numbers exactly up to 2^53.
Variant fromInt64(int64_t x)
{
    if (x >= std::numeric_limits<int32_t>::min() && x <= std::numeric_limits<int32_t>::max())
        return Variant(int(x));
    return Variant(double(x));
}

// The date of a value for the date functions (texts and numbers convert;
// T-SQL's "yyyymmdd" too).
double dateOf(const Variant& v)
{
    // A failed conversion surfaces as qel::Error; compareValues and castValue both call this
    // inside a try block and depend on that.
    if (v.kind() == Variant::Kind::String)
        return Variant(separatedDateText(v.stringRef())).toDate();
    return v.toDate();
}

// Whole seconds since day zero, counting forward (linear).
int64_t secondsOf(double oleDate)
{
    // Rounding to the nearest second matters because most times have no exact day fraction: 08:00
    // is a third of a day and could otherwise come out as 28799 seconds.
    return std::llround(oleToLinear(oleDate) * double(kSecondsPerDay));
}

// Division that rounds down instead of toward zero, which gives moments before day zero the right
// day: floorDiv(-1, 86400) is -1, where plain division gives 0. The divisor must not be zero.
int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

DateParts partsOf(double oleDate)
{
    const int64_t secs = secondsOf(oleDate);
    const int64_t day = floorDiv(secs, kSecondsPerDay);
    const int64_t rest = secs - day * kSecondsPerDay;
    DateParts p;
    p.date = QDate(1899, 12, 30).addDays(day);
    p.hour = int(rest / 3600);
    p.minute = int(rest / 60 % 60);
    p.second = int(rest % 60);
    return p;
}

// Inverse of partsOf for a date and its seconds of the day. 1899-12-29 at 18:00 is day -1 plus
// 0.75, so linear -0.25, which linearToOle writes as -1.75.
double oleOf(const QDate& date, int64_t secondsOfDay)
{
    const int64_t day = QDate(1899, 12, 30).daysTo(date);
    return linearToOle(double(day) + double(secondsOfDay) / double(kSecondsPerDay));
}

namespace {

// Weekday 1 = Sunday .. 7 = Saturday.
int weekdayOf(const QDate& d)
{
    // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0 before 1 is added.
    return d.dayOfWeek() % 7 + 1;
}

// Week of the year: week 1 holds January 1, weeks start on Sunday.
int weekOf(const QDate& d)
{
    const QDate jan1(d.year(), 1, 1);
    // Shifting by the weekday of January 1 makes the first week short when the year starts late in
    // the week. In 2022 January 1 was a Saturday (7), so January 2 gives (1 + 6) / 7 + 1 = 2.
    return (d.dayOfYear() - 1 + weekdayOf(jan1) - 1) / 7 + 1;
}

}  // namespace

// Each case reads one field of the split date. Interval::None leaves the switch and ends in the
// error below.
int datePart(Interval iv, double ole)
{
    const DateParts p = partsOf(ole);
    switch (iv) {
    case Interval::Year: return p.date.year();
    case Interval::Quarter: return (p.date.month() - 1) / 3 + 1;
    case Interval::Month: return p.date.month();
    case Interval::DayOfYear: return p.date.dayOfYear();
    case Interval::Day: return p.date.day();
    case Interval::Weekday: return weekdayOf(p.date);
    case Interval::Week: return weekOf(p.date);
    case Interval::Hour: return p.hour;
    case Interval::Minute: return p.minute;
    case Interval::Second: return p.second;
    case Interval::None: break;
    }
    runtimeFail(err::Syntax, QStringLiteral("Invalid date interval"));
}

// Adds a count of intervals and keeps the time of day for units of a day or more. The fraction of
// n is cut toward zero, so 1.9 adds 1 and -1.9 adds -1.
double dateAdd(Interval iv, double n, double ole)
{
    const int64_t count = int64_t(std::trunc(n));
    // This limit keeps count * 12 within an int for addMonths and the seconds product within 64
    // bits.
    if (std::fabs(n) > 1e7)
        runtimeFail(qel::err::Overflow, QStringLiteral("DateAdd: overflow"));
    const int64_t secs = secondsOf(ole);
    const int64_t day = floorDiv(secs, kSecondsPerDay);
    const int64_t tod = secs - day * kSecondsPerDay;
    const QDate date = QDate(1899, 12, 30).addDays(day);
    double result = 0;
    switch (iv) {
    // addMonths keeps the day of the month where it can and otherwise takes the last day of the
    // month: January 31 plus one month is February 28 or 29.
    case Interval::Year: result = oleOf(date.addMonths(int(count * 12)), tod); break;
    case Interval::Quarter: result = oleOf(date.addMonths(int(count * 3)), tod); break;
    case Interval::Month: result = oleOf(date.addMonths(int(count)), tod); break;
    // The three day intervals behave alike here; Weekday adds calendar days and skips no weekends.
    case Interval::DayOfYear:
    case Interval::Day:
    case Interval::Weekday: result = oleOf(date.addDays(count), tod); break;
    case Interval::Week: result = oleOf(date.addDays(count * 7), tod); break;
    case Interval::Hour:
    case Interval::Minute:
    case Interval::Second: {
        const int64_t unit = iv == Interval::Hour ? 3600 : iv == Interval::Minute ? 60 : 1;
        // Clock units are added to the linear second count, so carries over midnight and across
        // day zero need no special case.
        result = linearToOle(double(secs + count * unit) / double(kSecondsPerDay));
        break;
    }
    case Interval::None: runtimeFail(err::Syntax, QStringLiteral("Invalid date interval"));
    }
    // The limits admit the years 100 to 9999, 2958465 being December 31, 9999. Written as a
    // negated test, it also rejects NaN.
    if (!(result > -657435.0 && result < 2958466.0))
        runtimeFail(qel::err::Overflow, QStringLiteral("DateAdd: the date is out of range"));
    return result;
}

// DateDiff counts the interval boundaries crossed from a to b.
int64_t dateDiff(Interval iv, double a, double b)
{
    // Both moments are rounded to seconds before anything is compared. The result is negative when
    // b lies before a.
    const DateParts pa = partsOf(a);
    const DateParts pb = partsOf(b);
    const int64_t sa = secondsOf(a);
    const int64_t sb = secondsOf(b);
    const int64_t da = floorDiv(sa, kSecondsPerDay);
    const int64_t db = floorDiv(sb, kSecondsPerDay);
    switch (iv) {
    // Only the year numbers are compared, so December 31 to January 1 counts as one year although
    // a single day has passed.
    case Interval::Year: return pb.date.year() - pa.date.year();
    case Interval::Quarter:
        // Numbering quarters continuously across years lets plain subtraction work: the last
        // quarter of 2023 is 8095 and the first of 2024 is 8096. Months use the same scheme with
        // 12.
        return (pb.date.year() * 4 + (pb.date.month() - 1) / 3) - (pa.date.year() * 4 + (pa.date.month() - 1) / 3);
    case Interval::Month: return (pb.date.year() * 12 + pb.date.month()) - (pa.date.year() * 12 + pa.date.month());
    case Interval::DayOfYear:
    case Interval::Day: return db - da;
    // Counts full spans of seven days, cut toward zero, so 13 days give 1. Week, in contrast,
    // counts Sundays.
    case Interval::Weekday: return (db - da) / 7;
    case Interval::Week: {
        // Sundays crossed: compare the Sundays that start each week.
        const int64_t wa = da - (weekdayOf(pa.date) - 1);
        const int64_t wb = db - (weekdayOf(pb.date) - 1);
        // Both values are Sundays, so the division leaves no remainder. From a Saturday to the
        // next day the result is 1.
        return (wb - wa) / 7;
    }
    // Flooring each side first counts boundaries instead of elapsed time: 10:59:59 to 11:00:00 is
    // one hour. floorDiv keeps this right before day zero.
    case Interval::Hour: return floorDiv(sb, 3600) - floorDiv(sa, 3600);
    case Interval::Minute: return floorDiv(sb, 60) - floorDiv(sa, 60);
    case Interval::Second: return sb - sa;
    case Interval::None: break;
    }
    runtimeFail(err::Syntax, QStringLiteral("Invalid date interval"));
}

// Rounds to a number of decimals; half to even (Jet Round) or away from zero.
double roundTo(double x, int decimals, bool halfEven)
{
    // Infinity and NaN pass through before the other checks, since they have no digits to round.
    if (!std::isfinite(x))
        return x;
    if (decimals < 0)
        runtimeFail(qel::err::InvalidProcedureCall, QStringLiteral("Round: negative number of decimals"));
    // A double carries about 15 reliable decimal digits, so more decimals than that leave the
    // value as it is.
    if (decimals > 15)
        return x;
    // Work on the 15 significant digits that Basic shows, so 2.675 rounds as written.
    char buf[64];
    // The format prints one digit before the point and 14 after it, 15 significant digits in
    // total.
    std::snprintf(buf, sizeof buf, "%.14e", x);
    const double shown = std::strtod(buf, nullptr);
    const double scale = std::pow(10.0, decimals);
    const double y = shown * scale;
    // Multiplying by the scale brings back binary noise, so the product is cleaned the same way.
    // For 2.675 and two decimals this restores exactly 267.5, and the tie below is recognised.
    std::snprintf(buf, sizeof buf, "%.14e", y);
    const double yShown = std::strtod(buf, nullptr);
    const double fl = std::floor(yShown);
    const double frac = yShown - fl;
    // frac is measured upward from the floor, also for negative numbers: -2.5 gives fl = -3 and
    // frac = 0.5. Half to even then takes -2, while away from zero takes fl, -3. With fl = 2 and a
    // tie, half to even stays at 2 and the other mode goes to 3.
    double r;
    if (frac > 0.5)
        r = fl + 1;
    else if (frac < 0.5)
        r = fl;
    else if (halfEven)
        r = std::fmod(fl, 2.0) == 0 ? fl : fl + 1;
    else
        r = yShown < 0 ? fl : fl + 1;
    return r / scale;
}

// Removes plain spaces only; tabs and line breaks stay. A text of blanks ends with both indexes
// equal and gives an empty result.
QString trimBlanks(const QString& s, bool left, bool right)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    if (left)
        while (b < e && s.at(b) == u' ')
            ++b;
    if (right)
        while (e > b && s.at(e - 1) == u' ')
            --e;
    return s.mid(b, e - b);
}

// Basic Val: the number at the start of the text, blanks ignored; 0 when none.
double valOf(const QString& s)
{
    // Collects the accepted characters in a buffer and converts them at the end, so blanks inside
    // the number vanish: "12 34abc" gives 1234.
    QString digits;
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto skip = [&] {
        while (i < n && (s.at(i) == u' ' || s.at(i) == u'\t' || s.at(i) == u'\n' || s.at(i) == u'\r'))
            ++i;
    };
    skip();
    // Hexadecimal form, read to at most eight digits. "&H" without digits gives 0.
    if (i + 1 < n && s.at(i) == u'&' && (s.at(i + 1) == u'H' || s.at(i + 1) == u'h')) {
        i += 2;
        int64_t v = 0;
        int count = 0;
        while (i < n && count < 8) {
            const int d = QChar(s.at(i)).isDigit() ? s.at(i).unicode() - u'0'
                : (s.at(i).toUpper() >= u'A' && s.at(i).toUpper() <= u'F') ? s.at(i).toUpper().unicode() - u'A' + 10
                                                                           : -1;
            if (d < 0)
                break;
            v = v * 16 + d;
            ++i;
            ++count;
        }
        // The 32 bits are read as a signed number, so "&HFFFFFFFF" gives -1 while "&HFFFF" gives
        // 65535.
        return double(int32_t(uint32_t(v)));
    }
    if (i < n && (s.at(i) == u'-' || s.at(i) == u'+')) {
        digits += s.at(i);
        ++i;
    }
    bool dot = false;
    bool any = false;
    for (; i < n; ++i) {
        const QChar c = s.at(i);
        // Spaces and tabs are skipped between digits, whereas a line break here ends the number.
        if (c == u' ' || c == u'\t')
            continue;
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
            any = true;
        } else if (c == u'.' && !dot) {
            digits += c;
            dot = true;
        } else if ((c == u'e' || c == u'E' || c == u'd' || c == u'D') && any) {
            // The exponent is gathered apart and joined only if it has digits, so "1e" still reads
            // as 1. D is accepted like E and written as "e", which makes "1d3" 1000.
            QString exp = QStringLiteral("e");
            qsizetype j = i + 1;
            if (j < n && (s.at(j) == u'-' || s.at(j) == u'+'))
                exp += s.at(j++);
            qsizetype k = j;
            while (k < n && s.at(k).isDigit())
                exp += s.at(k++);
            if (k > j)
                digits += exp;
            break;
        } else {
            break;
        }
    }
    // A lone sign or point is no number.
    if (!any)
        return 0;
    bool ok = false;
    const double d = digits.toDouble(&ok);
    // A number too large for a double, such as "1e999", fails the conversion and gives 0.
    return ok ? d : 0;
}


// ---------------------------------------------------------------- dates

double oleToLinear(double ole) noexcept
{
    if (ole >= 0)
        return ole;
    // Before day zero the whole part names the day and the fraction still counts forward from
    // midnight: -1.25 is 06:00 on day -1, so linear -1 + 0.25 = -0.75. Without this step, later
    // times on such a day would have smaller values.
    const double whole = std::trunc(ole);
    const double frac = whole - ole;   // time of day counted forward
    return whole + frac;
}

// Inverse of oleToLinear: it floors to the day and hangs the time of day on the negative side, so
// -0.75 becomes day -1 with 0.25, written -1.25.
double linearToOle(double linear) noexcept
{
    if (linear >= 0)
        return linear;
    const double day = std::floor(linear);
    const double frac = linear - day;
    // Midnight needs no fraction and returns the day itself.
    return frac == 0 ? day : day - frac;
}

// ---------------------------------------------------------------- texts

int compareText(QStringView a, QStringView b) noexcept
{
    // Compares without regard to case and without locale rules, and reduces the result to -1, 0 or
    // 1, which callers can pass on directly.
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Null and Empty become an empty text, which is why concatenation and the general format do not
// turn into Null. True is "-1" here, although numberOf counts it as 1.
QString textOf(const Variant& v)
{
    switch (v.kind()) {
    case Variant::Kind::Null:
    case Variant::Kind::Empty: return QString();
    case Variant::Kind::Boolean: return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    case Variant::Kind::String: return v.stringRef();
    default: return v.toString();
    }
}

// Compares two values in the order -1, 0, 1, with an empty result when either side is Null, the
// SQL "unknown". Texts compare as texts; a text against another kind is converted to that kind
// first. The text "10" is therefore greater than the number 9, while as texts "10" would come
// before "9".
std::optional<int> compareValues(const Variant& a, const Variant& b)
{
    if (a.isNull() || b.isNull())
        return std::nullopt;
    const Variant::Kind ka = a.kind();
    const Variant::Kind kb = b.kind();
    if (ka == Variant::Kind::String && kb == Variant::Kind::String)
        return compareText(a.stringRef(), b.stringRef());
    if (ka == Variant::Kind::String || kb == Variant::Kind::String) {
        // Remembering the side keeps the sign right, since both the recursion and the fallback
        // must pass a and b in their original order.
        const bool textLeft = ka == Variant::Kind::String;
        const Variant& text = textLeft ? a : b;
        const Variant& other = textLeft ? b : a;
        if (other.isEmpty())
            return textLeft ? compareText(text.stringRef(), u"") : compareText(u"", text.stringRef());
        // Stays empty for a kind with no conversion here and for a failed conversion; both cases
        // fall through to the text comparison.
        std::optional<Variant> converted;
        try {
            if (other.kind() == Variant::Kind::Date)
                converted = Variant::fromDate(dateOf(text));
            else if (other.kind() == Variant::Kind::Boolean)
                converted = Variant(text.toBool());
            else if (isNumberKind(other.kind()))
                converted = Variant(text.toDouble());
        } catch (const qel::Error&) {
            converted.reset();
        }
        // The converted value is no longer a String, so this recursion goes one level deep.
        if (converted)
            return textLeft ? compareValues(*converted, other) : compareValues(other, *converted);
        const QString otherText = textOf(other);
        return textLeft ? compareText(text.stringRef(), otherText) : compareText(otherText, text.stringRef());
    }
    // A Boolean against a number: truth values.
    if ((ka == Variant::Kind::Boolean) != (kb == Variant::Kind::Boolean)) {
        // A nonzero number counts as true, so 5 equals True. True sorts after False.
        const bool ta = ka == Variant::Kind::Boolean ? a.toBool() : numberOf(a) != 0;
        const bool tb = kb == Variant::Kind::Boolean ? b.toBool() : numberOf(b) != 0;
        return ta == tb ? 0 : (ta ? 1 : -1);
    }
    if (ka == Variant::Kind::Boolean)
        return a.toBool() == b.toBool() ? 0 : (a.toBool() ? 1 : -1);
    if (ka == Variant::Kind::Date || kb == Variant::Kind::Date) {
        // Linear values are needed for order: the OLE values -1.25 and -1.75 are 06:00 and 18:00
        // of one day, and comparing them directly would put the evening first.
        const double x = numberOf(a);
        const double y = numberOf(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    return Variant::compare(a, b, true);
}

// Tells whether a Yes/No operand in this place is to be read as a number; numberOfTruth supplies
// that number. arg is the zero-based position and matters for calls alone.
bool takesNumber(ExprKind kind, Op op, Fn fn, const ColumnType& castType, bool tsql, std::size_t arg)
{
    using K = ColumnType::Kind;
    switch (kind) {
    case ExprKind::Unary: return op == Op::Neg || op == Op::Plus;
    case ExprKind::Binary:
        return op == Op::Add || op == Op::Sub || op == Op::Mul || op == Op::Div || op == Op::IntDiv || op == Op::Mod;
    case ExprKind::Cast:
        switch (castType.kind) {
        case K::Text:
        case K::Memo:
        // Text-like targets take the number only in the T-SQL dialect; otherwise the Boolean stays
        // a Boolean and textOf decides how it is written.
        case K::Guid: return tsql;
        case K::Date:
        case K::Boolean:
        case K::Binary: return false;
        default: return true;
        }
    // Just the first argument can qualify, and only when the function's row carries FnNumberArg.
    case ExprKind::Call: return arg == 0 && fnRow(fn).has(FnNumberArg);
    default: return false;
    }
}

// Values other than Booleans pass unchanged. True becomes 1 for T-SQL and -1 otherwise, so it must
// run before arithmetic, which would count a raw True as 1.
Variant numberOfTruth(const Variant& v, bool tsql)
{
    if (v.kind() != Variant::Kind::Boolean)
        return v;
    return Variant(v.toBool() ? (tsql ? 1 : -1) : 0);
}

// Reads a value as a condition with three outcomes: an empty result stands for Null, and callers
// such as formatValue choose what that means.
std::optional<bool> truthOf(const Variant& v)
{
    switch (v.kind()) {
    case Variant::Kind::Null: return std::nullopt;
    case Variant::Kind::Empty: return false;
    case Variant::Kind::Boolean: return v.toBool();
    case Variant::Kind::String: {
        try {
            return v.toBool();
        } catch (const qel::Error&) {
            // A text that is no truth value counts as false instead of failing the evaluation.
            return false;
        }
    }
    default: return v.toDouble() != 0;
    }
}

// ---------------------------------------------------------------- arithmetic

Variant arithmetic(Op op, const Variant& a, const Variant& b)
{
    // Concatenation comes before the Null check because textOf turns Null into an empty text: "a"
    // & Null is "a", while "a" + Null is Null.
    if (op == Op::Concat)
        return Variant(textOf(a) + textOf(b));
    if (a.isNull() || b.isNull())
        return Variant::null();
    const Variant::Kind ka = a.kind();
    const Variant::Kind kb = b.kind();
    const bool da = ka == Variant::Kind::Date;
    const bool db = kb == Variant::Kind::Date;
    switch (op) {
    case Op::Add:
        // Plus joins two texts. With one text and one number it falls through to numeric addition
        // instead.
        if (ka == Variant::Kind::String && kb == Variant::Kind::String)
            return Variant(a.stringRef() + b.stringRef());
        if (da || db) {
            const double sum = numberOf(a) + numberOf(b);
            // The sum is made in linear days and turned back, so a date before day zero moves
            // forward correctly: -1.25 plus 0.5 gives -0.25, which is stored as -1.75.
            return Variant::fromDate(linearToOle(sum));
        }
        break;
    case Op::Sub:
        // Two dates give a plain number of days, not a date.
        if (da && db)
            return Variant(oleToLinear(a.toDate()) - oleToLinear(b.toDate()));
        // A number minus a date is not caught here; it goes on to the numeric branch, with the
        // date as its linear day count.
        if (da)
            return Variant::fromDate(linearToOle(oleToLinear(a.toDate()) - numberOf(b)));
        break;
    default: break;
    }
    switch (op) {
    case Op::Add:
    case Op::Sub:
    case Op::Mul: {
        // Whole numbers stay exact in 64 bits, and fromInt64 picks the result type from the size.
        if (isIntegral(ka) && isIntegral(kb)) {
            const int64_t x = integralOf(a);
            const int64_t y = integralOf(b);
            return fromInt64(op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y);
        }
        // Adding or subtracting Currency works on raw scaled integers and so keeps decimals exact;
        // the whole-number side is scaled up first. Multiplication is left to the double branch,
        // since a product of two raw values would carry the scale twice.
        if ((ka == Variant::Kind::Currency || isIntegral(ka)) && (kb == Variant::Kind::Currency || isIntegral(kb))
            && op != Op::Mul) {
            const int64_t x = ka == Variant::Kind::Currency ? a.toCurrency().raw : integralOf(a) * Currency::Scale;
            const int64_t y = kb == Variant::Kind::Currency ? b.toCurrency().raw : integralOf(b) * Currency::Scale;
            return Variant::fromCurrencyRaw(op == Op::Add ? x + y : x - y);
        }
        const double x = numberOf(a);
        const double y = numberOf(b);
        return Variant(op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y);
    }
    case Op::Div: {
        const double y = numberOf(b);
        // Division by zero yields Null instead of an error; IntDiv and Mod follow the same rule.
        if (y == 0)
            return Variant::null();
        return Variant(numberOf(a) / y);
    }
    case Op::IntDiv:
    case Op::Mod: {
        // Non-Boolean operands become whole numbers before the operation, so the divisor is tested
        // for zero after conversion and not before.
        const int64_t x = ka == Variant::Kind::Boolean ? integralOf(a) : int64_t(Variant(numberOf(a)).toLong());
        const int64_t y = kb == Variant::Kind::Boolean ? integralOf(b) : int64_t(Variant(numberOf(b)).toLong());
        if (y == 0)
            return Variant::null();
        // Both operators cut toward zero and Mod takes the sign of the left side: -7 and 2 give -3
        // and -1.
        return fromInt64(op == Op::IntDiv ? x / y : x % y);
    }
    default: break;
    }
    runtimeFail(err::Syntax, QStringLiteral("Invalid operator"));
}

// ---------------------------------------------------------------- functions

Variant callBuiltin(Fn fn, Interval interval, bool intResult, std::span<const Variant> args)
{
    const FnRow& row = fnRow(fn);
    // Tested before the Null rule, so a function without an evaluator fails even when an argument
    // is Null.
    if (!row.eval)
        runtimeFail(err::NotSupported, QStringLiteral("This function cannot be evaluated here"));
    // Unless its row carries FnKeepsNulls, a function gives Null for a Null argument and its
    // evaluator is not called, so that evaluator can count on values.
    if (!row.has(FnKeepsNulls))
        for (const Variant& v : args)
            if (v.isNull())
                return Variant::null();
    return row.eval(FnArgs{args, interval, intResult});
}

namespace {

// A text that is a plain number ("10", "-1.5"): no date for CAST.
bool isNumberText(const QString& text)
{
    // Both point and comma count as the decimal mark, so "1,5" is a number, while "1.2.2020" with
    // its two points is not. The expression is compiled once.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)\\s*$"));
    return number.match(text).hasMatch();
}

}  // namespace

// Applies a text type's length: longer texts are cut and fixed types are padded with blanks, so
// "ab" in a fixed length of 5 gets three. A length of zero or less means no limit, and other types
// pass unchanged.
QString fittedText(const ColumnType& type, QString text)
{
    if (type.kind != ColumnType::Kind::Text || type.length <= 0)
        return text;
    if (text.size() > type.length)
        text.truncate(type.length);
    else if (type.fixed && text.size() < type.length)
        text.append(QString(type.length - text.size(), QLatin1Char(' ')));
    return text;
}

// Converts a value to a column type. Null stays Null, and a value that cannot be converted also
// becomes Null, because the type mismatch and overflow errors are caught below. A style above zero
// selects a CONVERT style between dates and texts; elsewhere it is ignored.
Variant castValue(const ColumnType& type, const Variant& v, int style)
{
    if (v.isNull())
        return v;
    using K = ColumnType::Kind;
    try {
        switch (type.kind) {
        case K::Text:
        case K::Memo:
        case K::Guid:
            if (style > 0 && v.kind() == Variant::Kind::Date)
                return Variant(fittedText(type, dateStyleText(v.toDate(), style)));
            return Variant(fittedText(type, textOf(v)));
        case K::Byte:
        case K::Short:
        case K::Long:
        case K::BigInt:
        case K::Counter: {
            // Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. Whole numbers
            // beyond the int limit remain doubles.
            const double d = std::trunc(numberOf(v));
            return std::fabs(d) <= 2147483647.0 ? Variant(int(d)) : Variant(d);
        }
        case K::Currency: return Variant(Variant(numberOf(v)).toCurrency());
        // Ties go away from zero here, and roundTo works on the shown digits: 1.005 with scale 2
        // gives 1.01.
        case K::Decimal: return Variant(roundTo(numberOf(v), type.scale, false));
        case K::Single:
        case K::Double: return Variant(numberOf(v));
        case K::Date: {
            // A text must be written as a date: "10" is no date for CAST.
            if (v.kind() == Variant::Kind::String) {
                if (style > 0) {
                    // With a style the text must follow that style; the general date conversion is
                    // not tried as a second choice.
                    const std::optional<double> d = dateFromStyleText(v.stringRef(), style);
                    return d ? Variant::fromDate(*d) : Variant::null();
                }
                // Hyphens go in before the number test. Otherwise "20240131" would look like a
                // plain number and give Null.
                const QString text = separatedDateText(v.stringRef());
                if (isNumberText(text))
                    return Variant::null();
                return Variant::fromDate(Variant(text).toDate());
            }
            return Variant::fromDate(dateOf(v));
        }
        case K::Boolean: return Variant(v.kind() == Variant::Kind::String ? v.toBool() : numberOf(v) != 0);
        case K::Binary: break;
        }
    } catch (const qel::Error& e) {
        // Other errors, such as an unknown CONVERT style, are passed on, so a fault in the
        // statement is not mistaken for bad data.
        if (e.number() == qel::err::TypeMismatch || e.number() == qel::err::Overflow)
            return Variant::null();
        throw;
    }
    runtimeFail(err::NotSupported, QStringLiteral("CAST to a binary type is not supported"));
}

// ---------------------------------------------------------------- CONVERT styles

namespace {

// Order of the date fields in a style; it tells the reader which capture is the year, month and
// day. Time styles have no date part.
enum class StyleOrder : uint8_t { Ymd, Dmy, Mdy, Time };

// One row serves three uses: writing through Qt, writing through PostgreSQL and reading back. The
// two formats and the order must describe the same layout.
struct DateStyle {
    int style;
    const char* qtFormat;   // QDateTime::toString
    const char* pgFormat;   // to_char
    StyleOrder order;
    // The exact count of digits required on reading, 2 or 4; 0 for the time styles.
    int yearDigits;
};

// A new style goes here, but unseparated layouts are also listed by number in dateFromStyleText,
// and style 126 has a special case in dateStyleText.
constexpr DateStyle kDateStyles[] = {
    {1, "MM/dd/yy", "MM/DD/YY", StyleOrder::Mdy, 2},
    {2, "yy.MM.dd", "YY.MM.DD", StyleOrder::Ymd, 2},
    {3, "dd/MM/yy", "DD/MM/YY", StyleOrder::Dmy, 2},
    {4, "dd.MM.yy", "DD.MM.YY", StyleOrder::Dmy, 2},
    {5, "dd-MM-yy", "DD-MM-YY", StyleOrder::Dmy, 2},
    {8, "HH:mm:ss", "HH24:MI:SS", StyleOrder::Time, 0},
    {10, "MM-dd-yy", "MM-DD-YY", StyleOrder::Mdy, 2},
    {11, "yy/MM/dd", "YY/MM/DD", StyleOrder::Ymd, 2},
    {12, "yyMMdd", "YYMMDD", StyleOrder::Ymd, 2},
    {20, "yyyy-MM-dd HH:mm:ss", "YYYY-MM-DD HH24:MI:SS", StyleOrder::Ymd, 4},
    {21, "yyyy-MM-dd HH:mm:ss.zzz", "YYYY-MM-DD HH24:MI:SS.MS", StyleOrder::Ymd, 4},
    {23, "yyyy-MM-dd", "YYYY-MM-DD", StyleOrder::Ymd, 4},
    {101, "MM/dd/yyyy", "MM/DD/YYYY", StyleOrder::Mdy, 4},
    {102, "yyyy.MM.dd", "YYYY.MM.DD", StyleOrder::Ymd, 4},
    {103, "dd/MM/yyyy", "DD/MM/YYYY", StyleOrder::Dmy, 4},
    {104, "dd.MM.yyyy", "DD.MM.YYYY", StyleOrder::Dmy, 4},
    {105, "dd-MM-yyyy", "DD-MM-YYYY", StyleOrder::Dmy, 4},
    {108, "HH:mm:ss", "HH24:MI:SS", StyleOrder::Time, 0},
    {110, "MM-dd-yyyy", "MM-DD-YYYY", StyleOrder::Mdy, 4},
    {111, "yyyy/MM/dd", "YYYY/MM/DD", StyleOrder::Ymd, 4},
    {112, "yyyyMMdd", "YYYYMMDD", StyleOrder::Ymd, 4},
    {120, "yyyy-MM-dd HH:mm:ss", "YYYY-MM-DD HH24:MI:SS", StyleOrder::Ymd, 4},
    {121, "yyyy-MM-dd HH:mm:ss.zzz", "YYYY-MM-DD HH24:MI:SS.MS", StyleOrder::Ymd, 4},
    {126, "yyyy-MM-dd'T'HH:mm:ss.zzz", "YYYY-MM-DD\"T\"HH24:MI:SS.MS", StyleOrder::Ymd, 4},
};

// Returns a pointer into the constant table, or null for an unknown style; requireDateStyle turns
// that null into an error.
const DateStyle* dateStyle(int style)
{
    for (const DateStyle& d : kDateStyles)
        if (d.style == style)
            return &d;
    return nullptr;
}

const DateStyle& requireDateStyle(int style)
{
    const DateStyle* d = dateStyle(style);
    if (!d)
        runtimeFail(err::NotSupported, QStringLiteral("CONVERT style %1 is not supported").arg(style));
    return *d;
}

// The date and time of a date to the millisecond.
QDateTime dateTimeOf(double oleDate)
{
    constexpr int64_t kMsPerDay = kSecondsPerDay * 1000;
    // Rounding happens on the whole value before the split, so a time just short of midnight
    // carries into the next day and the milliseconds stay within one day.
    const int64_t ms = std::llround(oleToLinear(oleDate) * double(kMsPerDay));
    const int64_t day = floorDiv(ms, kMsPerDay);
    return QDateTime(QDate(1899, 12, 30).addDays(day), QTime::fromMSecsSinceStartOfDay(int(ms - day * kMsPerDay)));
}

}  // namespace

// Rewrites eight leading digits as a hyphenated date and keeps a time after a blank: "20240131
// 10:30" becomes "2024-01-31 10:30". Month and day are not checked here, and a text of another
// shape is returned as it came, outer blanks included.
QString separatedDateText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() >= 8 && std::all_of(t.begin(), t.begin() + 8, [](QChar c) { return c.isDigit(); })
        && (t.size() == 8 || t.at(8) == u' '))
        return t.left(4) + u'-' + t.mid(4, 2) + u'-' + t.mid(6);
    return text;
}

bool isDateStyle(int style)
{
    return dateStyle(style) != nullptr;
}

QString dateStyleText(double oleDate, int style)
{
    const DateStyle& d = requireDateStyle(style);
    const QDateTime dt = dateTimeOf(oleDate);
    // Style 126 drops the fraction when the milliseconds are zero; styles 21 and 121 keep ".000".
    if (d.style == 126 && dt.time().msec() == 0)
        return dt.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    return dt.toString(QLatin1String(d.qtFormat));
}

// Reads a text by its style. A text that does not fit gives an empty result, which castValue turns
// into Null, while an unknown style raises an error.
std::optional<double> dateFromStyleText(QStringView text, int style)
{
    const DateStyle& d = requireDateStyle(style);
    // Hour, minute, optional second and optional fraction: four capture groups wherever this piece
    // is used.
    static const QString time = QStringLiteral("(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?");
    static const QRegularExpression timeOnly(QStringLiteral("^\\s*") + time + QStringLiteral("\\s*$"));
    // Any of the three separators is accepted whatever the style writes. The outer groups allow
    // one to four digits because the year may stand at either end; the length check further down
    // settles which is meant.
    static const QRegularExpression separated(QStringLiteral("^\\s*(\\d{1,4})[-/.](\\d{1,2})[-/.](\\d{1,4})(?:(?:\\s+|T)")
                                              + time + QStringLiteral(")?\\s*$"));
    // The lazy first group takes as few digits as the rest allows: "240131" splits into 24, 01, 31
    // and "20240131" into 2024, 01, 31.
    static const QRegularExpression joined(QStringLiteral("^\\s*(\\d{2,4}?)(\\d{2})(\\d{2})(?:\\s+") + time
                                           + QStringLiteral(")?\\s*$"));
    const bool unseparated = d.style == 12 || d.style == 112;
    const QRegularExpressionMatch m = (d.order == StyleOrder::Time ? timeOnly : unseparated ? joined : separated)
                                          .match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The date patterns have three groups before the time, so the hour is capture 4 there and
    // capture 1 in the time pattern.
    const int first = d.order == StyleOrder::Time ? 1 : 4;   // the capture of the hour
    int hour = 0, minute = 0, second = 0, ms = 0;
    if (m.capturedLength(first) > 0) {
        hour = m.captured(first).toInt();
        minute = m.captured(first + 1).toInt();
        second = m.captured(first + 2).toInt();
        // Filling with zeros on the right makes the digits a decimal fraction: ".5" is 500 ms, not
        // 5. A missing fraction becomes 0.
        ms = m.captured(first + 3).leftJustified(3, u'0').toInt();
    }
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // Time styles keep this date, day zero, so their result is the time of day alone.
    QDate date(1899, 12, 30);
    if (d.order != StyleOrder::Time) {
        const int yearAt = d.order == StyleOrder::Ymd ? 1 : 3;
        const int monthAt = d.order == StyleOrder::Mdy ? 1 : 2;
        const int dayAt = d.order == StyleOrder::Dmy ? 1 : d.order == StyleOrder::Mdy ? 2 : 3;
        // Requires the exact year length of the style, so "31/01/24" fits style 3 but not style
        // 103, and a four-digit month or day is refused.
        if (m.capturedLength(yearAt) != d.yearDigits || m.capturedLength(monthAt) > 2 || m.capturedLength(dayAt) > 2)
            return std::nullopt;
        int year = m.captured(yearAt).toInt();
        // Two-digit years below 50 belong to 2000 and the others to 1900: 49 is 2049 and 50 is
        // 1950.
        if (d.yearDigits == 2)
            year += year < 50 ? 2000 : 1900;
        date = QDate(year, m.captured(monthAt).toInt(), m.captured(dayAt).toInt());
        if (!date.isValid())
            return std::nullopt;
    }
    const int64_t day = QDate(1899, 12, 30).daysTo(date);
    const double timeOfDay = (hour * 3600.0 + minute * 60.0 + second + ms / 1000.0) / double(kSecondsPerDay);
    // Day and time are joined in linear form; linearToOle then gives dates before day zero their
    // OLE form.
    return linearToOle(double(day) + timeOfDay);
}

QString postgresDateStylePattern(int style)
{
    return QLatin1String(requireDateStyle(style).pgFormat);
}

// ---------------------------------------------------------------- LIKE

LikePattern LikePattern::parse(QStringView pattern, Dialect dialect)
{
    // Turns the pattern into a flat list of items. The star and percent forms, like the question
    // mark and underscore forms, are accepted in both dialects; only "#" depends on the dialect.
    LikePattern p;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = pattern.at(i);
        Item item;
        if (c == u'*' || c == u'%') {
            // Neighbouring runs mean the same as one, so they merge into a single item and cost
            // the matcher no extra backtracking.
            if (!p.m_items.empty() && p.m_items.back().kind == Kind::AnyRun)
                continue;
            item.kind = Kind::AnyRun;
        } else if (c == u'?' || c == u'_') {
            item.kind = Kind::AnyOne;
        } else if (c == u'#' && dialect == Dialect::Jet) {
            item.kind = Kind::Digit;
        } else if (c == u'[') {
            qsizetype j = i + 1;
            item.kind = Kind::Class;
            if (j < n && (pattern.at(j) == u'!' || pattern.at(j) == u'^')) {
                item.negated = true;
                ++j;
            }
            bool closed = false;
            bool first = true;
            for (; j < n; ++j) {
                const QChar d = pattern.at(j);
                if (d == u']' && !first) {
                    closed = true;
                    break;
                }
                if (d == u']' && first) {
                    // "[]" matches nothing and stands for nothing.
                    closed = true;
                    break;
                }
                first = false;
                // A hyphen makes a range only with a character other than "]" after it, so "[a-]"
                // lists "a" and "-". A range counting backwards, such as "[z-a]", is an error.
                if (j + 2 < n && pattern.at(j + 1) == u'-' && pattern.at(j + 2) != u']') {
                    char16_t lo = d.unicode();
                    char16_t hi = pattern.at(j + 2).unicode();
                    if (hi < lo)
                        throw qel::Error(93, QStringLiteral("qel::sql"), QStringLiteral("Invalid pattern string"));
                    item.ranges.emplace_back(lo, hi);
                    j += 2;
                } else {
                    item.ranges.emplace_back(d.unicode(), d.unicode());
                }
            }
            // An opening bracket without its closing one is an error, not a literal character.
            if (!closed)
                throw qel::Error(93, QStringLiteral("qel::sql"), QStringLiteral("Invalid pattern string"));
            // Moves to the closing bracket; the loop's own step then passes it.
            i = j;
            // An empty class adds no item. The negated "[!]" is kept: with no ranges to exclude,
            // it matches any one character.
            if (item.ranges.empty() && !item.negated)
                continue;
            // A class of one character is how patterns escape a wildcard, as in "[*]". Making it a
            // plain Char keeps isSimple true for such patterns.
            if (!item.negated && item.ranges.size() == 1 && item.ranges[0].first == item.ranges[0].second) {
                item.kind = Kind::Char;
                item.ch = item.ranges[0].first;
                item.ranges.clear();
            }
        } else {
            item.kind = Kind::Char;
            item.ch = c.unicode();
        }
        // The folded form is stored once here, so matching has to fold just the text's character.
        if (item.kind == Kind::Char)
            item.folded = QChar(item.ch).toCaseFolded().unicode();
        p.m_items.push_back(std::move(item));
    }
    return p;
}

// Tests one character against one item without regard to case. AnyRun ends in false because
// matches handles runs itself.
bool LikePattern::itemMatches(const Item& item, QChar c) const
{
    switch (item.kind) {
    case Kind::Char: {
        const char16_t u = c.unicode();
        if (u == item.ch)
            return true;
        // Plain letters fold without the Unicode tables.
        if (u < 0x80)
            return char16_t(u >= u'A' && u <= u'Z' ? u + 32 : u) == item.folded;
        return c.toCaseFolded().unicode() == item.folded;
    }
    case Kind::AnyOne: return true;
    case Kind::Digit: return c >= u'0' && c <= u'9';
    case Kind::Class: {
        // Trying the character in lower and upper case makes ranges ignore case: "b" is in [A-Z].
        // Negation applies after all three tries, so "B" does not match [!a-z].
        const QChar variants[3] = {c, c.toLower(), c.toUpper()};
        bool in = false;
        for (const QChar& v : variants)
            for (const auto& [lo, hi] : item.ranges)
                if (v.unicode() >= lo && v.unicode() <= hi)
                    in = true;
        return in != item.negated;
    }
    case Kind::AnyRun: break;
    }
    return false;
}

bool LikePattern::matches(QStringView text) const
{
    // Every item but AnyRun takes exactly one character, so one backtrack
    // point (the last "*") is enough.
    std::size_t p = 0;
    qsizetype t = 0;
    std::size_t starP = std::size_t(-1);
    qsizetype starT = 0;
    const std::size_t np = m_items.size();
    const qsizetype nt = text.size();
    while (t < nt) {
        // A run first takes nothing; its place and the text position are noted so that it can grow
        // later.
        if (p < np && m_items[p].kind == Kind::AnyRun) {
            starP = p++;
            starT = t;
        } else if (p < np && itemMatches(m_items[p], text.at(t))) {
            ++p;
            ++t;
        } else if (starP != std::size_t(-1)) {
            // On a mismatch the last run takes one more character and matching restarts behind it.
            // For "*ab" and "aab", "b" fails at position 1, the run takes the first "a", and the
            // rest then fits.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // The text is used up, so remaining runs match the empty rest, while any other item left over
    // means no match.
    while (p < np && m_items[p].kind == Kind::AnyRun)
        ++p;
    return p == np;
}

// True when toPostgresLike can express the pattern. That function leaves out Digit and Class
// items, so ask this first and use toPostgresRegex otherwise.
bool LikePattern::isSimple() const
{
    for (const Item& i : m_items)
        if (i.kind == Kind::Digit || i.kind == Kind::Class)
            return false;
    return true;
}

QString LikePattern::toPostgresLike() const
{
    QString out;
    for (const Item& i : m_items) {
        switch (i.kind) {
        case Kind::AnyRun: out += u'%'; break;
        case Kind::AnyOne: out += u'_'; break;
        case Kind::Char:
            // The backslash is the default escape of PostgreSQL's LIKE, so it needs escaping
            // itself along with the two wildcards.
            if (i.ch == u'%' || i.ch == u'_' || i.ch == u'\\')
                out += u'\\';
            out += QChar(i.ch);
            break;
        default: break;
        }
    }
    return out;
}

QString LikePattern::toPostgresRegex() const
{
    // The set of special characters differs inside brackets, where a point or star is plain but
    // "]", "^" and "-" have a meaning.
    auto escape = [](char16_t ch, bool inClass) -> QString {
        static const QString special = QStringLiteral("\\^$.|?*+()[]{}");
        static const QString classSpecial = QStringLiteral("\\]^-[");
        const QChar c(ch);
        return ((inClass ? classSpecial : special).contains(c) ? QStringLiteral("\\") : QString()) + c;
    };
    // The anchors make the expression cover the whole text, as matches does. The case folding of
    // itemMatches is not part of the pattern.
    QString out = QStringLiteral("^");
    for (const Item& i : m_items) {
        switch (i.kind) {
        case Kind::AnyRun: out += QStringLiteral(".*"); break;
        case Kind::AnyOne: out += u'.'; break;
        case Kind::Digit: out += QStringLiteral("[0-9]"); break;
        case Kind::Char: out += escape(i.ch, false); break;
        case Kind::Class:
            out += i.negated ? QStringLiteral("[^") : QStringLiteral("[");
            for (const auto& [lo, hi] : i.ranges) {
                out += escape(lo, true);
                if (hi != lo)
                    out += u'-' + escape(hi, true);
            }
            out += u']';
            break;
        }
    }
    out += u'$';
    return out;
}

// ---------------------------------------------------------------- Format

namespace {

// English names in index order from January and Sunday; the short forms are their first three
// letters.
const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// One piece of a date format. Both formatDate and postgresFormatPattern read these, so m has
// already been settled as month or minute.
struct DateToken {
    enum Kind : uint8_t { Literal, Day, Day2, DayAbbr, DayName, Month, Month2, MonthAbbr, MonthName, Year2, Year4,
                          DayOfYear, Hour, Hour2, Minute, Minute2, Second, Second2, AmPm, Weekday, Week, Quarter } kind;
    QString text;   // Literal
};

// Splits a date format into tokens; "m" after an hour or before a second
// means minutes, as in Basic.
std::vector<DateToken> dateTokens(const QString& f, bool& twelveHour)
{
    std::vector<DateToken> out;
    twelveHour = false;
    const qsizetype n = f.size();
    // Length of the run of one letter starting at i, ignoring case, so "Mm" counts as two.
    auto run = [&](qsizetype i) {
        const QChar c = f.at(i).toLower();
        qsizetype j = i;
        while (j < n && f.at(j).toLower() == c)
            ++j;
        return j - i;
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = f.at(i);
        const QChar lc = c.toLower();
        if (c == u'"') {
            const qsizetype end = f.indexOf(u'"', i + 1);
            if (end < 0)
                runtimeFail(err::Syntax, QStringLiteral("Format: unterminated text"));
            out.push_back({DateToken::Literal, f.mid(i + 1, end - i - 1)});
            i = end + 1;
            continue;
        }
        if (c == u'\\' && i + 1 < n) {
            out.push_back({DateToken::Literal, QString(f.at(i + 1))});
            i += 2;
            continue;
        }
        // Must come before the letter runs, where "A" would be refused and "M" taken for a month.
        // Its presence switches the whole format to the twelve-hour clock.
        if (f.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            out.push_back({DateToken::AmPm, {}});
            twelveHour = true;
            i += 5;
            continue;
        }
        const qsizetype len = run(i);
        DateToken t{DateToken::Literal, {}};
        qsizetype take = len;
        if (lc == u'd') {
            // A run longer than the longest form is split: five d's give the day name and then, on
            // the next turn, the day number.
            take = std::min<qsizetype>(len, 4);
            t.kind = take == 1 ? DateToken::Day : take == 2 ? DateToken::Day2 : take == 3 ? DateToken::DayAbbr : DateToken::DayName;
        } else if (lc == u'm') {
            take = std::min<qsizetype>(len, 4);
            t.kind = take == 1 ? DateToken::Month : take == 2 ? DateToken::Month2 : take == 3 ? DateToken::MonthAbbr : DateToken::MonthName;
        } else if (lc == u'y') {
            // Three y's become the two-digit year followed by the day of the year.
            take = len >= 4 ? 4 : len >= 2 ? 2 : 1;
            t.kind = take == 4 ? DateToken::Year4 : take == 2 ? DateToken::Year2 : DateToken::DayOfYear;
        } else if (lc == u'h') {
            take = std::min<qsizetype>(len, 2);
            t.kind = take == 1 ? DateToken::Hour : DateToken::Hour2;
        } else if (lc == u'n') {
            take = std::min<qsizetype>(len, 2);
            t.kind = take == 1 ? DateToken::Minute : DateToken::Minute2;
        } else if (lc == u's') {
            take = std::min<qsizetype>(len, 2);
            t.kind = take == 1 ? DateToken::Second : DateToken::Second2;
        } else if (lc == u'w') {
            take = std::min<qsizetype>(len, 2);
            t.kind = take == 1 ? DateToken::Weekday : DateToken::Week;
        } else if (lc == u'q') {
            take = 1;
            t.kind = DateToken::Quarter;
        } else if (c.isLetterOrNumber() && c != u'0') {
            // Unknown letters must be quoted or escaped, which makes a mistyped format fail
            // instead of printing the letter.
            runtimeFail(err::NotSupported, QStringLiteral("Format: \"%1\" is not supported").arg(c));
        } else {
            t.text = QString(c);
            take = 1;
        }
        out.push_back(t);
        i += take;
    }
    // m / mm after an hour or before a second are minutes.
    for (std::size_t k = 0; k < out.size(); ++k) {
        if (out[k].kind != DateToken::Month && out[k].kind != DateToken::Month2)
            continue;
        // The nearest token on the left that is not literal text decides first, and the right side
        // is looked at only if that is no hour. In "hh:mm" mm means minutes, in "mm:ss" also, and
        // in "dd.mm.yyyy" it stays the month.
        bool minute = false;
        for (std::size_t b = k; b-- > 0;) {
            if (out[b].kind == DateToken::Literal)
                continue;
            minute = out[b].kind == DateToken::Hour || out[b].kind == DateToken::Hour2;
            break;
        }
        for (std::size_t a = k + 1; !minute && a < out.size(); ++a) {
            if (out[a].kind == DateToken::Literal)
                continue;
            minute = out[a].kind == DateToken::Second || out[a].kind == DateToken::Second2;
            break;
        }
        if (minute)
            out[k].kind = out[k].kind == DateToken::Month ? DateToken::Minute : DateToken::Minute2;
    }
    return out;
}

// Decides between the date and number formatters. Quoted and escaped characters do not count, so
// "0 \"days\"" is a number format.
bool isDateFormat(const QString& f)
{
    bool inQuote = false;
    bool dateToken = false;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f.at(i);
        if (c == u'"') {
            inQuote = !inQuote;
            continue;
        }
        if (inQuote)
            continue;
        if (c == u'\\') {
            ++i;
            continue;
        }
        // A digit placeholder settles it at once, even if date letters came before.
        if (c == u'0' || c == u'#')
            return false;
        const QChar lc = c.toLower();
        if (lc == u'd' || lc == u'm' || lc == u'y' || lc == u'h' || lc == u'n' || lc == u's' || lc == u'w' || lc == u'q')
            dateToken = true;
    }
    return dateToken;
}

QString formatDate(double ole, const QString& f)
{
    // Tokens are read first because a twelve-hour mark may stand behind the hour it affects.
    bool twelve = false;
    const std::vector<DateToken> tokens = dateTokens(f, twelve);
    const DateParts p = partsOf(ole);
    QString out;
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    int hour = p.hour;
    if (twelve) {
        // Hours 0 and 12 both show as 12, and 13 shows as 1. The AM/PM token reads the original
        // hour, not this one.
        hour = p.hour % 12;
        if (hour == 0)
            hour = 12;
    }
    for (const DateToken& t : tokens) {
        switch (t.kind) {
        case DateToken::Literal: out += t.text; break;
        case DateToken::Day: out += QString::number(p.date.day()); break;
        case DateToken::Day2: out += two(p.date.day()); break;
        case DateToken::DayAbbr: out += QLatin1String(kDayNames[weekdayOf(p.date) - 1]).left(3); break;
        case DateToken::DayName: out += QLatin1String(kDayNames[weekdayOf(p.date) - 1]); break;
        case DateToken::Month: out += QString::number(p.date.month()); break;
        case DateToken::Month2: out += two(p.date.month()); break;
        case DateToken::MonthAbbr: out += QLatin1String(kMonthNames[p.date.month() - 1]).left(3); break;
        case DateToken::MonthName: out += QLatin1String(kMonthNames[p.date.month() - 1]); break;
        case DateToken::Year2: out += two(p.date.year() % 100); break;
        case DateToken::Year4: out += QStringLiteral("%1").arg(p.date.year(), 4, 10, QLatin1Char('0')); break;
        case DateToken::DayOfYear: out += QString::number(p.date.dayOfYear()); break;
        case DateToken::Hour: out += QString::number(hour); break;
        case DateToken::Hour2: out += two(hour); break;
        case DateToken::Minute: out += QString::number(p.minute); break;
        case DateToken::Minute2: out += two(p.minute); break;
        case DateToken::Second: out += QString::number(p.second); break;
        case DateToken::Second2: out += two(p.second); break;
        case DateToken::AmPm: out += p.hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"); break;
        case DateToken::Weekday: out += QString::number(weekdayOf(p.date)); break;
        case DateToken::Week: out += QString::number(weekOf(p.date)); break;
        case DateToken::Quarter: out += QString::number((p.date.month() - 1) / 3 + 1); break;
        }
    }
    return out;
}

// A parsed number format. fracZeros does not exceed fracDigits, since the parser refuses a "0"
// after a "#" among the decimals.
struct NumberSection {
    QString prefix;
    QString suffix;
    int intZeros = 0;     // mandatory integer digits
    int fracZeros = 0;    // mandatory decimals
    int fracDigits = 0;   // all decimals
    bool grouping = false;
    bool percent = false;
};

// Walks through the format with a state that moves forward only: prefix, integer digits, decimals,
// suffix. "#,##0.00" gives intZeros 1, grouping, fracZeros 2 and fracDigits 2.
NumberSection numberSection(const QString& f)
{
    NumberSection s;
    enum { Prefix, Integer, Fraction, Suffix } state = Prefix;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f.at(i);
        QString literal;
        if (c == u'"') {
            const qsizetype end = f.indexOf(u'"', i + 1);
            if (end < 0)
                runtimeFail(err::Syntax, QStringLiteral("Format: unterminated text"));
            literal = f.mid(i + 1, end - i - 1);
            i = end;
        } else if (c == u'\\' && i + 1 < f.size()) {
            literal = QString(f.at(++i));
        } else if (c == u'0' || c == u'#') {
            if (state == Prefix)
                state = Integer;
            if (state == Suffix)
                runtimeFail(err::NotSupported, QStringLiteral("Format: digits after the number are not supported"));
            if (state == Integer) {
                if (c == u'0')
                    ++s.intZeros;
                else if (s.intZeros > 0)
                    runtimeFail(err::NotSupported, QStringLiteral("Format: \"#\" after \"0\" is not supported"));
            } else {
                ++s.fracDigits;
                if (c == u'0') {
                    // All decimals before this one must have been zeros; "0.#0" has two decimals
                    // but no earlier zero and is refused.
                    if (s.fracZeros != s.fracDigits - 1)
                        runtimeFail(err::NotSupported, QStringLiteral("Format: \"0\" after \"#\" is not supported"));
                    ++s.fracZeros;
                }
            }
            continue;
        } else if (c == u'.' && (state == Prefix || state == Integer)) {
            state = Fraction;
            continue;
        } else if (c == u',' && state == Integer) {
            // Where the comma stands among the integer digits does not matter; it just turns on
            // groups of three. Before the number it is literal text.
            s.grouping = true;
            continue;
        } else if (c == u'%') {
            // The sign is printed and also scales the value by 100. A quoted or escaped percent
            // sign prints without scaling.
            s.percent = true;
            literal = QStringLiteral("%");
        } else if (c.isLetter() && c != u'E' && c != u'e') {
            literal = QString(c);
        } else if (c == u'E' || c == u'e') {
            runtimeFail(err::NotSupported, QStringLiteral("Format: scientific notation is not supported"));
        } else {
            literal = QString(c);
        }
        if (state == Prefix)
            s.prefix += literal;
        else {
            // Text after the first digit closes the number, so a pattern such as "000-000" fails
            // at its second group of digits.
            state = Suffix;
            s.suffix += literal;
        }
    }
    return s;
}

// Decimal digits of |x| rounded half away from zero to `decimals` places,
// taken from the 15 significant digits that Basic shows.
void decimalDigits(double x, int decimals, QString& whole, QString& frac)
{
    // The sign is dropped here; formatNumberSection puts it back where it is wanted.
    const double r = roundTo(std::fabs(x), decimals, false);
    QString text = QString::number(r, 'f', decimals);
    const qsizetype dot = text.indexOf(u'.');
    whole = dot < 0 ? text : text.left(dot);
    frac = dot < 0 ? QString() : text.mid(dot + 1);
}

QString formatNumberSection(double x, const NumberSection& s, bool withSign)
{
    // Scaling comes before rounding, so 0.256 with "0.00%" gives 25.60% with its decimals intact.
    if (s.percent)
        x *= 100;
    QString whole;
    QString frac;
    decimalDigits(x, s.fracDigits, whole, frac);
    // Optional decimals go when they are zero: with "0.0#", 1.5 loses its second decimal and 1
    // stays "1.0".
    while (frac.size() > s.fracZeros && frac.endsWith(u'0'))
        frac.chop(1);
    // Without a mandatory integer digit, a zero whole part is left out: 0.5 with "#.##" prints
    // ".5".
    if (whole == QLatin1String("0") && s.intZeros == 0)
        whole.clear();
    while (whole.size() < s.intZeros)
        whole.prepend(u'0');
    // Runs after the zero padding so that the added digits are grouped too: 12 with "0,000" gives
    // "0,012". A comma goes in wherever a multiple of three digits remains.
    if (s.grouping && whole.size() > 3) {
        QString grouped;
        const qsizetype n = whole.size();
        for (qsizetype i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0)
                grouped += u',';
            grouped += whole.at(i);
        }
        whole = grouped;
    }
    // Judged on the rounded digits, so -0.001 with "0.00" prints "0.00" without a minus. Empty
    // parts count as zero.
    const bool zero = std::all_of(whole.begin(), whole.end(), [](QChar c) { return c == u'0' || c == u','; })
        && std::all_of(frac.begin(), frac.end(), [](QChar c) { return c == u'0'; });
    QString out = s.prefix + whole;
    // The point stays even if no decimals are left: 5 with "0.##" prints "5.".
    if (s.fracDigits > 0 && (!frac.isEmpty() || s.fracZeros > 0))
        out += u'.' + frac;
    else if (s.fracDigits > 0 && frac.isEmpty())
        out += u'.';
    out += s.suffix;
    // The minus goes before the prefix, not between prefix and digits.
    if (withSign && x < 0 && !zero)
        out.prepend(u'-');
    return out;
}

QString namedFormat(const QString& f)
{
    static const QHash<QString, QString> named = {
        {QStringLiteral("general number"), QString()},
        {QStringLiteral("currency"), QStringLiteral("#,##0.00")},
        {QStringLiteral("fixed"), QStringLiteral("0.00")},
        {QStringLiteral("standard"), QStringLiteral("#,##0.00")},
        {QStringLiteral("percent"), QStringLiteral("0.00%")},
        {QStringLiteral("short date"), QStringLiteral("dd.mm.yyyy")},
        {QStringLiteral("medium date"), QStringLiteral("dd-mmm-yy")},
        {QStringLiteral("long date"), QStringLiteral("dddd, mmmm d, yyyy")},
        {QStringLiteral("long time"), QStringLiteral("hh:nn:ss")},
        {QStringLiteral("medium time"), QStringLiteral("hh:nn AM/PM")},
        {QStringLiteral("short time"), QStringLiteral("hh:nn")},
    };
    // Names match in any case and with outer blanks. An unknown name is returned unchanged and
    // then read as a format of its own.
    const auto it = named.constFind(f.trimmed().toLower());
    return it == named.constEnd() ? f : *it;
}

}  // namespace

QString formatValue(const Variant& v, const QString& format)
{
    const QString lower = format.trimmed().toLower();
    // The general and yes/no names are handled before the format is classified, because their
    // letters would make isDateFormat take them for date formats.
    if (format.isEmpty() || lower == QLatin1String("general number"))
        return textOf(v);
    if (lower == QLatin1String("general date"))
        return textOf(Variant::fromDate(dateOf(v)));
    if (lower == QLatin1String("yes/no") || lower == QLatin1String("true/false") || lower == QLatin1String("on/off")) {
        // Null counts as false here and so prints "No", "False" or "Off".
        const bool t = truthOf(v).value_or(false);
        if (lower == QLatin1String("yes/no"))
            return t ? QStringLiteral("Yes") : QStringLiteral("No");
        if (lower == QLatin1String("true/false"))
            return t ? QStringLiteral("True") : QStringLiteral("False");
        return t ? QStringLiteral("On") : QStringLiteral("Off");
    }
    const QString f = namedFormat(format);
    // The classification needs the expanded format: a name such as "fixed" contains a "d", but its
    // expansion is a number format.
    if (isDateFormat(f))
        return formatDate(dateOf(v), f);
    const QStringList sections = f.split(u';');
    if (sections.size() > 3)
        runtimeFail(err::NotSupported, QStringLiteral("Format: more than three sections"));
    const double x = v.kind() == Variant::Kind::Boolean ? (v.toBool() ? -1.0 : 0.0) : v.toDouble();
    // The third section is for zero. If it is empty, zero prints nothing.
    if (x == 0 && sections.size() == 3)
        return formatNumberSection(0, numberSection(sections[2]), false);
    // The negative section gets the absolute value and no minus, as it writes its own sign: -5
    // with "0.00;(0.00)" gives "(5.00)". If it is empty, the first section is used with a minus.
    if (x < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return formatNumberSection(-x, numberSection(sections[1]), false);
    return formatNumberSection(x, numberSection(sections[0]), true);
}

// Builds the to_char template for a Format string. date and percent are results: percent means the
// caller has to multiply the value by 100, since the template only prints the sign.
QString postgresFormatPattern(const QString& format, bool& date, bool& percent)
{
    const QString f = namedFormat(format);
    percent = false;
    date = isDateFormat(f);
    if (date) {
        bool twelve = false;
        const std::vector<DateToken> tokens = dateTokens(f, twelve);
        QString out;
        for (const DateToken& t : tokens) {
            switch (t.kind) {
            case DateToken::Literal: {
                QString lit = t.text;
                // Backslashes are doubled first; in the other order, those added for the quotes
                // would be doubled as well.
                lit.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
                out += u'"' + lit + u'"';
                break;
            }
            // FM drops the padding that to_char adds, which separates the one-letter forms from
            // the two-letter ones and keeps day and month names free of trailing blanks.
            case DateToken::Day: out += QStringLiteral("FMDD"); break;
            case DateToken::Day2: out += QStringLiteral("DD"); break;
            case DateToken::DayAbbr: out += QStringLiteral("Dy"); break;
            case DateToken::DayName: out += QStringLiteral("FMDay"); break;
            case DateToken::Month: out += QStringLiteral("FMMM"); break;
            case DateToken::Month2: out += QStringLiteral("MM"); break;
            case DateToken::MonthAbbr: out += QStringLiteral("Mon"); break;
            case DateToken::MonthName: out += QStringLiteral("FMMonth"); break;
            case DateToken::Year2: out += QStringLiteral("YY"); break;
            case DateToken::Year4: out += QStringLiteral("YYYY"); break;
            case DateToken::DayOfYear: out += QStringLiteral("FMDDD"); break;
            case DateToken::Hour: out += twelve ? QStringLiteral("FMHH12") : QStringLiteral("FMHH24"); break;
            case DateToken::Hour2: out += twelve ? QStringLiteral("HH12") : QStringLiteral("HH24"); break;
            case DateToken::Minute: out += QStringLiteral("FMMI"); break;
            case DateToken::Minute2: out += QStringLiteral("MI"); break;
            case DateToken::Second: out += QStringLiteral("FMSS"); break;
            case DateToken::Second2: out += QStringLiteral("SS"); break;
            case DateToken::AmPm: out += QStringLiteral("AM"); break;
            // to_char counts Sunday as 1, the same as weekdayOf.
            case DateToken::Weekday: out += QStringLiteral("D"); break;
            case DateToken::Quarter: out += QStringLiteral("Q"); break;
            case DateToken::Week:
                // to_char's own week number starts from January 1 whatever its weekday, which
                // differs from the Sunday weeks of weekOf.
                runtimeFail(err::NotSupported, QStringLiteral("Format with \"ww\" is not supported on PostgreSQL"));
            }
        }
        return out;
    }
    if (f.contains(u';'))
        runtimeFail(err::NotSupported, QStringLiteral("Format with sections is not supported on PostgreSQL"));
    const NumberSection s = numberSection(f);
    percent = s.percent;
    auto literal = [](const QString& text) -> QString {
        QString lit = text;
        if (lit.isEmpty())
            return QString();
        lit.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        return QString(u'"' + lit + u'"');
    };
    QString digits;
    // The template has room for 18 integer digits; to_char prints "#" signs for a number that
    // needs more.
    const int width = 18;
    for (int i = 0; i < width; ++i) {
        if (s.grouping && i > 0 && (width - i) % 3 == 0)
            digits += u',';
        // Mandatory digits sit at the right end as 0 and the others are 9: "#,##0.00" becomes
        // FM999,999,999,999,999,990.00.
        digits += i >= width - std::max(s.intZeros, 0) ? u'0' : u'9';
    }
    // With neither mandatory integer digits nor decimals, the last place becomes 0, so that zero
    // prints a digit.
    if (s.intZeros == 0 && s.fracDigits == 0)
        digits.back() = u'0';
    QString frac;
    if (s.fracDigits > 0) {
        frac = QStringLiteral(".");
        for (int i = 0; i < s.fracDigits; ++i)
            frac += i < s.fracZeros ? u'0' : u'9';
    }
    return QStringLiteral("FM") + literal(s.prefix) + digits + frac + literal(s.suffix);
}

}  // namespace qel::sql::detail
