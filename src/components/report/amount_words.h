// Amounts written in words, as printed documents carry them, in the four
// languages of the program: the whole part in words, a unit after it, the
// cents as a fraction ("Two hundred EUR and 05/100").
#pragma once

#include <QtCore/QString>

namespace qel::report {

// language: "en", "et", "lv", "fi" or the program's language codes 3, 4, 6
// and 8 as text; English for anything else.
QString amountInWords(double amount, const QString& unit = QString(), const QString& language = QString());

// The words a report run in a language writes amounts in when the formula
// names none: Estonian and Latvian in their own, every other language in
// English.
QString amountWordsLanguage(const QString& runLanguage);

}  // namespace qel::report
