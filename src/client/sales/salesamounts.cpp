/*
 * Converts amounts between Currency and box text, and works out change on raw values.
 */
#include "client/sales/salesamounts.h"

#include "shared/localenumber.h"
#include "shared/regional.h"

#include <cmath>
#include <cstdlib>

namespace qel::sales {

QString fixedText(Currency value, const QLocale& locale)
{
    return regional::amountText(value, locale, false);
}

std::optional<Currency> readAmount(const QString& text, const QLocale& locale)
{
    const std::optional<double> number = readLocaleNumber(text, locale);
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    const double scaled = std::round(*number * 10000.0);
    // 9.2e18 lies just under the int64_t limit of about 9.223e18, so the cast below cannot
    // overflow.
    if (std::fabs(scaled) >= 9.2e18)
        return std::nullopt;
    return Currency{static_cast<int64_t>(scaled)};
}

Currency cashBack(Currency paid, Currency amount, Currency prePaid, bool changeMode)
{
    // Paid 50, prepaid 20, amount 60: 10 back, or 0 in change mode.
    const int64_t back = changeMode ? paid.raw - amount.raw : paid.raw + prePaid.raw - amount.raw;
    return Currency{back < 0 ? 0 : back};
}

}  // namespace qel::sales
