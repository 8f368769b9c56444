#include "shared/regional.h"

#include "shared/datetyping.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qel::regional {

namespace {

// The first character of a sign Qt gives as a text.
QChar firstOf(const QString& sign, QChar otherwise)
{
    return sign.isEmpty() ? otherwise : sign.front();
}

}  // namespace

QLocale locale()
{
    // Qt's default locale: the system's, unless a test put another in place.
    return QLocale();
}

QLocale setLocale(const QLocale& locale)
{
    const QLocale before;
    QLocale::setDefault(locale);
    return before;
}

QChar decimalSign()
{
    return firstOf(locale().decimalPoint(), QLatin1Char('.'));
}

QChar groupSign()
{
    return firstOf(locale().groupSeparator(), QLatin1Char(','));
}

QString amountText(Currency value, bool grouped)
{
    return amountText(value, locale(), grouped);
}

QString amountText(Currency value, const QLocale& locale, bool grouped)
{
    // Cents from the four decimals, half away from zero.
    const int64_t raw = value.raw;
    const int64_t cents = raw >= 0 ? (raw + 50) / 100 : -((-raw + 50) / 100);
    const int64_t part = std::llabs(cents) % 100;
    // Groups of three digits, as a number format's "," makes them (Qt would
    // leave four digits ungrouped in some locales).
    QString whole = QString::number(std::llabs(cents) / 100);
    if (grouped)
        for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
            whole.insert(at, firstOf(locale.groupSeparator(), QLatin1Char(',')));
    QString text = whole + firstOf(locale.decimalPoint(), QLatin1Char('.'))
                   + QStringLiteral("%1").arg(part, 2, 10, QLatin1Char('0'));
    if (cents < 0)
        text.prepend(locale.negativeSign());
    return text;
}

QString rateText(double rate)
{
    QLocale l = locale();
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    if (rate == 0)
        return l.toString(0.0, 'f', 2);
    const int decimals = std::max(1, 6 - int(std::lround(std::log10(std::fabs(rate)))));
    return l.toString(rate, 'f', decimals);
}

QString dateTimeText(const QDateTime& at)
{
    return DatePattern::current().format(at.date()) + QLatin1Char(' ') + at.time().toString(QStringLiteral("HH:mm:ss"));
}

QString dateTimePattern()
{
    // "dd.mm.yyyy" of the pattern: months are "MM" to Qt.
    QString date = DatePattern::current().text();
    date.replace(QLatin1String("mm"), QLatin1String("MM"));
    return date + QStringLiteral(" HH:mm:ss");
}

}  // namespace qel::regional
