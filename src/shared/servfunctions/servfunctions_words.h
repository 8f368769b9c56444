// Amounts in words for invoices and payment orders: the whole units in words
// and the cents in digits, with the currency's unit and sub-unit names in
// the form the number needs ("one euro", "21 eurot" partitive in Estonian,
// "divdesmit viens eiro" singular in Latvian, "kaksi euroa" in Finnish).
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>

#include <cstdint>

namespace qel::QELServFunctions {

// The languages amounts are written in.
enum class WordsLanguage { English, Estonian, Latvian, Finnish };

// "ENG"/"EN"/3 English, "LAT"/"LV"/6 Latvian, "FIN"/"FI"/8 Finnish; any other
// code Estonian (the suite's default language).
WordsLanguage wordsLanguage(const QString& code);

// The amount (rounded half away from zero to cents) in words: an optional
// "minus", the whole units in words, the unit name, the joining word, the
// cents as two digits and the sub-unit name: "One hundred twenty-three euros
// and 45 cents". Currencies: EUR, USD, GBP, EEK, LVL, LTL, FIM, DEM; another
// code stands as the unit name with the cents written "45/100". capital
// upper-cases the first letter. Groups of a thousand billions and more stay
// in digits. "" when the amount is no number.
QString AmountInWords(const Variant& amount, const QString& language, const QString& currency, bool capital);

// A whole number 0 .. 999 999 999 999 in words (units in the masculine form
// for Latvian, or the feminine one).
QString WholeInWords(int64_t number, WordsLanguage language, bool feminine = false);

}  // namespace qel::QELServFunctions
