// Currency rates and conversions, the price of an article for a customer on
// a date, balances of cash desks and bank accounts, and interest for late
// payment. Amounts are Currency and computed exactly (servfunctions_money.h
// states the rounding rules).
#pragma once

#include "platform/object.h"

#include <cstdint>
#include <optional>

namespace qel::QELServFunctions {

// The rate of a currency on a date: for a currency with daily rates
// (DivThreshold not 0) the latest rate stored on or before the day (a
// weekend or holiday takes the last working day's rate), else, and when no
// rate is stored that early, its fixed rate. 0 for a currency without a row.
// A date of 0 gives the fixed rate.
double CurrencyRate(const ObjectPtr& connection, int32_t currency, const Variant& date);

// The amount of a currency in the base currency (the option GRCurrency/
// BaseCurrency) on a date. Triangulated currencies (IsTriangulation) give
// amount x rate / base rate and, in `second`, amount x rate; others the
// reverse. Kept to 4 decimals. A base rate of 0 raises 11.
Currency ConvertToBase(const ObjectPtr& connection, int32_t currency, const Variant& date, Currency amount,
                       Currency* second = nullptr);

// An amount at a rate, rounded to cents. A rate of 0 counts as 1. With an
// other rate of 0: amount x rate. Else, divide and flag: amount / rate;
// divide alone: amount / rate x other rate; flag alone: amount x rate /
// other rate; neither: amount x rate.
Currency ConvertAmount(Currency amount, double rate, double otherRate, bool flag, bool divide);

// The price list valid on the date: the list itself when its dates hold
// the day (an empty end date holds every later day), else the list it
// continues (IDFirst), and so on; 0 when the chain ends or comes back to a
// list already seen. A date of 0 or a list of 0 gives the list unchanged.
int32_t ValidPriceList(const ObjectPtr& connection, const Variant& date, int32_t priceList);

// The price of an article for a company on a date (a date before 1900:
// today). The company's contract list first, then its ordinary list, else
// the list of its price category for the article's price category. In a
// list, the article's price row whose dates hold the day (the latest
// beginning first); a list whose own dates do not hold the day, or that has
// no such row, hands over to the list it continues. A contract list without
// a price falls back to the ordinary list. With a quantity, the quantity
// breaks of the row (GRPriceLQuantity) give the price of the largest break
// not above it. The price category's price cut (a signed percentage) applies
// unless the list is without price cuts; the result is rounded to cents.
// 0 when no price is found.
Currency ArticlePrice(const ObjectPtr& connection, int32_t article, int32_t company, const Variant& date,
                      double quantity = 0);

// The price of an article in a price list (and the lists it continues) on
// a date, as ArticlePrice finds it in one list chain; nullopt for none.
// *listFound receives the list the price row belongs to.
std::optional<Currency> PriceInList(const ObjectPtr& connection, int32_t article, int32_t priceList, double date,
                                    double quantity = 0, int32_t* listFound = nullptr);

// The balance of a cash desk or bank account at the end of a day: the
// stored balances of the days before the area Bank's fixed date, then the
// vouchers (VDCash, VDBank; not pending) up to the day; incoming minus
// outgoing, in the account's currency.
Currency CashBalance(const ObjectPtr& connection, int32_t cashDesk, const Variant& date);
Currency BankBalance(const ObjectPtr& connection, int32_t bankAccount, const Variant& date);

// Stores the balances of bank accounts and cash desks (VBalanceBank,
// VBalanceCash) of the vouchers dated from `fromDay` (included) to `toDay`
// (excluded), replacing those of the same days: one row per account, day
// and currency. Used by the period closing of the area Bank.
void ComputeAccountBalances(const ObjectPtr& connection, double fromDay, double toDay);

// Interest for late payment: (days - free days) x amount x daily rate
// percent / 100 when the days exceed the free days, rounded to cents; 0
// for an amount or days of 0. A payment term (GRTermPayment) given with a
// connection supplies the free days (its Days).
Currency OverdueInterest(Currency amount, double days, double freeDays, double dailyRatePercent, int32_t term = 0,
                         const ObjectPtr& connection = ObjectPtr());

}  // namespace qel::QELServFunctions
