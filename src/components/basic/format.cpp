// Format: named formats, number formats (0 # . , % E+ with up to four
// sections), date formats (d m y h n s w q and AM/PM) and text formats (@ & < >).
#include "components/basic/builtins.h"

#include <QtCore/QDate>

#include <cmath>
#include <cstdio>

namespace qel::basic {

namespace format_impl {

using K = Variant::Kind;

// Indexed by QDate's dayOfWeek() % 7: Qt counts Monday 1 to Sunday 7, so Sunday lands on 0. The
// month names below are indexed by month() - 1. Abbreviations are the first three letters of these
// names.
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March", "April", "May", "June", "July",
                               "August", "September", "October", "November", "December"};

// Splits at ";" outside quotes and escapes.
QStringList sections(const QString& f)
{
    // Quotes and backslashes stay in the pieces, because the token readers of each section
    // interpret them again.
    QStringList out;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && c == u'\\' && i + 1 < f.size()) {
            // An escaped character is copied together with its backslash, so "\;" does not end a
            // section. Inside quotes a backslash is an ordinary character.
            cur += c;
            cur += f[++i];
            continue;
        } else if (!quoted && c == u';') {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last piece is added even when empty, so the result has at least one element;
    // formatNumber reads secs[0] without a test because of this.
    out << cur;
    return out;
}

// What the unquoted characters of a format ask for.
struct Kinds {
    bool digits = false;
    bool date = false;
    bool text = false;
};

// Several flags can be set at once: "#,##0 items" sets digits, and the m, t and s of the bare word
// set date. formatValue decides which flag wins for the kind of the value.
Kinds kindsOf(const QString& f)
{
    Kinds k;
    bool quoted = false;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == u'\\') {
            // Skips the escaped character too, so "\d" does not make a date format.
            ++i;
            continue;
        }
        const char16_t l = c.toLower().unicode();
        if (c == u'0' || c == u'#')
            k.digits = true;
        else if (c == u'@' || c == u'&' || c == u'<' || c == u'>' || c == u'!')
            k.text = true;
        else if (l == u'd' || l == u'm' || l == u'y' || l == u'h' || l == u'n' || l == u's' || l == u'q'
                 || l == u'w' || l == u'c' || l == u't')
            k.date = true;
    }
    return k;
}

// x >= 0 rounded half away from zero to `decimals` places on its 15-digit
// decimal form: the integer digits and `decimals` fraction digits.
void decimalDigits(double x, int decimals, QString& intPart, QString& fracPart)
{
    char buf[64];
    // One digit before the point and 14 after it give 15 significant digits, which hides binary
    // noise: 1.005 is stored slightly below its decimal value but prints as 1.00500000000000e+00,
    // so two places give 1.01.
    std::snprintf(buf, sizeof buf, "%.14e", x);
    QString digits;
    int exp = 0;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += QLatin1Char(*p);
    if (*p == 'e')
        exp = std::atoi(p + 1);
    if (x == 0) {
        digits = QStringLiteral("0");
        exp = 0;
    }
    // digits d0 d1 ... with the point after exp + 1 of them.
    int point = exp + 1;
    // For 1.005 and two places, point is 1 and keep is 3: "100" stays and the next digit, 5,
    // rounds it up to "101", split into "1" and "01".
    const int keep = point + decimals;   // digits kept
    // The first significant digit lies beyond the rounding position, so the result is zero: 0.004
    // to one place has point -2 and keep -1. With keep 0 the first digit still decides: 0.05 to
    // one place becomes 0.1.
    if (keep < 0) {
        intPart = QStringLiteral("0");
        fracPart = QString(decimals, u'0');
        return;
    }
    // Makes sure that the digit deciding the rounding exists when more places are asked for than
    // the 15 digits supply.
    while (digits.size() < keep + 1)
        digits += u'0';
    const bool roundUp = digits[keep] >= u'5';
    digits.truncate(keep);
    if (roundUp) {
        // Carries through nines from the right. If every kept digit was a nine, or none was kept,
        // a new leading 1 moves the point: 9.99 to one place goes from "99" to "100" with point 2,
        // giving "10" and "0".
        int i = keep - 1;
        for (; i >= 0; --i) {
            if (digits[i] == u'9') {
                digits[i] = u'0';
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
        }
        if (i < 0) {
            digits.prepend(u'1');
            ++point;
        }
    }
    // A value below 1 needs the zeros between the point and its first digit: 0.05 to two places
    // has point -1 and digits "5", giving "05".
    if (point <= 0) {
        intPart = QStringLiteral("0");
        fracPart = QString(-point, u'0') + digits;
    } else {
        intPart = digits.left(point);
        fracPart = digits.mid(point);
    }
    // The fraction leaves with exactly `decimals` digits; formatNumberSection matches them to its
    // fraction placeholders by position.
    fracPart = fracPart.left(decimals);
    while (fracPart.size() < decimals)
        fracPart += u'0';
    while (intPart.size() > 1 && intPart[0] == u'0')
        intPart.remove(0, 1);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
}

struct NumToken {
    enum Kind { Zero, Hash, Point, Comma, Percent, Exp, Literal } kind;
    QString text;   // Literal; Exp: "+" or "-"
};

std::vector<NumToken> numTokens(const QString& f)
{
    std::vector<NumToken> out;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == u'"') {
            const qsizetype e = f.indexOf(u'"', i + 1);
            // An unclosed quote takes the rest of the section as literal text.
            const qsizetype end = e < 0 ? f.size() : e;
            out.push_back({NumToken::Literal, f.mid(i + 1, end - i - 1)});
            i = end;
            continue;
        }
        if (c == u'\\' && i + 1 < f.size()) {
            out.push_back({NumToken::Literal, QString(f[++i])});
            continue;
        }
        if (c == u'0')
            out.push_back({NumToken::Zero, {}});
        else if (c == u'#')
            out.push_back({NumToken::Hash, {}});
        else if (c == u'.')
            out.push_back({NumToken::Point, {}});
        else if (c == u',')
            out.push_back({NumToken::Comma, {}});
        else if (c == u'%')
            out.push_back({NumToken::Percent, {}});
        else if ((c == u'E' || c == u'e') && i + 1 < f.size() && (f[i + 1] == u'+' || f[i + 1] == u'-')) {
            // The token's text ends up as the letter as typed plus the sign, such as "E+" or "e-";
            // scientificDigits takes the letter from its start and the sign from its end. An E
            // without a sign behind it is a plain literal.
            out.push_back({NumToken::Exp, QString(f[i + 1])});
            out.back().text.prepend(c);
            ++i;
        } else
            out.push_back({NumToken::Literal, QString(c)});
    }
    return out;
}

bool isDigitTok(const NumToken& t)
{
    return t.kind == NumToken::Zero || t.kind == NumToken::Hash;
}

// What the commas of a section's integer part ask: a comma between digit
// placeholders groups the thousands, each one after the last digit divides
// by a thousand.
struct IntegerCommas {
    bool grouping = false;
    int scale = 0;
};

IntegerCommas integerCommas(const std::vector<NumToken>& toks, int intEnd)
{
    IntegerCommas commas;
    for (int i = 0; i < intEnd; ++i) {
        if (toks[std::size_t(i)].kind != NumToken::Comma)
            continue;
        // A comma before the first digit placeholder has no effect. In "#,##0,," the first comma
        // groups and the last two each scale, so 1234567890 is divided down to 1234.56789 and,
        // with a comma as group sign, shown as 1,235.
        bool digitBefore = false, digitAfter = false;
        for (int j = 0; j < i; ++j)
            digitBefore = digitBefore || isDigitTok(toks[std::size_t(j)]);
        for (int j = i + 1; j < intEnd; ++j)
            digitAfter = digitAfter || isDigitTok(toks[std::size_t(j)]);
        if (digitBefore && digitAfter)
            commas.grouping = true;
        else if (digitBefore)
            ++commas.scale;
    }
    return commas;
}

// The digits of x in scientific form: the mantissa's integer and fraction
// digits for the section's placeholders, and the exponent as the token at
// expAt and the placeholders after it write it (e.g. "E+05").
QString scientificDigits(double x, const std::vector<NumToken>& toks, int expAt, int intPlaces, int fracPlaces,
                         QString& intStr, QString& fracStr)
{
    // The mantissa gets as many integer digits as there are integer placeholders, and at least
    // one. 12345 under "0.00E+00" has exponent 4 and gives 1.23E+04; under "##0.0E+0" the exponent
    // is 2 and the result 123.5E+2.
    const int intDigits = std::max<int>(1, intPlaces);
    int e = 0;
    if (x != 0)
        e = int(std::floor(std::log10(x))) - (intDigits - 1);
    double m = x / std::pow(10.0, e);
    decimalDigits(m, fracPlaces, intStr, fracStr);
    // Rounding can add an integer digit: 9.996 to two places becomes 10.00. The exponent then goes
    // up by one and the digits are made again from x, giving 1.00E+01.
    if (intStr.size() > intDigits) {
        ++e;
        decimalDigits(x / std::pow(10.0, e), fracPlaces, intStr, fracStr);
    }
    // Zeros right after the exponent token set its least width; a # there adds no padding. A
    // longer exponent is not cut.
    int expZeros = 0;
    for (std::size_t i = std::size_t(expAt) + 1; i < toks.size() && isDigitTok(toks[i]); ++i)
        if (toks[i].kind == NumToken::Zero)
            ++expZeros;
    QString digits = QString::number(std::abs(e));
    while (digits.size() < expZeros)
        digits.prepend(u'0');
    // A negative exponent shows its minus under either token; a plus appears only when the format
    // asked with "+".
    const QString sign = e < 0 ? QStringLiteral("-")
                               : (toks[std::size_t(expAt)].text.endsWith(u'+') ? QStringLiteral("+") : QString());
    return toks[std::size_t(expAt)].text.left(1) + sign + digits;
}

// Formats x by one section in three passes: find the placeholders, make the rounded digits, then
// walk the tokens and fill them in. `minus` asks for a minus sign even when x is not negative.
QString formatNumberSection(double x, const QString& f, bool minus, NumberSigns signs = {})
{
    const std::vector<NumToken> toks = numTokens(f);
    // Layout of the section.
    std::vector<int> intPh, fracPh;
    // The first point and the first exponent token divide the section: placeholders before the
    // point take integer digits, those after it fraction digits, and those after the exponent
    // belong to the exponent.
    int pointAt = -1, expAt = -1;
    int percents = 0;
    for (int i = 0; i < int(toks.size()); ++i) {
        const NumToken& t = toks[std::size_t(i)];
        if (t.kind == NumToken::Exp && expAt < 0)
            expAt = i;
        else if (t.kind == NumToken::Point && pointAt < 0 && expAt < 0)
            pointAt = i;
        else if (t.kind == NumToken::Percent)
            ++percents;
        else if (isDigitTok(t) && expAt < 0)
            (pointAt < 0 ? intPh : fracPh).push_back(i);
    }
    const int intEnd = pointAt >= 0 ? pointAt : (expAt >= 0 ? expAt : int(toks.size()));
    const auto [grouping, scale] = integerCommas(toks, intEnd);
    // Percent signs and scaling commas change the value before it is rounded, so 0.1234 under
    // "0.0%" becomes 12.34 and then 12.3%. Each percent sign multiplies again.
    for (int i = 0; i < percents; ++i)
        x *= 100;
    for (int i = 0; i < scale; ++i)
        x /= 1000;
    const bool negative = x < 0;
    x = std::fabs(x);

    QString intStr, fracStr, expStr;
    // Both branches return one fraction digit per entry of fracPh. The trimming loop below relies
    // on that when it looks up the placeholder of the last digit; it stops at the first 0
    // placeholder, so 1.5 under "0.0#" keeps "5".
    if (expAt >= 0)
        expStr = scientificDigits(x, toks, expAt, int(intPh.size()), int(fracPh.size()), intStr, fracStr);
    else
        decimalDigits(x, int(fracPh.size()), intStr, fracStr);
    // Trailing zeros under # placeholders of the fraction are dropped.
    while (!fracStr.isEmpty() && fracStr.endsWith(u'0')
           && toks[std::size_t(fracPh[std::size_t(fracStr.size() - 1)])].kind == NumToken::Hash)
        fracStr.chop(1);
    int zeroInt = 0;
    for (int i : intPh)
        if (toks[std::size_t(i)].kind == NumToken::Zero)
            ++zeroInt;
    // Without a 0 placeholder in the integer part a lone zero is not shown: 0.5 under "#.##" gives
    // ".5" with a dot as point sign.
    if (intStr == QLatin1String("0") && zeroInt == 0)
        intStr.clear();
    // Tests the rounded digits, not x, so that -0.001 under "0.00" does not come out as a negative
    // zero.
    bool nonZero = false;
    for (QChar c : QString(intStr + fracStr))
        nonZero = nonZero || (c != u'0');

    // Integer digits right-aligned on the placeholders; the first one takes the rest.
    std::vector<QString> perPh(intPh.size());
    // Zero padding comes before the group signs, so padded digits are grouped as well. The signs
    // go in from the right, which keeps the remaining positions valid: 1234567 is split at 4, then
    // at 1. The whole number goes to the first placeholder and the others stay empty.
    if (grouping) {
        QString g = intStr;
        while (g.size() < zeroInt)
            g.prepend(u'0');
        for (qsizetype k = g.size() - 3; k > 0; k -= 3)
            g.insert(k, signs.group);
        if (!perPh.empty())
            perPh[0] = g;
    } else {
        // Filling from the right lets literals stand between digits: 12345 under "000-00" gives
        // 123-45. Where digits run out, a 0 placeholder shows 0 and a # nothing, so 7 under "000"
        // gives 007.
        qsizetype d = intStr.size();
        for (int k = int(intPh.size()) - 1; k >= 0; --k) {
            if (d > 0) {
                perPh[std::size_t(k)] = QString(intStr[d - 1]);
                --d;
            } else if (toks[std::size_t(intPh[std::size_t(k)])].kind == NumToken::Zero) {
                perPh[std::size_t(k)] = QStringLiteral("0");
            }
        }
        // Digits left over go in front of the first placeholder, so a short format does not lose
        // any: 12345 under "0-0" gives 1234-5.
        if (d > 0 && !perPh.empty())
            perPh[0] = intStr.left(d) + perPh[0];
    }

    QString out;
    // The sign comes before everything in the section, literals included: -5 under "$0" gives -$5.
    if ((minus || negative) && nonZero)
        out += u'-';
    std::size_t ip = 0, fp = 0;
    bool intDone = false;
    for (int i = 0; i < int(toks.size()); ++i) {
        const NumToken& t = toks[std::size_t(i)];
        // The exponent's digits are already part of expStr, so its placeholders write nothing
        // here.
        if (expAt >= 0 && i > expAt && isDigitTok(t))
            continue;
        switch (t.kind) {
        case NumToken::Zero:
        case NumToken::Hash:
            if (pointAt < 0 || i < pointAt) {
                if (expAt >= 0 && i > expAt)
                    break;
                if (ip < perPh.size())
                    out += perPh[ip];
                ++ip;
                intDone = true;
            } else {
                // fracStr may be shorter than the placeholders after the trimming; the surplus #
                // placeholders write nothing.
                if (fp < std::size_t(fracStr.size()))
                    out += fracStr[qsizetype(fp)];
                ++fp;
            }
            break;
        case NumToken::Point:
            // A section with no integer placeholder still shows the integer digits, just before
            // its point: 12.5 under ".00" gives 12.50. intDone keeps a second point from writing
            // them again.
            if (!intDone && intPh.empty() && !intStr.isEmpty())
                out += intStr;
            intDone = true;
            // The point is written even when the trimming left no fraction: 5 under "0.##" gives
            // "5.".
            out += signs.point;
            break;
        case NumToken::Comma: break;
        case NumToken::Percent: out += u'%'; break;
        case NumToken::Exp: out += expStr; break;
        case NumToken::Literal: out += t.text; break;
        }
    }
    return out;
}

QString formatNumber(double x, const QString& format, NumberSigns signs = {})
{
    // The section is chosen by x before rounding. The negative section gets the magnitude and has
    // to show the sign itself: -5 under "0;(0)" gives (5). An empty or absent section falls back
    // to the first one. The fourth is used by formatValue for Null.
    const QStringList secs = sections(format);
    if (x < 0 && secs.size() >= 2 && !secs[1].isEmpty())
        return formatNumberSection(-x, secs[1], false, signs);
    if (x == 0 && secs.size() >= 3 && !secs[2].isEmpty())
        return formatNumberSection(0, secs[2], false, signs);
    return formatNumberSection(x, secs[0], false, signs);
}

QString two(int v)
{
    return QString::number(v).rightJustified(2, u'0');
}

QString formatDate(double serial, const QString& f, int firstDow, int firstWeek);

QString generalDate(double serial)
{
    return Variant::fromDate(serial).toString();
}

// An AM/PM, A/P or AMPM token at i written as the morning's or the
// afternoon's half of it; the characters used, 0 when none starts there.
qsizetype halfDayToken(const QString& f, const QString& lower, qsizetype i, bool morning, QString& out)
{
    if (lower.mid(i, 5) == QLatin1String("am/pm")) {
        // The token is matched in the lower-case copy but cut from the format itself, so the
        // output keeps its case: "am/pm" writes "pm". `lower` must therefore match `f` index for
        // index. The form without a slash writes capitals in any case.
        const QString t = f.mid(i, 5);
        out += morning ? t.left(2) : t.mid(3, 2);
        return 5;
    }
    if (lower.mid(i, 3) == QLatin1String("a/p")) {
        const QString t = f.mid(i, 3);
        out += morning ? t.left(1) : t.mid(2, 1);
        return 3;
    }
    if (lower.mid(i, 4) == QLatin1String("ampm")) {
        out += morning ? QStringLiteral("AM") : QStringLiteral("PM");
        return 4;
    }
    return 0;
}

QString formatDate(double serial, const QString& f, int firstDow, int firstWeek)
{
    const QDateTime dt = dateTimeFromDate(serial);
    const QDate d = dt.date();
    // The time is the distance from the whole number, also for negative serials: -1.25 is 6:00, as
    // 1.25 is.
    const double frac = std::fabs(serial - std::trunc(serial));
    int64_t secs = std::llround(frac * 86400.0);
    // Rounding to whole seconds can reach 24:00:00. The date has already been taken, so the time
    // stays at 23:59:59 instead of wrapping to midnight of the same day.
    if (secs >= 86400)
        secs = 86399;
    const int hh = int(secs / 3600), mi = int(secs / 60 % 60), ss = int(secs % 60);

    // 12-hour clock when an AM/PM token is present.
    const QString lower = f.toLower();
    // Looked up ahead of the loop because the token usually stands after the hour it affects.
    const bool ampm = lower.contains(QLatin1String("am/pm")) || lower.contains(QLatin1String("a/p"))
        || lower.contains(QLatin1String("ampm"));
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int hour = ampm ? (hh % 12 == 0 ? 12 : hh % 12) : hh;

    QString out;
    bool lastWasHour = false;
    qsizetype i = 0;
    // Length of the run of one letter, in either case, from i on. It is at least 1 for the
    // character at i, so the loop below moves forward on each turn.
    auto run = [&](QChar c) {
        qsizetype j = i;
        while (j < f.size() && f[j].toLower() == c)
            ++j;
        return int(j - i);
    };
    while (i < f.size()) {
        const QChar c = f[i];
        const QChar l = c.toLower();
        if (c == u'"') {
            const qsizetype e = f.indexOf(u'"', i + 1);
            const qsizetype end = e < 0 ? f.size() : e;
            out += f.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (c == u'\\' && i + 1 < f.size()) {
            out += f[i + 1];
            i += 2;
            continue;
        }
        if (const qsizetype used = halfDayToken(f, lower, i, hh < 12, out)) {
            i += used;
            continue;
        }
        const int n = run(l);
        // The five- and six-letter forms call formatDate again with a fixed pattern. Those
        // patterns hold at most four d in a row and no t, so the nesting ends there.
        if (l == u'd') {
            if (n >= 6)
                out += formatDate(serial, QStringLiteral("dddd, mmmm d, yyyy"), firstDow, firstWeek);
            else if (n == 5)
                out += formatDate(serial, QStringLiteral("dd.mm.yyyy"), firstDow, firstWeek);
            else if (n == 4)
                out += QString::fromLatin1(kDays[d.dayOfWeek() % 7]);
            else if (n == 3)
                out += QString::fromLatin1(kDays[d.dayOfWeek() % 7]).left(3);
            else if (n == 2)
                out += two(d.day());
            else
                out += QString::number(d.day());
            lastWasHour = false;
        } else if (l == u'm') {
            // One or two m mean minutes when an hour came before, with separators allowed between:
            // "hh:mm" shows minutes, "dd.mm" the month. The flag is cleared afterwards, so in
            // "h:mm mm" the second run is the month.
            if (lastWasHour && n <= 2) {
                out += n == 2 ? two(mi) : QString::number(mi);
            } else if (n >= 4) {
                out += QString::fromLatin1(kMonths[d.month() - 1]);
            } else if (n == 3) {
                out += QString::fromLatin1(kMonths[d.month() - 1]).left(3);
            } else {
                out += n == 2 ? two(d.month()) : QString::number(d.month());
            }
            lastWasHour = false;
        } else if (l == u'y') {
            // Three or more y give the four-digit year, two its last two digits, and a single y
            // the day of the year.
            if (n >= 3)
                out += QString::number(d.year()).rightJustified(4, u'0');
            else if (n == 2)
                out += two(d.year() % 100);
            else
                out += QString::number(d.dayOfYear());
            lastWasHour = false;
        } else if (l == u'h') {
            out += n >= 2 ? two(hour) : QString::number(hour);
            lastWasHour = true;
        } else if (l == u'n') {
            out += n >= 2 ? two(mi) : QString::number(mi);
            lastWasHour = false;
        } else if (l == u's') {
            out += n >= 2 ? two(ss) : QString::number(ss);
            lastWasHour = false;
        } else if (l == u'w') {
            out += n >= 2 ? QString::number(weekOfYear(d, firstDow, firstWeek))
                          : QString::number(weekdayOf(d, firstDow));
        } else if (l == u'q') {
            // January to March give 1; May gives (5 - 1) / 3 + 1 = 2.
            out += QString::number((d.month() - 1) / 3 + 1);
        } else if (l == u'c') {
            out += generalDate(serial);
        } else if (l == u't' && n >= 5) {
            out += formatDate(serial, QStringLiteral("hh:nn:ss"), firstDow, firstWeek);
        } else {
            // Separators and letters without a meaning are copied, among them runs of fewer than
            // five t.
            out += QString(n, c);
            i += n;
            continue;
        }
        i += n;
    }
    return out;
}

QString formatText(const QString& s0, const QString& format)
{
    // Text is formatted by the first section alone, whatever the others hold.
    QString fmt = sections(format).value(0);
    QString s = s0;
    // "<" wins when both case marks are present.
    if (fmt.contains(u'<'))
        s = s.toLower();
    else if (fmt.contains(u'>'))
        s = s.toUpper();
    const bool leftToRight = fmt.contains(u'!');
    std::vector<int> ph;
    for (int i = 0; i < fmt.size(); ++i)
        if (fmt[i] == u'@' || fmt[i] == u'&')
            ph.push_back(i);
    // Without @ or & the result is the text itself, after any change of case: ">" turns "abc" into
    // "ABC".
    if (ph.empty())
        return s;
    std::vector<QString> fill(ph.size());
    if (leftToRight) {
        // With "!" the text starts at the first placeholder and the surplus goes to the last: "ab"
        // under "!@@@" gives "ab" and a space.
        for (std::size_t k = 0; k < ph.size(); ++k)
            fill[k] = qsizetype(k) < s.size() ? QString(s[qsizetype(k)]) : QString();
        if (s.size() > qsizetype(ph.size()))
            fill.back() += s.mid(qsizetype(ph.size()));
    } else {
        // By default the text ends at the last placeholder: "ab" under "@@@" gets a leading space,
        // and "5551234" under "@@@-@@@@" gives 555-1234. Characters left over go in front of the
        // first placeholder.
        qsizetype d = s.size();
        for (int k = int(ph.size()) - 1; k >= 0; --k) {
            if (d > 0)
                fill[std::size_t(k)] = QString(s[--d]);
        }
        if (d > 0)
            fill[0] = s.left(d) + fill[0];
    }
    QString out;
    std::size_t k = 0;
    for (int i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        if (c == u'@' || c == u'&') {
            // An unfilled @ holds its place with a space; an unfilled & disappears.
            if (fill[k].isEmpty() && c == u'@')
                out += u' ';
            else
                out += fill[k];
            ++k;
        } else if (c == u'<' || c == u'>' || c == u'!') {
            continue;
        } else if (c == u'\\' && i + 1 < fmt.size()) {
            out += fmt[++i];
        } else if (c == u'"') {
            const qsizetype e = fmt.indexOf(u'"', i + 1);
            const qsizetype end = e < 0 ? fmt.size() : e;
            out += fmt.mid(i + 1, end - i - 1);
            i = int(end);
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace format_impl

// Position of d in a week that starts on firstDay, from 1 to 7, where firstDay is 1 for Sunday. A
// Wednesday is 4 counted from Sunday; with firstDay 2 it gives (4 - 2 + 7) % 7 + 1 = 3. Adding 7
// keeps the remainder from going negative.
int weekdayOf(const QDate& d, int firstDay)
{
    const int sundayBased = d.dayOfWeek() % 7 + 1;
    return (sundayBased - firstDay + 7) % 7 + 1;
}

// Week 1 is the week holding 1 January, unless firstWeek is 2 (the first week with at least four
// days in the year) or 3 (the first full week).
int weekOfYear(const QDate& d, int firstDay, int firstWeek)
{
    const QDate jan1(d.year(), 1, 1);
    const int wd = weekdayOf(jan1, firstDay);
    // Start of week 1.
    QDate start = jan1.addDays(-(wd - 1));
    // The week of 1 January has 8 - wd days in the new year, so wd 5 leaves three, too few for
    // rule 2, and week 1 starts seven days later.
    if (firstWeek == 2 && wd > 4)
        start = start.addDays(7);
    else if (firstWeek == 3 && wd > 1)
        start = start.addDays(7);
    // Days before week 1 take the number of the old year's last week. With weeks from Monday and
    // rule 2, 1 January 2021 is a Friday, week 1 starts on 4 January and the answer is 53. The
    // recursion goes one step deep, since 31 December is not before its own year's week 1.
    if (d < start)
        return weekOfYear(QDate(d.year() - 1, 12, 31), firstDay, firstWeek);
    return int(start.daysTo(d) / 7) + 1;
}

using namespace format_impl;

// Tries the cases in a fixed order: empty format, Null, named formats, then the format's
// characters together with the kind of the value. Null has to be settled before the conversions to
// number, Boolean or date that follow.
QString formatValue(const Variant& value, const QString& format, int firstDayOfWeek, int firstWeekOfYear,
                    NumberSigns signs)
{
    const Variant v = value;
    const QString named = format.trimmed().toLower();
    if (format.isEmpty())
        return v.isNull() ? QString() : v.toText();
    if (v.isNull()) {
        // Null has text only if the format has a fourth section, which is run with 0: 0;0;0;"none"
        // gives none.
        const QStringList secs = sections(format);
        return secs.size() >= 4 ? formatNumberSection(0, secs[3], false, signs) : QString();
    }

    // Named formats.
    if (named == QLatin1String("general number"))
        return Variant(v.toDouble()).toString();
    // Both names give the same result; no currency sign is added.
    if (named == QLatin1String("currency") || named == QLatin1String("standard"))
        return formatNumber(v.toDouble(), QStringLiteral("#,##0.00"), signs);
    if (named == QLatin1String("fixed"))
        return formatNumber(v.toDouble(), QStringLiteral("0.00"), signs);
    if (named == QLatin1String("percent"))
        return formatNumber(v.toDouble(), QStringLiteral("0.00%"), signs);
    if (named == QLatin1String("scientific"))
        return formatNumber(v.toDouble(), QStringLiteral("0.00E+00"), signs);
    // The three Boolean formats go through toBool, so a number counts as its truth value, and the
    // words are English.
    if (named == QLatin1String("yes/no"))
        return v.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    if (named == QLatin1String("true/false"))
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (named == QLatin1String("on/off"))
        return v.toBool() ? QStringLiteral("On") : QStringLiteral("Off");
    if (named == QLatin1String("general date"))
        return generalDate(v.toDate());
    // The patterns of the long date, short date and long time also stand in formatDate, for six d,
    // five d and five t; a change here needs the same change there.
    if (named == QLatin1String("long date"))
        return formatDate(v.toDate(), QStringLiteral("dddd, mmmm d, yyyy"), firstDayOfWeek, firstWeekOfYear);
    if (named == QLatin1String("medium date"))
        return formatDate(v.toDate(), QStringLiteral("dd-mmm-yy"), firstDayOfWeek, firstWeekOfYear);
    if (named == QLatin1String("short date"))
        return formatDate(v.toDate(), QStringLiteral("dd.mm.yyyy"), firstDayOfWeek, firstWeekOfYear);
    if (named == QLatin1String("long time"))
        return formatDate(v.toDate(), QStringLiteral("hh:nn:ss"), firstDayOfWeek, firstWeekOfYear);
    // The AM/PM token switches the hour to the 12-hour clock: 18:30 gives 06:30 PM.
    if (named == QLatin1String("medium time"))
        return formatDate(v.toDate(), QStringLiteral("hh:nn AM/PM"), firstDayOfWeek, firstWeekOfYear);
    if (named == QLatin1String("short time"))
        return formatDate(v.toDate(), QStringLiteral("hh:nn"), firstDayOfWeek, firstWeekOfYear);

    // The first section alone decides between number, date and text; the formatter chosen still
    // receives the whole format.
    const Kinds k = kindsOf(sections(format).value(0));
    switch (v.kind()) {
    case K::Date:
        // For a Date, date letters win over digit placeholders. A format with digits and no date
        // letters shows the serial number instead.
        if (k.digits && !k.date)
            return formatNumber(v.toDouble(), format, signs);
        if (k.text && !k.date)
            return formatText(v.toText(), format);
        return formatDate(v.toDate(), format, firstDayOfWeek, firstWeekOfYear);
    case K::String: {
        const QString& s = v.stringRef();
        // A string is treated as a number or a date only if it reads as one. Otherwise it falls
        // through to the text format, so "abc" under "0.00" stays abc.
        if (k.digits && v.isNumeric())
            return formatNumber(v.toDouble(), format, signs);
        if (k.date && !k.digits && v.isDate())
            return formatDate(v.toDate(), format, firstDayOfWeek, firstWeekOfYear);
        return formatText(s, format);
    }
    case K::Empty:
    case K::Boolean:
    case K::Byte:
    case K::Integer:
    case K::Long:
    case K::Single:
    case K::Double:
    case K::Currency:
        // For numbers, digit placeholders win over text and date characters: 1500 under "#,##0
        // items" is formatted as a number despite the date letters in the word. With date letters
        // and no digits the number is taken as a date serial, so 0.5 under "hh:nn" gives 12:00.
        if (k.text && !k.digits)
            return formatText(v.toText(), format);
        if (k.date && !k.digits)
            return formatDate(v.toDate(), format, firstDayOfWeek, firstWeekOfYear);
        return formatNumber(v.toDouble(), format, signs);
    // Values of the remaining kinds ignore the format.
    default: return v.toText();
    }
}

}  // namespace qel::basic
