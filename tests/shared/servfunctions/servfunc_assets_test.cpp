// Capital assets: monthly straight-line depreciation over a year with a
// disposal, from the receipt's own month or the next, never beyond what
// remains, from the last depreciation run, and rows of the same day.
#include "shared/servfunctions/servfunctions_assets.h"

#include "client/data/servfunc_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace qel;
using sftest::cy;
using sftest::day;
namespace sf = qel::QELServFunctions;

class ServFuncAssets : public sftest::ServFuncTest {
protected:
    void prepare() override
    {
        for (int year : {2022, 2023, 2024})
            insert(QStringLiteral("BRAccountingYear"), {{"AccYearBegin", day(year, 1, 1)}});
    }
    int32_t asset(const char* code) { return insert(QStringLiteral("CRCapitalAssets"), {{"Code", Variant(QLatin1String(code))}}); }
    int32_t row(int32_t a, const char* kind, const Variant& date, double quantity, const char* cost, const char* depreciable,
                double rate, const char* begins)
    {
        // The reference currency's amounts are half of the base ones.
        const Currency c = cy(cost), d = cy(depreciable);
        return insert(QStringLiteral("CADocRow"),
                      {{"IDCRCapitalAssets", Variant(a)}, {"DocName", Variant(QLatin1String(kind))}, {"DocDate", date},
                       {"Quantity", Variant(quantity)}, {"BasicCost", Variant(c)}, {"BasicCostRef", Variant(Currency{c.raw / 2})},
                       {"DepreciatedCost", Variant(d)}, {"DepreciatedCostRef", Variant(Currency{d.raw / 2})},
                       {"DepreciationRate", Variant(rate)}, {"DepreciationBegin", Variant(QLatin1String(begins))}});
    }
    // "cost/remaining/month depreciation/quantity" on a day.
    QString state(int32_t a, const Variant& date, int32_t rowId = 0)
    {
        const std::optional<sf::AssetState> s = sf::CapitalAssetState(conn(), a, rowId, date);
        if (!s)
            return QStringLiteral("none");
        return QStringLiteral("%1/%2/%3/%4")
            .arg(Variant(s->basicCost).toText(), Variant(s->remaining).toText(), Variant(s->monthDepreciation).toText())
            .arg(s->quantity);
    }
};

TEST_P(ServFuncAssets, AYearOfDepreciationWithADisposal)
{
    // 12,000 at 20 % a year from its own month: 200 a month; half of it
    // disposed of in July (its remaining 5,400), 100 a month from August.
    const int32_t a = asset("CAR");
    const int32_t receipt = row(a, "CDReceipts", day(2024, 1, 15), 1, "12000", "12000", 20, "C");
    row(a, "CDConsumption", day(2024, 7, 10), 0.5, "6000", "5400", 20, "");
    struct Case {
        Variant date;
        const char* expected;
    };
    const Case cases[] = {
        {day(2024, 1, 14), "0/0/0/0"},   // nothing yet
        {day(2024, 1, 31), "12000/12000/200/1"},
        {day(2024, 3, 15), "12000/11600/200/1"},
        {day(2024, 6, 30), "12000/11000/200/1"},
        {day(2024, 7, 31), "6000/5400/200/0.5"},   // the month's base is its start
        {day(2024, 8, 15), "6000/5200/100/0.5"},
        {day(2024, 12, 31), "6000/4800/100/0.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(state(a, c.date), QLatin1String(c.expected)) << c.date.toText().toStdString();
    const std::optional<sf::AssetState> dec = sf::CapitalAssetState(conn(), a, 0, day(2024, 12, 31));
    ASSERT_TRUE(dec);
    EXPECT_EQ(dec->remainingRef, cy("2400"));
    EXPECT_EQ(dec->monthDepreciationRef, cy("50"));
    EXPECT_DOUBLE_EQ(dec->rate, 20);
    EXPECT_EQ(dec->lastRow, receipt);
}

TEST_P(ServFuncAssets, BeginningNextMonthAndTheLastRemainder)
{
    // Without "C" the depreciation begins with the next month.
    const int32_t b = asset("PC");
    row(b, "CDReceipts", day(2024, 1, 15), 1, "12000", "12000", 20, "");
    EXPECT_EQ(state(b, day(2024, 1, 31)), QStringLiteral("12000/12000/0/1"));
    EXPECT_EQ(state(b, day(2024, 2, 10)), QStringLiteral("12000/12000/200/1"));
    EXPECT_EQ(state(b, day(2024, 3, 10)), QStringLiteral("12000/11800/200/1"));

    // 150 left of 1,000 at 20 %: 16.67 a month, 16.64 in September, then nothing.
    const int32_t c = asset("OLD");
    row(c, "CDReceipts", day(2024, 1, 1), 1, "1000", "150", 20, "C");
    EXPECT_EQ(state(c, day(2024, 1, 20)), QStringLiteral("1000/150/16.67/1"));
    EXPECT_EQ(state(c, day(2024, 9, 15)), QStringLiteral("1000/16.64/16.64/1"));
    EXPECT_EQ(state(c, day(2024, 10, 5)), QStringLiteral("1000/0/0/1"));
}

TEST_P(ServFuncAssets, FromTheLastDepreciationRun)
{
    // A run recorded at the end of June (60 for six months): the months
    // after it are replayed, the ones before are taken as recorded.
    const int32_t a = asset("DESK");
    row(a, "CDReceipts", day(2024, 1, 1), 1, "1200", "1200", 10, "C");
    row(a, "CDAmortizing", day(2024, 6, 30), 0, "0", "60", 0, "");
    EXPECT_EQ(state(a, day(2024, 8, 20)), QStringLiteral("1200/1130/10/1"));
    // On the run's own day the run is not counted: the state it is made from.
    EXPECT_EQ(state(a, day(2024, 6, 30)), QStringLiteral("1200/1150/10/1"));
}

TEST_P(ServFuncAssets, RowsOfTheSameDayAndMissingArguments)
{
    const int32_t a = asset("TWO");
    const int32_t first = row(a, "CDReceipts", day(2024, 3, 1), 1, "100", "100", 12, "C");
    const int32_t second = row(a, "CDReceipts", day(2024, 3, 1), 2, "200", "200", 12, "C");
    // With a row, the rows of its day count only when they come before it.
    EXPECT_EQ(state(a, Variant(0), second), QStringLiteral("100/100/1/1"));
    EXPECT_EQ(state(a, Variant(0), first), QStringLiteral("0/0/0/0"));
    EXPECT_EQ(state(a, day(2024, 3, 1)), QStringLiteral("300/300/3/3"));
    EXPECT_EQ(state(0, day(2024, 3, 1)), QStringLiteral("none"));
    EXPECT_EQ(state(a, Variant(0)), QStringLiteral("none"));
    EXPECT_FALSE(sf::CapitalAssetState(ObjectPtr(), a, 0, day(2024, 3, 1)));
}

QEL_SERVFUNC_BACKENDS(ServFuncAssets);

}  // namespace
