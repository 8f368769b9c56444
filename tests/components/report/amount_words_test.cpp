// Amounts in words in the program's four languages: the groups of each
// language's grammar (teens, tens, hundreds, thousands, millions), the unit,
// the cents as a fraction.
#include "components/report/amount_words.h"

#include "support/qstring_print.h"

#include <gtest/gtest.h>

namespace rep = qel::report;

TEST(ReportAmountWords, TheFourLanguages)
{
    struct Case {
        double amount;
        const char* language;
        const char* unit;
        const char* want;
    };
    const Case cases[] = {
        {1234.5, "en", "", "One thousand two hundred thirty-four and 50/100"},
        {21, "", "EUR", "Twenty-one EUR and 00/100"},
        {0.99, "3", "", "Zero and 99/100"},
        {2000015.1, "en", "", "Two million fifteen and 10/100"},
        {-100.05, "en", "", "-One hundred and 05/100"},
        {1e15, "en", "", "Nine hundred ninety-nine billion nine hundred ninety-nine million nine hundred ninety-nine "
                         "thousand nine hundred ninety-nine and 99/100"},

        {1234.5, "et", "", "Tuhat kakssada kolmkümmend neli ja 50/100"},
        {21, "4", "eurot", "Kakskümmend üks eurot ja 00/100"},
        {111, "et", "", "Sada üksteist ja 00/100"},
        {10, "et", "", "Kümme ja 00/100"},
        {1000000, "et", "", "Üks miljon ja 00/100"},
        {2000015.1, "et", "", "Kaks miljonit viisteist ja 10/100"},
        {905019, "et", "", "Üheksasada viis tuhat üheksateist ja 00/100"},
        {0.99, "et", "", "Null ja 99/100"},

        {1234.5, "fi", "", "Tuhatkaksisataakolmekymmentäneljä ja 50/100"},
        {21, "8", "euroa", "Kaksikymmentäyksi euroa ja 00/100"},
        {2300, "fi", "", "Kaksituhattakolmesataa ja 00/100"},
        {1002300, "fi", "", "Yksi miljoona kaksituhattakolmesataa ja 00/100"},
        {2000015.1, "fi", "", "Kaksi miljoonaa viisitoista ja 10/100"},
        {710, "fi", "", "Seitsemänsataakymmenen ja 00/100"},
        {0.99, "fi", "", "Nolla ja 99/100"},

        {1234.5, "lv", "", "Tūkstotis divi simti trīsdesmit četri un 50/100"},
        {21, "6", "eiro", "Divdesmit viens eiro un 00/100"},
        {21000, "lv", "", "Divdesmit viens tūkstotis un 00/100"},
        {11000, "lv", "", "Vienpadsmit tūkstoši un 00/100"},
        {115, "lv", "", "Simts piecpadsmit un 00/100"},
        {2000015.1, "lv", "", "Divi miljoni piecpadsmit un 10/100"},
        {0.99, "lv", "", "Nulle un 99/100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rep::amountInWords(c.amount, QString::fromUtf8(c.unit), QString::fromUtf8(c.language)),
                  QString::fromUtf8(c.want))
            << c.amount << " " << c.language;
}
