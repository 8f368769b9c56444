/*
 * Pins down the behaviour of Variant: kinds, copying, conversions, dates, comparison, arrays,
 * bytes and the exchange with QVariant. Most tests are tables of rows; conversion rows run through
 * checkCases, which turns a raised error into a number so that values and failures share one
 * table. The helpers box, cur and serial build the inputs that are awkward to write by hand, and
 * sameValue compares results by kind as well as by value. To add a case, add a row and keep its
 * label telling, since the label is what a failure prints.
 */
#include "platform/object.h"
#include "platform/variant.h"
#include "support/error_of.h"

#include <gtest/gtest.h>

#include <QtCore/QDate>
#include <QtCore/QTime>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using qel::Currency;
using qel::Error;
using qel::Variant;
using qel::VariantArray;
using qel::VarType;
using Kind = qel::Variant::Kind;

namespace {

using qeltest::errorOf;

// An object whose default member answers a stored value.
class DefaultValueObject : public qel::Object {
public:
    explicit DefaultValueObject(Variant v) : value(std::move(v)) {}
    Variant value;

protected:
    const qel::MemberTable* memberTable() const override
    {
        // Built once and shared by all boxes, so the getter must take the value from the object it
        // is given. The empty name marks the entry as the default member.
        static const qel::MemberTable table(
            QStringLiteral("ValueBox"),
            {qel::Member{QString(), [](Object& self, qel::Args&) { return static_cast<DefaultValueObject&>(self).value; }}});
        return &table;
    }
};

// Makes a new object on each call, so two boxes with equal contents are still different objects to
// sameObject.
Variant box(Variant v)
{
    return Variant(qel::ObjectPtr(std::make_shared<DefaultValueObject>(std::move(v))));
}

// The raw number counts ten-thousandths: cur(15000) is 1.5 and cur(1) is 0.0001, the smallest
// step.
Variant cur(int64_t raw)
{
    return Variant::fromCurrencyRaw(raw);
}

// Counts the days from 30 December 1899 with QDate alone, so expected values do not come from the
// date functions under test. For example, 1 January 1900 gives 2.
double serial(int y, int m, int d)
{
    return double(QDate(y, m, d).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
}

// One conversion case: the input, and the expected value or error number.
template <class T>
struct Case {
    const char* label;
    Variant in;
    T expected{};
    // 0 means the conversion must succeed. With any other number, that error must be raised and
    // the expected value is not looked at.
    int error = 0;
};

// Runs each case inside errorOf, so an error raised by the conversion becomes a number and the
// remaining rows still run. T is named at the call because the braces of the table give nothing to
// deduce it from.
template <class T, class Conv>
void checkCases(const std::vector<Case<T>>& cases, Conv conv)
{
    for (const Case<T>& c : cases) {
        SCOPED_TRACE(c.label);
        T got{};
        const int number = errorOf([&] { got = conv(c.in); });
        EXPECT_EQ(number, c.error);
        // The value is compared only when success was both expected and reached; otherwise the
        // check of the number has already told the story.
        if (c.error == 0 && number == 0) {
            if constexpr (std::is_floating_point_v<T>) {
                // The tolerance is relative but at least 1e-9. For an expected date of 40543.5 it
                // is about 0.00004 days, or 3.5 seconds, so date rows do not prove accuracy below
                // that.
                EXPECT_NEAR(got, c.expected, 1e-9 * std::max(1.0, std::fabs(double(c.expected))));
            } else {
                EXPECT_EQ(got, c.expected);
            }
        }
    }
}

// Same kind and value, for kinds that "=" cannot compare too.
::testing::AssertionResult sameValue(const Variant& a, const Variant& b)
{
    // The kind comes first because equals treats Long 1 and Double 1.0 as equal, while here they
    // must count as different.
    if (a.kind() != b.kind())
        return ::testing::AssertionFailure() << a.typeName().toStdString() << " vs " << b.typeName().toStdString();
    bool same = true;
    switch (a.kind()) {
    case Kind::Empty:
    case Kind::Null: break;
    case Kind::Object: same = Variant::sameObject(a, b); break;
    case Kind::ByteArray: same = a.byteArray() == b.byteArray(); break;
    // Compares the elements in storage order and calls itself for each, so nested arrays work. The
    // sizes are checked first, which keeps the index into y within range, and the loop stops at
    // the first difference. Bounds are not compared.
    case Kind::Array: {
        const auto& x = a.array().items();
        const auto& y = b.array().items();
        same = x.size() == y.size();
        for (std::size_t i = 0; same && i < x.size(); ++i)
            same = sameValue(x[i], y[i]);
        break;
    }
    // Compares the serial numbers with ==, without a tolerance, so a date that went through a
    // conversion must come back as the very same double.
    case Kind::Date: same = a.toDate() == b.toDate(); break;
    default: same = Variant::equals(a, b); break;
    }
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.toText().toStdString() << " vs " << b.toText().toStdString();
}

constexpr int Mismatch = qel::err::TypeMismatch;
constexpr int Overflow = qel::err::Overflow;
constexpr int NullUse = qel::err::InvalidUseOfNull;

}  // namespace

TEST(VariantKinds, TypeNameAndVarType)
{
    // Each pair is a lower bound and a count, not two bounds: this array has the indexes 0 and 1.
    VariantArray arr({{0, 2}});
    struct Row {
        Variant v;
        Kind kind;
        const char* name;
        int varType;
    };
    // An object reports the name from its member table, here "ValueBox", while Nothing has a name
    // of its own; both share the code 9. Array codes are 0x2000 plus the code of the element type,
    // so Byte() is 8192 + 17 = 8209.
    const std::vector<Row> rows = {
        {Variant(), Kind::Empty, "Empty", 0},
        {Variant::null(), Kind::Null, "Null", 1},
        {Variant(true), Kind::Boolean, "Boolean", 11},
        {Variant::fromByte(7), Kind::Byte, "Byte", 17},
        {Variant::fromInteger(7), Kind::Integer, "Integer", 2},
        {Variant(7), Kind::Long, "Long", 3},
        {Variant::fromSingle(1.5f), Kind::Single, "Single", 4},
        {Variant(1.5), Kind::Double, "Double", 5},
        {cur(15000), Kind::Currency, "Currency", 6},
        {Variant::fromDate(1.0), Kind::Date, "Date", 7},
        {Variant("x"), Kind::String, "String", 8},
        {box(Variant(1)), Kind::Object, "ValueBox", 9},
        {Variant::nothing(), Kind::Object, "Nothing", 9},
        {Variant::fromError(5), Kind::Error, "Error", 10},
        {Variant(QByteArray("ab")), Kind::ByteArray, "Byte()", 0x2000 + 17},
        {Variant(arr), Kind::Array, "Variant()", 0x2000 + 12},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.v.kind(), r.kind);
        EXPECT_EQ(r.v.typeName(), QString::fromLatin1(r.name));
        EXPECT_EQ(int(r.v.varType()), r.varType);
    }
    // A missing argument is an Error value with one particular code. isMissing must therefore look
    // at the code, and an ordinary error such as 5 must not pass for missing.
    EXPECT_TRUE(Variant::missing().isMissing());
    EXPECT_TRUE(Variant::missing().isError());
    EXPECT_EQ(Variant::missing().errorCode(), qel::err::ParamNotFound);
    EXPECT_FALSE(Variant::fromError(5).isMissing());
    EXPECT_TRUE(Variant::nothing().isNothing());
    // The box holds Empty but is itself an object, so isNothing must not look through to the
    // default member.
    EXPECT_FALSE(box(Variant()).isNothing());
}

TEST(VariantValueSemantics, CopyMoveAndAssignmentAcrossKinds)
{
    Variant s(QStringLiteral("shared text"));
    Variant copy = s;
    // Equal addresses prove that both Variants use one text buffer; comparing the texts would pass
    // for a deep copy as well.
    EXPECT_EQ(copy.stringRef().constData(), s.stringRef().constData());   // implicit sharing, no deep copy

    Variant moved = std::move(copy);
    EXPECT_EQ(moved.stringRef(), QStringLiteral("shared text"));
    EXPECT_TRUE(copy.isEmpty());   // NOLINT(bugprone-use-after-move): a moved-from Variant is Empty

    // Every kind over every kind, so that payloads are destroyed and built right.
    const std::vector<Variant> values = {Variant(),     Variant(2.5),           Variant("text"),
                                         box(Variant(3)), Variant(QByteArray("b")), Variant(VariantArray({{1, 2}})),
                                         cur(7),        Variant::null()};
    // Eight values give 64 pairs, each tried with copy and with move assignment. The targets are
    // copies, so the list stays intact for the next pair.
    for (const Variant& from : values) {
        for (const Variant& to : values) {
            Variant target = to;
            target = from;
            EXPECT_EQ(target.kind(), from.kind());
            Variant target2 = to;
            // The move needs a source of its own: from is const and is still used as the expected
            // value.
            Variant source = from;
            target2 = std::move(source);
            EXPECT_EQ(target2.kind(), from.kind());
        }
    }

    // Assigning an element of the array a Variant holds to that Variant.
    Variant holder(VariantArray::fromList({Variant("first"), Variant(2)}));
    // The right side lives in the array that holder itself owns. The assignment must secure the
    // new value before it releases the old array, or it would read a destroyed element.
    holder = holder.array().at(0);
    EXPECT_EQ(holder.stringRef(), QStringLiteral("first"));

    Variant nested(VariantArray::fromList({Variant(VariantArray::fromList({Variant(9)}))}));
    nested = nested.array().at(0);
    EXPECT_EQ(nested.array().at(0).toLong(), 9);
    Variant nestedMove(VariantArray::fromList({Variant("inner")}));
    // The same hazard for a move: the source element disappears together with the array that this
    // assignment replaces.
    nestedMove = std::move(nestedMove.mutableArray().at(0));
    EXPECT_EQ(nestedMove.stringRef(), QStringLiteral("inner"));

    Variant self("same");
    const Variant& alias = self;
    // Self-assignment through a reference: releasing the old text before taking the new one would
    // lose it.
    self = alias;
    EXPECT_EQ(self.stringRef(), QStringLiteral("same"));
}

TEST(VariantConversion, ToBool)
{
    // Numbers are tested against zero without rounding, so 0.1 is True although it would round to
    // 0 as an integer. Texts may have blanks around them and any case; they must be True or False,
    // one of these between # signs, or a number. Null raises its own error and does not count as
    // False.
    checkCases<bool>(
        {
            {"Empty", Variant(), false},
            {"Null", Variant::null(), false, NullUse},
            {"Long 0", Variant(0), false},
            {"Long 2", Variant(2), true},
            {"Double 0.1", Variant(0.1), true},
            {"Currency 0.0001", cur(1), true},
            {"Date 0", Variant::fromDate(0), false},
            {"Date 1", Variant::fromDate(1), true},
            {"True text", Variant(" tRUE "), true},
            {"False text", Variant("FALSE"), false},
            {"Write # true", Variant("#TRUE#"), true},
            {"Write # false, any case", Variant(" #false# "), false},
            {"Write # Null is no Boolean", Variant("#NULL#"), false, Mismatch},
            {"half a Write # form", Variant("#TRUE"), false, Mismatch},
            {"numeric text", Variant("-1"), true},
            {"zero text", Variant("0.0"), false},
            {"other text", Variant("yes"), false, Mismatch},
            {"empty text", Variant(""), false, Mismatch},
            {"Error", Variant::fromError(5), false, Mismatch},
            {"Array", Variant(VariantArray({{0, 1}})), false, Mismatch},
            {"Object default", box(Variant(1)), true},
            {"Nothing", Variant::nothing(), false, qel::err::ObjectVariableNotSet},
        },
        [](const Variant& v) { return v.toBool(); });
}

TEST(VariantConversion, ToIntegerKindsRoundHalfToEvenAndCheckRange)
{
    // Widened to int so that the rows can write their expected values as plain int literals.
    auto toInt = [](const Variant& v) { return int(v.toInteger()); };
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The range is checked after
    // rounding, so 32767.5 becomes 32768 and overflows, while -32768.5 becomes -32768 and fits.
    // Text is parsed as a number first: " 12,5 " is 12.5 and gives 12. Hex text is not wrapped to
    // 16 bits; &HFFFF is 65535 and overflows.
    checkCases<int>(
        {
            {"2.5", Variant(2.5), 2},
            {"3.5", Variant(3.5), 4},
            {"-2.5", Variant(-2.5), -2},
            {"-3.5", Variant(-3.5), -4},
            {"2.51", Variant(2.51), 3},
            {"32767.4", Variant(32767.4), 32767},
            {"32767.5", Variant(32767.5), 0, Overflow},
            {"-32768.5", Variant(-32768.5), -32768},
            {"-32769", Variant(-32769), 0, Overflow},
            {"True", Variant(true), -1},
            {"Empty", Variant(), 0},
            {"Null", Variant::null(), 0, NullUse},
            {"Currency 2.5", cur(25000), 2},
            {"Currency 3.5", cur(35000), 4},
            {"Currency -2.5", cur(-25000), -2},
            {"Currency 1.50001", cur(15001), 2},
            {"text", Variant(" 12,5 "), 12},
            {"hex text", Variant("&H7FFF"), 32767},
            {"hex text too big", Variant("&HFFFF"), 0, Overflow},
            {"text not numeric", Variant("12a"), 0, Mismatch},
            {"Error", Variant::fromError(5), 0, Mismatch},
        },
        toInt);

    auto toLong = [](const Variant& v) { return v.toLong(); };
    // The lower limit shows rounding before the check: -2147483648.5 goes to the even -2147483648
    // and fits, but -2147483648.6 goes to -2147483649 and overflows. Hex text of up to 32 bits is
    // read as a bit pattern, so eight F digits give -1, and a ninth digit overflows. NaN must end
    // as Overflow and not reach an integer cast.
    checkCases<int32_t>(
        {
            {"-2147483648.4", Variant(-2147483648.4), std::numeric_limits<int32_t>::min()},
            {"-2147483648.5", Variant(-2147483648.5), std::numeric_limits<int32_t>::min()},
            {"-2147483648.6", Variant(-2147483648.6), 0, Overflow},
            {"2147483647.5", Variant(2147483647.5), 0, Overflow},
            {"Single", Variant::fromSingle(1.5f), 2},
            {"Date with time", Variant::fromDate(40543.75), 40544},
            {"Currency max", cur(std::numeric_limits<int64_t>::max()), 0, Overflow},
            {"hex all ones", Variant("&HFFFFFFFF"), -1},
            {"octal", Variant("&o17"), 15},
            {"hex beyond 32 bits", Variant("&H100000000"), 0, Overflow},
            {"NaN", Variant(std::numeric_limits<double>::quiet_NaN()), 0, Overflow},
        },
        toLong);

    auto toByte = [](const Variant& v) { return int(v.toByte()); };
    // True gives 255 here, not an overflow, although it counts as -1 for the signed kinds. Other
    // values are rounded before the check: 254.5 gives 254, 255.5 becomes 256 and overflows, -0.5
    // gives 0, and -0.6 becomes -1 and overflows.
    checkCases<int>(
        {
            {"255.5", Variant(255.5), 0, Overflow},
            {"254.5", Variant(254.5), 254},
            {"-0.5", Variant(-0.5), 0},
            {"-0.6", Variant(-0.6), 0, Overflow},
            {"True", Variant(true), 255},
            {"Currency 255.4999", cur(2554999), 255},
        },
        toByte);
}

TEST(VariantConversion, ToDoubleAndSingleFromTexts)
{
    auto toDouble = [](const Variant& v) { return v.toDouble(); };
    // A single comma is a decimal sign, so "1,5" is 1.5. A comma is not accepted for grouping: two
    // commas, or a comma with a point, are a mismatch. The whole text must be used up, blanks at
    // the ends aside. A number too large is Overflow and not Mismatch, while one too small quietly
    // becomes 0. A byte array is refused even when its bytes look like a digit.
    checkCases<double>(
        {
            {"blanks and point", Variant("  1.5\t"), 1.5},
            {"sign", Variant("-2"), -2},
            {"plus sign", Variant("+3"), 3},
            {"exponent", Variant("1e3"), 1000},
            {"exponent sign", Variant("2.5E-2"), 0.025},
            {"leading point", Variant(".5"), 0.5},
            {"trailing point", Variant("5."), 5},
            {"comma decimal", Variant("1,5"), 1.5},
            {"comma decimal negative", Variant("-0,25"), -0.25},
            {"two commas", Variant("1,000,000"), 0, Mismatch},
            {"comma and point", Variant("1,000.5"), 0, Mismatch},
            {"two points", Variant("1.2.3"), 0, Mismatch},
            {"hex", Variant("&HFF"), 255},
            {"lower hex", Variant("&hff"), 255},
            {"bad hex digit", Variant("&HFG"), 0, Mismatch},
            {"octal", Variant("&O777"), 511},
            {"bad octal digit", Variant("&O8"), 0, Mismatch},
            {"empty", Variant(""), 0, Mismatch},
            {"blanks", Variant("   "), 0, Mismatch},
            {"letters", Variant("abc"), 0, Mismatch},
            {"trailing letters", Variant("12abc"), 0, Mismatch},
            {"exponent without digits", Variant("1e"), 0, Mismatch},
            {"exponent alone", Variant("e5"), 0, Mismatch},
            {"sign alone", Variant("-"), 0, Mismatch},
            {"too large", Variant("1e400"), 0, Overflow},
            {"too small is zero", Variant("1e-400"), 0},
            {"Boolean", Variant(true), -1},
            {"Currency", cur(12345), 1.2345},
            {"Date", Variant::fromDate(-1.25), -1.25},
            {"Empty", Variant(), 0},
            {"Null", Variant::null(), 0, NullUse},
            {"Error", Variant::fromError(13), 0, Mismatch},
            {"Object default", box(Variant("2,5")), 2.5},
            {"Byte()", Variant(QByteArray("1")), 0, Mismatch},
        },
        toDouble);

    auto toSingle = [](const Variant& v) { return v.toSingle(); };
    // Float ends near 3.4e38, so 1e39 must raise Overflow and not turn into infinity, while the
    // largest float itself must still pass.
    checkCases<float>(
        {
            {"text", Variant("0.1"), 0.1f},
            {"Double", Variant(3.25), 3.25f},
            {"too large", Variant(1e39), 0, Overflow},
            {"largest", Variant(double(std::numeric_limits<float>::max())), std::numeric_limits<float>::max()},
        },
        toSingle);
}

TEST(VariantConversion, ToCurrencyRoundsHalfToEvenAtFourDecimals)
{
    auto raw = [](const Variant& v) { return v.toCurrency().raw; };
    const int64_t max = std::numeric_limits<int64_t>::max();
    const int64_t min = std::numeric_limits<int64_t>::min();
    // Values are scaled by 10000 and halves go to the even unit: 1.00005 is 10000.5 units and
    // gives 10000, 1.00015 is 10001.5 and gives 10002, and text 0.00025 is 2.5 and gives 2. The
    // extreme texts must match to the last unit, which a double cannot hold, so text must not be
    // converted by way of a double. 1e15 needs 1e19 units, more than 64 signed bits hold; 9e14
    // still fits.
    checkCases<int64_t>(
        {
            {"1.00005 to even", Variant(1.00005), 10000},
            {"1.00015 to even", Variant(1.00015), 10002},
            {"1.00025 to even", Variant(1.00025), 10002},
            {"-0.00005", Variant(-0.00005), 0},
            {"1.000051", Variant(1.000051), 10001},
            {"1.005", Variant(1.005), 10050},
            {"Long", Variant(-3), -30000},
            {"True", Variant(true), -10000},
            {"Single", Variant::fromSingle(0.1f), 1000},
            {"text", Variant("12.34567"), 123457},
            {"text half to even", Variant("0.00025"), 2},
            {"text comma", Variant("1,23455"), 12346},
            {"text max", Variant("922337203685477.5807"), max},
            {"text above max", Variant("922337203685477.5808"), 0, Overflow},
            {"text min", Variant("-922337203685477.5808"), min},
            {"text exponent", Variant("1.5e3"), 15000000},
            {"text tiny", Variant("1e-30"), 0},
            {"text hex", Variant("&H10"), 160000},
            {"Double too large", Variant(1e15), 0, Overflow},
            {"Double near max", Variant(9e14), 9000000000000000000},
            {"Null", Variant::null(), 0, NullUse},
            {"empty text", Variant(""), 0, Mismatch},
        },
        raw);
}

TEST(VariantConversion, ToStringFormatsNumbersLikeBasic)
{
    struct Row {
        Variant v;
        const char* text;
    };
    // Double shows at most 15 significant digits and Single 7, so 0.1 + 0.2 prints as 0.3.
    // Rounding comes before the choice of form: 999999999999999.9 rounds up to 1E+15 and so takes
    // an exponent. Dates leave out a time of midnight, and day 0 leaves out the date. Times are
    // rounded to the second: 86399.6 seconds after midnight become the next day, 01.01.2011, with
    // no time. Bytes are read as UTF-16 pairs, low byte first.
    const std::vector<Row> rows = {
        {Variant(0.1), "0.1"},
        {Variant(1e15), "1E+15"},
        {Variant(123456789012345.0), "123456789012345"},
        {Variant(1234567890123456.0), "1.23456789012346E+15"},
        {Variant(1.5e-5), "1.5E-05"},
        {Variant(0.0001), "0.0001"},
        {Variant(-0.5), "-0.5"},
        {Variant(1.0 / 3), "0.333333333333333"},
        {Variant(2.0 / 3), "0.666666666666667"},
        {Variant(0.1 + 0.2), "0.3"},
        {Variant(100.0), "100"},
        {Variant(-0.0), "0"},
        {Variant(1e100), "1E+100"},
        {Variant(-1.5e-300), "-1.5E-300"},
        {Variant(999999999999999.9), "1E+15"},
        {Variant::fromSingle(0.1f), "0.1"},
        {Variant::fromSingle(1.0f / 3), "0.3333333"},
        {Variant::fromSingle(1234567.0f), "1234567"},
        {Variant::fromSingle(12345678.0f), "1.234568E+07"},
        {cur(15000), "1.5"},
        {cur(-1), "-0.0001"},
        {cur(1000000), "100"},
        {cur(12345), "1.2345"},
        {cur(std::numeric_limits<int64_t>::min()), "-922337203685477.5808"},
        {Variant(true), "True"},
        {Variant(false), "False"},
        {Variant::fromByte(255), "255"},
        {Variant::fromInteger(-32768), "-32768"},
        {Variant(std::numeric_limits<int32_t>::min()), "-2147483648"},
        {Variant(), ""},
        {Variant::fromDate(serial(2010, 12, 31)), "31.12.2010"},
        {Variant::fromDate(serial(2010, 12, 31) + 0.5), "31.12.2010 12:00:00"},
        {Variant::fromDate(0.25), "06:00:00"},
        {Variant::fromDate(0), "00:00:00"},
        {Variant::fromDate(-1.25), "29.12.1899 06:00:00"},
        {Variant::fromDate(2), "01.01.1900"},
        {Variant::fromDate(serial(2010, 12, 31) + 86399.6 / 86400), "01.01.2011"},
        {Variant(QByteArray("A\0B\0", 4)), "AB"},
        {box(Variant(1.5)), "1.5"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(r.v.toString(), QString::fromLatin1(r.text));
    }
    EXPECT_EQ(errorOf([] { Variant::null().toString(); }), NullUse);
    EXPECT_EQ(errorOf([] { Variant::fromError(5).toString(); }), Mismatch);
    EXPECT_EQ(errorOf([] { Variant(VariantArray({{0, 1}})).toString(); }), Mismatch);
    // fromDate accepts this number without complaint; the range is enforced only when the date is
    // turned into text.
    EXPECT_EQ(errorOf([] { Variant::fromDate(1e7).toString(); }), Overflow);
}

TEST(VariantConversion, TextAndTruthAsOperatorsTakeThem)
{
    // Differs from toString on Null alone among these checks: Null becomes an empty text here and
    // raises there. An Error value still raises in both.
    EXPECT_EQ(Variant::null().toText(), QString());
    EXPECT_EQ(Variant().toText(), QString());
    EXPECT_EQ(Variant(2.5).toText(), QStringLiteral("2.5"));
    EXPECT_EQ(errorOf([] { Variant::fromError(5).toText(); }), Mismatch);

    // Null counts as false here, where toBool raises. Text that is no truth value still raises, so
    // isTrue is not free of errors.
    EXPECT_FALSE(Variant::null().isTrue());
    EXPECT_FALSE(Variant().isTrue());
    EXPECT_TRUE(Variant("true").isTrue());
    EXPECT_TRUE(Variant(-1).isTrue());
    EXPECT_EQ(errorOf([] { Variant("maybe").isTrue(); }), Mismatch);

    EXPECT_EQ(Variant("x").toDoubleOr(-7), -7);
    EXPECT_EQ(Variant().toDoubleOr(-7), -7);
    EXPECT_EQ(Variant::null().toDoubleOr(-7), -7);
    EXPECT_EQ(Variant("1e400").toDoubleOr(-7), -7);
    EXPECT_EQ(Variant("2,5").toDoubleOr(-7), 2.5);
    EXPECT_EQ(Variant::fromDate(3.5).toDoubleOr(-7), 3.5);
    EXPECT_EQ(Variant::nothing().toDoubleOr(-7), -7);
    // 3e9 is a good double but lies beyond the 32-bit range, so the fallback is used.
    EXPECT_EQ(Variant(3e9).toLongOr(-7), -7);
    EXPECT_EQ(Variant("41").toLongOr(-7), 41);
    EXPECT_EQ(Variant::fromError(1).toLongOr(-7), -7);
}

TEST(VariantConversion, IsNumericAndIsDate)
{
    struct Row {
        const char* label;
        Variant v;
        bool numeric;
        bool date;
    };
    // No row is both numeric and a date. A Date is not numeric although it converts to a number,
    // while Empty is numeric. Date text must name a real day, so 31.02.2010 is neither. An object
    // is judged by its default value, and Nothing answers false to both without an error.
    const std::vector<Row> rows = {
        {"Empty", Variant(), true, false},
        {"Null", Variant::null(), false, false},
        {"Long", Variant(1), true, false},
        {"Currency", cur(1), true, false},
        {"Boolean", Variant(false), true, false},
        {"Date", Variant::fromDate(1), false, true},
        {"numeric text", Variant(" -1,5 "), true, false},
        {"hex text", Variant("&H1F"), true, false},
        {"date text", Variant("31.12.2010"), false, true},
        {"time text", Variant("10:30"), false, true},
        {"invalid date text", Variant("31.02.2010"), false, false},
        {"word", Variant("abc"), false, false},
        {"empty text", Variant(""), false, false},
        {"Error", Variant::fromError(5), false, false},
        {"object with number", box(Variant(5)), true, false},
        {"Nothing", Variant::nothing(), false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        EXPECT_EQ(r.v.isNumeric(), r.numeric);
        EXPECT_EQ(r.v.isDate(), r.date);
    }
}

TEST(VariantDate, ScaleAndDateTimeRoundTrip)
{
    // Checks the helper first, because the date tables below build their expected values with it.
    EXPECT_EQ(serial(1899, 12, 30), 0.0);
    EXPECT_EQ(serial(1900, 1, 1), 2.0);
    EXPECT_EQ(serial(2010, 12, 31), 40543.0);

    EXPECT_EQ(qel::dateFromDateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_EQ(qel::dateFromDateTime(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5);
    // Before day 0 the fraction still counts forward from midnight but is written with the sign of
    // the day: 06:00 on day -1 is -1.25, and 18:00 on day -2 is -2.75. Adding the fraction
    // arithmetically would give -0.75 and -1.25.
    EXPECT_EQ(qel::dateFromDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    EXPECT_EQ(qel::dateFromDateTime(QDateTime(QDate(1899, 12, 28), QTime(18, 0))), -2.75);
    EXPECT_EQ(qel::dateTimeFromDate(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    // Day 0 has two spellings for each time: -0.5 and 0.5 both mean noon on 30 December 1899.
    EXPECT_EQ(qel::dateTimeFromDate(-0.5), QDateTime(QDate(1899, 12, 30), QTime(12, 0)));
    EXPECT_EQ(qel::dateTimeFromDate(40543.75), QDateTime(QDate(2010, 12, 31), QTime(18, 0)));
    // This lies about 9 microseconds before midnight. It must round up and carry into the next
    // day, not show the old day at 00:00.
    EXPECT_EQ(qel::dateTimeFromDate(2.0 - 1e-10), QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    EXPECT_FALSE(qel::dateTimeFromDate(std::numeric_limits<double>::quiet_NaN()).isValid());

    // Covers the first and last years allowed, a half second to show that milliseconds survive,
    // and one second past midnight on day -1, where the fraction is tiny and the sign matters.
    const std::vector<QDateTime> moments = {
        QDateTime(QDate(2010, 12, 31), QTime(13, 45, 30)),    QDateTime(QDate(1899, 12, 30), QTime(0, 0, 1)),
        QDateTime(QDate(1800, 2, 28), QTime(23, 59, 59, 500)), QDateTime(QDate(100, 1, 1), QTime(0, 0)),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)),     QDateTime(QDate(1899, 12, 29), QTime(0, 0, 1)),
    };
    for (const QDateTime& m : moments) {
        SCOPED_TRACE(m.toString(Qt::ISODateWithMs).toStdString());
        EXPECT_EQ(qel::dateTimeFromDate(qel::dateFromDateTime(m)), m);
        EXPECT_EQ(Variant::fromDateTime(m).toQVariant().toDateTime(), m);
    }
    // A UTC moment is taken as the local wall-clock time it stands for.
    const QDateTime local(QDate(2020, 6, 1), QTime(10, 0));
    // Compares two conversions of one moment, so no time zone offset has to be written into the
    // test.
    EXPECT_EQ(qel::dateFromDateTime(local.toUTC()), qel::dateFromDateTime(local));
}

TEST(VariantDate, SerialFunctionsNormalise)
{
    struct Row {
        int y, m, d;
        QDate expected;
    };
    // Parts out of range carry over: month 13 is January of the next year, day 0 is the last day
    // of the month before, and month -13 of 2010 counts back to November 2008. Years 29 and below
    // go to the 2000s, and 30 to 99 to the 1900s. This happens before the carry: year 99, month 13
    // is 1999 plus one month, so January 2000. Year 100 is taken as written.
    const std::vector<Row> rows = {
        {2010, 12, 31, QDate(2010, 12, 31)}, {2010, 13, 1, QDate(2011, 1, 1)},  {2011, 1, 0, QDate(2010, 12, 31)},
        {2011, 3, 0, QDate(2011, 2, 28)},    {2012, 3, 0, QDate(2012, 2, 29)},  {2010, 0, 1, QDate(2009, 12, 1)},
        {2010, -13, 1, QDate(2008, 11, 1)},  {2010, 1, -1, QDate(2009, 12, 30)}, {2010, 1, 365, QDate(2010, 12, 31)},
        {10, 1, 1, QDate(2010, 1, 1)},       {29, 1, 1, QDate(2029, 1, 1)},     {30, 1, 1, QDate(1930, 1, 1)},
        {99, 13, 1, QDate(2000, 1, 1)},      {100, 1, 1, QDate(100, 1, 1)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(QStringLiteral("%1-%2-%3").arg(r.y).arg(r.m).arg(r.d).toStdString());
        EXPECT_EQ(qel::dateSerial(r.y, r.m, r.d), serial(r.expected.year(), r.expected.month(), r.expected.day()));
    }
    EXPECT_EQ(errorOf([] { qel::dateSerial(10000, 1, 1); }), qel::err::InvalidProcedureCall);
    // The range applies to the resulting date: month 0 of year 100 is December of year 99, which
    // is too early.
    EXPECT_EQ(errorOf([] { qel::dateSerial(100, 0, 1); }), qel::err::InvalidProcedureCall);

    // Minutes carry into hours, so 90 minutes are 1.5 / 24. Hours beyond a day are kept as whole
    // days and not wrapped: 36 hours give 1.5.
    EXPECT_DOUBLE_EQ(qel::timeSerial(6, 0, 0), 0.25);
    EXPECT_DOUBLE_EQ(qel::timeSerial(0, 90, 0), 1.5 / 24);
    EXPECT_DOUBLE_EQ(qel::timeSerial(36, 0, 0), 1.5);
    EXPECT_DOUBLE_EQ(qel::timeSerial(12, 30, 30), (12 * 3600 + 30 * 60 + 30) / 86400.0);
}

TEST(VariantDate, ToDateParsesTextsAndChecksRange)
{
    const double d2010 = serial(2010, 12, 31);
    auto toDate = [](const Variant& v) { return v.toDate(); };
    // The separator decides the order: dots mean day first, slashes month first, so "2/1/99" is 1
    // February 1999. Short years use the same split at 30 as dateSerial, but "0099" is taken
    // literally and refused. Hour 12 AM is 0, and 13 PM is refused. Out of range is Mismatch for
    // numeric text but Overflow for a number. The lower limit looks at the day: -657434.5 is noon
    // on the first day and passes, while -657435 is the day before and fails.
    checkCases<double>(
        {
            {"ISO", Variant("2010-12-31"), d2010},
            {"ISO single digits", Variant("2010-1-2"), serial(2010, 1, 2)},
            {"ISO with time", Variant("2010-12-31 13:45:30"), d2010 + (13 * 3600 + 45 * 60 + 30) / 86400.0},
            {"ISO with T", Variant("2010-12-31T06:00"), d2010 + 0.25},
            {"dotted", Variant(" 31.12.2010 "), d2010},
            {"dotted short year", Variant("31.12.10"), d2010},
            {"dotted short parts", Variant("1.2.10"), serial(2010, 2, 1)},
            {"year 29", Variant("1.1.29"), serial(2029, 1, 1)},
            {"year 30", Variant("1.1.30"), serial(1930, 1, 1)},
            {"dotted with time", Variant("31.12.2010 18:00"), d2010 + 0.75},
            {"dotted with PM", Variant("31.12.2010 1:30 PM"), d2010 + 13.5 / 24},
            {"US order", Variant("12/31/2010"), d2010},
            {"US order short year", Variant("2/1/99"), serial(1999, 2, 1)},
            {"US with time", Variant("12/31/2010 12:00:00 AM"), d2010},
            {"time alone", Variant("06:00"), 0.25},
            {"time alone AM", Variant("12:00 am"), 0},
            {"time alone PM", Variant("12:30pm"), 12.5 / 24},
            {"before 1899-12-30 with time", Variant("29.12.1899 06:00"), -1.25},
            {"first day", Variant("01.01.0100"), -657434},
            {"last day", Variant("31.12.9999"), 2958465},
            {"numeric text", Variant("40543,5"), 40543.5},
            {"no 31 February", Variant("31.02.2010"), 0, Mismatch},
            {"no month 13", Variant("2010-13-01"), 0, Mismatch},
            {"year 99 written in four digits", Variant("31.12.0099"), 0, Mismatch},
            {"hour 24", Variant("24:00"), 0, Mismatch},
            {"13 PM", Variant("13:00 PM"), 0, Mismatch},
            {"minute 60", Variant("10:60"), 0, Mismatch},
            {"trailing text", Variant("31.12.2010 x"), 0, Mismatch},
            {"day and month only", Variant("31.12."), 0, Mismatch},
            {"word", Variant("today"), 0, Mismatch},
            {"empty text", Variant(""), 0, Mismatch},
            {"numeric text out of range", Variant("3000000"), 0, Mismatch},
            {"Double", Variant(40543.5), 40543.5},
            {"Double out of range", Variant(3e6), 0, Overflow},
            {"Double before year 100", Variant(-657435.0), 0, Overflow},
            {"Double within year 100", Variant(-657434.5), -657434.5},
            {"True", Variant(true), -1},
            {"Currency", cur(15000), 1.5},
            {"Empty", Variant(), 0},
            {"Null", Variant::null(), 0, NullUse},
            {"Error", Variant::fromError(5), 0, Mismatch},
        },
        toDate);
}

TEST(VariantCompare, BasicOrdering)
{
    struct Row {
        const char* label;
        Variant a;
        Variant b;
        bool text;
        // No value stands for a Null result, which is different from 0 for equal. The field is not
        // read when the row expects an error.
        std::optional<int> expected;
        int error = 0;
    };
    const auto null = std::nullopt;
    // A number sorts before any text whatever its value, so 5 < "4". Empty acts as 0 beside a
    // number and as an empty text beside a text. Single 0.1 widens to slightly more than Double
    // 0.1, hence 1. Currency keeps its four decimals against a Long: 2147483647.0001 is greater
    // than 2147483647. Null on either side decides before an Error value can raise, and objects
    // are replaced by their default values first.
    const std::vector<Row> rows = {
        {"Long = Double", Variant(1), Variant(1.0), false, 0},
        {"Long > Double", Variant(2), Variant(1.5), false, 1},
        {"big Long < Double", Variant(2147483647), Variant(2147483647.5), false, -1},
        {"True = -1", Variant(true), Variant(-1), false, 0},
        {"Byte = Integer", Variant::fromByte(200), Variant::fromInteger(200), false, 0},
        {"Currency = Double", cur(1000), Variant(0.1), false, 0},
        {"Currency exact", cur(10001), cur(10002), false, -1},
        {"Currency against Long", cur(21474836470001), Variant(2147483647), false, 1},
        {"Single 0.1 vs Double 0.1", Variant::fromSingle(0.1f), Variant(0.1), false, 1},
        {"Date = Double", Variant::fromDate(40543.5), Variant(40543.5), false, 0},
        {"Date < Date", Variant::fromDate(-1.25), Variant::fromDate(-1.0), false, -1},
        {"Empty = 0", Variant(), Variant(0), false, 0},
        {"Empty > -1", Variant(), Variant(-1), false, 1},
        {"Empty = Empty", Variant(), Variant(), false, 0},
        {"Empty = empty text", Variant(), Variant(""), false, 0},
        {"Empty < text", Variant(), Variant("a"), false, -1},
        {"text > Empty", Variant("a"), Variant(), false, 1},
        {"number < text", Variant(5), Variant("4"), false, -1},
        {"text > number", Variant("4"), Variant(5), false, 1},
        {"Date < text", Variant::fromDate(1), Variant("a"), false, -1},
        {"binary a > B", Variant("a"), Variant("B"), false, 1},
        {"text a < B", Variant("a"), Variant("B"), true, -1},
        {"binary Õun < õun", Variant("Õun"), Variant("õun"), false, -1},
        {"text Õun = õun", Variant("Õun"), Variant("õun"), true, 0},
        {"prefix first", Variant("abc"), Variant("abcd"), false, -1},
        {"equal texts", Variant("x"), Variant("x"), false, 0},
        {"Null left", Variant::null(), Variant(1), false, null},
        {"Null right", Variant("a"), Variant::null(), false, null},
        {"Null both", Variant::null(), Variant::null(), false, null},
        {"Null against Error", Variant::null(), Variant::fromError(5), false, null},
        {"object default value", box(Variant(5)), Variant(5), false, 0},
        {"object default text", Variant("b"), box(Variant("a")), false, 1},
        {"object default Null", box(Variant::null()), Variant(1), false, null},
        {"Nothing", Variant::nothing(), Variant(1), false, 0, qel::err::ObjectVariableNotSet},
        {"Error", Variant::fromError(5), Variant(5), false, 0, Mismatch},
        {"Array", Variant(VariantArray({{0, 1}})), Variant(VariantArray({{0, 1}})), false, 0, Mismatch},
        {"Byte()", Variant(QByteArray("a")), Variant("a"), false, 0, Mismatch},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        std::optional<int> got;
        EXPECT_EQ(errorOf([&] { got = Variant::compare(r.a, r.b, r.text); }), r.error);
        if (r.error == 0) {
            EXPECT_EQ(got, r.expected);
            // A Null result holds no value, so comparing it with 0 is false: equals must answer
            // false for Null, even for Null against Null.
            EXPECT_EQ(Variant::equals(r.a, r.b, r.text), r.expected == 0);
        }
    }
}

TEST(VariantCompare, SameObject)
{
    Variant a = box(Variant(1));
    // Copying the Variant copies the reference, not the object, so both still name one object.
    Variant b = a;
    EXPECT_TRUE(Variant::sameObject(a, b));
    EXPECT_FALSE(Variant::sameObject(a, box(Variant(1))));
    EXPECT_TRUE(Variant::sameObject(Variant::nothing(), Variant::nothing()));
    // Empty holds no object reference at all, so it does not count as the same as Nothing.
    EXPECT_FALSE(Variant::sameObject(Variant(), Variant::nothing()));
}

TEST(VariantArrays, BoundsAndIndexing)
{
    VariantArray a({{1, 3}, {-1, 2}});   // a(1 To 3, -1 To 0)
    EXPECT_EQ(a.dimensions(), 2);
    EXPECT_EQ(a.size(), 6u);
    EXPECT_EQ(a.lbound(1), 1);
    EXPECT_EQ(a.ubound(1), 3);
    EXPECT_EQ(a.lbound(2), -1);
    EXPECT_EQ(a.ubound(2), 0);
    // The indexes come in the order of the dimensions; at returns a reference, so the element is
    // written in place.
    a.at({2, 0}) = Variant("x");
    EXPECT_EQ(a.items()[4].toString(), QStringLiteral("x"));   // the first index runs fastest: (2-1) + (0+1)*3

    struct Bad {
        const char* label;
        std::function<void()> f;
    };
    // Each kind of bad access gives the same error: an index outside its bounds, the wrong number
    // of indexes, a dimension number outside 1 to 2, a negative count, or an array without
    // storage. The spelled-out vector picks the form of at for several indexes; a.at(1) tests the
    // form for one.
    const std::vector<Bad> bad = {
        {"first index low", [&] { a.at({0, 0}); }},
        {"first index high", [&] { a.at({4, 0}); }},
        {"second index high", [&] { a.at({1, 1}); }},
        {"too few indexes", [&] { a.at(std::vector<int32_t>{1}); }},
        {"one-dimensional form", [&] { a.at(1); }},
        {"dimension 0", [&] { a.lbound(0); }},
        {"dimension 3", [&] { a.ubound(3); }},
        {"negative count", [] { VariantArray({{0, -1}}); }},
        {"unallocated", [] { VariantArray().at(0); }},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.label);
        EXPECT_EQ(errorOf(b.f), qel::err::SubscriptOutOfRange);
    }

    // The second argument is the lower bound, so two elements get the indexes 1 and 2. Without it
    // the array starts at 0.
    VariantArray list = VariantArray::fromList({Variant(1), Variant("two")}, 1);
    EXPECT_EQ(list.lbound(), 1);
    EXPECT_EQ(list.ubound(), 2);
    EXPECT_EQ(list.at(2).toString(), QStringLiteral("two"));
    EXPECT_EQ(errorOf([&] { list.at(0); }), qel::err::SubscriptOutOfRange);
    VariantArray empty = VariantArray::fromList({});
    // The upper bound is lower bound plus count minus one, 0 + 0 - 1, so a loop from lbound to
    // ubound does not run on an empty list.
    EXPECT_EQ(empty.ubound(), -1);
}

TEST(VariantArrays, RedimPreserveKeepsElements)
{
    // Indexes 0 to 1 in both dimensions. Each element is filled with i * 10 + j, so its value
    // tells where it was stored: (1, 1) holds 11.
    VariantArray a({{0, 2}, {0, 2}});
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            a.at({i, j}) = Variant(i * 10 + j);

    // Preserve may change only the count of the last dimension. As the first index runs fastest,
    // the old elements keep their positions: (1, 1) is item 1 + 1 * 2 = 3 before and after. The
    // added column starts as Empty.
    a.redim({{0, 2}, {0, 3}}, true);
    EXPECT_EQ(a.ubound(2), 2);
    EXPECT_EQ(a.at({1, 1}).toLong(), 11);
    EXPECT_EQ(a.at({0, 1}).toLong(), 1);
    EXPECT_TRUE(a.at({1, 2}).isEmpty());

    // Shrinking cuts off the columns at the end; what remains keeps its values, and the removed
    // indexes are out of range.
    a.redim({{0, 2}, {0, 1}}, true);
    EXPECT_EQ(a.at({1, 0}).toLong(), 10);
    EXPECT_EQ(errorOf([&] { a.at({0, 1}); }), qel::err::SubscriptOutOfRange);

    // Under Preserve, another count in the first dimension, another lower bound in the last and
    // another number of dimensions are each refused.
    EXPECT_EQ(errorOf([&] { a.redim({{0, 3}, {0, 1}}, true); }), qel::err::SubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { a.redim({{0, 2}, {1, 1}}, true); }), qel::err::SubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { a.redim({{0, 2}}, true); }), qel::err::SubscriptOutOfRange);
    EXPECT_EQ(a.at({1, 0}).toLong(), 10);   // a failed ReDim leaves the array as it was

    // Without Preserve the shape may change freely and the old elements are dropped. A lower bound
    // of 5 and a count of 2 give the indexes 5 and 6.
    a.redim({{5, 2}}, false);
    EXPECT_EQ(a.dimensions(), 1);
    EXPECT_EQ(a.lbound(), 5);
    EXPECT_TRUE(a.at(6).isEmpty());

    VariantArray fresh;
    fresh.redim({{1, 2}}, true);   // ReDim Preserve of an array never dimensioned
    EXPECT_EQ(fresh.ubound(), 2);
}

TEST(VariantArrays, CopyOnWriteGivesValueSemantics)
{
    Variant a(VariantArray::fromList({Variant(1), Variant(2)}));
    Variant b = a;
    EXPECT_EQ(&a.array(), &b.array());   // shared until written

    // mutableArray gives b an array of its own before the write, so a keeps its elements. Writing
    // through a shared array would change both.
    b.mutableArray().at(0) = Variant("changed");
    EXPECT_EQ(a.array().at(0).toLong(), 1);
    EXPECT_EQ(b.array().at(0).toString(), QStringLiteral("changed"));

    // By now b has its own array, so a is the only owner and no further copy may be made: the
    // address has to stay the same between calls.
    VariantArray* before = &a.mutableArray();
    EXPECT_EQ(&a.mutableArray(), before);   // an unshared array is written in place

    EXPECT_EQ(errorOf([] { Variant(1).array(); }), Mismatch);
    EXPECT_EQ(errorOf([] { Variant(1).mutableArray(); }), Mismatch);
    EXPECT_EQ(errorOf([] { Variant("x").byteArray(); }), Mismatch);
    EXPECT_EQ(errorOf([] { Variant(1).toObject(); }), qel::err::ObjectRequired);
    // Nothing is a valid object reference that happens to be null, so it gives a null pointer
    // where a number raises ObjectRequired.
    EXPECT_EQ(Variant::nothing().toObject(), nullptr);
}

TEST(VariantBytes, ByteArraysAndUtf16)
{
    const QByteArray bytes = Variant(QStringLiteral("Aõ")).toBytes();
    // Text becomes UTF-16 with the low byte first, so õ (U+00F5) is F5 00. The length 4 must be
    // given, because the constructor would otherwise stop at the first zero byte.
    EXPECT_EQ(bytes, QByteArray("A\0\xF5\0", 4));
    EXPECT_EQ(Variant(bytes).toString(), QStringLiteral("Aõ"));
    EXPECT_EQ(Variant(QByteArray("AB")).byteArray(), QByteArray("AB"));
    // A number is turned into text before its bytes are taken. The literal is split in two so that
    // the digit 2 is not read as part of the octal escape before it.
    EXPECT_EQ(Variant(12).toBytes(), QByteArray("1\0" "2\0", 4));
    EXPECT_EQ(errorOf([] { Variant::null().toBytes(); }), NullUse);
}

TEST(VariantQt, FromQVariant)
{
    struct Row {
        const char* label;
        QVariant in;
        Variant expected;
    };
    const QDateTime moment(QDate(2010, 12, 31), QTime(18, 0));
    // An invalid QVariant is Empty, while a typed null is Null; a null QString is the exception
    // and becomes an empty text. Integers stay Long when they fit in 32 bits and become Double
    // otherwise, as with 4000000000. An invalid date has no serial number and becomes Null. A UTC
    // moment is converted to local time first, so it gives the same number as the local one.
    const std::vector<Row> rows = {
        {"invalid", QVariant(), Variant()},
        {"typed null", QVariant(QMetaType::fromType<int>()), Variant::null()},
        {"nullptr", QVariant::fromValue(nullptr), Variant::null()},
        {"bool", QVariant(true), Variant(true)},
        {"int", QVariant(-5), Variant(-5)},
        {"uint small", QVariant(5u), Variant(5)},
        {"uint large", QVariant(4000000000u), Variant(4e9)},
        {"qlonglong small", QVariant(qlonglong(-7)), Variant(-7)},
        {"qlonglong large", QVariant(qlonglong(1) << 40), Variant(double(qlonglong(1) << 40))},
        {"qulonglong", QVariant(qulonglong(3)), Variant(3)},
        {"double", QVariant(2.5), Variant(2.5)},
        {"float", QVariant(1.5f), Variant::fromSingle(1.5f)},
        {"string", QVariant(QStringLiteral("abc")), Variant("abc")},
        {"empty string is not Null", QVariant(QString()), Variant("")},
        {"char", QVariant(QChar(u'õ')), Variant("õ")},
        {"bytes", QVariant(QByteArray("xy")), Variant(QByteArray("xy"))},
        {"date", QVariant(QDate(2010, 12, 31)), Variant::fromDate(40543)},
        {"invalid date", QVariant(QDate()), Variant::null()},
        {"time", QVariant(QTime(6, 0)), Variant::fromDate(0.25)},
        {"datetime", QVariant(moment), Variant::fromDate(40543.75)},
        {"datetime UTC", QVariant(moment.toUTC()), Variant::fromDate(40543.75)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        // Uses sameValue because equals would accept a Long for a Double and could not confirm a
        // Null.
        EXPECT_TRUE(sameValue(Variant::fromQVariant(r.in), r.expected));
    }
    const Variant list = Variant::fromQVariant(QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    ASSERT_EQ(list.kind(), Kind::Array);
    // A string list becomes an array with lower bound 0, so two texts end at index 1.
    EXPECT_EQ(list.array().ubound(), 1);
    EXPECT_EQ(list.array().at(1).toString(), QStringLiteral("b"));
}

TEST(VariantQt, ToQVariantAndRoundTrips)
{
    // Null leaves as a null QString inside a valid QVariant and Empty as an invalid QVariant. The
    // difference is what lets the two come back as themselves in the round trip below.
    const QVariant null = Variant::null().toQVariant();
    EXPECT_TRUE(null.isValid());
    EXPECT_TRUE(null.isNull());
    EXPECT_EQ(null.typeId(), QMetaType::QString);
    EXPECT_FALSE(Variant().toQVariant().isValid());
    // Qt SQL binds a null QString as NULL: an empty text must go out non-null.
    EXPECT_FALSE(Variant(QString()).toQVariant().toString().isNull());
    // Currency leaves as a double and would come back as Double, so it has no place in the
    // round-trip list.
    EXPECT_EQ(cur(12345).toQVariant(), QVariant(1.2345));
    EXPECT_EQ(Variant::fromDate(40543.75).toQVariant(), QVariant(QDateTime(QDate(2010, 12, 31), QTime(18, 0))));

    // The object must come back as the same instance, since sameValue compares identity and not
    // the default value.
    const qel::ObjectPtr obj = std::make_shared<DefaultValueObject>(Variant(1));
    const std::vector<Variant> values = {
        Variant(),
        Variant::null(),
        Variant(true),
        Variant(-123456),
        Variant(0.1),
        Variant::fromSingle(0.1f),
        Variant("text"),
        Variant(QByteArray("\x01\x02", 2)),
        Variant::fromDate(40543 + (13 * 3600 + 45 * 60 + 30) / 86400.0),
        Variant::fromDate(-1.25),
        Variant(obj),
        Variant::nothing(),
        Variant(VariantArray::fromList({Variant(1), Variant("x")})),
    };
    for (const Variant& v : values) {
        SCOPED_TRACE(v.typeName().toStdString());
        // Kind and value must both survive. Dates travel as QDateTime and are compared exactly, so
        // the way back must compute the same double.
        EXPECT_TRUE(sameValue(Variant::fromQVariant(v.toQVariant()), v));
    }
}
