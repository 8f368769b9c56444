/*
 * Looks up currency rates, article prices and account balances through SQL, and does the
 * arithmetic on them in Decimal, so that rounding happens at a stated step. The public functions
 * are thin layers over a few local helpers: rateOf serves both rate lookup and conversion to the
 * base currency, chainPrice walks linked price lists for PriceInList and ArticlePrice, and
 * accountBalance and computeBalances share the cash desk and bank logic. Stored balances and live
 * vouchers meet at the fixed date of the area Bank: days before it are read from the balance
 * tables, days from it on are summed from the vouchers. Nothing is cached, so each call reads the
 * database again.
 */
#include "shared/servfunctions/servfunctions_rates.h"

#include "shared/servfunctions/servfunctions_db.h"
#include "shared/servfunctions/servfunctions_money.h"
#include "shared/servfunctions/servfunctions_period.h"

#include <set>

namespace qel::QELServFunctions {

using namespace detail;
using money::Decimal;

namespace {

// The rate of a currency row on a day (see CurrencyRate); nullopt without a row.
std::optional<double> rateOf(const Db& db, int32_t currency, const Variant& date)
{
    const Rows c = db.query(QStringLiteral("SELECT DivThreshold, FixedRate FROM GRCurrency WHERE ID = ") + sqlNumber(currency),
                            {QStringLiteral("DivThreshold"), QStringLiteral("FixedRate")});
    if (c.empty())
        return std::nullopt;
    // The fixed rate is the starting value and is replaced only when a dated rate is found, so a
    // currency with daily rates but none early enough still gets a rate.
    double rate = c.rows[0][1].toDouble();
    if (c.rows[0][0].toDouble() != 0 && !isNoDate(date)) {
        // The bound is "before the next day" rather than "up to the day", so a rate stored with a
        // time of day still counts: for day 45000 a ChangeDate of 45000.6 passes the test against
        // 45001.
        const Variant stored = db.value(
            QStringLiteral("SELECT TOP 1 ConversionRate FROM GRCurValue WHERE IDGRCurrency = ") + sqlNumber(currency)
                + QStringLiteral(" AND ChangeDate < ") + sqlDate(Variant::fromDate(dayOf(date) + 1))
                + QStringLiteral(" ORDER BY ChangeDate DESC"),
            QStringLiteral("ConversionRate"));
        if (!stored.isEmpty() && !stored.isNull())
            rate = stored.toDouble();
    }
    return rate;
}

// Whether a row's BeginDate and EndDate hold the day (empty dates are open).
bool holds(const Variant& begin, const Variant& end, double day)
{
    // Both ends are inclusive: a row that begins or ends on the day itself holds it.
    if (!isNoDate(begin) && dayOf(begin) > day)
        return false;
    return isNoDate(end) || day <= dayOf(end);
}

// The part of a price list row that the chain walks need. `first` is the id of the list to go on
// with, and 0 ends the chain.
struct PriceList {
    Variant begin;
    Variant end;
    int32_t first = 0;
    bool withoutCut = false;
};

// A missing row gives nullopt, which callers must keep apart from a list with two empty dates,
// since that one is valid on every day.
std::optional<PriceList> readList(const Db& db, int32_t list)
{
    const Rows r = db.query(QStringLiteral("SELECT BeginDate, EndDate, IDFirst, WithoutPriceCut FROM GRPriceList WHERE ID = ")
                                + sqlNumber(list),
                            {QStringLiteral("BeginDate"), QStringLiteral("EndDate"), QStringLiteral("IDFirst"),
                             QStringLiteral("WithoutPriceCut")});
    if (r.empty())
        return std::nullopt;
    return PriceList{r.rows[0][0], r.rows[0][1], r.rows[0][2].toLongOr(0), r.rows[0][3].isTrue()};
}

// The price of the article in the chain from `list` on; the list it was found in.
std::optional<Currency> chainPrice(const Db& db, int32_t article, int32_t list, double day, double quantity,
                                   int32_t* found)
{
    // Guards against lists that continue each other in a circle. With 5 -> 8 -> 5 the second
    // insert of 5 fails, the loop ends and no price is found.
    std::set<int32_t> seen;
    while (list != 0 && seen.insert(list).second) {
        const std::optional<PriceList> pl = readList(db, list);
        if (!pl)
            return std::nullopt;
        // A list outside its own dates is passed over whole, even if it has a row for the article
        // that holds the day.
        if (holds(pl->begin, pl->end, day)) {
            // Rows may overlap in time. The order makes the latest beginning win and, for equal
            // beginnings, puts the earlier end date first; the loop below takes the first row that
            // holds the day.
            const Rows rows = db.query(
                QStringLiteral("SELECT ID, BeginDate, EndDate, Price FROM GRPriceListRel WHERE IDGRArticle = ") + sqlNumber(article)
                    + QStringLiteral(" AND IDGRPriceList = ") + sqlNumber(list) + QStringLiteral(" ORDER BY BeginDate DESC, EndDate"),
                {QStringLiteral("ID"), QStringLiteral("BeginDate"), QStringLiteral("EndDate"), QStringLiteral("Price")});
            for (const auto& row : rows.rows) {
                if (!holds(row[1], row[2], day))
                    continue;
                Currency price = money::amountOf(row[3]);
                // A quantity of 0 or less skips the breaks. With breaks at 10 and 50, a quantity
                // of 30 takes the price of break 10, while a quantity of 5 matches none and keeps
                // the row's own price.
                if (quantity > 0) {
                    const Variant br = db.value(
                        QStringLiteral("SELECT TOP 1 Price FROM GRPriceLQuantity WHERE IDGRPriceListRel = ")
                            + sqlNumber(row[0].toLong()) + QStringLiteral(" AND Quantity <= ") + sqlValue(Variant(quantity))
                            + QStringLiteral(" ORDER BY Quantity DESC"),
                        QStringLiteral("Price"));
                    if (!br.isEmpty() && !br.isNull())
                        price = money::amountOf(br);
                }
                // Written only on success, so the caller's variable keeps its earlier value when
                // the chain yields nothing.
                if (found)
                    *found = list;
                return price;
            }
        }
        list = pl->first;
    }
    return std::nullopt;
}

// Balance of an account (VBalanceBank with VDVoucher.IDGRBankAccount) or a
// cash desk at the end of a day.
Currency accountBalance(const ObjectPtr& connection, const QString& balanceTable, const QString& voucherColumn,
                        int32_t account, const Variant& date)
{
    Db db(connection);
    // Days are handled as half-open ranges, so the requested day is included by going up to, but
    // not including, the next one.
    const double next = dayOf(date) + 1;
    const double fixed = FixedDate(connection, QStringLiteral("Bank"));
    Decimal total;
    // The stored part stops at whichever comes first, the end of the requested day or the fixed
    // date. With a fixed date of 100 and a request for day 120, stored rows before 100 are summed
    // here and vouchers of days 100 to 120 below; for day 80 the stored rows before 81 are the
    // whole answer.
    if (fixed > 0) {
        const Variant stored = db.value(QStringLiteral("SELECT ") + sumScaled(QStringLiteral("DebitFlow - CreditFlow"))
                                            + QStringLiteral(" AS A FROM ") + balanceTable + QStringLiteral(" WHERE ID = ")
                                            + sqlNumber(account) + QStringLiteral(" AND DocDate < ")
                                            + sqlDate(Variant::fromDate(std::min(next, fixed))),
                                        QStringLiteral("A"));
        total = total + Decimal::fromCurrency(currencyOfScaled(stored));
    }
    // Starts exactly where the stored rows stop, so no day is counted twice or left out. Nz turns
    // a null DealState into an empty string; without it the comparison would be null and the
    // voucher would drop out of the sum.
    if (next > fixed) {
        const Variant moved = db.value(
            QStringLiteral("SELECT ") + sumScaled(QStringLiteral("IIf(V.IsOutGo <> 0, -G.TotalAmount, G.TotalAmount)"))
                + QStringLiteral(" AS A FROM VDVoucher V INNER JOIN GDocument G ON G.ID = V.ID WHERE V.") + voucherColumn
                + QStringLiteral(" = ") + sqlNumber(account) + QStringLiteral(" AND G.DocDate >= ") + sqlDate(Variant::fromDate(fixed))
                + QStringLiteral(" AND G.DocDate < ") + sqlDate(Variant::fromDate(next))
                + QStringLiteral(" AND Nz(G.DealState, '') <> 'P'"),
            QStringLiteral("A"));
        total = total + Decimal::fromCurrency(currencyOfScaled(moved));
    }
    return money::toCurrency(total);
}

// Deletes the rows of the day range and then rebuilds them from the vouchers, in that order, so a
// repeated run replaces rows instead of doubling them. The two statements belong together, and the
// caller supplies the transaction around them.
void computeBalances(const Db& db, const QString& balanceTable, const QString& voucherColumn, double fromDay, double toDay)
{
    const QString days = QStringLiteral(" AND DocDate >= ") + sqlDate(Variant::fromDate(fromDay))
                         + QStringLiteral(" AND DocDate < ") + sqlDate(Variant::fromDate(toDay));
    // "ID <> 0" gives the WHERE clause a first condition to which the day range, beginning with
    // AND, can be attached. It matches what the insert writes, since vouchers with an account of 0
    // are left out there.
    db.execute(QStringLiteral("DELETE FROM ") + balanceTable + QStringLiteral(" WHERE ID <> 0") + days);
    // Builds the sum for one direction: `out` decides which branch of the IIf carries the column
    // and which carries 0. An outgoing voucher of 50 adds 50 to the credit flow and 0 to the debit
    // flow. The division by 10000 turns the scaled sum back into an amount.
    auto flow = [](bool out, const QString& column) -> QString {
        return sumScaled(QStringLiteral("IIf(V.IsOutGo <> 0, ") + (out ? column : QStringLiteral("0")) + QStringLiteral(", ")
                         + (out ? QStringLiteral("0") : column) + QLatin1Char(')'))
               + QStringLiteral(" / 10000");
    };
    // The filter on pending vouchers has to stay the same as in accountBalance; otherwise a
    // balance would change merely because the fixed date moved past a day. Flows are stored
    // separately and unsigned by direction, and accountBalance nets them as DebitFlow -
    // CreditFlow.
    db.execute(QStringLiteral("INSERT INTO ") + balanceTable
               + QStringLiteral(" (ID, DocDate, IDGRCurrency, DebitFlow, DebitFlowBase, DebitFlowRef, CreditFlow, CreditFlowBase, "
                                "CreditFlowRef) SELECT V.")
               + voucherColumn + QStringLiteral(", G.DocDate, G.IDGRCurrency, ") + flow(false, QStringLiteral("G.TotalAmount"))
               + QStringLiteral(", ") + flow(false, QStringLiteral("G.TotalAmountBase")) + QStringLiteral(", ")
               + flow(false, QStringLiteral("G.TotalAmountRef")) + QStringLiteral(", ")
               + flow(true, QStringLiteral("G.TotalAmount")) + QStringLiteral(", ")
               + flow(true, QStringLiteral("G.TotalAmountBase")) + QStringLiteral(", ")
               + flow(true, QStringLiteral("G.TotalAmountRef"))
               + QStringLiteral(" FROM VDVoucher V INNER JOIN GDocument G ON G.ID = V.ID WHERE V.") + voucherColumn
               + QStringLiteral(" <> 0 AND Nz(G.DealState, '') <> 'P' AND G.DocDate >= ")
               + sqlDate(Variant::fromDate(fromDay)) + QStringLiteral(" AND G.DocDate < ") + sqlDate(Variant::fromDate(toDay))
               + QStringLiteral(" GROUP BY V.") + voucherColumn + QStringLiteral(", G.DocDate, G.IDGRCurrency"));
}

}  // namespace

double CurrencyRate(const ObjectPtr& connection, int32_t currency, const Variant& date)
{
    return rateOf(Db(connection), currency, date).value_or(0.0);
}

Currency ConvertToBase(const ObjectPtr& connection, int32_t currency, const Variant& date, Currency amount,
                       Currency* second)
{
    // Set before any lookup, so that an unknown currency hands the unchanged amount back in both
    // results.
    if (second)
        *second = amount;
    Db db(connection);
    const Rows c = db.query(QStringLiteral("SELECT IsTriangulation FROM GRCurrency WHERE ID = ") + sqlNumber(currency),
                            {QStringLiteral("IsTriangulation")});
    if (c.empty())
        return amount;
    const bool triangulation = c.rows[0][0].isTrue();
    const double rate = rateOf(db, currency, date).value_or(0.0);
    const int32_t base = db.option(QStringLiteral("GRCurrency"), QStringLiteral("BaseCurrency"), Variant(0)).toLongOr(0);
    const double baseRate = rateOf(db, base, date).value_or(0.0);
    const Decimal atRate = Decimal::fromCurrency(amount) * Decimal::fromDouble(rate);
    // Computed for both kinds of currency, as the one not returned goes to `second`; a base rate
    // of 0 therefore raises for either kind. With amount 100, rate 2 and base rate 4, atRate is
    // 200 and inBase 50: a triangulated currency returns 50 with 200 in `second`, any other
    // returns 200 with 50.
    const Decimal inBase = money::divide(atRate, Decimal::fromDouble(baseRate), money::AmountDecimals);
    if (second)
        *second = money::toCurrency(triangulation ? atRate : inBase);
    return money::toCurrency(triangulation ? inBase : atRate);
}

Currency ConvertAmount(Currency amount, double rate, double otherRate, bool flag, bool divide)
{
    const Decimal a = Decimal::fromCurrency(amount);
    const Decimal r = Decimal::fromDouble(rate == 0 ? 1.0 : rate);
    const Decimal o = Decimal::fromDouble(otherRate);
    Decimal out;
    // An other rate of 0 is tested first and overrides both switches, which also keeps 0 from
    // being a divisor below. For amount 100, rate 4 and other rate 2: neither switch gives 400,
    // divide with flag 25, divide alone 50, flag alone 200. Products are formed before the
    // division, so the quotient is rounded once.
    if (otherRate == 0 || (!divide && !flag))
        out = a * r;
    else if (divide && flag)
        out = money::divide(a, r, money::CentDecimals);
    else if (divide)
        out = money::divide(a * o, r, money::CentDecimals);
    else
        out = money::divide(a * r, o, money::CentDecimals);
    return money::toCurrency(out, money::CentDecimals);
}

int32_t ValidPriceList(const ObjectPtr& connection, const Variant& date, int32_t priceList)
{
    // Returned without a look at the database, so the id is not checked for existence here.
    if (priceList == 0 || isNoDate(date))
        return priceList;
    Db db(connection);
    const double day = dayOf(date);
    std::set<int32_t> seen;
    // Follows the chain as chainPrice does, with the same guard against circles, but looks only at
    // the lists' own dates and not at whether they price any article.
    for (int32_t list = priceList; list != 0 && seen.insert(list).second;) {
        const std::optional<PriceList> pl = readList(db, list);
        if (!pl)
            return 0;
        if (holds(pl->begin, pl->end, day))
            return list;
        list = pl->first;
    }
    return 0;
}

std::optional<Currency> PriceInList(const ObjectPtr& connection, int32_t article, int32_t priceList, double date,
                                    double quantity, int32_t* listFound)
{
    // The time of day is cut off because the end date is compared by day: 45000.75 would otherwise
    // fall after a list ending on 45000. The price comes back without any price cut.
    return chainPrice(Db(connection), article, priceList, std::floor(date), quantity, listFound);
}

Currency ArticlePrice(const ObjectPtr& connection, int32_t article, int32_t company, const Variant& date, double quantity)
{
    Db db(connection);
    const double day = isNoDate(date) ? today() : dayOf(date);
    const Rows c = db.query(
        QStringLiteral("SELECT IDGRPriceList, IDGRPriceListC, IDGRCompanyPriceCat FROM GRCompany WHERE ID = ") + sqlNumber(company),
        {QStringLiteral("IDGRPriceList"), QStringLiteral("IDGRPriceListC"), QStringLiteral("IDGRCompanyPriceCat")});
    // An unknown company leaves all three ids at 0, so no list is found and the result is 0.
    const int32_t ordinary = c.empty() ? 0 : c.rows[0][0].toLongOr(0);
    const int32_t contract = c.empty() ? 0 : c.rows[0][1].toLongOr(0);
    const int32_t companyCat = c.empty() ? 0 : c.rows[0][2].toLongOr(0);
    const int32_t articleCat =
        db.value(QStringLiteral("SELECT IDGRArticlePriceCat FROM GRArticle WHERE ID = ") + sqlNumber(article),
                 QStringLiteral("IDGRArticlePriceCat"))
            .toLongOr(0);

    // A contract price stands as it is.
    if (contract != 0)
        if (std::optional<Currency> p = chainPrice(db, article, contract, day, quantity, nullptr))
            return *p;

    // The category list is a substitute for a company without an ordinary list. When an ordinary
    // list is set but its chain has no price, the categories are not tried.
    int32_t start = ordinary;
    if (start == 0 && companyCat != 0 && articleCat != 0)
        start = db.value(QStringLiteral("SELECT IDGRPriceList FROM GRPriceCatRel WHERE IDGRArticlePriceCat = ")
                             + sqlNumber(articleCat) + QStringLiteral(" AND IDGRCompanyPriceCat = ") + sqlNumber(companyCat)
                             + QStringLiteral(" ORDER BY ID"),
                         QStringLiteral("IDGRPriceList"))
                    .toLongOr(0);
    // Receives the list that really held the price, which may lie further down the chain than
    // `start`. Both the exemption from cuts and the cut itself are looked up for this list: if
    // list 3 continues list 7 and the price is found in 7, the cut of 7 applies.
    int32_t list = 0;
    const std::optional<Currency> price = start ? chainPrice(db, article, start, day, quantity, &list) : std::nullopt;
    if (!price)
        return Currency{0};
    if (companyCat == 0 || articleCat == 0 || readList(db, list).value_or(PriceList{}).withoutCut)
        return *price;
    const Variant cut = db.value(QStringLiteral("SELECT PriceCut FROM GRPriceCatRel WHERE IDGRArticlePriceCat = ")
                                     + sqlNumber(articleCat) + QStringLiteral(" AND IDGRCompanyPriceCat = ") + sqlNumber(companyCat)
                                     + QStringLiteral(" AND IDGRPriceList = ") + sqlNumber(list),
                                 QStringLiteral("PriceCut"));
    if (cut.isEmpty() || cut.isNull())
        return *price;
    // price x (1 + cut / 100) = price x (100 + cut) / 100
    const Decimal factor = Decimal::fromWhole(100) + Decimal::fromDouble(cut.toDouble());
    // Multiplying first leaves a single rounding at the division. A price of 19.99 with a cut of
    // -10 gives 19.99 x 90 / 100 = 17.991, so 17.99.
    return money::toCurrency(
        money::divide(Decimal::fromCurrency(*price) * factor, Decimal::fromWhole(100), money::CentDecimals),
        money::CentDecimals);
}

Currency CashBalance(const ObjectPtr& connection, int32_t cashDesk, const Variant& date)
{
    // The balance table and voucher column form a pair that must match the one
    // ComputeAccountBalances writes for the same kind of account.
    return accountBalance(connection, QStringLiteral("VBalanceCash"), QStringLiteral("IDVRCashDesk"), cashDesk, date);
}

Currency BankBalance(const ObjectPtr& connection, int32_t bankAccount, const Variant& date)
{
    return accountBalance(connection, QStringLiteral("VBalanceBank"), QStringLiteral("IDGRBankAccount"), bankAccount, date);
}

void ComputeAccountBalances(const ObjectPtr& connection, double fromDay, double toDay)
{
    Db db(connection);
    // One transaction spans both tables, and the commit is reached only after both have been
    // rebuilt, so bank and cash balances move to the new range together.
    Transaction tx(db);
    computeBalances(db, QStringLiteral("VBalanceBank"), QStringLiteral("IDGRBankAccount"), fromDay, toDay);
    computeBalances(db, QStringLiteral("VBalanceCash"), QStringLiteral("IDVRCashDesk"), fromDay, toDay);
    tx.commit();
}

Currency OverdueInterest(Currency amount, double days, double freeDays, double dailyRatePercent, int32_t term,
                         const ObjectPtr& connection)
{
    // Any error is reported and answered with 0, so a caller cannot tell a failed calculation from
    // no interest due.
    try {
        if (amount.raw == 0 || days == 0)
            return Currency{0};
        int32_t free = Variant(freeDays).toLong();
        // The term's Days replace the free days passed in, rather than adding to them; a missing
        // term or a null Days leaves the passed value in force.
        if (term != 0 && connection) {
            const Db db(connection);
            const Variant d = db.value(QStringLiteral("SELECT Days FROM GRTermPayment WHERE ID = ") + sqlNumber(term), QStringLiteral("Days"));
            if (!d.isEmpty() && !d.isNull())
                free = d.toLong();
        }
        // For 40 days with 14 free, 26 are late; an amount of 1000 at 0.05 percent a day then
        // gives 1000 x 26 x 0.05 / 100 = 13.00. Payment within the free days makes this 0 or
        // negative and yields no interest.
        const int32_t late = Variant(days).toLong() - free;
        if (dailyRatePercent == 0 || late <= 0)
            return Currency{0};
        const Decimal interest = Decimal::fromCurrency(amount) * Decimal::fromWhole(late) * Decimal::fromDouble(dailyRatePercent);
        return money::toCurrency(money::divide(interest, Decimal::fromWhole(100), money::CentDecimals), money::CentDecimals);
    } catch (...) {
        qel::reportIgnoredError();
        return Currency{0};
    }
}

}  // namespace qel::QELServFunctions
