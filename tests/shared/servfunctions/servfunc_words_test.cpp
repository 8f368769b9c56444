// Amounts in words in the four languages, and the exact money arithmetic
// every server function rounds with.
#include "shared/servfunctions/servfunctions_money.h"
#include "shared/servfunctions/servfunctions_rates.h"
#include "shared/servfunctions/servfunctions_words.h"

#include "client/data/data_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace qel;
namespace sf = qel::QELServFunctions;
namespace money = qel::QELServFunctions::money;

// Checks how amounts are spelled out in English, Estonian, Latvian and Finnish, and the decimal
// arithmetic behind amounts, conversions and interest. A table of language, currency, amount and
// expected text drives the first test; the rest state their cases directly. Most amounts start as
// decimal text, so the input is exact, and doubles are used where the handling of binary fractions
// is itself being tested. Currency values are compared either as Currency or through their raw
// integer, which counts ten-thousandths: 26800 is 2.68.
struct WordsCase {
    const char* language;
    const char* currency;
    const char* amount;   // a decimal text
    // Read back as UTF-8, because the Estonian, Latvian and Finnish texts hold letters outside
    // ASCII.
    const char* words;
};

// Per language: 0, 1, 11, 21, 100, 1,000,001, cents alone, a negative
// amount, and the forms that depend on the number (thousands, millions,
// the sub-unit after 1 and after other numbers, feminine units in Latvian).
const WordsCase kWords[] = {
    {"ENG", "EUR", "0", "zero euros and 00 cents"},
    {"ENG", "EUR", "1", "one euro and 00 cents"},
    {"ENG", "EUR", "11", "eleven euros and 00 cents"},
    {"ENG", "EUR", "21", "twenty-one euros and 00 cents"},
    {"ENG", "EUR", "100", "one hundred euros and 00 cents"},
    {"ENG", "EUR", "1000001", "one million one euros and 00 cents"},
    {"ENG", "EUR", "0.01", "zero euros and 01 cent"},
    {"ENG", "EUR", "-21.5", "minus twenty-one euros and 50 cents"},
    {"ENG", "USD", "115.40", "one hundred fifteen dollars and 40 cents"},
    {"ENG", "GBP", "2000000.02", "two million pounds and 02 pence"},
    {"ENG", "EUR", "1234567891.99",
     "one billion two hundred thirty-four million five hundred sixty-seven thousand eight hundred ninety-one euros and "
     "99 cents"},

    {"EST", "EUR", "0", "null eurot ja 00 senti"},
    {"EST", "EUR", "1", "üks euro ja 00 senti"},
    {"EST", "EUR", "11", "üksteist eurot ja 00 senti"},
    {"EST", "EUR", "21", "kakskümmend üks eurot ja 00 senti"},
    {"EST", "EUR", "100", "ükssada eurot ja 00 senti"},
    {"EST", "EUR", "1000001", "üks miljon üks eurot ja 00 senti"},
    {"EST", "EUR", "0.01", "null eurot ja 01 sent"},
    {"EST", "EUR", "-21.5", "miinus kakskümmend üks eurot ja 50 senti"},
    {"EST", "EEK", "0.50", "null krooni ja 50 senti"},
    {"EST", "EUR", "21017", "kakskümmend üks tuhat seitseteist eurot ja 00 senti"},
    {"EST", "EUR", "2300000", "kaks miljonit kolmsada tuhat eurot ja 00 senti"},

    {"LAT", "EUR", "0", "nulle eiro un 00 centu"},
    {"LAT", "EUR", "1", "viens eiro un 00 centu"},
    {"LAT", "EUR", "11", "vienpadsmit eiro un 00 centu"},
    {"LAT", "EUR", "21", "divdesmit viens eiro un 00 centu"},
    {"LAT", "EUR", "100", "viens simts eiro un 00 centu"},
    {"LAT", "EUR", "1000001", "viens miljons viens eiro un 00 centu"},
    {"LAT", "EUR", "0.01", "nulle eiro un 01 cents"},
    {"LAT", "EUR", "-21.5", "mīnus divdesmit viens eiro un 50 centi"},
    {"LAT", "EUR", "0.11", "nulle eiro un 11 centi"},
    {"LAT", "EUR", "0.21", "nulle eiro un 21 cents"},
    {"LAT", "LVL", "21", "divdesmit viens lats un 00 santīmu"},
    {"LAT", "LVL", "12", "divpadsmit lati un 00 santīmu"},
    {"LAT", "LVL", "0", "nulle latu un 00 santīmu"},
    {"LAT", "GBP", "21", "divdesmit viena mārciņa un 00 pensu"},
    {"LAT", "GBP", "2", "divas mārciņas un 00 pensu"},
    {"LAT", "EUR", "21000", "divdesmit viens tūkstotis eiro un 00 centu"},
    {"LAT", "EUR", "234000", "divi simti trīsdesmit četri tūkstoši eiro un 00 centu"},

    {"FIN", "EUR", "0", "nolla euroa ja 00 senttiä"},
    {"FIN", "EUR", "1", "yksi euro ja 00 senttiä"},
    {"FIN", "EUR", "11", "yksitoista euroa ja 00 senttiä"},
    {"FIN", "EUR", "21", "kaksikymmentäyksi euroa ja 00 senttiä"},
    {"FIN", "EUR", "100", "sata euroa ja 00 senttiä"},
    {"FIN", "EUR", "1000001", "miljoona yksi euroa ja 00 senttiä"},
    {"FIN", "EUR", "0.01", "nolla euroa ja 01 sentti"},
    {"FIN", "EUR", "-21.5", "miinus kaksikymmentäyksi euroa ja 50 senttiä"},
    {"FIN", "EUR", "2345", "kaksituhatta kolmesataaneljäkymmentäviisi euroa ja 00 senttiä"},
    {"FIN", "EUR", "1000", "tuhat euroa ja 00 senttiä"},
    {"FIN", "EUR", "3000000", "kolme miljoonaa euroa ja 00 senttiä"},
};

// The table pins the choice of form, which follows different rules in each language. In Latvian 1
// and 21 take the singular ("cents", "lats"), 11 and 12 the plural ("centi", "lati"), and 0 a
// third form ("centu", "latu"); the pound is feminine, hence "viena" and "divas". Finnish says
// plain "tuhat" for 1000 but "kaksituhatta" for 2000. In English only 01 gives "cent", while 00
// takes the plural.
TEST(AmountInWords, EveryLanguageWithItsForms)
{
    for (const WordsCase& c : kWords) {
        const Variant amount(QString::fromLatin1(c.amount));
        // The capital flag is off, so the table holds lower-case texts only. The message names the
        // row, since EXPECT lets the loop go on after a mismatch.
        EXPECT_EQ(sf::AmountInWords(amount, QLatin1String(c.language), QLatin1String(c.currency), false),
                  QString::fromUtf8(c.words))
            << c.language << " " << c.currency << " " << c.amount;
    }
}

// Covers what the table leaves out: the capital letter, rounding, language codes, currencies
// without names, the upper limit and unusable input. The largest amount is INT64_MAX
// ten-thousandths, 922337203685477.5807, whose fraction rounds to 58 cents.
TEST(AmountInWords, CapitalRoundingCodesAndFailures)
{
    EXPECT_EQ(sf::AmountInWords(Variant(1), QStringLiteral("ENG"), QStringLiteral("USD"), true),
              QStringLiteral("One dollar and 00 cents"));
    // The capital goes to the first word of the whole text, here the sign, and the number after it
    // stays in lower case.
    EXPECT_EQ(sf::AmountInWords(Variant(-2), QStringLiteral("ENG"), QStringLiteral("EUR"), true),
              QStringLiteral("Minus two euros and 00 cents"));
    // Half a cent rounds away from zero; binary fractions do not count.
    EXPECT_EQ(sf::AmountInWords(Variant(2.675), QStringLiteral("ENG"), QStringLiteral("EUR"), false),
              QStringLiteral("two euros and 68 cents"));
    // The amount rounds to zero cents and the minus word goes with it, so there is no "minus
    // zero".
    EXPECT_EQ(sf::AmountInWords(Variant(QStringLiteral("-0.004")), QStringLiteral("ENG"), QStringLiteral("EUR"), false),
              QStringLiteral("zero euros and 00 cents"));
    // Language codes of both kinds; an unknown code is Estonian.
    EXPECT_EQ(sf::AmountInWords(Variant(1), QStringLiteral("lv"), QStringLiteral("EUR"), false),
              QStringLiteral("viens eiro un 00 centu"));
    EXPECT_EQ(sf::AmountInWords(Variant(1), QStringLiteral("xx"), QStringLiteral("EUR"), false),
              QString::fromUtf8("üks euro ja 00 senti"));
    // A currency without names: its code, the cents as a fraction.
    EXPECT_EQ(sf::AmountInWords(Variant(QStringLiteral("3.5")), QStringLiteral("ENG"), QStringLiteral("JPY"), false),
              QStringLiteral("three JPY and 50/100"));
    // The largest Currency: the thousands of billions stay in digits.
    EXPECT_EQ(sf::AmountInWords(Variant::fromCurrencyRaw(INT64_MAX), QStringLiteral("ENG"), QStringLiteral("EUR"), false),
              QStringLiteral("922337 billion two hundred three million six hundred eighty-five thousand four hundred "
                             "seventy-seven euros and 58 cents"));
    // Text that is not a number gives an empty result instead of an error, and so does null below.
    // Callers have to check for empty text themselves.
    EXPECT_EQ(sf::AmountInWords(Variant(QStringLiteral("no number")), QStringLiteral("ENG"), QStringLiteral("EUR"), false),
              QString());
    EXPECT_EQ(sf::AmountInWords(Variant::null(), QStringLiteral("ENG"), QStringLiteral("EUR"), false), QString());
}

// Follows values through Decimal, the type used for exact steps, and back to Currency. Rounding
// happens once, at the places asked for, and the sign does not change its direction: 2.675 goes to
// 2.68 and -2.675 to -2.68.
TEST(Money, ExactDecimalsRoundHalfAwayFromZero)
{
    using money::Decimal;
    EXPECT_EQ(money::toText(Decimal::fromDouble(2.675)), QStringLiteral("2.675"));
    // In binary this sum is slightly more than 0.3; fromDouble drops that remainder, so it cannot
    // tip a later rounding.
    EXPECT_EQ(money::toText(Decimal::fromDouble(0.1 + 0.2)), QStringLiteral("0.3"));
    EXPECT_EQ(money::roundCents(Variant(QStringLiteral("2.675")).toCurrency()).raw, 26800);
    EXPECT_EQ(money::roundCents(Variant(QStringLiteral("-2.675")).toCurrency()).raw, -26800);
    // Guards against rounding in two steps: going to 2.675 first would give 2.68 instead of 2.67.
    EXPECT_EQ(money::roundCents(Variant(QStringLiteral("2.6749")).toCurrency()).raw, 26700);
    // The last argument is the number of decimal places: 0.666... becomes 0.6667, and the negative
    // case below mirrors it.
    EXPECT_EQ(money::toCurrency(money::divide(Decimal::fromWhole(2), Decimal::fromWhole(3), 4)).raw, 6667);
    EXPECT_EQ(money::toCurrency(money::divide(Decimal::fromWhole(-2), Decimal::fromWhole(3), 4)).raw, -6667);
    // A decimal comma is read like a point, and the text comes back with a point.
    EXPECT_EQ(money::toText(Decimal::fromVariant(Variant(QStringLiteral("1,5")))), QStringLiteral("1.5"));
    // Small values are written out in full, without an exponent.
    EXPECT_EQ(money::toText(Decimal::fromDouble(1.5e-7)), QStringLiteral("0.00000015"));
    // A default Decimal is zero, so this divides by zero and must raise the error.
    EXPECT_EQ(rawdb::errorOf([] { money::divide(Decimal::fromWhole(1), Decimal{}, 2); }), err::DivisionByZero);
    // Currency has four decimals in 64 bits, so 1e15 would need a raw value of 1e19, above the
    // limit of about 9.22e18.
    EXPECT_EQ(rawdb::errorOf([] { money::toCurrency(Decimal::fromDouble(1e15)); }), err::Overflow);
    // Null is an error at this level, whereas AmountInWords turns it into empty text.
    EXPECT_EQ(rawdb::errorOf([] { Decimal::fromVariant(Variant::null()); }), err::InvalidUseOfNull);
}

TEST(Money, ConvertAmountAndInterest)
{
    // `other` is the second rate. The two flags pick the formula: `divide` tells whether the
    // amount is divided or multiplied by `rate`, and `flag` changes the part that `other` plays.
    struct Case {
        const char* amount;
        double rate, other;
        bool flag, divide;
        const char* expected;
    };
    // The rows with rates 2 and 3 tell the formulas apart: 100 / 2 x 3 and 100 x 3 / 2 are both
    // 150, while 100 x 3 with both flags off leaves `other` unused and gives 300. The zero rates
    // come first because they are special cases, not factors: a product with 0 would wipe out the
    // amount.
    const Case cases[] = {
        {"100", 15.6466, 0, true, true, "1564.66"},     // other rate 0: both flags ignored
        {"100", 0, 0, false, false, "100"},             // rate 0 counts as 1
        {"1564.66", 15.6466, 1, true, true, "100"},     // amount / rate
        {"100", 2, 3, false, true, "150"},              // amount / rate x other
        {"100", 3, 2, true, false, "150"},              // amount x rate / other
        {"100", 3, 2, false, false, "300"},             // amount x rate
        {"10", 0.3333, 1, true, true, "30"},            // 30.003 to cents
        {"1.005", 1, 0, false, false, "1.01"},          // half a cent away from zero
        {"-1.005", 1, 0, false, false, "-1.01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sf::ConvertAmount(Variant(QLatin1String(c.amount)).toCurrency(), c.rate, c.other, c.flag, c.divide),
                  Variant(QLatin1String(c.expected)).toCurrency())
            << c.amount << " " << c.rate << " " << c.other;

    const Currency thousand = Variant(1000).toCurrency();
    // The rate is a percentage per day, charged on the days beyond the free ones: 1000 x (40 - 30)
    // x 0.1 / 100 = 10.
    EXPECT_EQ(sf::OverdueInterest(thousand, 40, 30, 0.1), Variant(10).toCurrency());
    // The last free day still costs nothing; interest starts on the day after it.
    EXPECT_EQ(sf::OverdueInterest(thousand, 30, 30, 0.1), Currency{0});
    // No free days: interest from the first day.
    EXPECT_EQ(sf::OverdueInterest(thousand, 3, 0, 0.05), Variant(QStringLiteral("1.5")).toCurrency());
    EXPECT_EQ(sf::OverdueInterest(Currency{0}, 40, 30, 0.1), Currency{0});
    // One chargeable day gives 333.33 x 0.015 / 100 = 0.0499995, which is rounded to whole cents.
    EXPECT_EQ(sf::OverdueInterest(Variant(QStringLiteral("333.33")).toCurrency(), 31, 30, 0.015),
              Variant(QStringLiteral("0.05")).toCurrency());
}

}  // namespace
