// The one rule for the numbers and dates a person reads in any window: the
// machine's regional settings (the system locale), as the date pattern
// (datetyping.h) and the numbers typed (localenumber.h) follow them. Every
// window writes amounts, rates and dates through these, so that a value reads
// the same wherever it is shown; values stored, written into SQL or given to
// scripts keep their own fixed forms.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QString>

#include "platform/variant.h"

namespace qel::regional {

// The machine's regional settings: Qt's default locale, which is the
// system's (QLocale::system()) unless a test put another in its place.
QLocale locale();
// Puts another locale in place of the system's (tests); returns the one
// before. The program's date pattern is set on its own (DatePattern).
QLocale setLocale(const QLocale& locale);

// The decimal sign and the group separator of those settings (one character
// each, as number formats take them).
QChar decimalSign();
QChar groupSign();

// An amount with two decimals (rounded half away from zero): the decimal
// sign of the locale and, when grouped, its group separators ("8 999,41").
// Boxes a person types into show it without grouping.
QString amountText(Currency value, bool grouped = true);
QString amountText(Currency value, const QLocale& locale, bool grouped);

// A currency rate: six significant digits (at least one decimal, two for a
// rate of 0), the decimal sign of the settings, no grouping ("0.0877300",
// "15.6466").
QString rateText(double rate);

// A date with its time: the program's date pattern (DatePattern, which
// every window's dates follow) and "hh:mm:ss".
QString dateTimeText(const QDateTime& at);
// The same as a Qt date-time pattern, for code below this library.
QString dateTimePattern();

}  // namespace qel::regional
