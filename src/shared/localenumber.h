// Numbers as users type them: in the regional form of their locale (the
// decimal sign and the group separators of "1.234,5" or "1 234,5"), read
// into a number and written back in the one form the program's values and
// the suite's SQL take ("1234.5"). Nothing is swapped character by
// character: a text is a number of the locale, or a plain number with a
// decimal point, or no number.
#pragma once

#include <QtCore/QLocale>
#include <QtCore/QString>

#include <optional>

namespace qel {

// The number of a typed text: first in the locale's form (its group
// separators where the locale puts them; where the locale groups with a
// blank, any blanks between the digits), else as a plain number with a
// decimal point and no grouping ("12.5" in a locale with a decimal comma).
// Blanks around it are ignored; nullopt for an empty text or no number.
std::optional<double> readLocaleNumber(const QString& text, const QLocale& locale = QLocale());

// The number as the program's values and conditions write it: a decimal
// point, no group separators ("1234.5", "-3", "0.25").
QString plainNumberText(double value);

}  // namespace qel
