// The built-in functions and constants of the scripts.
#include "components/basic/builtins.h"

#include "components/basic/classes.h"
#include "components/basic/operators.h"
#include "components/basic/program.h"
#include "components/basic/records.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QTime>

#include <cmath>
#include <cstring>
#include <limits>

namespace qel::basic {

namespace builtins_impl {

using K = Variant::Kind;

bool has(const Variant* a, int n, int i)
{
    return i < n && !a[i].isMissing();
}

Variant arg(const Variant* a, int n, int i, const Variant& fallback = Variant())
{
    return has(a, n, i) ? a[i] : fallback;
}

// A value for functions that take plain values: objects give their default member.
Variant plain(const Variant& v)
{
    return v.isObject() ? objectValue(v) : v;
}

QString text(const Variant& v)
{
    return plain(v).toString();
}

int32_t lng(const Variant& v)
{
    return plain(v).toLong();
}

double dbl(const Variant& v)
{
    return plain(v).toDouble();
}

// The compare argument: -1 (the module's Option Compare), 0 binary, 1 text;
// anything else is error 5.
bool textCompareOf(Frame& f, const Variant* a, int n, int i)
{
    const int32_t mode = has(a, n, i) ? lng(a[i]) : -1;
    if (mode < -1 || mode > 1)
        raise(err::InvalidProcedureCall);
    if (mode >= 0)
        return mode == 1;
    return f.proc && f.proc->module->compareText;
}

// A String parameter: Null is error 94, objects give their value.
QString stringArg(const Variant& v)
{
    const Variant p = plain(v);
    if (p.isNull())
        raise(err::InvalidUseOfNull);
    return p.toText();
}

[[noreturn]] void invalidCall()
{
    raise(err::InvalidProcedureCall);
}

// ---------------------------------------------------------------- strings

void fnLen(Frame&, Variant* a, int, Variant& out)
{
    const Variant v = plain(a[0]);
    if (v.isNull()) {
        out = Variant::null();
        return;
    }
    out = Variant(int(v.toText().size()));
}

// Left and Right: the first or the last k characters.
void textEnd(Variant* a, bool left, Variant& out)
{
    const Variant v = plain(a[0]);
    if (v.isNull()) {
        out = Variant::null();
        return;
    }
    const int32_t k = lng(a[1]);
    if (k < 0)
        invalidCall();
    out = Variant(left ? v.toText().left(k) : v.toText().right(k));
}

void fnLeft(Frame&, Variant* a, int, Variant& out)
{
    textEnd(a, true, out);
}

void fnRight(Frame&, Variant* a, int, Variant& out)
{
    textEnd(a, false, out);
}

void fnMid(Frame&, Variant* a, int n, Variant& out)
{
    const Variant v = plain(a[0]);
    if (v.isNull()) {
        out = Variant::null();
        return;
    }
    const int32_t start = lng(a[1]);
    if (start < 1)
        invalidCall();
    const QString s = v.toText();
    if (has(a, n, 2)) {
        const int32_t len = lng(a[2]);
        if (len < 0)
            invalidCall();
        out = Variant(s.mid(start - 1, len));
    } else {
        out = Variant(s.mid(start - 1));
    }
}

void fnInStr(Frame& f, Variant* a, int n, Variant& out)
{
    // InStr([start,] s1, s2[, compare])
    int first = 0;
    int32_t start = 1;
    if (n >= 3) {
        start = lng(a[0]);
        first = 1;
    }
    if (n < first + 2)
        raise(449);
    if (start < 1)
        invalidCall();
    const bool textCmp = textCompareOf(f, a, n, first + 2);
    const Variant s1 = plain(a[first]);
    const Variant s2 = plain(a[first + 1]);
    if (s1.isNull() || s2.isNull()) {
        out = Variant::null();
        return;
    }
    const QString h = s1.toText();
    const QString needle = s2.toText();
    if (start > h.size() + 1) {
        out = Variant(0);
        return;
    }
    if (needle.isEmpty()) {
        out = Variant(int(start));
        return;
    }
    const qsizetype pos = h.indexOf(needle, start - 1, textCmp ? Qt::CaseInsensitive : Qt::CaseSensitive);
    out = Variant(int(pos + 1));
}

void fnInStrRev(Frame& f, Variant* a, int n, Variant& out)
{
    // InStrRev(StringCheck As String, StringMatch As String[, Start[, Compare]])
    const QString h = stringArg(a[0]);
    const QString needle = stringArg(a[1]);
    int32_t start = has(a, n, 2) ? lng(a[2]) : -1;
    if (start == 0 || start < -1)
        invalidCall();
    const bool textCmp = textCompareOf(f, a, n, 3);
    if (start == -1)
        start = int32_t(h.size());
    if (start > h.size() || h.isEmpty()) {   // a start past the end finds nothing
        out = Variant(0);
        return;
    }
    if (needle.isEmpty()) {
        out = Variant(int(start));
        return;
    }
    const qsizetype from = start - needle.size();
    if (from < 0) {
        out = Variant(0);
        return;
    }
    const qsizetype pos = h.lastIndexOf(needle, from, textCmp ? Qt::CaseInsensitive : Qt::CaseSensitive);
    out = Variant(int(pos + 1));
}

void fnReplace(Frame& f, Variant* a, int n, Variant& out)
{
    const QString s = stringArg(a[0]);
    const QString find = stringArg(a[1]);
    const QString with = stringArg(a[2]);
    const int32_t start = has(a, n, 3) ? lng(a[3]) : 1;
    const int32_t count = has(a, n, 4) ? lng(a[4]) : -1;
    if (start < 1 || count < -1)
        invalidCall();
    const bool textCmp = textCompareOf(f, a, n, 5);
    QString rest = s.mid(start - 1);
    if (find.isEmpty() || count == 0) {
        out = Variant(rest);
        return;
    }
    // Counted first: the length of the result is checked before it is built.
    const Qt::CaseSensitivity cs = textCmp ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const int64_t limit = count < 0 ? std::numeric_limits<int64_t>::max() : count;
    int64_t hits = 0;
    for (qsizetype pos = 0; hits < limit; ++hits) {
        const qsizetype hit = rest.indexOf(find, pos, cs);
        if (hit < 0)
            break;
        pos = hit + find.size();
    }
    const int64_t length = rest.size() + hits * (with.size() - find.size());
    checkStringLength(length, length);
    QString r;
    r.reserve(length);
    qsizetype pos = 0;
    for (int64_t k = 0; k < hits; ++k) {
        const qsizetype hit = rest.indexOf(find, pos, cs);
        r += QStringView(rest).mid(pos, hit - pos);
        r += with;
        pos = hit + find.size();
    }
    r += QStringView(rest).mid(pos);
    out = Variant(r);
}

bool isBlank(QChar c)
{
    return c == u' ';
}

void trimImpl(Variant* a, Variant& out, bool left, bool right)
{
    const Variant v = plain(a[0]);
    if (v.isNull()) {
        out = Variant::null();
        return;
    }
    const QString s = v.toText();
    qsizetype b = 0, e = s.size();
    if (left)
        while (b < e && isBlank(s[b]))
            ++b;
    if (right)
        while (e > b && isBlank(s[e - 1]))
            --e;
    out = Variant(s.mid(b, e - b));
}

void fnTrim(Frame&, Variant* a, int, Variant& out)
{
    trimImpl(a, out, true, true);
}

void fnLTrim(Frame&, Variant* a, int, Variant& out)
{
    trimImpl(a, out, true, false);
}

void fnRTrim(Frame&, Variant* a, int, Variant& out)
{
    trimImpl(a, out, false, true);
}

void fnUCase(Frame&, Variant* a, int, Variant& out)
{
    const Variant v = plain(a[0]);
    out = v.isNull() ? Variant::null() : Variant(v.toText().toUpper());
}

void fnLCase(Frame&, Variant* a, int, Variant& out)
{
    const Variant v = plain(a[0]);
    out = v.isNull() ? Variant::null() : Variant(v.toText().toLower());
}

// The length argument of Space and String: 5 when negative, 14 beyond what a string may hold.
int32_t lengthArg(const Variant& v)
{
    const int32_t k = lng(v);
    if (k < 0)
        invalidCall();
    checkStringLength(k, k);
    return k;
}

void fnSpace(Frame&, Variant* a, int, Variant& out)
{
    out = Variant(QString(lengthArg(a[0]), u' '));
}

void fnString(Frame&, Variant* a, int, Variant& out)
{
    const int32_t k = lengthArg(a[0]);
    const Variant c = plain(a[1]);
    if (c.isNull()) {
        out = Variant::null();
        return;
    }
    QChar ch;
    if (c.isString()) {
        if (c.stringRef().isEmpty())
            invalidCall();
        ch = c.stringRef()[0];
    } else {
        ch = QChar(char16_t(c.toLong() & 0xFF));
    }
    out = Variant(QString(k, ch));
}

void fnStrComp(Frame& f, Variant* a, int n, Variant& out)
{
    const bool textCmp = textCompareOf(f, a, n, 2);
    const Variant x = plain(a[0]);
    const Variant y = plain(a[1]);
    if (x.isNull() || y.isNull()) {
        out = Variant::null();
        return;
    }
    const int c = x.toText().compare(y.toText(), textCmp ? Qt::CaseInsensitive : Qt::CaseSensitive);
    out = Variant(c < 0 ? -1 : (c > 0 ? 1 : 0));
}

void fnStrReverse(Frame&, Variant* a, int, Variant& out)
{
    QString s = stringArg(a[0]);
    std::reverse(s.begin(), s.end());
    out = Variant(s);
}

// A String() array of the texts, as Split and Filter give it.
Variant textArray(std::vector<Variant> items)
{
    VariantArray arr = VariantArray::fromList(std::move(items));
    arr.setElementType(VarType::String);
    return Variant(arr);
}

void fnSplit(Frame& f, Variant* a, int n, Variant& out)
{
    const QString s = stringArg(a[0]);
    const QString delim = has(a, n, 1) ? stringArg(a[1]) : QStringLiteral(" ");
    const int32_t limit = has(a, n, 2) ? lng(a[2]) : -1;
    const bool textCmp = textCompareOf(f, a, n, 3);
    std::vector<Variant> items;
    if (!s.isEmpty()) {
        if (delim.isEmpty()) {
            items.emplace_back(s);
        } else {
            qsizetype pos = 0;
            for (;;) {
                if (limit > 0 && int32_t(items.size()) == limit - 1) {
                    items.emplace_back(s.mid(pos));
                    break;
                }
                const qsizetype hit = s.indexOf(delim, pos, textCmp ? Qt::CaseInsensitive : Qt::CaseSensitive);
                if (hit < 0) {
                    items.emplace_back(s.mid(pos));
                    break;
                }
                items.emplace_back(s.mid(pos, hit - pos));
                pos = hit + delim.size();
            }
        }
    }
    out = textArray(std::move(items));
}

void fnJoin(Frame&, Variant* a, int n, Variant& out)
{
    const Variant arr = plain(a[0]);
    if (!arr.isArray())
        raise(err::TypeMismatch);
    const QString delim = has(a, n, 1) ? stringArg(a[1]) : QStringLiteral(" ");
    QString r;
    bool first = true;
    for (const Variant& v : arr.array().items()) {
        const QString item = plain(v).toText();
        const qsizetype added = (first ? 0 : delim.size()) + item.size();
        checkStringLength(r.size() + added, added);
        if (!first)
            r += delim;
        first = false;
        r += item;
    }
    out = Variant(r);
}

void fnFilter(Frame& f, Variant* a, int n, Variant& out)
{
    const Variant arr = plain(a[0]);
    if (!arr.isArray())
        raise(err::TypeMismatch);
    const QString match = stringArg(a[1]);
    const bool include = has(a, n, 2) ? plain(a[2]).toBool() : true;
    const bool textCmp = textCompareOf(f, a, n, 3);
    std::vector<Variant> items;
    for (const Variant& v : arr.array().items()) {
        const QString s = plain(v).toText();
        if (s.contains(match, textCmp ? Qt::CaseInsensitive : Qt::CaseSensitive) == include)
            items.emplace_back(s);
    }
    out = textArray(std::move(items));
}

void fnAsc(Frame&, Variant* a, int, Variant& out)
{
    const QString s = text(a[0]);
    if (s.isEmpty())
        invalidCall();
    const char16_t c = s[0].unicode();
    // An Integer: codes above 255 are given as their UTF-16 unit (AscW), above 32767 negative.
    out = Variant::fromInteger(int16_t(c));
}

// Chr: codes 0..255 (5 beyond); ChrW: any UTF-16 unit, -32768..65535.
void fnChr(Frame&, Variant* a, int, Variant& out)
{
    const int32_t c = lng(a[0]);
    if (c < 0 || c > 255)
        invalidCall();
    out = Variant(QString(QChar(char16_t(c))));
}

void fnChrW(Frame&, Variant* a, int, Variant& out)
{
    const int32_t c = lng(a[0]);
    if (c < -32768 || c > 65535)
        invalidCall();
    out = Variant(QString(QChar(char16_t(c & 0xFFFF))));
}

// Hex and Oct: the digits of the value's bits, 16 of them for the small integer types.
void digitsInBase(Variant* a, int base, Variant& out)
{
    const Variant v = plain(a[0]);
    if (v.isNull()) {
        out = Variant::null();
        return;
    }
    const int32_t x = v.toLong();
    const uint32_t u = v.kind() == K::Integer || v.kind() == K::Byte || v.kind() == K::Boolean ? uint16_t(x) : uint32_t(x);
    out = Variant(QString::number(u, base).toUpper());
}

void fnHex(Frame&, Variant* a, int, Variant& out)
{
    digitsInBase(a, 16, out);
}

void fnOct(Frame&, Variant* a, int, Variant& out)
{
    digitsInBase(a, 8, out);
}

void fnStr(Frame&, Variant* a, int, Variant& out)
{
    const Variant v = plain(a[0]);
    if (v.isNull()) {
        out = Variant::null();
        return;
    }
    QString s = v.toString();
    if (v.isNumericKind() && !s.startsWith(u'-'))
        s.prepend(u' ');
    out = Variant(s);
}

// Val: the leading number of a text, blanks ignored, "." as the decimal point.
void fnVal(Frame&, Variant* a, int, Variant& out)
{
    const QString s = text(a[0]);
    QString digits;
    qsizetype i = 0;
    auto skip = [&] {
        while (i < s.size() && (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\n' || s[i] == u'\r'))
            ++i;
    };
    skip();
    if (i + 1 < s.size() && s[i] == u'&' && (s[i + 1] == u'H' || s[i + 1] == u'h' || s[i + 1] == u'O' || s[i + 1] == u'o')) {
        const bool hex = s[i + 1] == u'H' || s[i + 1] == u'h';
        i += 2;
        QString num;
        for (; i < s.size(); ++i) {
            const QChar c = s[i];
            if (c.isDigit() || (hex && c.toLower() >= u'a' && c.toLower() <= u'f'))
                num += c;
            else
                break;
        }
        bool ok = false;
        const qlonglong v = num.toLongLong(&ok, hex ? 16 : 8);
        out = Variant(ok ? double(v) : 0.0);
        return;
    }
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
        digits += s[i];
        ++i;
    }
    bool point = false, exp = false, any = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u' ' || c == u'\t')
            continue;
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
            any = true;
        } else if (c == u'.' && !point && !exp) {
            digits += c;
            point = true;
        } else if ((c == u'e' || c == u'E' || c == u'd' || c == u'D') && any && !exp) {
            qsizetype j = i + 1;
            while (j < s.size() && s[j] == u' ')
                ++j;
            if (j < s.size() && (s[j].isDigit() || s[j] == u'-' || s[j] == u'+')) {
                digits += u'e';
                exp = true;
                if (s[j] == u'-' || s[j] == u'+') {
                    digits += s[j];
                    i = j;
                } else {
                    i = j - 1;
                }
            } else {
                break;
            }
        } else {
            break;
        }
    }
    bool ok = false;
    const double d = digits.toDouble(&ok);
    out = Variant(ok ? d : 0.0);
}

void fnStrConv(Frame&, Variant* a, int, Variant& out)
{
    const QString s = text(a[0]);
    const int32_t mode = lng(a[1]);
    if (mode & 1) {
        out = Variant(s.toUpper());
    } else if (mode & 2) {
        out = Variant(s.toLower());
    } else if (mode & 3) {
        QString r = s.toLower();
        bool start = true;
        for (QChar& c : r) {
            if (start && c.isLetter())
                c = c.toUpper();
            start = !c.isLetterOrNumber();
        }
        out = Variant(r);
    } else {
        out = Variant(s);
    }
}

void fnFormat(Frame&, Variant* a, int n, Variant& out)
{
    const Variant v = plain(a[0]);
    const QString fmt = has(a, n, 1) ? text(a[1]) : QString();
    if (v.isNull() && !fmt.contains(u';')) {
        out = fmt.isEmpty() ? Variant::null() : Variant(QString());
        return;
    }
    const int firstDow = has(a, n, 2) ? lng(a[2]) : 1;
    const int firstWeek = has(a, n, 3) ? lng(a[3]) : 1;
    out = Variant(formatValue(v, fmt, firstDow == 0 ? 1 : firstDow, firstWeek == 0 ? 1 : firstWeek));
}

// FormatNumber / FormatCurrency / FormatPercent (expr, digits, leadingZero, negParens, group)
QString numberFormatOf(const Variant* a, int n, int defaultDigits)
{
    const int digits = has(a, n, 1) && lng(a[1]) >= 0 ? lng(a[1]) : defaultDigits;
    const bool leading = !has(a, n, 2) || lng(a[2]) != 0;
    const bool group = !has(a, n, 4) || lng(a[4]) != 0;
    QString f = group ? QStringLiteral("#,##") : QStringLiteral("#");
    f += leading ? u'0' : u'#';
    if (digits > 0)
        f += u'.' + QString(digits, u'0');
    return f;
}

void numberFormat(Variant* a, int n, Variant& out, const QString& suffix, double scale)
{
    const Variant v = plain(a[0]);
    if (v.isNull()) {
        out = Variant::null();
        return;
    }
    QString f = numberFormatOf(a, n, 2);
    const double d = v.toDouble() * scale;
    const bool parens = has(a, n, 3) && lng(a[3]) != 0;
    QString s = formatValue(Variant(std::fabs(d)), f) + suffix;
    bool nonZero = false;
    for (QChar c : s)
        nonZero = nonZero || (c >= u'1' && c <= u'9');
    if (d < 0 && nonZero)
        s = parens ? QString(QStringLiteral("(") + s + QStringLiteral(")")) : QString(QStringLiteral("-") + s);
    out = Variant(s);
}

void fnFormatNumber(Frame&, Variant* a, int n, Variant& out)
{
    numberFormat(a, n, out, QString(), 1);
}

void fnFormatCurrency(Frame&, Variant* a, int n, Variant& out)
{
    numberFormat(a, n, out, QString(), 1);
}

void fnFormatPercent(Frame&, Variant* a, int n, Variant& out)
{
    numberFormat(a, n, out, QStringLiteral("%"), 100);
}

void fnFormatDateTime(Frame&, Variant* a, int n, Variant& out)
{
    const Variant v = plain(a[0]);
    if (v.isNull()) {
        out = Variant::null();
        return;
    }
    const int kind = has(a, n, 1) ? lng(a[1]) : 0;
    static const char* const names[] = {"General Date", "Long Date", "Short Date", "Long Time", "Short Time"};
    if (kind < 0 || kind > 4)
        invalidCall();
    out = Variant(formatValue(Variant::fromDate(v.toDate()), QString::fromLatin1(names[kind])));
}

// ---------------------------------------------------------------- conversion

void fnCBool(Frame&, Variant* a, int, Variant& out)
{
    out = Variant(plain(a[0]).toBool());
}
void fnCByte(Frame&, Variant* a, int, Variant& out)
{
    out = Variant::fromByte(plain(a[0]).toByte());
}
void fnCInt(Frame&, Variant* a, int, Variant& out)
{
    out = Variant::fromInteger(plain(a[0]).toInteger());
}
void fnCLng(Frame&, Variant* a, int, Variant& out)
{
    out = Variant(int(plain(a[0]).toLong()));
}
void fnCSng(Frame&, Variant* a, int, Variant& out)
{
    out = Variant::fromSingle(plain(a[0]).toSingle());
}
void fnCDbl(Frame&, Variant* a, int, Variant& out)
{
    out = Variant(plain(a[0]).toDouble());
}
void fnCCur(Frame&, Variant* a, int, Variant& out)
{
    out = Variant(plain(a[0]).toCurrency());
}
void fnCDate(Frame&, Variant* a, int, Variant& out)
{
    out = Variant::fromDate(plain(a[0]).toDate());
}
void fnCStr(Frame&, Variant* a, int, Variant& out)
{
    out = Variant(plain(a[0]).toString());
}
void fnCVar(Frame&, Variant* a, int, Variant& out)
{
    out = plain(a[0]);
}
void fnCVErr(Frame&, Variant* a, int, Variant& out)
{
    out = Variant::fromError(lng(a[0]));
}

// Int and Fix keep the type of their argument.
void intFix(Variant* a, Variant& out, bool isInt)
{
    const Variant v = plain(a[0]);
    switch (v.kind()) {
    case K::Null: out = Variant::null(); return;
    case K::Empty: out = Variant::fromInteger(0); return;
    case K::Boolean: out = Variant::fromInteger(v.toBool() ? -1 : 0); return;
    case K::Byte:
    case K::Integer:
    case K::Long: out = v; return;
    case K::Currency: {
        const int64_t raw = v.toCurrency().raw;
        int64_t whole = raw / Currency::Scale;
        if (isInt && raw % Currency::Scale < 0)
            --whole;
        out = Variant::fromCurrencyRaw(whole * Currency::Scale);
        return;
    }
    case K::Single: {
        const double d = v.toDouble();
        out = Variant::fromSingle(float(isInt ? std::floor(d) : std::trunc(d)));
        return;
    }
    case K::Date: {
        const double d = v.toDate();
        out = Variant::fromDate(isInt ? std::floor(d) : std::trunc(d));
        return;
    }
    default: {
        const double d = v.toDouble();
        out = Variant(isInt ? std::floor(d) : std::trunc(d));
    }
    }
}

void fnInt(Frame&, Variant* a, int, Variant& out)
{
    intFix(a, out, true);
}
void fnFix(Frame&, Variant* a, int, Variant& out)
{
    intFix(a, out, false);
}

// Round(x, digits): half to even, on the decimal value.
void fnRound(Frame&, Variant* a, int n, Variant& out)
{
    const Variant v = plain(a[0]);
    if (v.isNull()) {
        out = Variant::null();
        return;
    }
    const int32_t digits = has(a, n, 1) ? lng(a[1]) : 0;
    if (digits < 0 || digits > 22)
        invalidCall();
    if (v.kind() == K::Currency) {
        if (digits >= 4) {
            out = v;
            return;
        }
        int64_t raw = v.toCurrency().raw;
        int64_t unit = 1;
        for (int i = digits; i < 4; ++i)
            unit *= 10;
        int64_t q = raw / unit;
        const int64_t r = raw % unit;
        if (2 * std::llabs(r) > unit || (2 * std::llabs(r) == unit && (q & 1)))
            q += raw < 0 ? -1 : 1;
        out = Variant::fromCurrencyRaw(q * unit);
        return;
    }
    if (v.kind() == K::Integer || v.kind() == K::Long || v.kind() == K::Byte) {
        out = v;
        return;
    }
    const double d = v.toDouble();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15e", d);
    // Decimal rounding of the 16-digit form: 2.675 rounds as written.
    const double scale = std::pow(10.0, digits);
    double x = std::stod(buf) * scale;
    double r = std::round(x);
    const double diff = std::fabs(x - std::trunc(x));
    if (std::fabs(diff - 0.5) < 1e-9 * std::max(1.0, std::fabs(x)))
        r = 2.0 * std::round(x / 2.0);
    double result = r / scale;
    if (v.kind() == K::Single)
        out = Variant::fromSingle(float(result));
    else
        out = Variant(result);
}

// Abs keeps the type of its argument (Boolean gives Integer, a text Double);
// the Integer -32768 and the Long -2147483648 have no absolute value (6).
void fnAbs(Frame&, Variant* a, int, Variant& out)
{
    const Variant v = plain(a[0]);
    switch (v.kind()) {
    case K::Null: out = Variant::null(); return;
    case K::Empty: out = Variant::fromInteger(0); return;
    case K::Byte: out = v; return;
    case K::Boolean: out = Variant::fromInteger(v.toBool() ? 1 : 0); return;
    case K::Integer:
    case K::Long:
        if (v.toLong() < 0)
            opNegTyped(v, out);
        else
            out = v;
        return;
    case K::Currency: {
        const int64_t raw = v.toCurrency().raw;
        if (raw == std::numeric_limits<int64_t>::min())
            raise(err::Overflow);
        out = Variant::fromCurrencyRaw(raw < 0 ? -raw : raw);
        return;
    }
    case K::Single: out = Variant::fromSingle(std::fabs(v.toSingle())); return;
    case K::Date: out = Variant::fromDate(std::fabs(v.toDate())); return;
    default: out = Variant(std::fabs(v.toDouble()));
    }
}

void fnSgn(Frame&, Variant* a, int, Variant& out)
{
    const Variant v = plain(a[0]);
    if (v.isNull()) {
        out = Variant::null();
        return;
    }
    const double d = v.toDouble();
    out = Variant::fromInteger(d > 0 ? 1 : (d < 0 ? -1 : 0));
}

void mathResult(double r, Variant& out)
{
    if (std::isnan(r))
        invalidCall();
    if (!std::isfinite(r))
        raise(err::Overflow);
    out = Variant(r);
}

void fnSqr(Frame&, Variant* a, int, Variant& out)
{
    const double d = dbl(a[0]);
    if (d < 0)
        invalidCall();
    mathResult(std::sqrt(d), out);
}
void fnExp(Frame&, Variant* a, int, Variant& out)
{
    mathResult(std::exp(dbl(a[0])), out);
}
void fnLog(Frame&, Variant* a, int, Variant& out)
{
    const double d = dbl(a[0]);
    if (d <= 0)
        invalidCall();
    mathResult(std::log(d), out);
}
void fnSin(Frame&, Variant* a, int, Variant& out)
{
    mathResult(std::sin(dbl(a[0])), out);
}
void fnCos(Frame&, Variant* a, int, Variant& out)
{
    mathResult(std::cos(dbl(a[0])), out);
}
void fnTan(Frame&, Variant* a, int, Variant& out)
{
    mathResult(std::tan(dbl(a[0])), out);
}
void fnAtn(Frame&, Variant* a, int, Variant& out)
{
    mathResult(std::atan(dbl(a[0])), out);
}

// The classic linear congruential generator of Basic's Rnd.
float nextRnd(Runtime& rt)
{
    rt.rndSeed = (rt.rndSeed * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    return float(rt.rndSeed) / float(0x1000000);
}

void fnRnd(Frame& f, Variant* a, int n, Variant& out)
{
    Runtime& rt = *f.rt;
    if (has(a, n, 0)) {
        const double x = dbl(a[0]);
        if (x == 0) {
            // The number last generated; before any, the seed's.
            out = Variant::fromSingle(float(rt.rndSeed) / float(0x1000000));
            return;
        }
        if (x < 0) {
            const float fx = float(x);
            uint32_t bits;
            std::memcpy(&bits, &fx, sizeof bits);
            rt.rndSeed = (bits + (bits >> 24)) & 0xFFFFFFu;
        }
    }
    out = Variant::fromSingle(nextRnd(rt));
}

void fnRandomize(Frame& f, Variant* a, int n, Variant& out)
{
    Runtime& rt = *f.rt;
    double seed;
    if (has(a, n, 0))
        seed = dbl(a[0]);
    else
        seed = double(QTime::currentTime().msecsSinceStartOfDay()) / 1000.0;
    uint64_t bits;
    std::memcpy(&bits, &seed, sizeof bits);
    uint32_t hi = uint32_t(bits >> 32);
    hi ^= hi >> 16;
    rt.rndSeed = (rt.rndSeed & 0xFF) | ((hi & 0xFFFF) << 8);
    out = Variant();
}

// ---------------------------------------------------------------- dates

QDate dateOf(double serial)
{
    return dateTimeFromDate(serial).date();
}

// Hours, minutes, seconds of a date value's time of day.
void timeOf(double serial, int& h, int& m, int& s)
{
    const double frac = std::fabs(serial - std::trunc(serial));
    int64_t secs = std::llround(frac * 86400.0);
    if (secs >= 86400)
        secs -= 86400;
    h = int(secs / 3600);
    m = int(secs / 60 % 60);
    s = int(secs % 60);
}

double dateArg(const Variant& v)
{
    return plain(v).toDate();
}

void nullOr(const Variant& v, Variant& out, const std::function<Variant(double)>& f)
{
    const Variant p = plain(v);
    if (p.isNull()) {
        out = Variant::null();
        return;
    }
    out = f(p.toDate());
}

void fnNow(Frame&, Variant*, int, Variant& out)
{
    const QDateTime now = QDateTime::currentDateTime();
    out = Variant::fromDate(dateFromDateTime(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()))));
}
void fnDate(Frame&, Variant*, int, Variant& out)
{
    out = Variant::fromDate(dateFromDateTime(QDateTime(QDate::currentDate(), QTime(0, 0))));
}
void fnTime(Frame&, Variant*, int, Variant& out)
{
    const QTime t = QTime::currentTime();
    out = Variant::fromDate(timeSerial(t.hour(), t.minute(), t.second()));
}
void fnTimer(Frame&, Variant*, int, Variant& out)
{
    out = Variant::fromSingle(float(QTime::currentTime().msecsSinceStartOfDay() / 1000.0));
}
void fnYear(Frame&, Variant* a, int, Variant& out)
{
    nullOr(a[0], out, [](double d) { return Variant::fromInteger(int16_t(dateOf(d).year())); });
}
void fnMonth(Frame&, Variant* a, int, Variant& out)
{
    nullOr(a[0], out, [](double d) { return Variant::fromInteger(int16_t(dateOf(d).month())); });
}
void fnDay(Frame&, Variant* a, int, Variant& out)
{
    nullOr(a[0], out, [](double d) { return Variant::fromInteger(int16_t(dateOf(d).day())); });
}
void fnHour(Frame&, Variant* a, int, Variant& out)
{
    nullOr(a[0], out, [](double d) {
        int h, m, s;
        timeOf(d, h, m, s);
        return Variant::fromInteger(int16_t(h));
    });
}
void fnMinute(Frame&, Variant* a, int, Variant& out)
{
    nullOr(a[0], out, [](double d) {
        int h, m, s;
        timeOf(d, h, m, s);
        return Variant::fromInteger(int16_t(m));
    });
}
void fnSecond(Frame&, Variant* a, int, Variant& out)
{
    nullOr(a[0], out, [](double d) {
        int h, m, s;
        timeOf(d, h, m, s);
        return Variant::fromInteger(int16_t(s));
    });
}

void fnWeekday(Frame&, Variant* a, int n, Variant& out)
{
    const int first = has(a, n, 1) && lng(a[1]) != 0 ? lng(a[1]) : 1;
    if (first < 1 || first > 7)
        invalidCall();
    nullOr(a[0], out, [first](double d) { return Variant::fromInteger(int16_t(weekdayOf(dateOf(d), first))); });
}

const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[] = {"January", "February", "March", "April", "May", "June", "July",
                                   "August", "September", "October", "November", "December"};

void fnWeekdayName(Frame&, Variant* a, int n, Variant& out)
{
    const int32_t w = lng(a[0]);
    const bool abbr = has(a, n, 1) && plain(a[1]).toBool();
    const int first = has(a, n, 2) && lng(a[2]) != 0 ? lng(a[2]) : 1;
    if (w < 1 || w > 7 || first < 1 || first > 7)
        invalidCall();
    QString name = QString::fromLatin1(kDayNames[(w - 1 + first - 1) % 7]);
    out = Variant(abbr ? name.left(3) : name);
}

void fnMonthName(Frame&, Variant* a, int n, Variant& out)
{
    const int32_t m = lng(a[0]);
    if (m < 1 || m > 12)
        invalidCall();
    const QString name = QString::fromLatin1(kMonthNames[m - 1]);
    out = Variant(has(a, n, 1) && plain(a[1]).toBool() ? name.left(3) : name);
}

void fnDateSerial(Frame&, Variant* a, int, Variant& out)
{
    out = Variant::fromDate(dateSerial(lng(a[0]), lng(a[1]), lng(a[2])));
}

void fnTimeSerial(Frame&, Variant* a, int, Variant& out)
{
    const double t = timeSerial(lng(a[0]), lng(a[1]), lng(a[2]));
    out = Variant::fromDate(t);
}

void fnDateValue(Frame&, Variant* a, int, Variant& out)
{
    nullOr(a[0], out, [](double d) { return Variant::fromDate(std::trunc(d)); });
}

void fnTimeValue(Frame&, Variant* a, int, Variant& out)
{
    nullOr(a[0], out, [](double d) { return Variant::fromDate(std::fabs(d - std::trunc(d))); });
}

QString intervalOf(const Variant& v)
{
    return text(v).trimmed().toLower();
}

double addMonths(double serial, int64_t months)
{
    const QDate d = dateOf(serial);
    int h, m, s;
    timeOf(serial, h, m, s);
    const int64_t total = int64_t(d.year()) * 12 + (d.month() - 1) + months;
    const int y = int(total / 12);
    const int mo = int(total % 12) + 1;
    if (y < 100 || y > 9999)
        invalidCall();
    const int day = std::min(d.day(), QDate(y, mo, 1).daysInMonth());
    const double base = dateSerial(y, mo, day);
    const double t = timeSerial(h, m, s);
    return base < 0 ? base - t : base + t;
}

void fnDateAdd(Frame&, Variant* a, int, Variant& out)
{
    const QString iv = intervalOf(a[0]);
    const double num = std::trunc(dbl(a[1]));
    const Variant dv = plain(a[2]);
    if (dv.isNull()) {
        out = Variant::null();
        return;
    }
    const double d = dv.toDate();
    double r;
    if (iv == QLatin1String("yyyy"))
        r = addMonths(d, int64_t(num) * 12);
    else if (iv == QLatin1String("q"))
        r = addMonths(d, int64_t(num) * 3);
    else if (iv == QLatin1String("m"))
        r = addMonths(d, int64_t(num));
    else if (iv == QLatin1String("y") || iv == QLatin1String("d") || iv == QLatin1String("w"))
        r = d + num;
    else if (iv == QLatin1String("ww"))
        r = d + num * 7;
    else if (iv == QLatin1String("h"))
        r = d + num / 24.0;
    else if (iv == QLatin1String("n"))
        r = d + num / 1440.0;
    else if (iv == QLatin1String("s"))
        r = d + num / 86400.0;
    else
        invalidCall();
    out = Variant::fromDate(Variant(r).toDate());
}

void fnDatePart(Frame&, Variant* a, int n, Variant& out)
{
    const QString iv = intervalOf(a[0]);
    const Variant dv = plain(a[1]);
    if (dv.isNull()) {
        out = Variant::null();
        return;
    }
    const int first = has(a, n, 2) && lng(a[2]) != 0 ? lng(a[2]) : 1;
    const int firstWeek = has(a, n, 3) && lng(a[3]) != 0 ? lng(a[3]) : 1;
    const double d = dv.toDate();
    const QDate date = dateOf(d);
    int h, m, s;
    timeOf(d, h, m, s);
    int r;
    if (iv == QLatin1String("yyyy"))
        r = date.year();
    else if (iv == QLatin1String("q"))
        r = (date.month() - 1) / 3 + 1;
    else if (iv == QLatin1String("m"))
        r = date.month();
    else if (iv == QLatin1String("y"))
        r = date.dayOfYear();
    else if (iv == QLatin1String("d"))
        r = date.day();
    else if (iv == QLatin1String("w"))
        r = weekdayOf(date, first);
    else if (iv == QLatin1String("ww"))
        r = weekOfYear(date, first, firstWeek);
    else if (iv == QLatin1String("h"))
        r = h;
    else if (iv == QLatin1String("n"))
        r = m;
    else if (iv == QLatin1String("s"))
        r = s;
    else
        invalidCall();
    out = Variant(r);
}

void fnDateDiff(Frame&, Variant* a, int n, Variant& out)
{
    const QString iv = intervalOf(a[0]);
    const Variant v1 = plain(a[1]);
    const Variant v2 = plain(a[2]);
    if (v1.isNull() || v2.isNull()) {
        out = Variant::null();
        return;
    }
    const int first = has(a, n, 3) && lng(a[3]) != 0 ? lng(a[3]) : 1;
    const double d1 = v1.toDate();
    const double d2 = v2.toDate();
    const QDate a1 = dateOf(d1);
    const QDate a2 = dateOf(d2);
    auto seconds = [](double d) {
        const double whole = std::trunc(d);
        const double frac = std::fabs(d - whole);
        return int64_t(whole) * 86400 + (d < 0 ? -1 : 1) * std::llround(frac * 86400.0);
    };
    int64_t r;
    if (iv == QLatin1String("yyyy"))
        r = a2.year() - a1.year();
    else if (iv == QLatin1String("q"))
        r = (int64_t(a2.year()) * 4 + (a2.month() - 1) / 3) - (int64_t(a1.year()) * 4 + (a1.month() - 1) / 3);
    else if (iv == QLatin1String("m"))
        r = (int64_t(a2.year()) * 12 + a2.month()) - (int64_t(a1.year()) * 12 + a1.month());
    else if (iv == QLatin1String("y") || iv == QLatin1String("d"))
        r = a1.daysTo(a2);
    else if (iv == QLatin1String("w"))
        r = a1.daysTo(a2) / 7;
    else if (iv == QLatin1String("ww")) {
        // Number of first-days-of-week between the dates.
        const QDate s1 = a1.addDays(-(weekdayOf(a1, first) - 1));
        const QDate s2 = a2.addDays(-(weekdayOf(a2, first) - 1));
        r = s1.daysTo(s2) / 7;
    } else if (iv == QLatin1String("h"))
        r = int64_t(std::floor(double(seconds(d2)) / 3600.0)) - int64_t(std::floor(double(seconds(d1)) / 3600.0));
    else if (iv == QLatin1String("n"))
        r = int64_t(std::floor(double(seconds(d2)) / 60.0)) - int64_t(std::floor(double(seconds(d1)) / 60.0));
    else if (iv == QLatin1String("s"))
        r = seconds(d2) - seconds(d1);
    else
        invalidCall();
    if (r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max())
        out = Variant(int(r));
    else
        out = Variant(double(r));
}

// ---------------------------------------------------------------- arrays and information

void fnArray(Frame&, Variant* a, int n, Variant& out)
{
    std::vector<Variant> items(a, a + n);
    out = Variant(VariantArray::fromList(std::move(items)));
}

void bound(Variant* a, int n, Variant& out, bool upper)
{
    const Variant& v = a[0];
    if (!v.isArray())
        raise(err::TypeMismatch);
    const int dim = has(a, n, 1) ? lng(a[1]) : 1;
    if (v.kind() == K::ByteArray) {
        if (dim != 1)
            raise(err::SubscriptOutOfRange);
        out = Variant(upper ? int(v.byteArray().size()) - 1 : 0);
        return;
    }
    out = Variant(int(upper ? v.array().ubound(dim) : v.array().lbound(dim)));
}

void fnUBound(Frame&, Variant* a, int n, Variant& out)
{
    bound(a, n, out, true);
}
void fnLBound(Frame&, Variant* a, int n, Variant& out)
{
    bound(a, n, out, false);
}
void fnIsArray(Frame&, Variant* a, int, Variant& out)
{
    out = Variant(a[0].isArray());
}
void fnIsEmpty(Frame&, Variant* a, int, Variant& out)
{
    out = Variant(a[0].isEmpty());
}
void fnIsNull(Frame&, Variant* a, int, Variant& out)
{
    out = Variant(a[0].isNull());
}
void fnIsNumeric(Frame&, Variant* a, int, Variant& out)
{
    const Variant& v = a[0];
    out = Variant(v.kind() != K::Date && v.isNumeric());
}
void fnIsDate(Frame&, Variant* a, int, Variant& out)
{
    out = Variant(a[0].isDate());
}
void fnIsObject(Frame&, Variant* a, int, Variant& out)
{
    out = Variant(a[0].isObject() && !recordOf(a[0]));
}
void fnIsMissing(Frame&, Variant* a, int n, Variant& out)
{
    out = Variant(n < 1 || a[0].isMissing());
}
void fnIsError(Frame&, Variant* a, int, Variant& out)
{
    out = Variant(a[0].isError());
}

void fnTypeName(Frame&, Variant* a, int, Variant& out)
{
    // An array of records is named after their type.
    if (holdsRecords(a[0]) && a[0].array().size() > 0) {
        out = Variant(a[0].array().items()[0].typeName() + QStringLiteral("()"));
        return;
    }
    out = Variant(a[0].typeName());
}

void fnVarType(Frame&, Variant* a, int, Variant& out)
{
    out = Variant(int(recordOf(a[0]) ? VarType::UserDefinedType : a[0].varType()));
}

void fnError(Frame& f, Variant* a, int n, Variant& out)
{
    const int32_t num = has(a, n, 0) ? lng(a[0]) : f.rt->err->number;
    QString d = standardDescription(num);
    if (d.isEmpty() && num != 0)
        d = QStringLiteral("Application-defined or object-defined error");
    out = Variant(d);
}

void fnErl(Frame& f, Variant*, int, Variant& out)
{
    out = Variant(int(f.rt->errLine));
}

void fnIIf(Frame&, Variant* a, int, Variant& out)
{
    out = plain(a[0]).isTrue() ? a[1] : a[2];
}

void fnChoose(Frame&, Variant* a, int n, Variant& out)
{
    const Variant idx = plain(a[0]);
    if (idx.isNull()) {
        out = Variant::null();
        return;
    }
    const int32_t i = int32_t(std::trunc(idx.toDouble()));
    out = i >= 1 && i < n ? a[i] : Variant::null();
}

void fnSwitch(Frame&, Variant* a, int n, Variant& out)
{
    if (n % 2 != 0)
        invalidCall();
    for (int i = 0; i + 1 < n; i += 2) {
        if (plain(a[i]).isTrue()) {
            out = a[i + 1];
            return;
        }
    }
    out = Variant::null();
}

void fnRGB(Frame&, Variant* a, int, Variant& out)
{
    auto c = [](const Variant& v) { return std::clamp(lng(v), int32_t(0), int32_t(255)); };
    out = Variant(int(c(a[0]) | (c(a[1]) << 8) | (c(a[2]) << 16)));
}

// ---------------------------------------------------------------- interaction

void fnMsgBox(Frame& f, Variant* a, int n, Variant& out)
{
    const QString prompt = text(a[0]);
    const int buttons = has(a, n, 1) ? lng(a[1]) : 0;
    const QString title = has(a, n, 2) ? text(a[2]) : QString();
    const QString helpFile = has(a, n, 3) ? text(a[3]) : QString();
    const int context = has(a, n, 4) ? lng(a[4]) : 0;
    int answer = 1;
    if (Host* h = f.rt->host())
        answer = h->msgBox(prompt, buttons, title, helpFile, context);
    out = Variant::fromInteger(int16_t(answer));
}

void fnInputBox(Frame& f, Variant* a, int n, Variant& out)
{
    const QString prompt = text(a[0]);
    const QString title = has(a, n, 1) ? text(a[1]) : QString();
    const QString def = has(a, n, 2) ? text(a[2]) : QString();
    std::optional<QString> answer;
    if (Host* h = f.rt->host())
        answer = h->inputBox(prompt, title, def);
    out = Variant(answer.value_or(QString(QLatin1String(""))));
}

void fnDoEvents(Frame& f, Variant*, int, Variant& out)
{
    if (Host* h = f.rt->host())
        h->doEvents();
    if (f.rt->interruptFlag.load(std::memory_order_relaxed))
        throw Interrupted();
    out = Variant(0);
}

void fnBeep(Frame& f, Variant*, int, Variant& out)
{
    if (Host* h = f.rt->host())
        h->beep();
    out = Variant();
}

void fnCreateObject(Frame& f, Variant* a, int, Variant& out)
{
    if (f.rt->ownClassesOnly) {
        out = Variant(f.rt->createClass(text(a[0])));
        return;
    }
    out = Variant(createObject(text(a[0])));
}

void fnGetObject(Frame& f, Variant* a, int n, Variant& out)
{
    const QString cls = has(a, n, 1) ? text(a[1]) : QString();
    if (f.rt->ownClassesOnly)
        raise(err::CannotCreateObject, cls);
    if (!has(a, n, 0) || text(a[0]).isEmpty()) {
        if (!cls.isEmpty()) {
            out = Variant(createObject(cls));
            return;
        }
    }
    raise(err::CannotCreateObject, cls);
}

void fnErrorStatement(Frame&, Variant* a, int, Variant&)
{
    raise(lng(a[0]));
}

// ---------------------------------------------------------------- tables

struct Table {
    QHash<QString, Builtin> functions;
    QHash<QString, Variant> constants;
};

void add(Table& t, const char* name, int minArgs, int maxArgs, BuiltinFn fn, const char* params = "")
{
    Builtin b;
    b.name = QString::fromLatin1(name);
    b.minArgs = minArgs;
    b.maxArgs = maxArgs;
    b.fn = fn;
    const QString p = QString::fromLatin1(params);
    if (!p.isEmpty())
        b.params = p.split(u',');
    t.functions.insert(b.name.toCaseFolded(), b);
}

const Table& table()
{
    static const Table t = [] {
        Table t;
        add(t, "Len", 1, 1, fnLen, "Expression");
        add(t, "Left", 2, 2, fnLeft, "String,Length");
        add(t, "Right", 2, 2, fnRight, "String,Length");
        add(t, "Mid", 2, 3, fnMid, "String,Start,Length");
        add(t, "InStr", 2, 4, fnInStr, "Start,String1,String2,Compare");
        add(t, "InStrRev", 2, 4, fnInStrRev, "StringCheck,StringMatch,Start,Compare");
        add(t, "Replace", 3, 6, fnReplace, "Expression,Find,Replace,Start,Count,Compare");
        add(t, "Trim", 1, 1, fnTrim, "String");
        add(t, "LTrim", 1, 1, fnLTrim, "String");
        add(t, "RTrim", 1, 1, fnRTrim, "String");
        add(t, "UCase", 1, 1, fnUCase, "String");
        add(t, "LCase", 1, 1, fnLCase, "String");
        add(t, "Space", 1, 1, fnSpace, "Number");
        add(t, "String", 2, 2, fnString, "Number,Character");
        add(t, "StrComp", 2, 3, fnStrComp, "String1,String2,Compare");
        add(t, "StrReverse", 1, 1, fnStrReverse, "Expression");
        add(t, "Split", 1, 4, fnSplit, "Expression,Delimiter,Limit,Compare");
        add(t, "Join", 1, 2, fnJoin, "SourceArray,Delimiter");
        add(t, "Filter", 2, 4, fnFilter, "SourceArray,Match,Include,Compare");
        add(t, "Asc", 1, 1, fnAsc, "String");
        add(t, "AscW", 1, 1, fnAsc, "String");
        add(t, "AscB", 1, 1, fnAsc, "String");
        add(t, "Chr", 1, 1, fnChr, "CharCode");
        add(t, "ChrW", 1, 1, fnChrW, "CharCode");
        add(t, "ChrB", 1, 1, fnChr, "CharCode");
        add(t, "Hex", 1, 1, fnHex, "Number");
        add(t, "Oct", 1, 1, fnOct, "Number");
        add(t, "Str", 1, 1, fnStr, "Number");
        add(t, "Val", 1, 1, fnVal, "String");
        add(t, "StrConv", 2, 3, fnStrConv, "String,Conversion,LCID");
        add(t, "Format", 1, 4, fnFormat, "Expression,Format,FirstDayOfWeek,FirstWeekOfYear");
        add(t, "FormatNumber", 1, 5, fnFormatNumber,
            "Expression,NumDigitsAfterDecimal,IncludeLeadingDigit,UseParensForNegativeNumbers,GroupDigits");
        add(t, "FormatCurrency", 1, 5, fnFormatCurrency,
            "Expression,NumDigitsAfterDecimal,IncludeLeadingDigit,UseParensForNegativeNumbers,GroupDigits");
        add(t, "FormatPercent", 1, 5, fnFormatPercent,
            "Expression,NumDigitsAfterDecimal,IncludeLeadingDigit,UseParensForNegativeNumbers,GroupDigits");
        add(t, "FormatDateTime", 1, 2, fnFormatDateTime, "Date,NamedFormat");
        add(t, "CBool", 1, 1, fnCBool, "Expression");
        add(t, "CByte", 1, 1, fnCByte, "Expression");
        add(t, "CInt", 1, 1, fnCInt, "Expression");
        add(t, "CLng", 1, 1, fnCLng, "Expression");
        add(t, "CSng", 1, 1, fnCSng, "Expression");
        add(t, "CDbl", 1, 1, fnCDbl, "Expression");
        add(t, "CCur", 1, 1, fnCCur, "Expression");
        add(t, "CDate", 1, 1, fnCDate, "Expression");
        add(t, "CVDate", 1, 1, fnCDate, "Expression");
        add(t, "CStr", 1, 1, fnCStr, "Expression");
        add(t, "CVar", 1, 1, fnCVar, "Expression");
        add(t, "CVErr", 1, 1, fnCVErr, "Expression");
        add(t, "Int", 1, 1, fnInt, "Number");
        add(t, "Fix", 1, 1, fnFix, "Number");
        add(t, "Round", 1, 2, fnRound, "Expression,NumDigitsAfterDecimal");
        add(t, "Abs", 1, 1, fnAbs, "Number");
        add(t, "Sgn", 1, 1, fnSgn, "Number");
        add(t, "Sqr", 1, 1, fnSqr, "Number");
        add(t, "Exp", 1, 1, fnExp, "Number");
        add(t, "Log", 1, 1, fnLog, "Number");
        add(t, "Sin", 1, 1, fnSin, "Number");
        add(t, "Cos", 1, 1, fnCos, "Number");
        add(t, "Tan", 1, 1, fnTan, "Number");
        add(t, "Atn", 1, 1, fnAtn, "Number");
        add(t, "Rnd", 0, 1, fnRnd, "Number");
        add(t, "Randomize", 0, 1, fnRandomize, "Number");
        add(t, "Now", 0, 0, fnNow);
        add(t, "Date", 0, 0, fnDate);
        add(t, "Time", 0, 0, fnTime);
        add(t, "Timer", 0, 0, fnTimer);
        add(t, "Year", 1, 1, fnYear, "Date");
        add(t, "Month", 1, 1, fnMonth, "Date");
        add(t, "Day", 1, 1, fnDay, "Date");
        add(t, "Hour", 1, 1, fnHour, "Time");
        add(t, "Minute", 1, 1, fnMinute, "Time");
        add(t, "Second", 1, 1, fnSecond, "Time");
        add(t, "Weekday", 1, 2, fnWeekday, "Date,FirstDayOfWeek");
        add(t, "WeekdayName", 1, 3, fnWeekdayName, "Weekday,Abbreviate,FirstDayOfWeek");
        add(t, "MonthName", 1, 2, fnMonthName, "Month,Abbreviate");
        add(t, "DateSerial", 3, 3, fnDateSerial, "Year,Month,Day");
        add(t, "TimeSerial", 3, 3, fnTimeSerial, "Hour,Minute,Second");
        add(t, "DateValue", 1, 1, fnDateValue, "Date");
        add(t, "TimeValue", 1, 1, fnTimeValue, "Time");
        add(t, "DateAdd", 3, 3, fnDateAdd, "Interval,Number,Date");
        add(t, "DateDiff", 3, 5, fnDateDiff, "Interval,Date1,Date2,FirstDayOfWeek,FirstWeekOfYear");
        add(t, "DatePart", 2, 4, fnDatePart, "Interval,Date,FirstDayOfWeek,FirstWeekOfYear");
        add(t, "Array", 0, -1, fnArray);
        add(t, "UBound", 1, 2, fnUBound, "ArrayName,Dimension");
        add(t, "LBound", 1, 2, fnLBound, "ArrayName,Dimension");
        add(t, "IsArray", 1, 1, fnIsArray, "VarName");
        add(t, "IsEmpty", 1, 1, fnIsEmpty, "Expression");
        add(t, "IsNull", 1, 1, fnIsNull, "Expression");
        add(t, "IsNumeric", 1, 1, fnIsNumeric, "Expression");
        add(t, "IsDate", 1, 1, fnIsDate, "Expression");
        add(t, "IsObject", 1, 1, fnIsObject, "Expression");
        add(t, "IsMissing", 1, 1, fnIsMissing, "ArgName");
        add(t, "IsError", 1, 1, fnIsError, "Expression");
        add(t, "TypeName", 1, 1, fnTypeName, "VarName");
        add(t, "VarType", 1, 1, fnVarType, "VarName");
        add(t, "Error", 0, 1, fnError, "ErrorNumber");
        add(t, "Erl", 0, 0, fnErl);
        add(t, "IIf", 3, 3, fnIIf, "Expression,TruePart,FalsePart");
        add(t, "Choose", 2, -1, fnChoose);
        add(t, "Switch", 2, -1, fnSwitch);
        add(t, "RGB", 3, 3, fnRGB, "Red,Green,Blue");
        add(t, "MsgBox", 1, 5, fnMsgBox, "Prompt,Buttons,Title,HelpFile,Context");
        add(t, "InputBox", 1, 7, fnInputBox, "Prompt,Title,Default,XPos,YPos,HelpFile,Context");
        add(t, "DoEvents", 0, 0, fnDoEvents);
        add(t, "Beep", 0, 0, fnBeep);
        add(t, "CreateObject", 1, 2, fnCreateObject, "Class,ServerName");
        add(t, "GetObject", 0, 2, fnGetObject, "PathName,Class");
        (void)fnErrorStatement;

        const std::pair<const char*, Variant> constants[] = {
            {"vbCrLf", Variant("\r\n")}, {"vbCr", Variant("\r")}, {"vbLf", Variant("\n")},
            {"vbNewLine", Variant("\r\n")}, {"vbTab", Variant("\t")}, {"vbNullString", Variant(QString())},
            {"vbNullChar", Variant(QString(QChar(0)))}, {"vbBack", Variant("\b")}, {"vbFormFeed", Variant("\f")},
            {"vbVerticalTab", Variant("\v")}, {"vbObjectError", Variant(int(0x80040000))},
            {"vbOKOnly", Variant(0)}, {"vbOKCancel", Variant(1)}, {"vbAbortRetryIgnore", Variant(2)},
            {"vbYesNoCancel", Variant(3)}, {"vbYesNo", Variant(4)}, {"vbRetryCancel", Variant(5)},
            {"vbCritical", Variant(16)}, {"vbQuestion", Variant(32)}, {"vbExclamation", Variant(48)},
            {"vbInformation", Variant(64)}, {"vbDefaultButton1", Variant(0)}, {"vbDefaultButton2", Variant(256)},
            {"vbDefaultButton3", Variant(512)}, {"vbDefaultButton4", Variant(768)},
            {"vbApplicationModal", Variant(0)}, {"vbSystemModal", Variant(4096)},
            {"vbMsgBoxHelpButton", Variant(16384)}, {"vbMsgBoxSetForeground", Variant(65536)},
            {"vbMsgBoxRight", Variant(524288)}, {"vbMsgBoxRtlReading", Variant(1048576)},
            {"vbOK", Variant(1)}, {"vbCancel", Variant(2)}, {"vbAbort", Variant(3)}, {"vbRetry", Variant(4)},
            {"vbIgnore", Variant(5)}, {"vbYes", Variant(6)}, {"vbNo", Variant(7)},
            {"vbBinaryCompare", Variant(0)}, {"vbTextCompare", Variant(1)}, {"vbDatabaseCompare", Variant(2)},
            {"vbUseSystemDayOfWeek", Variant(0)}, {"vbSunday", Variant(1)}, {"vbMonday", Variant(2)},
            {"vbTuesday", Variant(3)}, {"vbWednesday", Variant(4)}, {"vbThursday", Variant(5)},
            {"vbFriday", Variant(6)}, {"vbSaturday", Variant(7)}, {"vbUseSystem", Variant(0)},
            {"vbFirstJan1", Variant(1)}, {"vbFirstFourDays", Variant(2)}, {"vbFirstFullWeek", Variant(3)},
            {"vbGeneralDate", Variant(0)}, {"vbLongDate", Variant(1)}, {"vbShortDate", Variant(2)},
            {"vbLongTime", Variant(3)}, {"vbShortTime", Variant(4)}, {"vbUseDefault", Variant(-2)},
            {"vbTrue", Variant(-1)}, {"vbFalse", Variant(0)},
            {"vbEmpty", Variant(0)}, {"vbNull", Variant(1)}, {"vbInteger", Variant(2)}, {"vbLong", Variant(3)},
            {"vbSingle", Variant(4)}, {"vbDouble", Variant(5)}, {"vbCurrency", Variant(6)}, {"vbDate", Variant(7)},
            {"vbString", Variant(8)}, {"vbObject", Variant(9)}, {"vbError", Variant(10)},
            {"vbBoolean", Variant(11)}, {"vbVariant", Variant(12)}, {"vbDataObject", Variant(13)},
            {"vbDecimal", Variant(14)}, {"vbByte", Variant(17)}, {"vbUserDefinedType", Variant(36)},
            {"vbArray", Variant(8192)},
            {"vbUpperCase", Variant(1)}, {"vbLowerCase", Variant(2)}, {"vbProperCase", Variant(3)},
            {"vbUnicode", Variant(64)}, {"vbFromUnicode", Variant(128)},
            {"vbBlack", Variant(0)}, {"vbRed", Variant(0xFF)}, {"vbGreen", Variant(0xFF00)},
            {"vbYellow", Variant(0xFFFF)}, {"vbBlue", Variant(0xFF0000)}, {"vbMagenta", Variant(0xFF00FF)},
            {"vbCyan", Variant(0xFFFF00)}, {"vbWhite", Variant(0xFFFFFF)},
        };
        for (const auto& [name, value] : constants)
            t.constants.insert(QString::fromLatin1(name).toCaseFolded(), value);
        return t;
    }();
    return t;
}

}  // namespace builtins_impl

QString printForm(const Variant& value)
{
    using K = Variant::Kind;
    const Variant v = builtins_impl::plain(value);
    switch (v.kind()) {
    case K::Null: return QStringLiteral("Null");
    case K::Error: return QStringLiteral("Error ") + QString::number(v.errorCode());
    case K::Array:
    case K::ByteArray: raise(err::TypeMismatch);
    case K::Byte:
    case K::Integer:
    case K::Long:
    case K::Single:
    case K::Double:
    case K::Currency: {
        const QString t = v.toText();
        return t.startsWith(u'-') ? QString(t + u' ') : QString(u' ' + t + u' ');
    }
    default: return v.toText();
    }
}

const Builtin* findBuiltin(const QString& name)
{
    QString k = name.toCaseFolded();
    if (k.endsWith(u'$'))
        k.chop(1);
    const auto& fns = builtins_impl::table().functions;
    auto it = fns.constFind(k);
    return it == fns.cend() ? nullptr : &*it;
}

const Variant* findBuiltinConstant(const QString& name)
{
    const auto& cs = builtins_impl::table().constants;
    auto it = cs.constFind(name.toCaseFolded());
    return it == cs.cend() ? nullptr : &*it;
}

}  // namespace qel::basic
