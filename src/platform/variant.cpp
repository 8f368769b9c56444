/*
 * Implements a tagged value that converts between Basic-style types, together with the number,
 * currency and date parsing and formatting beneath it. A kind tag says which payload is live, and
 * construction, copying, moving and destruction keep tag and payload in step. Conversions switch
 * on the tag: text goes through scanners that return a status or an optional, the caller turns a
 * failure into a raised error, and an object is first replaced by its default value. Arrays sit in
 * shared blocks that are copied before a write when there is another holder. Comparison and the
 * QVariant bridge build on these conversions.
 */
#include "platform/variant.h"

#include "platform/object.h"

#include <QtCore/QDate>
#include <QtCore/QStringList>
#include <QtCore/QTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace qel {

static_assert(sizeof(Variant) <= 32, "Variant must stay within 32 bytes");

namespace {

// Julian day of 1899-12-30, day 0 of the Date scale.
constexpr qint64 kDateEpochJd = 2415019;
// Dates run from 100-01-01 to 9999-12-31 23:59:59.
constexpr double kDateLowExclusive = -657435.0;   // 99-12-31
constexpr double kDateHighExclusive = 2958466.0;  // 10000-01-01
constexpr double kMsPerDay = 86400000.0;

// The raise helpers are noreturn, so a switch case that calls one needs neither a break nor a
// value to return.
[[noreturn]] void throwTypeMismatch()
{
    raise(err::TypeMismatch);
}
[[noreturn]] void throwOverflow()
{
    raise(err::Overflow);
}
[[noreturn]] void throwInvalidNull()
{
    raise(err::InvalidUseOfNull);
}

// Both limits are exclusive because times before day 0 count away from zero: 100-01-01 is day
// -657434 and its evening runs down towards -657435. NaN fails both comparisons and so counts as
// out of range.
bool dateInRange(double d) noexcept
{
    return d > kDateLowExclusive && d < kDateHighExclusive;
}

// Round half to even, as Basic's integer conversions do.
double roundHalfEven(double x) noexcept
{
    double r = std::round(x);
    if (std::fabs(x - std::trunc(x)) == 0.5)
        r = 2.0 * std::round(x / 2.0);
    return r;
}

// A Currency raw value to whole units, half to even.
int64_t currencyToWhole(int64_t raw) noexcept
{
    int64_t q = raw / Currency::Scale;
    int64_t rem = raw % Currency::Scale;
    if (rem > 5000 || (rem == 5000 && (q & 1)))
        ++q;
    else if (rem < -5000 || (rem == -5000 && (q & 1)))
        --q;
    return q;
}

// A Currency raw value to whole units within [lo, hi]; Overflow outside.
int64_t checkedWhole(int64_t raw, int64_t lo, int64_t hi)
{
    const int64_t w = currencyToWhole(raw);
    if (w < lo || w > hi)
        throwOverflow();
    return w;
}

// Rounds first and checks the range after, so for a Byte 255.4 passes as 255 while 255.5 becomes
// 256 and overflows. Infinity also fails the range test. The cast at the end relies on that test,
// because converting an out-of-range double to an integer is undefined.
int64_t checkedRound(double d, int64_t lo, int64_t hi)
{
    // NaN needs its own test: it would compare false against both limits and reach the cast.
    if (std::isnan(d))
        throwOverflow();
    double r = roundHalfEven(d);
    if (r < double(lo) || r > double(hi))
        throwOverflow();
    return int64_t(r);
}

// Callers pass 0 to 99 only: 29 becomes 2029 and 30 becomes 1930.
int pivotYear(int year) noexcept
{
    return year < 30 ? 2000 + year : 1900 + year;
}

// A Date is a day number whose fraction is the time of day; before day 0
// the time counts away from zero too (-1.25 is day -1, 06:00).
double joinDate(int64_t day, double timeOfDay) noexcept
{
    return day < 0 ? double(day) - timeOfDay : double(day) + timeOfDay;
}

// A Date's day and its time of day rounded to whole units (unitsPerDay to a
// day); a time that rounds to midnight belongs to the next day.
struct DayTime {
    int64_t day;
    int64_t units;
};
// Undoes joinDate: the absolute fraction makes -1.25 come out as day -1 with 21600 seconds. With
// 86400 units, 1.999999 rounds to 86400 seconds and is carried to day 2 at 0, so units stay below
// unitsPerDay and no caller ever prints 24:00:00.
DayTime splitDate(double d, int64_t unitsPerDay) noexcept
{
    const double whole = std::trunc(d);
    DayTime out{int64_t(whole), std::llround(std::fabs(d - whole) * double(unitsPerDay))};
    if (out.units >= unitsPerDay) {
        out.units -= unitsPerDay;
        ++out.day;
    }
    return out;
}

// ---------------------------------------------------------------- numbers in text

enum class NumScan { Ok, Invalid, Overflow };

// A numeric text reduced to plain ASCII ("-12.5e3": comma decimal separator
// replaced, blanks removed) or the value of a &H / &O literal.
struct NumberText {
    std::string norm;
    bool radix = false;
    int32_t radixValue = 0;
    long magnitude = 0;   // decimal exponent of the leading digit plus one (for under-/overflow)
    bool zero = true;     // all mantissa digits are zero
};

// Checks the syntax of a whole text and fills `out` for the converters, without computing the
// value of a decimal. Invalid means that the text is no number; Overflow is returned here only for
// a radix literal wider than 32 bits, since the size of a decimal is judged later by whoever
// converts it.
NumScan scanNumber(QStringView text, NumberText& out)
{
    const QStringView s = text.trimmed();
    const qsizetype n = s.size();
    if (n == 0)
        return NumScan::Invalid;

    if (s[0] == u'&') {
        // A radix literal needs the ampersand, the base letter and at least one digit, so "&H"
        // alone is Invalid. No sign may precede it.
        if (n < 3)
            return NumScan::Invalid;
        const char16_t p = char16_t(s[1].unicode() | 0x20);
        const unsigned base = p == u'h' ? 16 : p == u'o' ? 8 : 0;
        if (!base)
            return NumScan::Invalid;
        uint64_t v = 0;
        bool tooBig = false;
        for (qsizetype i = 2; i < n; ++i) {
            const char16_t c = s[i].unicode();
            unsigned d;
            if (c >= u'0' && c <= u'9')
                d = unsigned(c - u'0');
            else if ((c | 0x20) >= u'a' && (c | 0x20) <= u'f')
                d = unsigned((c | 0x20) - u'a' + 10);
            else
                return NumScan::Invalid;
            if (d >= base)
                return NumScan::Invalid;
            v = v * base + d;
            // The scan goes on after an overflow so that a bad digit further along still gives
            // Invalid. Resetting v keeps the 64-bit accumulator from wrapping, and the flag
            // remembers that the value was too large.
            if (v > 0xFFFFFFFFu) {
                tooBig = true;
                v = 0;
            }
        }
        if (tooBig)
            return NumScan::Overflow;
        out.radix = true;
        // The 32 bits are reinterpreted as signed, so &HFFFFFFFF is -1, while &HFFFF stays 65535.
        out.radixValue = int32_t(uint32_t(v));
        out.zero = v == 0;
        return NumScan::Ok;
    }

    // "1,5" as typed in Estonian: one comma and no point makes the comma the
    // decimal separator. Other commas are not part of a number.
    qsizetype commas = 0, points = 0;
    for (QChar c : s) {
        if (c == u',')
            ++commas;
        else if (c == u'.')
            ++points;
    }
    // "1,5" is read as 1.5 and "1,234" as 1.234, never as a thousands group. "1,234.5" and "1,2,3"
    // are Invalid.
    if (commas && !(commas == 1 && points == 0))
        return NumScan::Invalid;

    out.radix = false;
    out.norm.clear();
    out.norm.reserve(std::size_t(n) + 1);
    qsizetype i = 0;
    // A leading plus is accepted but not copied, because std::from_chars rejects one at the start
    // of its input.
    if (s[i] == u'+' || s[i] == u'-') {
        if (s[i] == u'-')
            out.norm += '-';
        ++i;
    }
    int digits = 0;
    bool seenPoint = false;
    long intDigits = 0;       // significant digits before the point
    long leadingFracZeros = 0;
    bool seenNonZero = false;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c >= u'0' && c <= u'9') {
            ++digits;
            if (c != u'0')
                seenNonZero = true;
            // Leading zeros before the point do not count as significant, and zeros after it count
            // only until the first nonzero digit. These two counters later give the position of
            // the leading digit.
            if (!seenPoint) {
                if (seenNonZero)
                    ++intDigits;
            } else if (!seenNonZero) {
                ++leadingFracZeros;
            }
            out.norm += char(c);
        } else if ((c == u'.' || c == u',') && !seenPoint) {
            seenPoint = true;
            out.norm += '.';
        } else {
            break;
        }
    }
    // A sign or a point alone gets this far without any digit. "5." and ".5" both pass.
    if (digits == 0)
        return NumScan::Invalid;
    long exponent = 0;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        out.norm += 'e';
        ++i;
        bool negExp = false;
        if (i < n && (s[i] == u'+' || s[i] == u'-')) {
            negExp = s[i] == u'-';
            if (negExp)
                out.norm += '-';
            ++i;
        }
        int expDigits = 0;
        for (; i < n && s[i] >= u'0' && s[i] <= u'9'; ++i) {
            ++expDigits;
            out.norm += char(s[i].unicode());
            // The exponent stops growing once it reaches 100000, so a very long digit run cannot
            // overflow it. Its size still shows clearly whether the number is huge or tiny, and
            // the full digits remain in norm.
            if (exponent < 100000)
                exponent = exponent * 10 + (s[i].unicode() - u'0');
        }
        if (expDigits == 0)
            return NumScan::Invalid;
        if (negExp)
            exponent = -exponent;
    }
    // Whatever the loops left unread, such as a unit, an inner blank or a second point, makes the
    // whole text Invalid.
    if (i != n)
        return NumScan::Invalid;
    out.zero = !seenNonZero;
    // "123.4" gives 3, "0.00012" gives -3 and "1e400" gives 401. Only the sign matters to the
    // reader of this field: positive means too large, otherwise too small.
    out.magnitude = (intDigits > 0 ? intDigits : -leadingFracZeros) + exponent;
    return NumScan::Ok;
}

// Expects a NumberText that scanNumber accepted. Conversion goes through std::from_chars, which
// ignores the locale and so matches the point that the scanner put into norm.
NumScan numberTextToDouble(const NumberText& t, double& out)
{
    if (t.radix) {
        out = t.radixValue;
        return NumScan::Ok;
    }
    const char* b = t.norm.data();
    const char* e = b + t.norm.size();
    auto r = std::from_chars(b, e, out, std::chars_format::general);
    // from_chars reports the same error for both ends of the range and leaves out unchanged. The
    // magnitude tells them apart: "1e400" (401) is an Overflow, while "1e-400" (-399) becomes 0.
    if (r.ec == std::errc::result_out_of_range) {
        if (t.magnitude > 0)
            return NumScan::Overflow;
        out = 0.0;   // too small to represent
        return NumScan::Ok;
    }
    if (r.ec != std::errc() || r.ptr != e)
        return NumScan::Invalid;
    return NumScan::Ok;
}

// digits x 10^exp10 (digits: ASCII, may carry leading zeros) to a Currency
// raw value, rounding half to even at the fourth decimal.
NumScan decimalToCurrencyRaw(bool negative, std::string_view digits, long exp10, int64_t& raw)
{
    std::size_t first = 0;
    while (first < digits.size() && digits[first] == '0')
        ++first;
    digits = digits.substr(first);
    if (digits.empty()) {
        raw = 0;
        return NumScan::Ok;
    }
    const long len = long(digits.size());
    // The clamp keeps the sum below within the range of a long. A nonzero number with an exponent
    // that extreme overflows or rounds to zero in either case.
    exp10 = std::max(-100000L, std::min(exp10, 100000L));
    const long intLen = len + exp10 + 4;   // digits of the scaled integer part
    // Nineteen decimal digits always fit in 64 unsigned bits, so the loop below cannot wrap.
    // Leading zeros had to be stripped first, or they would count towards this limit.
    if (intLen > 19)
        return NumScan::Overflow;
    uint64_t v = 0;
    for (long k = 0; k < intLen; ++k)
        v = v * 10 + uint64_t(k < len ? digits[std::size_t(k)] - '0' : 0);
    // A negative intLen means at least one zero stands between the fourth decimal and the first
    // digit, so the value is below half a unit and v stays 0. With intLen at 0 the first digit
    // decides: 0.00006 gives 1, and 0.00005 is an exact half that goes to the even 0.
    if (intLen >= 0 && intLen < len) {
        const char firstFrac = digits[std::size_t(intLen)];
        bool restNonZero = false;
        for (long k = intLen + 1; k < len && !restNonZero; ++k)
            restNonZero = digits[std::size_t(k)] != '0';
        if (firstFrac > '5' || (firstFrac == '5' && (restNonZero || (v & 1))))
            ++v;
    }
    // The negative side reaches one further than the positive one. Negating while still unsigned
    // lets the lowest value through without signed overflow. The test comes after rounding,
    // because rounding can push v over the limit.
    const uint64_t limit = negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
    if (v > limit)
        return NumScan::Overflow;
    raw = negative ? int64_t(0 - v) : int64_t(v);
    return NumScan::Ok;
}

// A plain decimal text ("-12.5e3") to a Currency raw value.
NumScan plainDecimalToCurrencyRaw(std::string_view text, int64_t& raw)
{
    bool negative = false;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string digits;
    digits.reserve(text.size());
    long fracDigits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits += c;
            if (point)
                ++fracDigits;
        } else if (c == '.') {
            point = true;
        } else {
            break;
        }
    }
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negExp = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
            negExp = text[i] == '-';
            ++i;
        }
        for (; i < text.size(); ++i)
            if (exponent < 100000)
                exponent = exponent * 10 + (text[i] - '0');
        if (negExp)
            exponent = -exponent;
    }
    return decimalToCurrencyRaw(negative, digits, exponent - fracDigits, raw);
}

// A binary floating value to Currency. Values whose scaled fraction lies
// close to one half are rounded on their decimal form with `digits`
// significant digits, so that CCur(1.00015) rounds as the text it shows.
Currency currencyFromReal(double d, int digits)
{
    if (!std::isfinite(d))
        throwOverflow();
    const double x = d * double(Currency::Scale);
    // A coarse gate somewhat wider than the 64-bit range, which keeps the steps below to sensible
    // numbers. The exact limits are tested after rounding, on r here or inside the decimal
    // conversion.
    if (!(x > -9.3e18 && x < 9.3e18))
        throwOverflow();
    const double frac = x - std::floor(x);
    if (std::fabs(frac - 0.5) > 1e-6) {
        const double r = roundHalfEven(x);
        if (r >= 9223372036854775808.0 || r < -9223372036854775808.0)
            throwOverflow();
        return Currency{int64_t(r)};
    }
    char buf[48];
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, digits - 1);
    int64_t raw = 0;
    if (plainDecimalToCurrencyRaw(std::string_view(buf, std::size_t(res.ptr - buf)), raw) != NumScan::Ok)
        throwOverflow();
    return Currency{raw};
}

NumScan textToDouble(QStringView s, double& d)
{
    NumberText t;
    const NumScan r = scanNumber(s, t);
    return r == NumScan::Ok ? numberTextToDouble(t, d) : r;
}

double parseDoubleText(const QString& s)
{
    double d = 0;
    const NumScan r = textToDouble(s, d);
    if (r == NumScan::Invalid)
        throwTypeMismatch();
    if (r == NumScan::Overflow)
        throwOverflow();
    return d;
}

// Stays away from double on purpose: "922337203685477.5807" has 19 significant digits, more than a
// double can hold, yet it converts exactly here.
Currency parseCurrencyText(const QString& s)
{
    NumberText t;
    NumScan r = scanNumber(s, t);
    int64_t raw = 0;
    if (r == NumScan::Ok) {
        // A radix literal has no norm text, so its value is scaled directly. A 32-bit value times
        // the scale fits easily in 64 bits.
        if (t.radix)
            raw = int64_t(t.radixValue) * Currency::Scale;
        else
            r = plainDecimalToCurrencyRaw(t.norm, raw);
    }
    if (r == NumScan::Invalid)
        throwTypeMismatch();
    if (r == NumScan::Overflow)
        throwOverflow();
    return Currency{raw};
}

// ---------------------------------------------------------------- dates in text

class TextCursor {
public:
    explicit TextCursor(QStringView s) : m_s(s) {}
    bool atEnd() const noexcept { return m_i >= m_s.size(); }
    // Returns a zero character at the end, so take() and the separator tests need no end check of
    // their own.
    char16_t peek() const noexcept { return atEnd() ? u'\0' : m_s[m_i].unicode(); }
    void skip() noexcept { ++m_i; }
    bool take(char16_t c) noexcept
    {
        if (peek() != c)
            return false;
        ++m_i;
        return true;
    }
    // Reads up to maxLen digits; returns how many were read (a longer run fails with 0).
    int number(int maxLen, int& value) noexcept
    {
        int len = 0;
        value = 0;
        while (!atEnd() && peek() >= u'0' && peek() <= u'9') {
            // Too long a run gives 0, the same as no digits at all, so callers test one result for
            // both. The cursor has moved by then and value is partly filled, which is why callers
            // give up at once on 0.
            if (len == maxLen)
                return 0;
            value = value * 10 + (peek() - u'0');
            ++len;
            ++m_i;
        }
        return len;
    }
    int skipBlanks() noexcept
    {
        int k = 0;
        while (!atEnd() && QChar(peek()).isSpace()) {
            ++m_i;
            ++k;
        }
        return k;
    }
    QStringView rest() const noexcept { return m_s.mid(m_i); }

private:
    QStringView m_s;
    qsizetype m_i = 0;
};

// The date and time forms the suite reads: "yyyy-MM-dd", "dd.MM.yyyy"
// (d.M.yy too), "M/d/yyyy", each optionally followed by "HH:mm[:ss]" with an
// optional AM/PM; or a time alone. Plain numbers are not date texts.
std::optional<double> parseDateTimeText(QStringView text)
{
    TextCursor c(text.trimmed());
    if (c.atEnd())
        return std::nullopt;

    int64_t day = 0;
    {
        // The first number may be a year, a day, a month or an hour, and only the separator after
        // it tells. For a colon the probe is dropped, so the time code reads the hour again from
        // the start and day stays 0.
        TextCursor probe = c;
        int n1 = 0;
        const int len1 = probe.number(4, n1);
        if (len1 == 0)
            return std::nullopt;
        const char16_t sep = probe.peek();
        if (sep != u':') {
            int y = 0, m = 0, d = 0, ylen = 0;
            probe.skip();
            if (sep == u'-') {
                if (len1 != 4 || !probe.number(2, m) || !probe.take(u'-') || !probe.number(2, d))
                    return std::nullopt;
                y = n1;
                ylen = 4;
            } else if (sep == u'.' || sep == u'/') {
                // With points the second number is the month, with slashes it is the day; the
                // first number then fills the other one. A plain "12.5" fails here for want of a
                // second separator and is left to the number parser.
                if (len1 > 2 || !probe.number(2, sep == u'.' ? m : d) || !probe.take(sep))
                    return std::nullopt;
                (sep == u'.' ? d : m) = n1;
                ylen = probe.number(4, y);
                if (ylen == 0)
                    return std::nullopt;
            } else {
                return std::nullopt;
            }
            // One- and two-digit years go through the pivot, whereas three digits are taken as
            // written. "0099" has four digits, is not pivoted and fails the range test below.
            if (ylen <= 2)
                y = pivotYear(y);
            if (y < 100 || y > 9999)
                return std::nullopt;
            // QDate knows the month lengths and leap years, so 30.02.2024 is refused here.
            const QDate date(y, m, d);
            if (!date.isValid())
                return std::nullopt;
            day = date.toJulianDay() - kDateEpochJd;
            c = probe;
            if (c.atEnd())
                return double(day);
            // A time must be set off from the date by blanks, or by a single T after the
            // yyyy-MM-dd form only. Anything stuck directly to the date makes the text invalid.
            if (!(sep == u'-' && c.take(u'T')) && c.skipBlanks() == 0)
                return std::nullopt;
        }
    }

    int h = 0, mi = 0, sec = 0;
    double fracSec = 0.0;
    if (!c.number(2, h) || !c.take(u':') || !c.number(2, mi))
        return std::nullopt;
    if (c.take(u':')) {
        if (!c.number(2, sec))
            return std::nullopt;
        if (c.take(u'.')) {
            double scale = 0.1;
            int k = 0;
            while (!c.atEnd() && c.peek() >= u'0' && c.peek() <= u'9') {
                fracSec += (c.peek() - u'0') * scale;
                scale /= 10;
                c.skip();
                ++k;
            }
            if (k == 0)
                return std::nullopt;
        }
    }
    c.skipBlanks();
    int ampm = 0;   // 1 AM, 2 PM
    if (!c.atEnd()) {
        const QStringView r = c.rest();
        if (r.compare(u"AM", Qt::CaseInsensitive) == 0)
            ampm = 1;
        else if (r.compare(u"PM", Qt::CaseInsensitive) == 0)
            ampm = 2;
        else
            return std::nullopt;
    }
    if (mi > 59 || sec > 59)
        return std::nullopt;
    if (ampm) {
        if (h < 1 || h > 12)
            return std::nullopt;
        // The remainder maps 12 to 0 before the afternoon offset is added: 12 AM is 0, 12 PM is 12
        // and 1 PM is 13. The test above has already refused 0 and 13 for texts with AM or PM.
        h = h % 12 + (ampm == 2 ? 12 : 0);
    } else if (h > 23) {
        return std::nullopt;
    }
    // joinDate is needed for dates before day 0, where a plain sum would be wrong: 29.12.1899
    // 06:00 is -1.25, not -0.75.
    return joinDate(day, (h * 3600.0 + mi * 60.0 + sec + fracSec) / 86400.0);
}

// Date forms are tried first, and a plain number is then taken as a day number, so "45000" is a
// valid date here though isDate says no to it. Any failure is a TypeMismatch, even for a number
// outside the date range.
double parseDateText(const QString& s)
{
    if (auto d = parseDateTimeText(s))
        return *d;
    double d = 0;
    if (textToDouble(s, d) != NumScan::Ok || !dateInRange(d))
        throwTypeMismatch();
    return d;
}

// ---------------------------------------------------------------- formatting

QString formatReal(const char* sci, std::size_t sciLen, int precision)
{
    // sci: "[-]d[.ddd]e[+-]xx" from std::to_chars
    bool negative = false;
    std::size_t i = 0;
    if (sci[i] == '-') {
        negative = true;
        ++i;
    }
    char digits[40];
    int n = 0;
    for (; i < sciLen && sci[i] != 'e'; ++i)
        if (sci[i] != '.' && n < int(sizeof digits))
            digits[n++] = sci[i];
    int exp = 0;
    bool negExp = false;
    for (++i; i < sciLen; ++i) {
        if (sci[i] == '-')
            negExp = true;
        else if (sci[i] >= '0' && sci[i] <= '9')
            exp = exp * 10 + (sci[i] - '0');
    }
    if (negExp)
        exp = -exp;
    // Zeros at the end come from printing with a fixed precision and carry no information. The
    // first digit stays even if it is zero.
    while (n > 1 && digits[n - 1] == '0')
        --n;

    char out[80];
    int o = 0;
    if (negative)
        out[o++] = '-';
    if (exp < -4 || exp >= precision) {
        out[o++] = digits[0];
        if (n > 1) {
            out[o++] = '.';
            for (int k = 1; k < n; ++k)
                out[o++] = digits[k];
        }
        o += std::snprintf(out + o, sizeof out - std::size_t(o), "E%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
    } else if (exp >= 0) {
        // Positions beyond the stored digits are filled with zeros: digits 12 with exponent 3 give
        // "1200". If digits are left over, they go behind a point, as in "1234.5".
        for (int k = 0; k <= exp; ++k)
            out[o++] = k < n ? digits[k] : '0';
        if (n > exp + 1) {
            out[o++] = '.';
            for (int k = exp + 1; k < n; ++k)
                out[o++] = digits[k];
        }
    } else {
        out[o++] = '0';
        out[o++] = '.';
        // The leading digit of an exponent of -3 stands third after the point, so two zeros come
        // first: digits 123 give "0.00123".
        for (int k = 0; k < -exp - 1; ++k)
            out[o++] = '0';
        for (int k = 0; k < n; ++k)
            out[o++] = digits[k];
    }
    return QString::fromLatin1(out, o);
}

// Basic CStr of a Double (precision 15) or Single (7): the shortest form that
// round-trips, at most `precision` significant digits, "." as separator.
template <class F>
QString formatFloating(F value, int precision)
{
    // Negative zero also compares equal to 0, so it prints without a sign.
    if (value == 0)
        return QStringLiteral("0");
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    int sig = 0;
    for (const char* p = buf; p < r.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            ++sig;
    // Only a form that is too long is printed again: 0.1 + 0.2 needs 17 digits, becomes
    // 3.00000000000000e-01 with 15, and ends as "0.3". formatReal reads the exponent from the new
    // text, so a rounding that carries into a new digit also selects the right layout.
    if (sig > precision)
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision - 1);
    return formatReal(buf, std::size_t(r.ptr - buf), precision);
}

QString formatCurrency(int64_t raw)
{
    // Negating in unsigned arithmetic also handles the lowest 64-bit value, which has no positive
    // counterpart.
    const uint64_t a = raw < 0 ? 0 - uint64_t(raw) : uint64_t(raw);
    const uint64_t whole = a / uint64_t(Currency::Scale);
    unsigned frac = unsigned(a % uint64_t(Currency::Scale));
    char buf[40];
    int o = std::snprintf(buf, sizeof buf, "%s%llu", raw < 0 ? "-" : "", static_cast<unsigned long long>(whole));
    if (frac) {
        int places = 4;
        // Each zero dropped narrows the field by one, so the zeros in front survive: raw 10500 has
        // the fraction 500, which shrinks to 5 in 2 places and prints "1.05".
        while (frac % 10 == 0) {
            frac /= 10;
            --places;
        }
        o += std::snprintf(buf + o, sizeof buf - std::size_t(o), ".%0*u", places, frac);
    }
    return QString::fromLatin1(buf, o);
}

// Date part "dd.MM.yyyy" (the program's short date format), time "HH:mm:ss";
// only the date when the time is midnight, only the time on day 0.
QString formatDate(double d)
{
    if (!std::isfinite(d) || !dateInRange(d))
        throwOverflow();
    const auto [day, secs] = splitDate(d, 86400);
    char buf[40];
    int o = 0;
    // The tests use the rounded parts, so a time within half a second of midnight shows the next
    // date alone. Day 0 at midnight prints "00:00:00", since the date part is left out there.
    if (day != 0) {
        const QDate date = QDate::fromJulianDay(kDateEpochJd + day);
        o = std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", date.day(), date.month(), date.year());
        if (secs == 0)
            return QString::fromLatin1(buf, o);
        buf[o++] = ' ';
    }
    o += std::snprintf(buf + o, sizeof buf - std::size_t(o), "%02d:%02d:%02d", int(secs / 3600), int(secs / 60 % 60),
                       int(secs % 60));
    return QString::fromLatin1(buf, o);
}

// The default value of an object, as conversions use it.
Variant defaultOf(const ObjectPtr& o)
{
    if (!o)
        raise(err::ObjectVariableNotSet);
    Variant v = o->defaultValue();
    // An object that returns itself would send the conversions into endless recursion, so it
    // counts as having no default member. The result may still be a different object; the callers
    // convert it in turn and come back here for it.
    if (v.isObject() && v.objectRef() == o)
        raise(err::NoSuchMember, o->typeName());   // no default member to reach a value through
    return v;
}

}  // namespace

// ---------------------------------------------------------------- date helpers

double dateFromDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return 0.0;
    // A Date carries no time zone, so other time specs are turned into local time before the
    // fields are read.
    const QDateTime local = dt.timeSpec() == Qt::LocalTime ? dt : dt.toLocalTime();
    return joinDate(local.date().toJulianDay() - kDateEpochJd, local.time().msecsSinceStartOfDay() / kMsPerDay);
}

QDateTime dateTimeFromDate(double date)
{
    if (!std::isfinite(date) || std::fabs(date) > 1e9)
        return QDateTime();
    // Splitting in whole milliseconds carries a rounded-up midnight to the next day, which keeps
    // the units below 86400000 as QTime requires.
    const DayTime t = splitDate(date, int64_t(kMsPerDay));
    return QDateTime(QDate::fromJulianDay(kDateEpochJd + t.day), QTime::fromMSecsSinceStartOfDay(int(t.units)));
}

// Month and day may lie outside their normal ranges and carry over. dateSerial(2024, 14, 0) counts
// 24301 months, which is February 2025, and day 0 steps back to 31 January 2025. The 64-bit sums
// keep extreme arguments from overflowing.
double dateSerial(int year, int month, int day)
{
    // Years 0-99 follow the two-digit rule of date texts, as in Basic.
    if (year >= 0 && year < 100)
        year = pivotYear(year);
    const int64_t months = int64_t(year) * 12 + (int64_t(month) - 1);
    int64_t y = months / 12;
    int64_t m = months % 12;
    // Integer division truncates towards zero, so a negative month count needs this correction: -1
    // becomes year -1 with month index 11, which the range test then refuses.
    if (m < 0) {
        m += 12;
        --y;
    }
    // Year 10000 is let through at this point because the day can still lead back into range:
    // dateSerial(10000, 1, 0) is 31.12.9999. The final test on the serial has the last word.
    if (y < 0 || y > 10000)
        raise(err::InvalidProcedureCall);
    const QDate first(int(y), int(m) + 1, 1);
    const double serial = double(first.toJulianDay() - kDateEpochJd + (int64_t(day) - 1));
    if (!dateInRange(serial))
        raise(err::InvalidProcedureCall);
    return serial;
}

// Parts carry over as plain sums: timeSerial(6, -15, 0) is 05:45, and 24 hours or more give a
// result of 1 or above. Doubles keep the products from overflowing an int.
double timeSerial(int hour, int minute, int second)
{
    return (double(hour) * 3600.0 + double(minute) * 60.0 + double(second)) / 86400.0;
}

// ---------------------------------------------------------------- Variant: life cycle

Variant::Variant(const QString& v) : m_kind(Kind::String)
{
    new (&m_u.s) QString(v);
}

Variant::Variant(QString&& v) : m_kind(Kind::String)
{
    new (&m_u.s) QString(std::move(v));
}

Variant::Variant(const char* utf8) : m_kind(Kind::String)
{
    new (&m_u.s) QString(QString::fromUtf8(utf8));
}

Variant::Variant(const QByteArray& bytes) : m_kind(Kind::ByteArray)
{
    new (&m_u.bytes) QByteArray(bytes);
}

Variant::Variant(ObjectPtr obj) : m_kind(Kind::Object)
{
    new (&m_u.o) ObjectPtr(std::move(obj));
}

// Gives an Object that refers to nothing, which isNothing() reports and defaultOf() refuses. It
// differs from an Empty value.
Variant::Variant(std::nullptr_t) noexcept : m_kind(Kind::Object)
{
    new (&m_u.o) ObjectPtr();
}

// Puts a copy of the array into a block of its own. Copies of this Variant share that block until
// mutableArray() separates them.
Variant::Variant(const VariantArray& array) : m_kind(Kind::Array)
{
    new (&m_u.arr) std::shared_ptr<VariantArray>(std::make_shared<VariantArray>(array));
}

// This and the factories below can set the kind and payload directly, because a fresh Variant
// holds nothing that needs destroying.
Variant Variant::null() noexcept
{
    Variant v;
    v.m_kind = Kind::Null;
    return v;
}

// A missing argument has no kind of its own. It is an Error value with this one code, and
// isMissing() looks for exactly that.
Variant Variant::missing() noexcept
{
    return fromError(err::ParamNotFound);
}

Variant Variant::fromError(int32_t scode) noexcept
{
    Variant v;
    v.m_kind = Kind::Error;
    v.m_u.scode = scode;
    return v;
}

Variant Variant::fromByte(uint8_t b) noexcept
{
    Variant v;
    v.m_kind = Kind::Byte;
    v.m_u.byte = b;
    return v;
}

Variant Variant::fromSingle(float f) noexcept
{
    Variant v;
    v.m_kind = Kind::Single;
    v.m_u.f = f;
    return v;
}

Variant Variant::fromDate(double days) noexcept
{
    Variant v;
    v.m_kind = Kind::Date;
    v.m_u.d = days;
    return v;
}

Variant& Variant::assignSlow(const Variant& other)
{
    if (this == &other)
        return *this;
    // Two strings need no change of kind, so the live QString is simply assigned to.
    if (m_kind == Kind::String && other.m_kind == Kind::String) {
        m_u.s = other.m_u.s;
    } else {
        // Through a copy: `other` may live inside the array this Variant holds.
        Variant tmp(other);
        // The order matters: the copy is complete before the old payload goes, then the kind is
        // set, and only then is the new payload built in raw storage.
        destroy();
        m_kind = tmp.m_kind;
        moveFrom(std::move(tmp));
    }
    return *this;
}

Variant& Variant::moveAssignSlow(Variant&& other) noexcept
{
    if (this == &other)
        return *this;
    // Taking the payload out before destroy() covers the case where `other` is an element of the
    // array held here, which destroy() may free.
    Variant tmp(std::move(other));
    destroy();
    m_kind = tmp.m_kind;
    moveFrom(std::move(tmp));
    return *this;
}

void Variant::destroy() noexcept
{
    switch (m_kind) {
    case Kind::String: std::destroy_at(&m_u.s); break;
    case Kind::Object: std::destroy_at(&m_u.o); break;
    case Kind::ByteArray: std::destroy_at(&m_u.bytes); break;
    case Kind::Array: std::destroy_at(&m_u.arr); break;
    default: break;
    }
    // Going back to Empty makes a second call harmless, and no one can read a dead payload by its
    // old kind.
    m_kind = Kind::Empty;
    m_u.l = 0;
}

// Constructs the payload of other's kind (m_kind already set, payload raw).
void Variant::copyFrom(const Variant& other)
{
    switch (other.m_kind) {
    case Kind::Empty:
    case Kind::Null: m_u.l = 0; break;
    case Kind::Boolean: m_u.b = other.m_u.b; break;
    case Kind::Byte: m_u.byte = other.m_u.byte; break;
    case Kind::Integer: m_u.i = other.m_u.i; break;
    case Kind::Long: m_u.l = other.m_u.l; break;
    case Kind::Single: m_u.f = other.m_u.f; break;
    case Kind::Double:
    case Kind::Date: m_u.d = other.m_u.d; break;
    case Kind::Currency: m_u.cy = other.m_u.cy; break;
    case Kind::Error: m_u.scode = other.m_u.scode; break;
    case Kind::String: new (&m_u.s) QString(other.m_u.s); break;
    case Kind::Object: new (&m_u.o) ObjectPtr(other.m_u.o); break;
    case Kind::ByteArray: new (&m_u.bytes) QByteArray(other.m_u.bytes); break;
    case Kind::Array: new (&m_u.arr) std::shared_ptr<VariantArray>(other.m_u.arr); break;
    }
}

// Takes over other's payload (m_kind already set, payload raw); other is left Empty.
void Variant::moveFrom(Variant&& other) noexcept
{
    switch (other.m_kind) {
    case Kind::String: new (&m_u.s) QString(std::move(other.m_u.s)); break;
    case Kind::Object: new (&m_u.o) ObjectPtr(std::move(other.m_u.o)); break;
    case Kind::ByteArray: new (&m_u.bytes) QByteArray(std::move(other.m_u.bytes)); break;
    case Kind::Array: new (&m_u.arr) std::shared_ptr<VariantArray>(std::move(other.m_u.arr)); break;
    default: copyFrom(other); return;
    }
    // A moved-from QString or pointer is still a live object, so its destructor must run before
    // other is marked Empty.
    other.destroy();
}

// ---------------------------------------------------------------- Variant: inspection

VarType Variant::varType() const noexcept
{
    switch (m_kind) {
    case Kind::Empty: return VarType::Empty;
    case Kind::Null: return VarType::Null;
    case Kind::Boolean: return VarType::Boolean;
    case Kind::Byte: return VarType::Byte;
    case Kind::Integer: return VarType::Integer;
    case Kind::Long: return VarType::Long;
    case Kind::Single: return VarType::Single;
    case Kind::Double: return VarType::Double;
    case Kind::Currency: return VarType::Currency;
    case Kind::Date: return VarType::Date;
    case Kind::String: return VarType::String;
    case Kind::Object: return VarType::Object;
    case Kind::Error: return VarType::Error;
    // Array kinds combine the Array flag with the element type. A byte array has a fixed element
    // type, and an array kind without a block reports Variant elements.
    case Kind::ByteArray: return VarType(int(VarType::Array) | int(VarType::Byte));
    case Kind::Array: return VarType(int(VarType::Array) | int(m_u.arr ? m_u.arr->elementType() : VarType::Variant));
    }
    return VarType::Empty;
}

namespace {

// TypeName of an array with elements of the type: "Long()", "String()", ...
QString arrayTypeName(VarType element)
{
    switch (element) {
    case VarType::Integer: return QStringLiteral("Integer()");
    case VarType::Long: return QStringLiteral("Long()");
    case VarType::Single: return QStringLiteral("Single()");
    case VarType::Double: return QStringLiteral("Double()");
    case VarType::Currency: return QStringLiteral("Currency()");
    case VarType::Date: return QStringLiteral("Date()");
    case VarType::String: return QStringLiteral("String()");
    case VarType::Object: return QStringLiteral("Object()");
    case VarType::Boolean: return QStringLiteral("Boolean()");
    case VarType::Byte: return QStringLiteral("Byte()");
    default: return QStringLiteral("Variant()");
    }
}

}  // namespace

QString Variant::typeName() const
{
    switch (m_kind) {
    case Kind::Empty: return QStringLiteral("Empty");
    case Kind::Null: return QStringLiteral("Null");
    case Kind::Boolean: return QStringLiteral("Boolean");
    case Kind::Byte: return QStringLiteral("Byte");
    case Kind::Integer: return QStringLiteral("Integer");
    case Kind::Long: return QStringLiteral("Long");
    case Kind::Single: return QStringLiteral("Single");
    case Kind::Double: return QStringLiteral("Double");
    case Kind::Currency: return QStringLiteral("Currency");
    case Kind::Date: return QStringLiteral("Date");
    case Kind::String: return QStringLiteral("String");
    case Kind::Object: return m_u.o ? m_u.o->typeName() : QStringLiteral("Nothing");
    case Kind::Error: return QStringLiteral("Error");
    case Kind::ByteArray: return QStringLiteral("Byte()");
    case Kind::Array: return arrayTypeName(m_u.arr ? m_u.arr->elementType() : VarType::Variant);
    }
    return QString();
}

bool Variant::isNothing() const noexcept
{
    return m_kind == Kind::Object && !m_u.o;
}

bool Variant::isMissing() const noexcept
{
    return m_kind == Kind::Error && m_u.scode == err::ParamNotFound;
}

// Empty and Date are left out here, although numericValue() accepts both. isNumeric() adds Empty,
// so a Date is not numeric in either test.
bool Variant::isNumericKind() const noexcept
{
    switch (m_kind) {
    case Kind::Boolean:
    case Kind::Byte:
    case Kind::Integer:
    case Kind::Long:
    case Kind::Single:
    case Kind::Double:
    case Kind::Currency: return true;
    default: return false;
    }
}

bool Variant::isNumeric() const
{
    switch (m_kind) {
    case Kind::Empty: return true;
    case Kind::String: {
        double d = 0;
        // Only Ok counts, so a text too large for a double, such as "1e400", is not numeric.
        return textToDouble(m_u.s, d) == NumScan::Ok;
    }
    // An object is as numeric as its default value. Errors raised on the way, for example for
    // Nothing, mean no; other exceptions pass through.
    case Kind::Object:
        try {
            return defaultOf(m_u.o).isNumeric();
        } catch (const Error&) {
            return false;
        }
    default: return isNumericKind();
    }
}

bool Variant::isDate() const
{
    switch (m_kind) {
    case Kind::Date: return true;
    // Only the date forms count. A numeric text is not a date here, though toDate() would convert
    // it.
    case Kind::String: return parseDateTimeText(m_u.s).has_value();
    case Kind::Object:
        try {
            return defaultOf(m_u.o).isDate();
        } catch (const Error&) {
            return false;
        }
    default: return false;
    }
}

int32_t Variant::errorCode() const noexcept
{
    return m_kind == Kind::Error ? m_u.scode : 0;
}

// Handles the kinds that hold a number themselves and never parses text or asks an object. Null,
// text, objects, errors and arrays end in a TypeMismatch, so callers sort those out first. True
// counts as -1.
double Variant::numericValue() const
{
    switch (m_kind) {
    case Kind::Empty: return 0.0;
    case Kind::Boolean: return m_u.b ? -1.0 : 0.0;
    case Kind::Byte: return m_u.byte;
    case Kind::Integer: return m_u.i;
    case Kind::Long: return m_u.l;
    case Kind::Single: return m_u.f;
    case Kind::Double:
    case Kind::Date: return m_u.d;
    case Kind::Currency: return double(m_u.cy) / double(Currency::Scale);
    default: throwTypeMismatch();
    }
}

// ---------------------------------------------------------------- Variant: conversions

bool Variant::toBool() const
{
    switch (m_kind) {
    case Kind::Empty: return false;
    case Kind::Null: throwInvalidNull();
    case Kind::Boolean: return m_u.b;
    case Kind::Byte: return m_u.byte != 0;
    case Kind::Integer: return m_u.i != 0;
    case Kind::Long: return m_u.l != 0;
    case Kind::Single: return m_u.f != 0;
    case Kind::Double:
    case Kind::Date: return m_u.d != 0;
    case Kind::Currency: return m_u.cy != 0;
    case Kind::String: {
        // Besides the words, the forms Write # puts in files: "#TRUE#", "#FALSE#".
        const QStringView t = QStringView(m_u.s).trimmed();
        if (t.compare(u"True", Qt::CaseInsensitive) == 0 || t.compare(u"#TRUE#", Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(u"False", Qt::CaseInsensitive) == 0 || t.compare(u"#FALSE#", Qt::CaseInsensitive) == 0)
            return false;
        // Other text is read as a number: "0" is False, "2,5" is True, and "abc" raises a
        // TypeMismatch.
        return parseDoubleText(m_u.s) != 0;
    }
    case Kind::Object: return defaultOf(m_u.o).toBool();
    default: throwTypeMismatch();
    }
}

uint8_t Variant::toByte() const
{
    switch (m_kind) {
    case Kind::Byte: return m_u.byte;
    case Kind::Boolean: return m_u.b ? 255 : 0;   // Basic stores True in a Byte as 255
    case Kind::Currency: return uint8_t(checkedWhole(m_u.cy, 0, 255));
    case Kind::Object: return defaultOf(m_u.o).toByte();
    default: return uint8_t(checkedRound(toDouble(), 0, 255));
    }
}

int16_t Variant::toInteger() const
{
    switch (m_kind) {
    case Kind::Empty: return 0;
    case Kind::Boolean: return m_u.b ? -1 : 0;
    case Kind::Byte: return m_u.byte;
    case Kind::Integer: return m_u.i;
    case Kind::Long:
        if (m_u.l < -32768 || m_u.l > 32767)
            throwOverflow();
        return int16_t(m_u.l);
    case Kind::Currency: return int16_t(checkedWhole(m_u.cy, -32768, 32767));
    case Kind::Object: return defaultOf(m_u.o).toInteger();
    default: return int16_t(checkedRound(toDouble(), -32768, 32767));
    }
}

// Kinds that fit are returned directly. Texts, reals and dates round half to even by way of a
// double, which holds the 32-bit limits exactly: 2.5 gives 2, and 2147483647.5 overflows.
int32_t Variant::toLong() const
{
    switch (m_kind) {
    case Kind::Empty: return 0;
    case Kind::Boolean: return m_u.b ? -1 : 0;
    case Kind::Byte: return m_u.byte;
    case Kind::Integer: return m_u.i;
    case Kind::Long: return m_u.l;
    case Kind::Currency:
        return int32_t(
            checkedWhole(m_u.cy, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    case Kind::Object: return defaultOf(m_u.o).toLong();
    default:
        return int32_t(
            checkedRound(toDouble(), std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    }
}

float Variant::toSingle() const
{
    if (m_kind == Kind::Single)
        return m_u.f;
    const double d = toDouble();
    // NaN passes through as NaN, whereas infinity is larger than any finite float and overflows
    // below.
    if (std::isnan(d))
        return std::numeric_limits<float>::quiet_NaN();
    if (std::fabs(d) > double(std::numeric_limits<float>::max()))
        throwOverflow();
    return float(d);
}

double Variant::toDouble() const
{
    switch (m_kind) {
    case Kind::Empty: return 0.0;
    case Kind::Null: throwInvalidNull();
    case Kind::Boolean:
    case Kind::Byte:
    case Kind::Integer:
    case Kind::Long:
    case Kind::Single:
    case Kind::Double:
    case Kind::Currency:
    case Kind::Date: return numericValue();
    case Kind::String: return parseDoubleText(m_u.s);
    case Kind::Object: return defaultOf(m_u.o).toDouble();
    default: throwTypeMismatch();
    }
}

Currency Variant::toCurrency() const
{
    switch (m_kind) {
    case Kind::Empty: return Currency{0};
    case Kind::Null: throwInvalidNull();
    // Integer kinds are only scaled: even the largest Long times the scale is far below the 64-bit
    // limit. True becomes -1 in whole units.
    case Kind::Boolean: return Currency{m_u.b ? -Currency::Scale : 0};
    case Kind::Byte: return Currency{int64_t(m_u.byte) * Currency::Scale};
    case Kind::Integer: return Currency{int64_t(m_u.i) * Currency::Scale};
    case Kind::Long: return Currency{int64_t(m_u.l) * Currency::Scale};
    // The digit counts match those toString() uses for the same kinds, so a value near a half
    // rounds as its displayed text would.
    case Kind::Single: return currencyFromReal(m_u.f, 7);
    case Kind::Double:
    case Kind::Date: return currencyFromReal(m_u.d, 15);
    case Kind::Currency: return Currency{m_u.cy};
    case Kind::String: return parseCurrencyText(m_u.s);
    case Kind::Object: return defaultOf(m_u.o).toCurrency();
    default: throwTypeMismatch();
    }
}

double Variant::toDate() const
{
    switch (m_kind) {
    case Kind::Empty: return 0.0;
    case Kind::Null: throwInvalidNull();
    // A stored Date is handed back without a range check, unlike the numbers below. formatDate()
    // checks it again before printing.
    case Kind::Date: return m_u.d;
    case Kind::String: return parseDateText(m_u.s);
    case Kind::Object: return defaultOf(m_u.o).toDate();
    case Kind::Boolean:
    case Kind::Byte:
    case Kind::Integer:
    case Kind::Long:
    case Kind::Single:
    case Kind::Double:
    case Kind::Currency: {
        const double d = numericValue();
        if (!dateInRange(d))
            throwOverflow();
        return d;
    }
    default: throwTypeMismatch();
    }
}

QString Variant::toString() const
{
    switch (m_kind) {
    case Kind::Empty: return QString();
    case Kind::Null: throwInvalidNull();
    case Kind::Boolean: return m_u.b ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Byte: return QString::number(m_u.byte);
    case Kind::Integer: return QString::number(m_u.i);
    case Kind::Long: return QString::number(m_u.l);
    case Kind::Single: return formatFloating(m_u.f, 7);
    case Kind::Double: return formatFloating(m_u.d, 15);
    case Kind::Currency: return formatCurrency(m_u.cy);
    case Kind::Date: return formatDate(m_u.d);
    case Kind::String: return m_u.s;
    case Kind::Object: return defaultOf(m_u.o).toString();
    case Kind::ByteArray: {
        // The bytes are UTF-16 code units, as Basic keeps strings; an odd last byte is a unit of its own.
        const QByteArray& b = m_u.bytes;
        // Rounding up leaves room for an odd last byte. The bytes 41 00 42 give the two units
        // 0x0041 and 0x0042, the missing high byte counting as 0.
        QString s((b.size() + 1) / 2, Qt::Uninitialized);
        char16_t* out = reinterpret_cast<char16_t*>(s.data());
        for (qsizetype k = 0; k < b.size(); k += 2) {
            const auto lo = uint8_t(b[k]);
            const auto hi = k + 1 < b.size() ? uint8_t(b[k + 1]) : uint8_t(0);
            out[k / 2] = char16_t(lo | (hi << 8));
        }
        return s;
    }
    default: throwTypeMismatch();
    }
}

// The counterpart of toString() for bytes: each UTF-16 unit is written low byte first. Numbers and
// dates are turned into text before that, so a Long 12 becomes 31 00 32 00 in hex.
QByteArray Variant::toBytes() const
{
    switch (m_kind) {
    case Kind::Empty: return QByteArray();
    case Kind::Null: throwInvalidNull();
    case Kind::ByteArray: return m_u.bytes;
    case Kind::Error:
    case Kind::Array: throwTypeMismatch();
    case Kind::Object: return defaultOf(m_u.o).toBytes();
    default: {
        const QString s = m_kind == Kind::String ? m_u.s : toString();
        QByteArray out(s.size() * 2, Qt::Uninitialized);
        for (qsizetype k = 0; k < s.size(); ++k) {
            const char16_t u = s[k].unicode();
            out[2 * k] = char(u & 0xFF);
            out[2 * k + 1] = char(u >> 8);
        }
        return out;
    }
    }
}

ObjectPtr Variant::toObject() const
{
    if (m_kind != Kind::Object)
        raise(err::ObjectRequired);
    return m_u.o;
}

// Treats Null as false where toBool() would raise an error. Other kinds can still raise, for
// instance a text that is neither a truth word nor a number.
bool Variant::isTrue() const
{
    if (m_kind == Kind::Null || m_kind == Kind::Empty)
        return false;
    return toBool();
}

// A display form of toString(): Null gives empty text instead of an error. Arrays and error values
// still raise a TypeMismatch.
QString Variant::toText() const
{
    if (m_kind == Kind::Null || m_kind == Kind::Empty)
        return QString();
    if (m_kind == Kind::String)
        return m_u.s;
    return toString();
}

double Variant::toDoubleOr(double fallback) const noexcept
{
    switch (m_kind) {
    case Kind::Empty:
    case Kind::Null:
    case Kind::Error:
    case Kind::ByteArray:
    case Kind::Array: return fallback;
    case Kind::String: {
        double d = 0;
        try {
            if (textToDouble(m_u.s, d) == NumScan::Ok)
                return d;
        } catch (const Error&) {
            return fallback;   // not a number: the fallback is the answer
        } catch (...) {
            reportIgnoredError();
        }
        return fallback;
    }
    case Kind::Object:
        try {
            return defaultOf(m_u.o).toDoubleOr(fallback);
        } catch (const Error&) {
            return fallback;   // no default value: the fallback is the answer
        } catch (...) {
            reportIgnoredError();
            return fallback;
        }
    // The kinds left over are the plain numbers, Boolean and Date. numericValue() handles all of
    // these, so it cannot raise here.
    default: return numericValue();
    }
}

// Tries toLong() and turns its errors into the fallback, so "abc" and 1e12 both give it. Empty is
// caught before that, because toLong() would return 0 for it.
int32_t Variant::toLongOr(int32_t fallback) const noexcept
{
    switch (m_kind) {
    case Kind::Empty:
    case Kind::Null:
    case Kind::Error:
    case Kind::ByteArray:
    case Kind::Array: return fallback;
    case Kind::Long: return m_u.l;
    default:
        try {
            return toLong();
        } catch (const Error&) {
            return fallback;   // not a whole number in range: the fallback is the answer
        } catch (...) {
            reportIgnoredError();
            return fallback;
        }
    }
}

// ---------------------------------------------------------------- Variant: payloads

const VariantArray& Variant::array() const
{
    if (m_kind != Kind::Array)
        throwTypeMismatch();
    return *m_u.arr;
}

VariantArray& Variant::mutableArray()
{
    if (m_kind != Kind::Array)
        throwTypeMismatch();
    // Copies the elements before the first write when another Variant shares the block, so a
    // change made through one copy does not show in the other. A reference taken earlier from
    // array() still points to the old block.
    if (m_u.arr.use_count() > 1)
        m_u.arr = std::make_shared<VariantArray>(*m_u.arr);
    return *m_u.arr;
}

const QByteArray& Variant::byteArray() const
{
    if (m_kind != Kind::ByteArray)
        throwTypeMismatch();
    return m_u.bytes;
}

const QString& Variant::stringRef() const
{
    if (m_kind != Kind::String)
        throwTypeMismatch();
    return m_u.s;
}

const ObjectPtr& Variant::objectRef() const
{
    if (m_kind != Kind::Object)
        raise(err::ObjectRequired);
    return m_u.o;
}

// ---------------------------------------------------------------- Qt boundary

Variant Variant::fromQVariant(const QVariant& v)
{
    // This test has to come first: an invalid QVariant also says isNull(), and the order is what
    // keeps Empty apart from Null.
    if (!v.isValid())
        return Variant();
    if (v.isNull())
        return null();
    switch (v.typeId()) {
    case QMetaType::Bool: return Variant(v.toBool());
    case QMetaType::Int: return Variant(v.toInt());
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar: return fromInteger(int16_t(v.toInt()));
    case QMetaType::UChar: return fromByte(uint8_t(v.toUInt()));
    case QMetaType::UShort: return Variant(v.toInt());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong x = v.toULongLong();
        return x <= qulonglong(std::numeric_limits<int32_t>::max()) ? Variant(int(x)) : Variant(double(x));
    }
    case QMetaType::Long:
    case QMetaType::LongLong: {
        const qlonglong x = v.toLongLong();
        return x >= std::numeric_limits<int32_t>::min() && x <= std::numeric_limits<int32_t>::max()
            ? Variant(int(x))
            : Variant(double(x));
    }
    case QMetaType::Double: return Variant(v.toDouble());
    case QMetaType::Float: return fromSingle(v.toFloat());
    case QMetaType::QString: return Variant(v.toString());
    case QMetaType::QChar: return Variant(QString(v.toChar()));
    case QMetaType::QByteArray: return Variant(v.toByteArray());
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        // An invalid date, time or date-time becomes Null. dateFromDateTime() alone would return
        // 0.0, which looks like a real day 0.
        if (!d.isValid())
            return null();
        return fromDate(double(d.toJulianDay() - kDateEpochJd));
    }
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        if (!t.isValid())
            return null();
        return fromDate(t.msecsSinceStartOfDay() / kMsPerDay);
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return null();
        return fromDateTime(dt);
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = v.toList();
        std::vector<Variant> items;
        items.reserve(std::size_t(list.size()));
        for (const QVariant& item : list)
            items.push_back(fromQVariant(item));
        return Variant(VariantArray::fromList(std::move(items)));
    }
    default: break;
    }
    if (v.metaType() == QMetaType::fromType<ObjectPtr>())
        return Variant(v.value<ObjectPtr>());
    if (v.canConvert<QString>())
        return Variant(v.toString());
    throwTypeMismatch();
}

QVariant Variant::toQVariant() const
{
    switch (m_kind) {
    case Kind::Empty: return QVariant();
    // A null QString: QVariant::isNull() is true and Qt SQL binds it as NULL.
    case Kind::Null: return QVariant(QMetaType::fromType<QString>());
    case Kind::Boolean: return QVariant(m_u.b);
    case Kind::Byte: return QVariant(int(m_u.byte));
    case Kind::Integer: return QVariant(int(m_u.i));
    case Kind::Long: return QVariant(int(m_u.l));
    case Kind::Single: return QVariant(m_u.f);
    case Kind::Double: return QVariant(m_u.d);
    // Currency goes out as a double, so very large amounts can lose their last decimals on this
    // path.
    case Kind::Currency: return QVariant(double(m_u.cy) / double(Currency::Scale));
    case Kind::Date: return QVariant(dateTimeFromDate(m_u.d));
    // Qt SQL binds a null QString as NULL, so an empty text goes out as a non-null "".
    case Kind::String: return QVariant(m_u.s.isNull() ? QStringLiteral("") : m_u.s);
    case Kind::Object: return QVariant::fromValue(m_u.o);
    case Kind::Error: return QVariant();
    case Kind::ByteArray: return QVariant(m_u.bytes);
    // The elements go out as one flat list in storage order. Bounds and dimensions are not carried
    // along, so a list read back starts as a one-dimensional array.
    case Kind::Array: {
        QVariantList list;
        list.reserve(qsizetype(m_u.arr->size()));
        for (const Variant& item : m_u.arr->items())
            list.append(item.toQVariant());
        return QVariant(list);
    }
    }
    return QVariant();
}

// ---------------------------------------------------------------- comparison

std::optional<int> Variant::compare(const Variant& a, const Variant& b, bool textCompare)
{
    if (a.m_kind == Kind::Null || b.m_kind == Kind::Null)
        return std::nullopt;
    if (a.m_kind == Kind::Object || b.m_kind == Kind::Object) {
        const Variant av = a.m_kind == Kind::Object ? defaultOf(a.m_u.o) : a;
        const Variant bv = b.m_kind == Kind::Object ? defaultOf(b.m_u.o) : b;
        // Starting over applies the Null rule to the default values as well, and resolves a
        // default value that is itself an object.
        return compare(av, bv, textCompare);
    }

    enum Class { EmptyClass, IntegralClass, RealClass, CurrencyClass, StringClass };
    auto classOf = [](Kind k) -> Class {
        switch (k) {
        case Kind::Empty: return EmptyClass;
        case Kind::Boolean:
        case Kind::Byte:
        case Kind::Integer:
        case Kind::Long: return IntegralClass;
        case Kind::Single:
        case Kind::Double:
        case Kind::Date: return RealClass;
        case Kind::Currency: return CurrencyClass;
        case Kind::String: return StringClass;
        default: throwTypeMismatch();
        }
    };
    const Class ca = classOf(a.m_kind);
    const Class cb = classOf(b.m_kind);
    auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };

    if (ca == StringClass || cb == StringClass) {
        if (ca != StringClass && ca != EmptyClass)
            return -1;   // a number is less than any text
        if (cb != StringClass && cb != EmptyClass)
            return 1;
        // Empty compares as an empty text, so it equals "" and is less than any other string.
        const QStringView sa = ca == StringClass ? QStringView(a.m_u.s) : QStringView();
        const QStringView sb = cb == StringClass ? QStringView(b.m_u.s) : QStringView();
        return sign(sa.compare(sb, textCompare ? Qt::CaseInsensitive : Qt::CaseSensitive), 0);
    }
    if (ca == EmptyClass && cb == EmptyClass)
        return 0;
    if (ca == CurrencyClass && cb == CurrencyClass)
        return sign(a.m_u.cy, b.m_u.cy);
    const bool aExact = ca == EmptyClass || ca == IntegralClass || ca == CurrencyClass;
    const bool bExact = cb == EmptyClass || cb == IntegralClass || cb == CurrencyClass;
    if (aExact && bExact) {
        // Integers and Currency compare exactly, in Currency units.
        auto scaled = [](const Variant& v) -> int64_t {
            // Scaling the integer up keeps the comparison exact: 1 against 1.0001 compares 10000
            // with 10001. toLong() cannot fail here, as it only sees Empty and the integer kinds.
            return v.m_kind == Kind::Currency ? v.m_u.cy : int64_t(v.toLong()) * Currency::Scale;
        };
        return sign(scaled(a), scaled(b));
    }
    return sign(a.numericValue(), b.numericValue());
}

// Null equals nothing, not even another Null, because compare() then has no result.
bool Variant::equals(const Variant& a, const Variant& b, bool textCompare)
{
    const std::optional<int> r = compare(a, b, textCompare);
    return r && *r == 0;
}

// Compares identity and never asks for a default value. Two references to nothing count as the
// same object.
bool Variant::sameObject(const Variant& a, const Variant& b) noexcept
{
    return a.m_kind == Kind::Object && b.m_kind == Kind::Object && a.m_u.o.get() == b.m_u.o.get();
}

// ---------------------------------------------------------------- VariantArray

namespace {

// Multiplies the counts of all dimensions and refuses more than 2^31 elements. It also guarantees
// that the upper bound of each dimension fits in 32 bits, which ubound() relies on for its cast.
// No bounds at all means no elements.
std::size_t elementCount(const std::vector<VariantArray::Bound>& bounds)
{
    if (bounds.empty())
        return 0;
    std::size_t n = 1;
    bool zero = false;
    for (const VariantArray::Bound& b : bounds) {
        if (b.count < 0 || int64_t(b.lower) + b.count - 1 > std::numeric_limits<int32_t>::max())
            raise(err::SubscriptOutOfRange);
        // Skipping a zero count avoids dividing by it below. The loop carries on so that the
        // remaining bounds are still checked.
        if (b.count == 0) {
            zero = true;
            continue;
        }
        if (n > (std::size_t(1) << 31) / std::size_t(b.count))
            raise(err::OutOfMemory);
        n *= std::size_t(b.count);
    }
    return zero ? 0 : n;
}

}  // namespace

VariantArray::VariantArray(std::vector<Bound> bounds) : m_bounds(std::move(bounds))
{
    m_items.resize(elementCount(m_bounds));
}

VariantArray VariantArray::fromList(std::vector<Variant> items, int32_t lower)
{
    VariantArray a;
    // The count has to be read before the vector is moved away in the next statement. An empty
    // list gives count 0 and so an upper bound one below the lower.
    a.m_bounds = {Bound{lower, int32_t(items.size())}};
    a.m_items = std::move(items);
    return a;
}

int32_t VariantArray::lbound(int dimension) const
{
    if (dimension < 1 || dimension > dimensions())
        raise(err::SubscriptOutOfRange);
    return m_bounds[std::size_t(dimension - 1)].lower;
}

int32_t VariantArray::ubound(int dimension) const
{
    if (dimension < 1 || dimension > dimensions())
        raise(err::SubscriptOutOfRange);
    const Bound& b = m_bounds[std::size_t(dimension - 1)];
    return int32_t(int64_t(b.lower) + b.count - 1);
}

// The first index runs fastest. With counts 3 and 4 and lower bounds 0, the indexes (1, 2) give 1
// + 2 * 3 = 7. Differences are taken in 64 bits, so extreme indexes cannot wrap into the valid
// range.
std::size_t VariantArray::offset(const std::vector<int32_t>& indexes) const
{
    if (indexes.size() != m_bounds.size() || m_bounds.empty())
        raise(err::SubscriptOutOfRange);
    std::size_t off = 0;
    std::size_t stride = 1;
    for (std::size_t d = 0; d < m_bounds.size(); ++d) {
        const int64_t rel = int64_t(indexes[d]) - m_bounds[d].lower;
        if (rel < 0 || rel >= m_bounds[d].count)
            raise(err::SubscriptOutOfRange);
        off += std::size_t(rel) * stride;
        stride *= std::size_t(m_bounds[d].count);
    }
    return off;
}

const Variant& VariantArray::at(const std::vector<int32_t>& indexes) const
{
    return m_items[offset(indexes)];
}

Variant& VariantArray::at(const std::vector<int32_t>& indexes)
{
    return m_items[offset(indexes)];
}

// A shortcut for one dimension that needs no index vector. Arrays with more dimensions, or none,
// raise the same error as a bad index.
const Variant& VariantArray::at(int32_t index) const
{
    if (m_bounds.size() != 1)
        raise(err::SubscriptOutOfRange);
    const int64_t rel = int64_t(index) - m_bounds[0].lower;
    if (rel < 0 || rel >= m_bounds[0].count)
        raise(err::SubscriptOutOfRange);
    return m_items[std::size_t(rel)];
}

Variant& VariantArray::at(int32_t index)
{
    // Casting const away is allowed because this object itself is not const; the checks stay in
    // one place.
    return const_cast<Variant&>(std::as_const(*this).at(index));
}

void VariantArray::redim(std::vector<Bound> bounds, bool preserve)
{
    // Counting first checks the new bounds before anything changes, so an error leaves the array
    // as it was.
    const std::size_t n = elementCount(bounds);
    if (!preserve || m_bounds.empty()) {
        // The new elements are allocated separately and then swapped in, so a failed allocation
        // also leaves the old contents and bounds in place.
        std::vector<Variant> items(n);
        m_items.swap(items);
        m_bounds = std::move(bounds);
        return;
    }
    // The last dimension runs slowest, so keeping the others fixed keeps
    // every surviving element at its offset.
    if (bounds.size() != m_bounds.size())
        raise(err::SubscriptOutOfRange);
    for (std::size_t d = 0; d < bounds.size(); ++d) {
        const bool last = d + 1 == bounds.size();
        // Only the count of the last dimension may change. Going from 3 x 4 to 3 x 5 keeps (1, 2)
        // at offset 7, but with 4 in the first dimension it would have to move to 9.
        if (bounds[d].lower != m_bounds[d].lower || (!last && bounds[d].count != m_bounds[d].count))
            raise(err::SubscriptOutOfRange);
    }
    // Growing adds default Variants at the end and shrinking drops the tail. The bounds follow
    // afterwards, so if the resize fails they still match the old elements.
    m_items.resize(n);
    m_bounds = std::move(bounds);
}

}  // namespace qel
