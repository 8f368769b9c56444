// The stateless server utility functions: literals, values, sorting, blob
// files, rounding, quotes, working days, check digits, document types.
#include "shared/servfunctions/servfunctions.h"

#include "client/data/data_fixture.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace {

using namespace qel;
namespace sf = qel::QELServFunctions;

// Builds a Date value from a day serial plus a fraction of a day. Adding the two is right only
// from serial 0 (1899-12-30) on. Before that the time makes the number more negative, so -5 plus
// 0.5 would be noon of day -4. The WorkingDays test therefore gives its early dates as text.
Variant date(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return Variant::fromDate(dateSerial(y, m, d) + timeSerial(h, mi, s));
}

TEST(ServFunctions, DateLiteralsHaveNoLeadingZeros)
{
    EXPECT_EQ(sf::FormatDateLiteral(date(2010, 1, 1), false), QStringLiteral("#1/1/2010#"));
    EXPECT_EQ(sf::FormatDateLiteral(date(2009, 3, 5, 14, 7, 9), true), QStringLiteral("#3/5/2009 14:7:9#"));
    // Without the time the seconds are dropped, not rounded: one second before midnight stays on
    // 31 December.
    EXPECT_EQ(sf::FormatDateLiteral(date(2010, 12, 31, 23, 59, 59), false), QStringLiteral("#12/31/2010#"));
    // Half a second before midnight rounds into the next day.
    EXPECT_EQ(sf::FormatDateLiteral(Variant::fromDate(dateSerial(2010, 12, 31) + (86399.6 / 86400.0)), true),
              QStringLiteral("#1/1/2011 0:0:0#"));
    // A date text converts; something else raises the conversion error.
    EXPECT_EQ(sf::FormatDateLiteral(Variant(QStringLiteral("2011-02-03")), false), QStringLiteral("#2/3/2011#"));
    try {
        sf::FormatDateLiteral(Variant(QStringLiteral("no date")), false);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::TypeMismatch);
    }
}

TEST(ServFunctions, DecimalCommaToDotChangesOnlyTheFirstComma)
{
    EXPECT_EQ(sf::DecimalCommaToDot(Variant(QStringLiteral("1,5,6"))), QStringLiteral("1.5,6"));
    EXPECT_EQ(sf::DecimalCommaToDot(Variant(QStringLiteral("12"))), QStringLiteral("12"));
    EXPECT_EQ(sf::DecimalCommaToDot(Variant(2.5)), QStringLiteral("2.5"));
}

TEST(ServFunctions, MinAndMaxOfComparableValuesOnly)
{
    struct Case {
        Variant a, b, min, max;
    };
    const Variant d1 = date(2010, 1, 1), d2 = date(2011, 1, 1);
    // The two numeric texts show what text order means: "10" lies before "9" because the character
    // 1 lies before 9, so the minimum is "10". Pairs that cannot be compared expect Empty from
    // both functions, not an error.
    const Case cases[] = {
        {Variant(3), Variant(5), Variant(3), Variant(5)},
        {Variant(2.5), Variant(-1), Variant(-1), Variant(2.5)},
        {d1, d2, d1, d2},
        {Variant(3), Variant(QStringLiteral("abc")), Variant(), Variant()},   // a text that is no number
        {Variant::null(), Variant(1), Variant(), Variant()},
        {d1, Variant(5), Variant(), Variant()},                               // a date and a number
        // Two numeric texts compare as texts; date texts as dates.
        {Variant(QStringLiteral("10")), Variant(QStringLiteral("9")), Variant(QStringLiteral("10")), Variant(QStringLiteral("9"))},
        {Variant(QStringLiteral("2011-01-01")), d1, d1, Variant(QStringLiteral("2011-01-01"))},
    };
    for (const Case& c : cases) {
        const Variant mn = sf::MinValue(c.a, c.b);
        const Variant mx = sf::MaxValue(c.a, c.b);
        EXPECT_EQ(mn.isEmpty(), c.min.isEmpty());
        EXPECT_EQ(mx.isEmpty(), c.max.isEmpty());
        if (!c.min.isEmpty()) {
            EXPECT_TRUE(Variant::equals(mn, c.min)) << mn.toText().toStdString();
            EXPECT_TRUE(Variant::equals(mx, c.max)) << mx.toText().toStdString();
        }
    }
    // On a tie the second value wins (the kinds tell them apart).
    const Variant tie = sf::MinValue(Variant(2), Variant(2.0));
    // 2 is a Long and 2.0 a Double of the same value, so the kind shows which argument came back.
    EXPECT_EQ(tie.kind(), Variant::Kind::Double);
    EXPECT_EQ(sf::MaxValue(Variant(2.0), Variant(2)).kind(), Variant::Kind::Long);
}

TEST(ServFunctions, SortArrayOneDimensionIgnoresCase)
{
    // Ordering by character code would put Apple and Cherry before all the words in small letters.
    // The lower bound of 1 is there to show that sorting keeps the array's own bounds.
    Variant a(VariantArray::fromList({Variant(QStringLiteral("pear")), Variant(QStringLiteral("Apple")),
                                      Variant(QStringLiteral("banana")), Variant(QStringLiteral("apricot")),
                                      Variant(QStringLiteral("Cherry"))},
                                     1));
    sf::SortArray(a);
    QStringList out;
    for (const Variant& v : a.array().items())
        out << v.toText();
    EXPECT_EQ(out.join(QLatin1Char(',')), QStringLiteral("Apple,apricot,banana,Cherry,pear"));
    EXPECT_EQ(a.array().lbound(), 1);
}

TEST(ServFunctions, SortArrayKeepsRowsOfATableTogether)
{
    // Rows 0..4 with the key in column 1 (the lower bound of dimension 2).
    VariantArray t({{0, 5}, {1, 2}});
    // The key 3 stands twice to bring in a tie. Each row carries its old number as text in column
    // 2, so after the sort key 1 must still stand beside row3 and key 9 beside row2.
    const int keys[] = {5, 3, 9, 1, 3};
    for (int r = 0; r < 5; ++r) {
        t.at({r, 1}) = Variant(keys[r]);
        t.at({r, 2}) = Variant(QStringLiteral("row%1").arg(r));
    }
    Variant a(t);
    sf::SortArray(a);
    QStringList out;
    for (int r = 0; r < 5; ++r)
        out << a.array().at({r, 1}).toText() + QLatin1Char(':') + a.array().at({r, 2}).toText();
    // Equal keys may come in either order; each keeps its own row.
    EXPECT_TRUE(out.join(QLatin1Char(',')) == QStringLiteral("1:row3,3:row1,3:row4,5:row0,9:row2")
                || out.join(QLatin1Char(',')) == QStringLiteral("1:row3,3:row4,3:row1,5:row0,9:row2"))
        << out.join(QLatin1Char(',')).toStdString();
}

TEST(ServFunctions, SortArrayLeavesNonArraysAndSortsLargeArrays)
{
    Variant text(QStringLiteral(""));
    sf::SortArray(text);
    EXPECT_EQ(text.toText(), QString());
    Variant one(VariantArray::fromList({Variant(7)}));
    sf::SortArray(one);
    EXPECT_EQ(one.array().at(0).toLong(), 7);

    // Sorted, reversed and random input of some size: the stack never overflows.
    for (int pattern = 0; pattern < 3; ++pattern) {
        std::vector<Variant> items;
        // Setting the seed again makes every run sort the same numbers. The product wraps around
        // at 32 bits, which is well defined only because the type is unsigned.
        uint32_t seed = 12345;
        for (int i = 0; i < 5000; ++i) {
            seed = seed * 1103515245u + 12345u;
            // Pattern 0 rises from 0 to 4999, pattern 1 falls from 5000 to 1, and pattern 2 stays
            // within 0 to 999, so its 5000 items must hold many equal values. Ordered input is the
            // worst case for a quicksort that takes its pivot at one end, as its recursion then
            // goes as deep as the array is long.
            const int v = pattern == 0 ? i : pattern == 1 ? 5000 - i : int(seed % 1000);
            items.emplace_back(v);
        }
        Variant a(VariantArray::fromList(std::move(items)));
        sf::SortArray(a);
        const auto& sorted = a.array().items();
        for (std::size_t i = 1; i < sorted.size(); ++i)
            ASSERT_LE(sorted[i - 1].toLong(), sorted[i].toLong()) << "pattern " << pattern << " at " << i;
    }
}

TEST(ServFunctions, BlobFilesRoundTripAndReplace)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/report.bin");
    // The length is given because the data begins with a zero byte, where the constructor would
    // otherwise stop. Three escaped bytes and seven characters of text make 10.
    const QByteArray bytes("\x00\x01\xff report", 10);
    EXPECT_TRUE(sf::WriteBlobFile(file, Variant(bytes)));
    EXPECT_EQ(sf::ReadBlobFile(file).byteArray(), bytes);
    // A shorter write leaves nothing of the old file behind.
    EXPECT_TRUE(sf::WriteBlobFile(file, Variant(QByteArray("ab"))));
    EXPECT_EQ(sf::ReadBlobFile(file).byteArray(), QByteArray("ab"));
    // Empty and missing files read as Empty; an unwritable path gives false.
    EXPECT_TRUE(sf::WriteBlobFile(file, Variant(QByteArray())));
    // Empty stands both for a file of no bytes and for a file that is not there, so a caller
    // cannot tell the two apart by the result.
    EXPECT_TRUE(sf::ReadBlobFile(file).isEmpty());
    EXPECT_TRUE(sf::ReadBlobFile(dir.path() + QStringLiteral("/missing")).isEmpty());
    EXPECT_FALSE(sf::WriteBlobFile(dir.path() + QStringLiteral("/no/such/folder/x"), Variant(bytes)));
    // A folder is no file to read or write.
    EXPECT_FALSE(sf::WriteBlobFile(dir.path(), Variant(bytes)));
    EXPECT_TRUE(sf::ReadBlobFile(dir.path()).isEmpty());
}

TEST(ServFunctions, RoundToText)
{
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    // Halves go away from zero: 1250 to 1300, -1250 to -1300. They are judged by the decimal value
    // as written: 1.005 is held in binary slightly below that, yet must give 1.01 and not 1.00. A
    // negative count of decimals rounds left of the point, so -2 means whole hundreds. A result of
    // zero loses its minus sign.
    const Case cases[] = {
        {2.675, 2, "2.68"},  {1.005, 2, "1.01"}, {-2.5, 1, "-2.5"},  {-0.004, 2, "0.00"}, {12.0, 3, "12.000"},
        {1234.5, -2, "1200"}, {1250, -2, "1300"}, {-1250, -2, "-1300"}, {0.5, 0, "1"},  {99.95, 1, "100.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sf::RoundToText(Variant(c.value), c.decimals).toText(), QLatin1String(c.expected))
            << c.value << " " << c.decimals;
}

TEST(ServFunctions, InStrOutsideQuotes)
{
    struct Case {
        const char* text;
        const char* search;
        int start;
        int expected;
    };
    // Positions count from 1, and 0 means not found. Quoted stretches are worked out from the
    // beginning of the text, not from the start position: in a='x=y' b=1 with start 5, that
    // position is the = inside the quotes, so the answer is 10. An opening quote can itself be
    // found, as at 16. Letter case is ignored, and an empty search text gives back the start.
    const Case cases[] = {
        {"a='x=y'", "=", 1, 2},
        {"'x=y'", "=", 1, 0},               // only inside quotes
        {"'x=y' and b=1", "=", 1, 12},      // the one after the quotes
        {"a=\"it's\" and b='c'", "'", 1, 16}, // double quotes count: the apostrophe inside them is skipped
        {"name LIKE 'AB*'", "ab", 1, 0},
        {"AB LIKE 'ab'", "ab", 1, 1},
        {"x = 'open", "open", 1, 6},        // one quote only: no quoted stretch
        {"", "=", 1, 0},
        {"abc", "", 3, 3},
        {"a=1 and b=2", "=", 3, 10},
        {"a='x=y' b=1", "=", 5, 10},        // the start inside quotes
        {"'a=b' 'c=d", "=", 1, 9},          // an unclosed last quote counts as outside
        {"'a=b' 'c=d' e", "=", 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sf::InStrOutsideQuotes(QLatin1String(c.text), QLatin1String(c.search), c.start), c.expected)
            << c.text;
}

TEST(ServFunctions, WorkingDays)
{
    // 2010-03-03 is a Wednesday, 2010-03-01 a Monday.
    EXPECT_EQ(sf::WorkingDays(date(2010, 3, 3), date(2010, 3, 7)), 3);
    // Both ends count, Saturdays and Sundays do not: 1 to 12 March covers Monday to Friday twice,
    // 5 + 5 = 10.
    EXPECT_EQ(sf::WorkingDays(date(2010, 3, 1), date(2010, 3, 12)), 10);
    EXPECT_EQ(sf::WorkingDays(date(2010, 3, 6), date(2010, 3, 7)), 0);
    EXPECT_EQ(sf::WorkingDays(date(2010, 3, 1), date(2010, 3, 1)), 1);
    // A value that is no date gives 0 here, while FormatDateLiteral raises an error.
    EXPECT_EQ(sf::WorkingDays(Variant(QStringLiteral("x")), date(2010, 3, 1)), 0);
    // Times do not move a day: 1899-12-25, a Monday, at noon lies before the
    // first day of the calendar, where the time counts forward.
    const Variant christmasNoon(QStringLiteral("1899-12-25 12:00"));
    // Stops the test if the text does not convert as the next checks assume. Day -5 is 1899-12-25,
    // and noon adds 0.5 to the size of the number, not to its value.
    ASSERT_DOUBLE_EQ(christmasNoon.toDate(), -5.5);
    // Rounding -5.5 down would give -6, the Sunday before, and a count of 0. Cutting toward zero
    // gives -5, the Monday.
    EXPECT_EQ(sf::WorkingDays(christmasNoon, christmasNoon), 1);
    EXPECT_EQ(sf::WorkingDays(christmasNoon, Variant(QStringLiteral("1899-12-31 18:00"))), 5);
}

TEST(ServFunctions, ReferenceCheckDigit)
{
    // The last character only holds the place of the check digit, whatever it is. The digits
    // before it are weighted 7, 3, 1 and then 7 again, starting from the right, and the check
    // digit brings the sum up to the next multiple of ten: 1*7 = 7, and 10 - 7 = 3.
    EXPECT_EQ(sf::ReferenceCheckDigit(QStringLiteral("1?")), QStringLiteral("13"));
    // With no digits the sum is 0 and the difference a full 10, which is written as 0.
    EXPECT_EQ(sf::ReferenceCheckDigit(QStringLiteral("X")), QStringLiteral("0"));
    // 123: 3*7 + 2*3 + 1*1 = 28 -> 2
    EXPECT_EQ(sf::ReferenceCheckDigit(QStringLiteral("123_")), QStringLiteral("1232"));
    // 9: 63 -> 7; 55555: 35+15+5+35+15 = 105 -> 5; 0: 0 -> 10 -> 0
    EXPECT_EQ(sf::ReferenceCheckDigit(QStringLiteral("9x")), QStringLiteral("97"));
    EXPECT_EQ(sf::ReferenceCheckDigit(QStringLiteral("55555x")), QStringLiteral("555555"));
    EXPECT_EQ(sf::ReferenceCheckDigit(QStringLiteral("0x")), QStringLiteral("00"));
    try {
        sf::ReferenceCheckDigit(QStringLiteral("1a?"));
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::TypeMismatch);
    }
}

TEST(ServFunctions, BalticLetters)
{
    const QString text = QStringLiteral("\u0160\u012A\u010C\u0145 \u0161x");
    // For LAT and LIT the marked capitals become small letters, and the case of the code itself
    // does not matter. With EST the text comes back unchanged.
    EXPECT_EQ(sf::BalticLetters(text, QStringLiteral("LAT")).toText(), QStringLiteral("\u0161\u012B\u010D\u0146 \u0161x"));
    EXPECT_EQ(sf::BalticLetters(text, QStringLiteral("lit")).toText(), QStringLiteral("\u0161\u012B\u010D\u0146 \u0161x"));
    EXPECT_EQ(sf::BalticLetters(text, QStringLiteral("EST")).toText(), text);
}

TEST(ServFunctions, DocumentTypeNames)
{
    struct Case {
        const char* type;
        const char* rows;
        const char* link;
        const char* area;
    };
    // Where no special name applies, the type is trimmed, put in capitals and given Row behind or
    // ID in front: " sdorder" gives SDORDERRow and IDSDORDER. A type that already ends in Row gets
    // no second one, and the ending _09 stays last. The first two letters alone do not settle the
    // area: VDVoucher is BANK, VDBalanceDoc has none. The comparison is exact in letter case.
    const Case cases[] = {
        {" vdbank ", "VDVoucherRow", "IDVDBANK", ""},
        {"SDInvoice", "SDINVOICERow", "IDSDINVOICE", "SALES"},
        {"DDStoreDRow", "DDSTOREDROW", "IDDDSTOREDROW", ""},
        {"SDConsignmD", "DDStoreDRow", "IDGDocument", "STORE"},
        {"DDOrder", "PDOrderRow", "IDPDOrder", "STORE"},
        {"CDMovement", "CADocRow", "IDCADocument", "CAPITAL_ASSETS"},
        {"wdpayout", "WDocumentRow", "IDWDocument", "WAGES"},
        {"WPTaxRetINF1_09", "WPTaxRetINF1Row_09", "IDWPTAXRETINF1_09", ""},
        {"PDOrder", "PDORDERRow", "IDPDORDER", "PURCHASE"},
        {"VDVoucher", "VDVOUCHERRow", "IDVDVOUCHER", "BANK"},
        {"GRArticle", "GRARTICLERow", "IDGRARTICLE", ""},
        {"VDBalanceDoc", "VDVoucherRow", "IDVDBALANCEDOC", ""},
        {" sdorder", "SDORDERRow", "IDSDORDER", "SALES"},
        {"PDInvoice ", "PDINVOICERow", "IDPDINVOICE", "PURCHASE"},
        {"BDBookingOrder", "BDBOOKINGORDERRow", "IDBDBOOKINGORDER", "BOOKINGORDER"},
        {"DDProduction", "DDStoreDRow", "IDGDocument", "STORE"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sf::RowTableName(QLatin1String(c.type)), QLatin1String(c.rows)) << c.type;
        EXPECT_EQ(sf::RowLinkField(QLatin1String(c.type)), QLatin1String(c.link)) << c.type;
        EXPECT_EQ(sf::DocumentArea(QLatin1String(c.type)), QLatin1String(c.area)) << c.type;
    }
}

TEST(ServFunctions, RightsCategoryFirstMatchWins)
{
    EXPECT_EQ(sf::RightsCategory(QStringLiteral("X"), true, true, true, true), QStringLiteral("DOCUMENT"));
    EXPECT_EQ(sf::RightsCategory(QStringLiteral("X"), false, true, true, true), QStringLiteral("REGISTER"));
    // The names known as registers need no flag, and they are looked at before the last two flags.
    // That is why this one stays REGISTER although both of those are set.
    EXPECT_EQ(sf::RightsCategory(QStringLiteral("grartcompletion"), false, false, true, true), QStringLiteral("REGISTER"));
    EXPECT_EQ(sf::RightsCategory(QStringLiteral("WRPerson"), false, false, false, false), QStringLiteral("REGISTER"));
    EXPECT_EQ(sf::RightsCategory(QStringLiteral("X"), false, false, true, true), QStringLiteral("REPORT"));
    EXPECT_EQ(sf::RightsCategory(QStringLiteral("X"), false, false, false, true), QStringLiteral("XTABLES"));
    EXPECT_EQ(sf::RightsCategory(QStringLiteral("X"), false, false, false, false), QString());
}

}  // namespace
