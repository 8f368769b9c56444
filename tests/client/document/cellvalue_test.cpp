// Typed cell values: the conversion by field type, the arithmetic a number
// cell takes in place of a number (never a script), and the check of a value
// against its cell.
#include "client/document/cellvalue.h"
#include "shared/datetyping.h"

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::cellvalue;

namespace {

// One row of the conversion table. The kind and text are compared only when the misfit is None, so
// the refused rows carry K::Empty and "" as mere fillers.
struct ConvertCase {
    int dataType;
    const char* typed;
    Misfit misfit;
    Variant::Kind kind;   // of the value when it fits
    const char* text;     // the value as text when it fits
};

class ConvertTable : public ::testing::TestWithParam<ConvertCase> {
protected:
    // The date pattern is shared state, not an argument of convertTyped, so it is set before each
    // row; the dotted day-first dates among the rows depend on it.
    void SetUp() override { DatePattern::setCurrent(*DatePattern::fromRegionalText(QStringLiteral("31.12.1899"))); }
};

TEST_P(ConvertTable, TypedTextBecomesTheStoredValue)
{
    const ConvertCase& c = GetParam();
    // The 10 is the length limit: the 11 characters of "12345678901" come back as TooLong.
    const Typed t = convertTyped(c.dataType, QString::fromUtf8(c.typed), 10);
    // A wrong misfit ends the row here, since the value would then say nothing about the
    // conversion.
    ASSERT_EQ(int(t.misfit), int(c.misfit)) << c.typed;
    if (t.ok()) {
        EXPECT_EQ(int(t.value.kind()), int(c.kind)) << c.typed;
        EXPECT_EQ(t.value.toText(), QString::fromUtf8(c.text)) << c.typed;
    }
}

using K = Variant::Kind;
// Outer blanks go and a line break inside becomes one space, so "  a\r\nb  " gives "a b". Blank
// text and a date of separators alone give Null, not a misfit. 40000 is over the 16-bit limit of
// 32767, and 31.02.2025 has the right shape but is no calendar day.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertTable,
    ::testing::Values(
        ConvertCase{datatype::Text, "  a\r\nb  ", Misfit::None, K::String, "a b"},
        ConvertCase{datatype::Text, "12345678901", Misfit::TooLong, K::Empty, ""},
        ConvertCase{datatype::Text, "   ", Misfit::None, K::Null, ""},
        ConvertCase{datatype::Long, "42", Misfit::None, K::Long, "42"},
        ConvertCase{datatype::Long, "4.5", Misfit::WholeNumber, K::Empty, ""},
        ConvertCase{datatype::Integer, "40000", Misfit::Range, K::Empty, ""},
        ConvertCase{datatype::Byte, "-1", Misfit::Range, K::Empty, ""},
        ConvertCase{datatype::Long, "abc", Misfit::Number, K::Empty, ""},
        ConvertCase{datatype::Currency, "12,5", Misfit::None, K::Currency, "12.5"},
        ConvertCase{datatype::Double, "1.25", Misfit::None, K::Double, "1.25"},
        ConvertCase{datatype::Boolean, "Yes", Misfit::None, K::Boolean, "True"},
        ConvertCase{datatype::Boolean, "no", Misfit::None, K::Boolean, "False"},
        ConvertCase{datatype::Boolean, "maybe", Misfit::YesNo, K::Empty, ""},
        ConvertCase{datatype::Date, "14.03.2025", Misfit::None, K::Date, "14.03.2025"},
        ConvertCase{datatype::TimeStamp, "14.03.2025", Misfit::None, K::Date, "14.03.2025"},
        ConvertCase{datatype::Date, ".  .", Misfit::None, K::Null, ""},
        ConvertCase{datatype::Date, "31.02.2025", Misfit::Date, K::Empty, ""}));

TEST(CellArithmetic, PlainExpressionsOnly)
{
    // The result is an optional, so a refused expression fails these comparisons too. Halves and
    // whole numbers are exact in binary, which lets them be compared without a tolerance.
    EXPECT_EQ(evaluateArithmetic(QStringLiteral("2*(3+4)")), 14.0);
    // The comma is a decimal sign here and the leading minus belongs to the number: -1.5 + 3 =
    // 1.5.
    EXPECT_EQ(evaluateArithmetic(QStringLiteral(" -1,5 + 3 ")), 1.5);
    EXPECT_EQ(evaluateArithmetic(QStringLiteral("10/4")), 2.5);
    // Division by zero gives no value rather than infinity, and the exponent form 1e5 is refused
    // although it is a number elsewhere.
    for (const char* bad : {"1/0", "2*", "MsgBox(1)", "1+Shell(\"x\")", "(1", "", "1e5"})
        EXPECT_FALSE(evaluateArithmetic(QString::fromLatin1(bad)).has_value()) << bad;
    // Deep nesting must also end in no value, as the single open parenthesis does above.
    EXPECT_FALSE(evaluateArithmetic(QString(500, QLatin1Char('('))).has_value());
}

TEST(CellArithmetic, NumberCellTakesTheResultInItsType)
{
    auto cell = layout::CellInfo::make();
    cell->setSlot(layout::CellInfo::DataType, Variant(datatype::Long));
    Typed t = typedForCell(*cell, QStringLiteral("6*7"));
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(t.value.kind(), Variant::Kind::Long);
    EXPECT_EQ(t.value.toLong(), 42);
    // 7/2 is 3.5, which a Long cell refuses rather than rounds.
    EXPECT_EQ(typedForCell(*cell, QStringLiteral("7/2")).misfit, Misfit::WholeNumber);
    cell->setSlot(layout::CellInfo::DataType, Variant(datatype::Date));
    EXPECT_EQ(typedForCell(*cell, QStringLiteral("1+1")).misfit, Misfit::Date);   // a date cell never evaluates
}

TEST(CellCheck, ValidateCellValue)
{
    // This test has no fixture, so it sets the pattern itself and does not lean on the order in
    // which tests run.
    DatePattern::setCurrent(*DatePattern::fromRegionalText(QStringLiteral("31.12.1899")));
    auto cell = layout::CellInfo::make();
    cell->setSlot(layout::CellInfo::DataType, Variant(datatype::Date));
    EXPECT_TRUE(ValidateCellValue(*cell, Variant(QStringLiteral("14.03.2025"))));
    EXPECT_FALSE(ValidateCellValue(*cell, Variant(QStringLiteral("14.03"))));   // one separator only
    EXPECT_TRUE(ValidateCellValue(*cell, Variant(QStringLiteral(" "))));
    EXPECT_TRUE(ValidateCellValue(*cell, Variant(QStringLiteral("12:30"))));   // a time of day
    EXPECT_FALSE(ValidateCellValue(*cell, Variant(QStringLiteral("25:30"))));
    cell->setSlot(layout::CellInfo::DataType, Variant(datatype::Text));
    // The limit is inclusive: three characters pass and the fourth fails.
    cell->setSlot(layout::CellInfo::MaxLength, Variant(3));
    EXPECT_TRUE(ValidateCellValue(*cell, Variant(QStringLiteral("abc"))));
    EXPECT_FALSE(ValidateCellValue(*cell, Variant(QStringLiteral("abcd"))));
}

}  // namespace
