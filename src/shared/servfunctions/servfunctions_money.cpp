/*
 * Turns Variants, doubles and Currency values into a 128-bit integer with a decimal scale,
 * calculates on that pair and gives back Currency, text or a double. Doubles and texts both enter
 * through parseDecimal. Sums and comparisons first bring both sides to one scale with align,
 * quotients are scaled up before a single divRound, and results lose their trailing zeros in
 * normal. Where units are multiplied or added across scales, the checked helpers raise Overflow
 * instead of wrapping.
 */
#include "shared/servfunctions/servfunctions_money.h"

#include <cstdio>
#include <limits>

namespace qel::QELServFunctions::money {

namespace {

Int128 absOf(Int128 v)
{
    return v < 0 ? -v : v;
}

Int128 checkedMul(Int128 a, Int128 b)
{
    Int128 r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        raise(err::Overflow);
    return r;
}

Int128 checkedAdd(Int128 a, Int128 b)
{
    Int128 r = 0;
    if (__builtin_add_overflow(a, b, &r))
        raise(err::Overflow);
    return r;
}

Int128 pow10(int n)
{
    // 10^38 is the largest power of ten that fits a signed 128-bit integer, so the loop below
    // cannot overflow.
    if (n < 0 || n > 38)
        raise(err::Overflow);
    Int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Drops trailing zeros of the fraction, so that scales stay small.
Decimal normal(Decimal d)
{
    if (d.units == 0)
        return Decimal{0, 0};
    // 12500 at scale 3 becomes 125 at scale 1, which is 12.5; at scale 0 the loop stops, so a
    // whole 100 keeps its zeros.
    while (d.scale > 0 && d.units % 10 == 0) {
        d.units /= 10;
        --d.scale;
    }
    return d;
}

// n / d rounded half away from zero.
Int128 divRound(Int128 n, Int128 d)
{
    if (d == 0)
        raise(err::DivisionByZero);
    // Integer division truncates toward zero: -5 / 2 gives q = -2 and r = 1, and since the signs
    // differ the correction makes it -3.
    Int128 q = n / d;
    const Int128 r = absOf(n % d);
    const Int128 ad = absOf(d);
    // The same test as 2 * r >= ad, written so that a large remainder is not doubled beyond 128
    // bits.
    if (r >= ad - r)
        q += ((n < 0) != (d < 0)) ? -1 : 1;
    return q;
}

// Both at the larger scale.
void align(Decimal& a, Decimal& b)
{
    if (a.scale < b.scale) {
        // 1.5 (15, scale 1) beside 0.25 (25, scale 2) becomes 150 at scale 2; scaling up loses no
        // digit.
        a.units = checkedMul(a.units, pow10(b.scale - a.scale));
        a.scale = b.scale;
    } else if (b.scale < a.scale) {
        b.units = checkedMul(b.units, pow10(a.scale - b.scale));
        b.scale = a.scale;
    }
}

// A plain decimal text ("-12.5", "1.5e-3", "1,5") as units and scale;
// false when it is not one.
bool parseDecimal(const QString& text, Decimal& out)
{
    QString t = text.trimmed();
    // "1,5" reads as 1.5, while "1,234.5" keeps its comma, stops the digit loop there and is
    // rejected.
    if (t.count(QLatin1Char(',')) == 1 && !t.contains(QLatin1Char('.')))
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negative = t[i++] == u'-';
    Int128 units = 0;
    int digits = 0;
    int fraction = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            break;
        // Leading zeros count as digits so that "0" is accepted; zeros after the point go on
        // below, because "0.05" needs both places in fraction.
        if (units == 0 && c == u'0' && !point) {
            ++digits;
            continue;
        }
        // With at most 36 digits the units stay below 10^36, so the multiplication by 10 needs no
        // check.
        if (digits >= 36)
            return false;
        units = units * 10 + (c.unicode() - u'0');
        ++digits;
        if (point)
            ++fraction;
    }
    if (digits == 0)
        return false;
    int exponent = 0;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        bool ok = false;
        exponent = t.mid(i + 1).toInt(&ok);
        if (!ok)
            return false;
        i = t.size();
    }
    if (i != t.size())
        return false;
    // "1.5e-3" has units 15, fraction 1 and exponent -3, hence scale 4; "12e2" has scale -2 and
    // becomes 1200 at scale 0.
    int scale = fraction - exponent;
    if (scale < 0) {
        units = checkedMul(units, pow10(-scale));
        scale = 0;
    }
    if (scale > 60)
        return false;
    // Beyond 30 places nothing of an amount or rate is left.
    while (scale > 30) {
        units = divRound(units, 10);
        --scale;
    }
    out = normal(Decimal{negative ? -units : units, scale});
    return true;
}

}  // namespace

Decimal Decimal::fromDouble(double d)
{
    if (d != d || d == std::numeric_limits<double>::infinity() || d == -std::numeric_limits<double>::infinity())
        raise(err::Overflow);
    char buf[40];
    // Large or tiny values print in exponent form, such as 1e+20, which parseDecimal also reads.
    std::snprintf(buf, sizeof buf, "%.15g", d);
    Decimal out;
    if (!parseDecimal(QString::fromLatin1(buf), out))
        raise(err::Overflow);
    return out;
}

Decimal Decimal::fromVariant(const Variant& v)
{
    switch (v.kind()) {
    case Variant::Kind::Empty: return Decimal{};
    case Variant::Kind::Currency: return normal(fromCurrency(v.toCurrency()));
    case Variant::Kind::Boolean:
    case Variant::Kind::Byte:
    case Variant::Kind::Integer:
    case Variant::Kind::Long: return fromWhole(v.toLong());
    case Variant::Kind::Single: {
        char buf[40];
        // A Single carries about seven digits: 0.1 widened to a double would show
        // 0.100000001490116 at 15 digits, but gives 0.1 here.
        std::snprintf(buf, sizeof buf, "%.7g", double(v.toDouble()));
        Decimal out;
        if (!parseDecimal(QString::fromLatin1(buf), out))
            raise(err::Overflow);
        return out;
    }
    case Variant::Kind::String: {
        Decimal out;
        // A text parseDecimal rejects is left to the Variant's own conversion, which decides on
        // the value or the error.
        if (parseDecimal(v.toText(), out))
            return out;
        return fromDouble(v.toDouble());
    }
    default: return fromDouble(v.toDouble());
    }
}

Decimal operator*(const Decimal& a, const Decimal& b)
{
    Decimal r{checkedMul(a.units, b.units), a.scale + b.scale};
    r = normal(r);
    while (r.scale > 30) {
        r.units = divRound(r.units, 10);
        --r.scale;
    }
    return r;
}

Decimal operator+(const Decimal& a, const Decimal& b)
{
    Decimal x = a;
    Decimal y = b;
    align(x, y);
    return normal(Decimal{checkedAdd(x.units, y.units), x.scale});
}

Decimal operator-(const Decimal& a)
{
    return Decimal{-a.units, a.scale};
}

Decimal operator-(const Decimal& a, const Decimal& b)
{
    return a + (-b);
}

int compare(const Decimal& a, const Decimal& b)
{
    return (a - b).sign();
}

Decimal divide(const Decimal& a, const Decimal& b, int decimals)
{
    if (b.units == 0)
        raise(err::DivisionByZero);
    // a/b * 10^decimals = a.units * 10^(b.scale + decimals - a.scale) / b.units
    const int e = b.scale + decimals - a.scale;
    // 1 / 3 to 4 places has e = 4, so 10000 / 3 gives 3333, or 0.3333; a negative e enlarges the
    // divisor instead, so the rounding still happens once.
    Int128 n = a.units;
    Int128 d = b.units;
    if (e >= 0)
        n = checkedMul(n, pow10(e));
    else
        d = checkedMul(d, pow10(-e));
    return normal(Decimal{divRound(n, d), decimals});
}

Decimal round(const Decimal& a, int decimals)
{
    if (decimals >= a.scale)
        return a;
    return normal(Decimal{divRound(a.units, pow10(a.scale - decimals)), decimals});
}

Currency toCurrency(const Decimal& a, int decimals)
{
    const Decimal r = round(a, std::min(decimals, AmountDecimals));
    // round may return fewer than 4 places, so 1.5 (15, scale 1) is multiplied by 10^3 to the raw
    // value 15000.
    const Int128 raw = checkedMul(r.units, pow10(AmountDecimals - r.scale));
    if (raw > std::numeric_limits<int64_t>::max() || raw < std::numeric_limits<int64_t>::min())
        raise(err::Overflow);
    return Currency{int64_t(raw)};
}

QString toText(const Decimal& a)
{
    Int128 u = absOf(a.units);
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(u % 10)));
        u /= 10;
    } while (u != 0);
    if (a.scale > 0) {
        // Puts a digit before the point: 5 at scale 2 is padded to "005" and becomes "0.05".
        while (digits.size() <= a.scale)
            digits.prepend(QLatin1Char('0'));
        digits.insert(digits.size() - a.scale, QLatin1Char('.'));
    }
    if (a.units < 0)
        digits.prepend(QLatin1Char('-'));
    return digits;
}

double toDouble(const Decimal& a)
{
    // Reading the text back gives the double closest to the decimal value, without dividing in
    // binary.
    return toText(a).toDouble();
}

Currency roundCents(Currency amount)
{
    return toCurrency(Decimal::fromCurrency(amount), CentDecimals);
}

Currency amountOf(const Variant& v)
{
    return toCurrency(Decimal::fromVariant(v));
}

}  // namespace qel::QELServFunctions::money
