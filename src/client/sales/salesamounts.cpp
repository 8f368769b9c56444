#include "client/sales/salesamounts.h"

#include "shared/localenumber.h"

#include <cmath>
#include <cstdlib>

namespace qel::sales {

QString fixedText(Currency value, const QLocale& locale)
{
    // Cents from the four decimals, half away from zero.
    const int64_t raw = value.raw;
    const int64_t cents = raw >= 0 ? (raw + 50) / 100 : -((-raw + 50) / 100);
    const int64_t whole = std::llabs(cents) / 100;
    const int64_t part = std::llabs(cents) % 100;
    QString text = QString::number(whole) + locale.decimalPoint() +
                   QStringLiteral("%1").arg(part, 2, 10, QLatin1Char('0'));
    if (cents < 0)
        text.prepend(locale.negativeSign());
    return text;
}

std::optional<Currency> readAmount(const QString& text, const QLocale& locale)
{
    const std::optional<double> number = readLocaleNumber(text, locale);
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    const double scaled = std::round(*number * 10000.0);
    if (std::fabs(scaled) >= 9.2e18)
        return std::nullopt;
    return Currency{static_cast<int64_t>(scaled)};
}

Currency cashBack(Currency paid, Currency amount, Currency prePaid, bool changeMode)
{
    const int64_t back = changeMode ? paid.raw - amount.raw : paid.raw + prePaid.raw - amount.raw;
    return Currency{back < 0 ? 0 : back};
}

}  // namespace qel::sales
