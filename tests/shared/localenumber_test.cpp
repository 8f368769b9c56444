// Numbers typed in the user's locale: read by the locale's own decimal sign
// and grouping, never by swapping characters, and written back plainly.
#include "shared/localenumber.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using qel::plainNumberText;
using qel::readLocaleNumber;

TEST(LocaleNumber, ReadsTheLocalesFormElseAPlainNumber)
{
    struct Case {
        const char* locale;
        const char* text;
        std::optional<double> number;
    } const cases[] = {
        {"de_DE", "1.234,5", 1234.5},
        {"de_DE", "12,5", 12.5},
        {"de_DE", "-3,25", -3.25},
        {"de_DE", "12.5", 12.5},              // a plain number with a point
        {"de_DE", "1,234.5", std::nullopt},   // English grouping is no number here
        {"et_EE", "1 234,5", 1234.5},         // a typed blank groups
        {"et_EE", "1\u00a0234,5", 1234.5},    // so does the locale's own no-break space
        {"et_EE", "12 345 678,9", 12345678.9},
        {"et_EE", " 7 ", 7},
        {"fi_FI", "0,5", 0.5},
        {"lv_LV", "1.234,5", std::nullopt},   // "." groups nothing in Latvian
        {"en_US", "1,234.5", 1234.5},
        {"en_US", "12,5", std::nullopt},      // a comma is no decimal sign here
        {"en_US", "1,2", std::nullopt},
        {"en_US", "", std::nullopt},
        {"en_US", "12a", std::nullopt},
        {"en_US", "1.2.3", std::nullopt},
        {"en_US", "inf", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> got = readLocaleNumber(QString::fromUtf8(c.text), QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(got.has_value(), c.number.has_value()) << c.locale << " " << c.text;
        if (got && c.number) {
            EXPECT_DOUBLE_EQ(*got, *c.number) << c.locale << " " << c.text;
        }
    }
}

TEST(LocaleNumber, WritesAPointAndNoGroups)
{
    EXPECT_EQ(plainNumberText(1234.5), QStringLiteral("1234.5"));
    EXPECT_EQ(plainNumberText(-3), QStringLiteral("-3"));
    EXPECT_EQ(plainNumberText(0.25), QStringLiteral("0.25"));
    EXPECT_EQ(plainNumberText(1234567.0), QStringLiteral("1234567"));
}

}  // namespace
