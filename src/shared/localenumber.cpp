#include "shared/localenumber.h"

#include "platform/variant.h"

#include <cmath>

namespace qel {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QChar(0xA0) || c == QChar(0x202F);
}

// The locale's reading of the text, when it is a finite number.
std::optional<double> readIn(const QLocale& locale, const QString& text)
{
    bool ok = false;
    const double d = locale.toDouble(text, &ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

}  // namespace

std::optional<double> readLocaleNumber(const QString& typed, const QLocale& locale)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QString group = locale.groupSeparator();
    if (group.size() == 1 && isBlank(group.at(0))) {
        // Users type a plain blank where the locale groups with a no-break
        // space, and group short numbers the locale leaves whole.
        QString joined;
        for (QChar c : text)
            if (!isBlank(c))
                joined += c;
        QLocale whole = locale;
        whole.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
        if (auto d = readIn(whole, joined))
            return d;
    } else if (auto d = readIn(locale, text)) {
        return d;
    }
    QLocale plain = QLocale::c();
    plain.setNumberOptions(QLocale::RejectGroupSeparator);
    return readIn(plain, text);
}

QString plainNumberText(double value)
{
    return Variant(value).toText();
}

}  // namespace qel
