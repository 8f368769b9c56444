// Currency rates on and between dates, conversion to the base currency,
// the price of an article through price lists, contracts, categories and
// quantity breaks, and the balances of bank accounts and cash desks.
#include "shared/servfunctions/servfunctions_rates.h"

#include "client/data/servfunc_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace qel;
using sftest::cy;
using sftest::day;
namespace sf = qel::QELServFunctions;

// Adds nothing to the shared fixture: the tests under this name build their own currencies,
// accounts and vouchers, so none of them depends on rows left by another. BankAndCashBalances
// further down belongs to it too, although the price tests stand between.
class ServFuncRates : public sftest::ServFuncTest {};

// Expects the latest daily rate on or before the date, then the currency's FixedRate when no daily
// rate is that old, and 0 for a currency that does not exist.
TEST_P(ServFuncRates, RatesOnAndBetweenDates)
{
    // Of the two currencies only this one gets a DivThreshold, and only this one is expected to
    // follow its daily rates.
    const int32_t usd = insert(QStringLiteral("GRCurrency"),
                               {{"Code", Variant(QStringLiteral("USD"))}, {"FixedRate", Variant(0.9)}, {"DivThreshold", Variant(1)}});
    const int32_t gbp = insert(QStringLiteral("GRCurrency"), {{"Code", Variant(QStringLiteral("GBP"))}, {"FixedRate", Variant(1.2)}});
    // Friday and Monday; the weekend between has no rate of its own.
    insert(QStringLiteral("GRCurValue"), {{"IDGRCurrency", Variant(usd)}, {"ChangeDate", day(2024, 3, 1)}, {"ConversionRate", Variant(0.92)}});
    insert(QStringLiteral("GRCurValue"), {{"IDGRCurrency", Variant(usd)}, {"ChangeDate", day(2024, 3, 4)}, {"ConversionRate", Variant(0.93)}});
    // GBP has a daily row as well, with 9.0 far from its fixed 1.2, so a lookup that wrongly used
    // the row would show at once.
    insert(QStringLiteral("GRCurValue"), {{"IDGRCurrency", Variant(gbp)}, {"ChangeDate", day(2024, 3, 1)}, {"ConversionRate", Variant(9.0)}});

    // The date is a Variant so that a case can also pass a plain 0 or a day with a time in its
    // fraction.
    struct Case {
        int32_t currency;
        Variant date;
        double rate;
    };
    // The day with 0.6 added must still match the row of 4 March, so the time may not push the
    // lookup to another day. The last ID is the sum of both IDs plus 100, higher than either, and
    // so belongs to no currency here.
    const Case cases[] = {
        {usd, day(2024, 3, 1), 0.92},
        {usd, day(2024, 3, 2), 0.92},   // Saturday: Friday's rate
        {usd, day(2024, 3, 3), 0.92},   // Sunday
        {usd, day(2024, 3, 4), 0.93},
        {usd, Variant::fromDate(dateSerial(2024, 3, 4) + 0.6), 0.93},   // a time of day
        {usd, day(2024, 2, 28), 0.9},   // before any rate: the fixed one
        {usd, Variant(0), 0.9},
        {gbp, day(2024, 3, 1), 1.2},    // no daily rates: always the fixed one
        {gbp + usd + 100, day(2024, 3, 1), 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(sf::CurrencyRate(conn(), c.currency, c.date), c.rate) << c.currency << " " << c.date.toText().toStdString();
}

// ConvertToBase gives two amounts, one returned and one through the pointer. One is the amount
// times the currency's rate, the other is that product divided by the rate of the base currency.
// IsTriangulation decides which of them is returned.
TEST_P(ServFuncRates, ConvertToBaseBothWays)
{
    const int32_t base = insert(QStringLiteral("GRCurrency"), {{"Code", Variant(QStringLiteral("SEK"))}, {"FixedRate", Variant(0.1)}});
    const int32_t usd = insert(QStringLiteral("GRCurrency"), {{"Code", Variant(QStringLiteral("USD"))}, {"FixedRate", Variant(0.92)}});
    const int32_t tri = insert(QStringLiteral("GRCurrency"),
                               {{"Code", Variant(QStringLiteral("TRI"))}, {"FixedRate", Variant(2.0)}, {"IsTriangulation", Variant(true)}});
    // The option holds the ID of the base currency; its FixedRate of 0.1 is the divisor in the
    // sums below.
    option(QStringLiteral("GRCurrency"), QStringLiteral("BaseCurrency"), Variant(base));

    Currency second{};
    // 100 x 0.92 = 92 is returned, and 92 / 0.1 = 920 goes to second.
    EXPECT_EQ(sf::ConvertToBase(conn(), usd, day(2024, 3, 1), cy("100"), &second), cy("92"));
    EXPECT_EQ(second, cy("920"));
    // 100.01 x 2.0 = 200.02 and 200.02 / 0.1 = 2000.2. For a triangulation currency the two change
    // places: the divided amount is returned and the plain product goes to second.
    EXPECT_EQ(sf::ConvertToBase(conn(), tri, day(2024, 3, 1), cy("100.01"), &second), cy("2000.2"));
    EXPECT_EQ(second, cy("200.02"));
    // An unknown currency leaves the amount; a base rate of 0 cannot divide.
    EXPECT_EQ(sf::ConvertToBase(conn(), usd + tri + 100, day(2024, 3, 1), cy("5"), &second), cy("5"));
    // The variable still held 200.02 from the call before, so a 5 here shows that the second
    // amount is written for an unknown currency too.
    EXPECT_EQ(second, cy("5"));
    // This has to come after the conversions above, which all divide by the old rate of 0.1.
    raw(QStringLiteral("UPDATE GRCurrency SET FixedRate = 0 WHERE ID = %1").arg(base));
    // No pointer for the second amount is passed, yet the division by the base rate must still
    // raise its error.
    EXPECT_EQ(datatest::errorOf([&] { sf::ConvertToBase(conn(), usd, day(2024, 3, 1), cy("1")); }), err::DivisionByZero);
}

// Holds one article and a chain of three price lists, FUTURE continuing SPRING and SPRING
// continuing BASE, for the tests to hang companies on. The tests add further lists themselves and
// change rows of these with plain SQL.
class ServFuncPrices : public sftest::ServFuncTest {
protected:
    // The order matters: a list needs the ID of the one it continues, a price needs the article
    // and its list, and a quantity break needs its price row.
    void prepare() override
    {
        articleCat = insert(QStringLiteral("GRArticlePriceCat"), {{"Code", Variant(QStringLiteral("AC"))}});
        companyCat = insert(QStringLiteral("GRCompanyPriceCat"), {{"Code", Variant(QStringLiteral("CC"))}});
        article = insert(QStringLiteral("GRArticle"), {{"Code", Variant(QStringLiteral("A"))}, {"IDGRArticlePriceCat", Variant(articleCat)}});
        base = list("BASE", Variant(), Variant(), 0);
        spring = list("SPRING", day(2024, 1, 1), day(2024, 6, 30), base);
        // This list gets no price row at all, so a price for it has to come from further down the
        // chain.
        future = list("FUTURE", day(2025, 1, 1), Variant(), spring);
        price(base, 10, Variant(), Variant());
        // The ID is kept because quantity breaks belong to a price row, not to a list. The row
        // from April has none and gives 13 for whatever quantity.
        const int32_t early = price(spring, 12, day(2024, 1, 1), day(2024, 3, 31));
        price(spring, 13, day(2024, 4, 1), Variant());
        insert(QStringLiteral("GRPriceLQuantity"), {{"IDGRPriceListRel", Variant(early)}, {"Quantity", Variant(10)}, {"Price", Variant(cy("11.5"))}});
        insert(QStringLiteral("GRPriceLQuantity"), {{"IDGRPriceListRel", Variant(early)}, {"Quantity", Variant(100)}, {"Price", Variant(cy("11"))}});
    }
    // The ID in first becomes IDFirst, the list that takes over when this one does not apply; 0
    // ends the chain. An empty Variant leaves that end of the period open.
    int32_t list(const char* code, const Variant& begin, const Variant& end, int32_t first)
    {
        return insert(QStringLiteral("GRPriceList"), {{"Code", Variant(QLatin1String(code))}, {"BeginDate", begin}, {"EndDate", end}, {"IDFirst", Variant(first)}});
    }
    // Adds a row for the fixture's only article, so prepare() must have set article before the
    // first call. The parameter list hides the method of that name in here.
    int32_t price(int32_t list, double p, const Variant& begin, const Variant& end)
    {
        return insert(QStringLiteral("GRPriceListRel"), {{"IDGRArticle", Variant(article)}, {"IDGRPriceList", Variant(list)},
                                                         {"Price", Variant(Variant(p).toCurrency())}, {"BeginDate", begin}, {"EndDate", end}});
    }
    // A 0 in an argument means that the company has no such list or category. The counter gives
    // each company of a test its own code: C1, C2 and so on.
    int32_t company(int32_t ordinary, int32_t contract, int32_t cat)
    {
        return insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("C%1").arg(++companies))}, {"IDGRPriceList", Variant(ordinary)},
                                                    {"IDGRPriceListC", Variant(contract)}, {"IDGRCompanyPriceCat", Variant(cat)}});
    }

    int32_t articleCat = 0, companyCat = 0, article = 0, base = 0, spring = 0, future = 0, companies = 0;
};

// Follows one article along the chain: the list must be valid on the date, then a price row of
// that list must be valid too, and then the highest break not above the quantity replaces the
// row's price.
TEST_P(ServFuncPrices, ListsContinueAndQuantityBreaksApply)
{
    const int32_t customer = company(spring, 0, 0);
    const int32_t later = company(future, 0, 0);
    struct Case {
        int32_t company;
        Variant date;
        double quantity;
        const char* price;
    };
    // A quantity of 50 lies between the breaks 10 and 100 and takes 11.5; 150 passes both and
    // takes 11. In the last case FUTURE is valid but empty, and SPRING ended on 30 June 2024. Its
    // row of 13 has no end date, so only the dates of the list itself keep it out, and BASE gives
    // 10.
    const Case cases[] = {
        {customer, day(2024, 2, 15), 0, "12"},
        {customer, day(2024, 2, 15), 5, "12"},      // below the first break
        {customer, day(2024, 2, 15), 10, "11.5"},
        {customer, day(2024, 2, 15), 50, "11.5"},
        {customer, day(2024, 2, 15), 150, "11"},
        {customer, day(2024, 5, 1), 0, "13"},       // the later row of the list
        {customer, day(2024, 8, 1), 0, "10"},       // the list ended: the one it continues
        {later, day(2024, 2, 15), 0, "12"},         // a list not begun yet hands over
        {later, day(2025, 2, 1), 0, "10"},          // valid, but no row for the article
    };
    for (const Case& c : cases)
        EXPECT_EQ(sf::ArticlePrice(conn(), article, c.company, c.date, c.quantity), cy(c.price))
            << c.date.toText().toStdString() << " x " << c.quantity;

    // ValidPriceList goes by the dates of the lists alone and knows nothing of the article. On 15
    // February FUTURE has not begun and SPRING runs; on 1 August SPRING is over as well and BASE,
    // without dates, remains.
    EXPECT_EQ(sf::ValidPriceList(conn(), day(2024, 2, 15), future), spring);
    EXPECT_EQ(sf::ValidPriceList(conn(), day(2024, 8, 1), future), base);
    // With 0 for the date the periods are not looked at and the list asked for comes back,
    // although it begins only in 2025.
    EXPECT_EQ(sf::ValidPriceList(conn(), Variant(0), future), future);
    EXPECT_EQ(sf::ValidPriceList(conn(), day(2024, 2, 15), 0), 0);
}

// A chain with no valid list has to end in a price of 0, including one that leads back to its own
// start.
TEST_P(ServFuncPrices, ChainsOutsideTheDateAndCyclesGiveNothing)
{
    const int32_t old = list("OLD", day(2020, 1, 1), day(2020, 12, 31), 0);
    price(old, 5, Variant(), Variant());
    // LOOP-A must exist before LOOP-B can point to it, so it starts with 0 and the UPDATE closes
    // the circle afterwards. Both periods lie in 2019, so for a day in 2024 neither list stops the
    // walk; only noticing the repeat does.
    const int32_t a = list("LOOP-A", day(2019, 1, 1), day(2019, 1, 31), 0);
    const int32_t b = list("LOOP-B", day(2019, 2, 1), day(2019, 2, 28), a);
    raw(QStringLiteral("UPDATE GRPriceList SET IDFirst = %1 WHERE ID = %2").arg(b).arg(a));
    // The list has a price of 5 without dates of its own; the ended list must still hide it.
    EXPECT_EQ(sf::ArticlePrice(conn(), article, company(old, 0, 0), day(2024, 2, 15)), Currency{0});
    EXPECT_EQ(sf::ArticlePrice(conn(), article, company(a, 0, 0), day(2024, 2, 15)), Currency{0});
    EXPECT_EQ(sf::ValidPriceList(conn(), day(2024, 2, 15), a), 0);
    EXPECT_EQ(sf::ArticlePrice(conn(), article, company(0, 0, 0), day(2024, 2, 15)), Currency{0});
}

// Checks the order of the sources: the contract list first, then the ordinary list, and the price
// category for a company that has neither.
TEST_P(ServFuncPrices, ContractsAndPriceCategories)
{
    const int32_t contract = list("CONTRACT", Variant(), Variant(), 0);
    // A contract list without the article falls back to the ordinary list.
    EXPECT_EQ(sf::ArticlePrice(conn(), article, company(spring, contract, 0), day(2024, 2, 15)), cy("12"));
    price(contract, 9, Variant(), Variant());
    // The company has a category too, but no GRPriceCatRel row exists yet, so this 9 can come only
    // from the contract list.
    EXPECT_EQ(sf::ArticlePrice(conn(), article, company(spring, contract, companyCat), day(2024, 2, 15)), cy("9"));

    // A company of a price category only: the category's list and its price cut.
    insert(QStringLiteral("GRPriceCatRel"), {{"IDGRArticlePriceCat", Variant(articleCat)}, {"IDGRCompanyPriceCat", Variant(companyCat)},
                                             {"IDGRPriceList", Variant(base)}, {"PriceCut", Variant(-10.0)}});
    const int32_t member = company(0, 0, companyCat);
    // 10 from BASE with a cut of -10 percent: 10 x 0.90 = 9. A negative PriceCut lowers the price.
    EXPECT_EQ(sf::ArticlePrice(conn(), article, member, day(2024, 2, 15)), cy("9"));
    raw(QStringLiteral("UPDATE GRPriceCatRel SET PriceCut = -12.345"));
    // 10 x (1 - 0.12345) = 8.7655, which is rounded to two decimals, 8.77.
    EXPECT_EQ(sf::ArticlePrice(conn(), article, member, day(2024, 2, 15)), cy("8.77"));
    // A list without price cuts keeps its price.
    raw(QStringLiteral("UPDATE GRPriceList SET WithoutPriceCut = %1 WHERE ID = %2").arg(onServer() ? QStringLiteral("true") : QStringLiteral("1")).arg(base));
    EXPECT_EQ(sf::ArticlePrice(conn(), article, member, day(2024, 2, 15)), cy("10"));
}

// Asks the same balances twice, first from the vouchers alone and then with stored daily balances
// and a fixed date, and expects no difference.
TEST_P(ServFuncRates, BankAndCashBalances)
{
    const int32_t account = insert(QStringLiteral("GRBankAccount"), {{"Code", Variant(QStringLiteral("B1"))}});
    const int32_t other = insert(QStringLiteral("GRBankAccount"), {{"Code", Variant(QStringLiteral("B2"))}});
    const int32_t desk = insert(QStringLiteral("VRCashDesk"), {{"Code", Variant(QStringLiteral("K1"))}});
    // The column says which account or desk the voucher belongs to, and amounts are positive in
    // both directions: out alone makes one count as a payment.
    auto voucher = [&](const char* type, const char* column, int32_t id, const Variant& date, const char* amount, bool out,
                       const char* state = "") {
        insert(QLatin1String(type), {{column, Variant(id)}, {"DocDate", date}, {"TotalAmount", Variant(cy(amount))},
                                     {"IsOutGo", Variant(out)}, {"DealState", Variant(QLatin1String(state))}});
    };
    // The account runs 100.10, then 100.10 - 30.05 = 70.05, then 70.06 with the cent of February.
    // The pending 1000 may never show up in it.
    voucher("VDBank", "IDGRBankAccount", account, day(2024, 1, 10), "100.10", false);
    voucher("VDBank", "IDGRBankAccount", account, day(2024, 1, 20), "30.05", true);
    voucher("VDBank", "IDGRBankAccount", account, day(2024, 1, 15), "1000", false, "P");   // pending
    voucher("VDBank", "IDGRBankAccount", account, day(2024, 2, 5), "0.01", false);
    voucher("VDBank", "IDGRBankAccount", other, day(2024, 1, 5), "7", false);
    voucher("VDCash", "IDVRCashDesk", desk, day(2024, 1, 12), "55.55", false);

    auto expectBalances = [&] {
        EXPECT_EQ(sf::BankBalance(conn(), account, day(2024, 1, 9)), cy("0"));
        // The pending voucher bears this very date, so counting it would give 1100.1.
        EXPECT_EQ(sf::BankBalance(conn(), account, day(2024, 1, 15)), cy("100.1"));
        EXPECT_EQ(sf::BankBalance(conn(), account, day(2024, 1, 31)), cy("70.05"));
        EXPECT_EQ(sf::BankBalance(conn(), account, day(2024, 2, 28)), cy("70.06"));
        EXPECT_EQ(sf::BankBalance(conn(), other, day(2024, 2, 28)), cy("7"));
        EXPECT_EQ(sf::CashBalance(conn(), desk, day(2024, 2, 28)), cy("55.55"));
    };
    expectBalances();
    // Stored balances up to a fixed date give the same answers.
    sf::ComputeAccountBalances(conn(), 0, dateSerial(2024, 2, 1));
    // Three rows fit one for each account and day with counted vouchers up to 1 February: 10 and
    // 20 January for the first account, 5 January for the other. The pending voucher and the one
    // of 5 February leave no row.
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM VBalanceBank")), QStringLiteral("3"));
    // A voucher gone behind the fixed date no longer counts: the stored day
    // does. (Once the date is fixed the database refuses such a change.)
    raw(QStringLiteral("DELETE FROM VDVoucher WHERE IDGRBankAccount = %1").arg(other));
    option(QStringLiteral("DateFixed"), QStringLiteral("Bank"), Variant(int32_t(dateSerial(2024, 2, 1))));
    // The other account has no voucher left, so its 7 must be read from the stored day. The 0.01
    // of 5 February lies after the fixed date and must still be added from its voucher to reach
    // 70.06.
    expectBalances();
    EXPECT_EQ(sf::BankBalance(conn(), other, day(2024, 2, 28)), cy("7"));
}

// Parameterised tests run only when their suite is instantiated, so each fixture class needs its
// own line here.
QEL_SERVFUNC_BACKENDS(ServFuncRates);
QEL_SERVFUNC_BACKENDS(ServFuncPrices);

}  // namespace
