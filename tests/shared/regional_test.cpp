// The one rule for numbers and dates a person reads: the machine's regional
// settings, in each of the program's languages' locales.
#include "shared/datetyping.h"
#include "shared/regional.h"

#include <gtest/gtest.h>

namespace {

using namespace qel;

class RegionalTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        regional::setLocale(m_before);
        DatePattern::setCurrent(m_pattern);
    }
    QLocale m_before;
    DatePattern m_pattern = DatePattern::current();
};

TEST_F(RegionalTest, AmountsAndRatesInEachLocale)
{
    struct Case {
        QLocale locale;
        const char* amount;    // 6771.645 grouped, "_" for the group separator
        const char* typed;     // the same in a box a person types into
        const char* negative;  // -0.005
        const char* rate;      // 0.08773
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "6_771.65", "6771.65", "-0.01", "0.0877300"},
        {QLocale(QLocale::Estonian, QLocale::Estonia), "6_771,65", "6771,65", "-0,01", "0,0877300"},
        {QLocale(QLocale::Latvian, QLocale::Latvia), "6_771,65", "6771,65", "-0,01", "0,0877300"},
        {QLocale(QLocale::Finnish, QLocale::Finland), "6_771,65", "6771,65", "-0,01", "0,0877300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        regional::setLocale(c.locale);
        const QString minus = c.locale.negativeSign();
        EXPECT_EQ(regional::amountText(Currency{67716450}),
                  QString::fromUtf8(c.amount).replace(QLatin1Char('_'), c.locale.groupSeparator()));
        EXPECT_EQ(regional::amountText(Currency{67716450}, false), QString::fromUtf8(c.typed));
        EXPECT_EQ(regional::amountText(Currency{-50}), QString::fromUtf8(c.negative).replace(QLatin1Char('-'), minus));
        EXPECT_EQ(regional::rateText(0.08773), QString::fromUtf8(c.rate));
        EXPECT_EQ(regional::decimalSign(), c.locale.decimalPoint().front());
    }
}

TEST_F(RegionalTest, RatesKeepSixSignificantDigits)
{
    regional::setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::pair<double, const char*> cases[] = {
        {15.6466, "15.64660"}, {1, "1.000000"}, {1234.5, "1234.500"}, {123456789, "123456789.0"}, {0, "0.00"},
    };
    for (const auto& [rate, text] : cases)
        EXPECT_EQ(regional::rateText(rate), QLatin1String(text)) << rate;
}

// A date with its time is written in the program's date pattern, by the
// text and by the Qt pattern code below the shared library uses.
TEST_F(RegionalTest, DatesWithTheTimeInTheProgramsPattern)
{
    const QDateTime at(QDate(2026, 12, 16), QTime(15, 16, 45));
    const struct {
        const char* regional;   // the system's short date of 31 December 1899
        const char* shown;
    } cases[] = {{"31.12.1899", "16.12.2026 15:16:45"}, {"1899-12-31", "2026-12-16 15:16:45"},
                 {"12/31/1899", "12/16/2026 15:16:45"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.regional);
        DatePattern::setCurrent(*DatePattern::fromRegionalText(QString::fromLatin1(c.regional)));
        EXPECT_EQ(regional::dateTimeText(at), QLatin1String(c.shown));
        EXPECT_EQ(at.toString(regional::dateTimePattern()), QLatin1String(c.shown));
    }
}

}  // namespace
