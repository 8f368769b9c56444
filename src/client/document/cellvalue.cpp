/*
 * Turns text typed into a cell into the value its field stores, or into the reason it does not
 * fit, and checks finished values by the same rules. typedForCell converts first; when a number
 * cell refuses the text, it evaluates the text as arithmetic and sends the result back through
 * convertTyped, so whole-number and range checks still hold. ValidateCellValue asks whether the
 * cell checks itself before it tests type, size and Format. An Error thrown by a number or
 * truth-value conversion is caught here and becomes a Misfit, which misfitText words for the user.
 */
#include "client/document/cellvalue.h"

#include "components/layout/linkinfo.h"
#include "platform/error.h"
#include "shared/datetyping.h"
#include "shared/uistrings.h"
#include "shared/buttontexts.h"

#include <QtCore/QTime>

#include <cmath>
#include <limits>

namespace qel {

namespace datatype {

bool isText(int type)
{
    return type == Text || type == Memo || type == Char;
}

bool isDate(int type)
{
    return type == Date || type == Time || type == TimeStamp;
}

bool isWhole(int type)
{
    return type == Byte || type == Integer || type == Long || type == BigInt;
}

bool isNumber(int type)
{
    return isWhole(type) || type == Currency || type == Single || type == Double || type == Float
           || type == Numeric || type == Decimal;
}

}  // namespace datatype

namespace cellvalue {

namespace {

// Text ids of the misfit messages.
namespace textid {
using buttontext::Yes;
using buttontext::No;
constexpr int NotANumber = 1200;
constexpr int NotAWholeNumber = 1201;
constexpr int NotADate = 1202;
constexpr int TooLong = 1203;
constexpr int NotYesNo = 1204;
constexpr int OutOfRange = 1205;
}  // namespace textid

// The largest whole number a Double holds exactly.
constexpr double ExactWhole = 9007199254740992.0;

// The value stays a default Variant, so callers must test ok() before they use it.
Typed misfit(Misfit m)
{
    Typed t;
    t.misfit = m;
    return t;
}

Typed value(Variant v)
{
    Typed t;
    t.value = std::move(v);
    return t;
}

// A number of the text by the conversion rules of the values; nullopt when
// it is none, the error number of an overflow in *overflow.
std::optional<double> numberOf(const QString& text, bool* overflow = nullptr)
{
    try {
        const double d = Variant(text).toDouble();
        // Infinity and NaN count as no number. *overflow stays untouched here, so the caller
        // reports Number, not Range.
        if (!std::isfinite(d))
            return std::nullopt;
        return d;
    } catch (const Error& e) {
        // *overflow is written only on a caught error, so the caller has to start it at false.
        if (overflow)
            *overflow = e.number() == 6;
        return std::nullopt;
    }
}

Typed wholeNumber(int dataType, const QString& text)
{
    bool overflow = false;
    const auto d = numberOf(text, &overflow);
    if (!d)
        return misfit(overflow ? Misfit::Range : Misfit::Number);
    // Tested before the range: 300.5 for a Byte is reported as WholeNumber, 300 as Range.
    if (*d != std::floor(*d))
        return misfit(Misfit::WholeNumber);
    switch (dataType) {
    case datatype::Byte:
        // The limits are compared as doubles before the cast, because casting a double outside the
        // target's range is undefined in C++.
        if (*d < 0 || *d > 255)
            return misfit(Misfit::Range);
        return value(Variant::fromByte(uint8_t(*d)));
    case datatype::Integer:
        if (*d < std::numeric_limits<int16_t>::min() || *d > std::numeric_limits<int16_t>::max())
            return misfit(Misfit::Range);
        return value(Variant::fromInteger(int16_t(*d)));
    case datatype::Long:
        if (*d < std::numeric_limits<int32_t>::min() || *d > std::numeric_limits<int32_t>::max())
            return misfit(Misfit::Range);
        return value(Variant::fromLong(int32_t(*d)));
    default:   // 64-bit whole numbers travel as Double while they are exact
        if (std::fabs(*d) > ExactWhole)
            return misfit(Misfit::Range);
        // Small values become a Long even for a 64-bit field: 5 is stored as Long, 3000000000 as
        // Double.
        if (*d >= std::numeric_limits<int32_t>::min() && *d <= std::numeric_limits<int32_t>::max())
            return value(Variant::fromLong(int32_t(*d)));
        return value(Variant(*d));
    }
}

Typed booleanOf(const QString& text)
{
    const auto same = [&](const QString& word) { return text.compare(word, Qt::CaseInsensitive) == 0; };
    // The words of the current language come first, but the English ones work in every language.
    // The comparison ignores case and otherwise needs the whole word.
    if (same(UIStrings::GetUIString(textid::Yes)) || same(QStringLiteral("Yes")))
        return value(Variant(true));
    if (same(UIStrings::GetUIString(textid::No)) || same(QStringLiteral("No")))
        return value(Variant(false));
    try {
        return value(Variant(Variant(text).toBool()));
    } catch (const Error&) {
        return misfit(Misfit::YesNo);   // a text that is no truth value does not fit a Yes/No cell
    }
}

// --- arithmetic --------------------------------------------------------------------------------------------

class Arithmetic {
public:
    explicit Arithmetic(const QString& text) : m_text(text) {}

    // Recursive descent: expression handles + and -, term * and /, factor signs and parentheses.
    // For "2+3*4" expression gets 2, then asks term for the right side, which consumes "3*4" as
    // 12, giving 14.
    std::optional<double> run()
    {
        if (m_text.size() > MaxLength)
            return std::nullopt;
        const auto v = expression(0);
        skipBlanks();
        // Text left over makes the whole input invalid: "2+3x" stops at position 3 of 4. Blanks at
        // the end were skipped just before, so they do no harm.
        if (!v || m_pos != m_text.size() || !std::isfinite(*v))
            return std::nullopt;
        return v;
    }

private:
    static constexpr int MaxLength = 400;
    // Bounds the recursion of factor, so that a long run of signs or parentheses cannot exhaust
    // the stack.
    static constexpr int MaxDepth = 40;

    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    // Moves past c only on a match, so a caller can try one operator after another at the same
    // place.
    bool take(QChar c)
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    std::optional<double> expression(int depth)
    {
        auto left = term(depth);
        // Looping instead of recursing makes equal operators group from the left: "10-4-3" is
        // (10-4)-3 = 3. The depth stays the same, since operands side by side do not nest.
        while (left) {
            if (take(QLatin1Char('+'))) {
                const auto r = term(depth);
                if (!r)
                    return std::nullopt;
                *left += *r;
            } else if (take(QLatin1Char('-'))) {
                const auto r = term(depth);
                if (!r)
                    return std::nullopt;
                *left -= *r;
            } else {
                break;
            }
        }
        return left;
    }

    std::optional<double> term(int depth)
    {
        auto left = factor(depth);
        while (left) {
            if (take(QLatin1Char('*'))) {
                const auto r = factor(depth);
                if (!r)
                    return std::nullopt;
                *left *= *r;
            } else if (take(QLatin1Char('/'))) {
                const auto r = factor(depth);
                // Refused here, before the division could yield infinity or NaN.
                if (!r || *r == 0)
                    return std::nullopt;
                *left /= *r;
            } else {
                break;
            }
        }
        return left;
    }

    std::optional<double> factor(int depth)
    {
        // Depths 0 to 40 pass, so 40 nested signs or parentheses are accepted and the 41st fails.
        if (depth > MaxDepth)
            return std::nullopt;
        if (take(QLatin1Char('-'))) {
            const auto v = factor(depth + 1);
            return v ? std::optional<double>(-*v) : std::nullopt;
        }
        if (take(QLatin1Char('+')))
            return factor(depth + 1);
        if (take(QLatin1Char('('))) {
            const auto v = expression(depth + 1);
            if (!v || !take(QLatin1Char(')')))
                return std::nullopt;
            return v;
        }
        return number();
    }

    // Digits with one "." or "," as the decimal separator.
    std::optional<double> number()
    {
        skipBlanks();
        const qsizetype start = m_pos;
        bool point = false;
        int digits = 0;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            if (c.isDigit() && c.unicode() < 128) {
                ++digits;
            } else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !point) {
                point = true;
            } else {
                // A second separator ends the number: "1,234.5" is read as "1,234", and the ".5"
                // left over makes run fail.
                break;
            }
            ++m_pos;
        }
        // A lone "." is refused, while ".5" has a digit and passes.
        if (digits == 0)
            return std::nullopt;
        QString n = m_text.mid(start, m_pos - start);
        n.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double d = n.toDouble(&ok);
        return ok ? std::optional<double>(d) : std::nullopt;
    }

    const QString& m_text;
    qsizetype m_pos = 0;
};

// A time of day alone: h:mm or h:mm:ss.
bool isTimeOfDay(const QString& trimmed)
{
    return QTime::fromString(trimmed, QStringLiteral("H:mm")).isValid()
           || QTime::fromString(trimmed, QStringLiteral("H:mm:ss")).isValid();
}

}  // namespace

bool isEmptyDateMask(const QString& trimmed)
{
    return trimmed == QLatin1String("-  -") || trimmed == QLatin1String(".  .") || trimmed == QLatin1String("/  /");
}

Typed convertTyped(int dataType, const QString& text, int maxLength)
{
    QString t = text;
    if (datatype::isText(dataType)) {
        // Replaced before trimming, so that a line break at the end disappears instead of leaving
        // a blank.
        t.replace(QLatin1String("\r\n"), QLatin1String(" "));
        t = t.trimmed();
    } else {
        t = t.trimmed();
    }
    if (t.isEmpty())
        return value(Variant::null());
    if (datatype::isText(dataType)) {
        // A given length holds for a Memo too; without one, a Memo is unlimited and the other text
        // types take 127. The length counts after the replacement: "ab", CR LF, "cd" is 5 long.
        const int limit = maxLength > 0 ? maxLength : (dataType == datatype::Memo ? 0 : DefaultTextLimit);
        if (limit > 0 && t.size() > limit)
            return misfit(Misfit::TooLong);
        return value(Variant(t));
    }
    if (datatype::isDate(dataType)) {
        // An emptied date is Null, on every database.
        if (isEmptyDateMask(t))
            return value(Variant::null());
        const auto d = DatePattern::current().parse(t);
        if (!d)
            return misfit(Misfit::Date);
        return value(Variant::fromDateTime(*d));
    }
    if (datatype::isWhole(dataType))
        return wholeNumber(dataType, t);
    switch (dataType) {
    case datatype::Boolean:
        return booleanOf(t);
    case datatype::Currency:
        // Converted straight to currency rather than through numberOf's double; error number 6
        // again means overflow.
        try {
            return value(Variant(Variant(t).toCurrency()));
        } catch (const Error& e) {
            return misfit(e.number() == 6 ? Misfit::Range : Misfit::Number);
        }
    case datatype::Single:
        try {
            return value(Variant::fromSingle(Variant(t).toSingle()));
        } catch (const Error& e) {
            return misfit(e.number() == 6 ? Misfit::Range : Misfit::Number);
        }
    case datatype::Double:
    case datatype::Float:
    case datatype::Numeric:
    case datatype::Decimal: {
        bool overflow = false;
        const auto d = numberOf(t, &overflow);
        if (!d)
            return misfit(overflow ? Misfit::Range : Misfit::Number);
        return value(Variant(*d));
    }
    default:
        return value(Variant(t));
    }
}

std::optional<double> evaluateArithmetic(const QString& text)
{
    return Arithmetic(text).run();
}

Typed typedForCell(const layout::CellInfo& cell, const QString& text)
{
    const int dt = cell.dataType();
    Typed t = convertTyped(dt, text, cell.number(layout::CellInfo::MaxLength));
    // A Range misfit is not retried, because the text was already read as a number.
    if (!t.ok() && datatype::isNumber(dt) && (t.misfit == Misfit::Number || t.misfit == Misfit::WholeNumber)) {
        if (const auto r = evaluateArithmetic(text)) {
            // Fifteen digits drop the noise of binary fractions: 0.1+0.2 becomes "0.3" instead of
            // 0.30000000000000004.
            const Typed e = convertTyped(dt, QString::number(*r, 'g', 15), 0);
            if (e.ok())
                return e;
            // The result's own misfit says more than the first one: "7/2" in a Long cell reports
            // WholeNumber, "200*2" in a Byte cell reports Range.
            return e.misfit == Misfit::Number ? t : e;
        }
    }
    return t;
}

bool checksOwnValues(const layout::CellInfo& cell)
{
    if (!cell.text(layout::CellInfo::OnDisplay).isEmpty() && !cell.text(layout::CellInfo::Valid).isEmpty())
        return true;
    const auto items = cell.listItems();
    return items && items->count() > 0;
}

bool showsTableList(const layout::CellInfo& cell)
{
    return !cell.text(layout::CellInfo::ListShowTable).isEmpty() && !cell.expr().contains(QLatin1Char('.'));
}

bool fitsDataType(int dt, int maxLength, const QString& format, const Variant& v)
{
    const QString text = v.toText().trimmed();
    if (text.isEmpty())
        return true;
    if (datatype::isDate(dt)) {
        if (isEmptyDateMask(text))
            return true;
        // A numeric or date value is accepted by its kind, without parsing its text.
        if (v.isNumericKind() || v.kind() == Variant::Kind::Date)
            return true;   // a date value, or a value before day 1
        if (isTimeOfDay(text))
            return true;   // a time of day alone is a value before day 1
        if (!DatePattern::current().parse(text))
            return false;
        // Parsing alone is not enough for these formats: a text with one separator, such as "1.5",
        // is refused even if the pattern reads it, while "1.5.24" has the two needed.
        if (format.isEmpty() || format.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0) {
            int separators = 0;
            for (QChar c : text)
                if (c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('/'))
                    ++separators;
            return separators >= 2;
        }
        return true;
    }
    // The same limits as in convertTyped, applied to the trimmed text.
    if (datatype::isText(dt))
        return maxLength > 0 ? text.size() <= maxLength : (dt == datatype::Memo || text.size() <= DefaultTextLimit);
    // The text of a numeric value may carry a decimal comma, which is turned into a point before
    // the conversion. A text value goes on unchanged to the last line.
    if (datatype::isNumber(dt) && v.isNumericKind())
        return convertTyped(dt, v.toText().replace(QLatin1Char(','), QLatin1Char('.'))).ok();
    return convertTyped(dt, text, maxLength).ok();
}

bool ValidateCellValue(const layout::CellInfo& cell, const Variant& v)
{
    return checksOwnValues(cell)
           || fitsDataType(cell.dataType(), cell.number(layout::CellInfo::MaxLength), cell.format(), v);
}

QString misfitText(Misfit m, const layout::CellInfo* cell)
{
    switch (m) {
    case Misfit::None:
        return QString();
    case Misfit::Number:
        return UIStrings::GetUIString(textid::NotANumber);
    case Misfit::WholeNumber:
        return UIStrings::GetUIString(textid::NotAWholeNumber);
    case Misfit::Date:
        return UIStrings::GetUIString(textid::NotADate, {Variant(DatePattern::current().text())});
    case Misfit::TooLong: {
        // Without a cell, or with no length set, the message names the default limit that
        // convertTyped applies to such text fields.
        const int size = cell ? cell->number(layout::CellInfo::MaxLength) : 0;
        return UIStrings::GetUIString(textid::TooLong, {Variant(size > 0 ? size : DefaultTextLimit)});
    }
    case Misfit::YesNo:
        return UIStrings::GetUIString(textid::NotYesNo);
    case Misfit::Range:
        return UIStrings::GetUIString(textid::OutOfRange);
    }
    return QString();
}

}  // namespace cellvalue
}  // namespace qel
