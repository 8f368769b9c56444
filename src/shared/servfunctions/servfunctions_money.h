// Money arithmetic of the server functions, exact and in one place.
//
// Amounts are Currency values (64-bit, the amount times 10 000). Rates,
// percentages and quantities arrive as doubles (the database keeps them so);
// each one enters a computation at its decimal value of 15 significant
// digits, the value it is written with, so that no binary fraction reaches
// an amount. Products and quotients are computed exactly on 128-bit
// integers and rounded once, at the end.
//
// Rounding rules of every server function:
//   - an amount is kept to 4 decimals (Currency), rounded half away from zero;
//   - where a function gives whole cents (converted amounts, price cuts,
//     depreciation, interest, amounts in words) it rounds half away from
//     zero to 2 decimals;
//   - a result beyond the range of Currency raises the overflow error (6),
//     a division by zero the division error (11).
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>

#include <cstdint>

namespace qel::QELServFunctions::money {

__extension__ typedef __int128 Int128;

// Decimal places of the rounding rules above.
constexpr int AmountDecimals = 4;
constexpr int CentDecimals = 2;

// An exact decimal: units / 10^scale.
struct Decimal {
    Int128 units = 0;
    int scale = 0;

    static Decimal fromCurrency(Currency c) { return Decimal{c.raw, AmountDecimals}; }
    static Decimal fromWhole(int64_t n) { return Decimal{n, 0}; }
    // The double at its 15-significant-digit decimal value (2.675 stays 2.675).
    static Decimal fromDouble(double d);
    // A Variant: Currency and whole numbers exactly, doubles as fromDouble,
    // texts as decimal numbers ("." or a single "," as the point). Empty is
    // 0; Null and what is no number raise as the Basic conversions do.
    static Decimal fromVariant(const Variant& v);

    bool isZero() const { return units == 0; }
    int sign() const { return units < 0 ? -1 : units > 0 ? 1 : 0; }
};

Decimal operator*(const Decimal& a, const Decimal& b);
Decimal operator+(const Decimal& a, const Decimal& b);
Decimal operator-(const Decimal& a, const Decimal& b);
Decimal operator-(const Decimal& a);
// a and b compared by value.
int compare(const Decimal& a, const Decimal& b);

// a / b rounded half away from zero to `decimals` places.
Decimal divide(const Decimal& a, const Decimal& b, int decimals);
// The value rounded half away from zero to `decimals` places (0..scale).
Decimal round(const Decimal& a, int decimals);

// The value as Currency, rounded half away from zero to `decimals` places
// (at most 4).
Currency toCurrency(const Decimal& a, int decimals = AmountDecimals);
// The value as a double (for results the callers take as doubles: rates,
// quantities).
double toDouble(const Decimal& a);
// The value as text with "." and without trailing zeros ("-12.5", "0").
QString toText(const Decimal& a);

// Shortcuts over Currency.
Currency roundCents(Currency amount);
Currency amountOf(const Variant& v);   // Decimal::fromVariant, kept to 4 decimals
inline Variant asVariant(Currency c) { return Variant(c); }

}  // namespace qel::QELServFunctions::money
