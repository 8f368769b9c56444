// Amounts of the completion window's boxes: Currency values (four decimals)
// written with two decimals in the machine's regional settings, without
// grouping ("1234.50", "1234,50"), and read back from what the user typed.
// The arithmetic works on the values, never on box texts read back.
#pragma once

#include "platform/variant.h"
#include "shared/regional.h"

#include <QtCore/QLocale>
#include <QtCore/QString>

#include <optional>

namespace qel::sales {

// The amount rounded to cents (half away from zero), at least one digit
// before the decimal sign.
QString fixedText(Currency value, const QLocale& locale = regional::locale());
// The amount of a typed text (the locale's form, or a plain number with a
// decimal point); nullopt for an empty text or no number, or one beyond
// what a Currency holds.
std::optional<Currency> readAmount(const QString& text, const QLocale& locale = regional::locale());

// The change to hand back: paid less the amount (in change mode the
// earlier payments are replaced, else they count); never below 0.
Currency cashBack(Currency paid, Currency amount, Currency prePaid, bool changeMode);

inline Currency minus(Currency a, Currency b)
{
    return Currency{a.raw - b.raw};
}

}  // namespace qel::sales
