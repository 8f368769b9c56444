// The value semantics of the suite's SQL, shared by the in-memory evaluator
// and the functions registered on SQLite connections, so that both give the
// same answers: text conversion and comparison, Jet patterns, arithmetic,
// the date and text functions and a subset of Format.
#pragma once

#include "components/sql/ast.h"

#include <optional>
#include <span>

namespace qel::sql::detail {

// Dates: a Variant Date counts the time of day forward from midnight also for
// days before 1899-12-30 (-1.25 is 1899-12-29 06:00); the stored REAL is the
// plain day count (-0.75), so that it orders and adds like a number.
double oleToLinear(double ole) noexcept;
double linearToOle(double linear) noexcept;

// Julian day number of 1899-12-30 00:00 as SQLite's date functions count.
constexpr double kJulianOfDayZero = 2415018.5;

// Text comparison without regard to case (Unicode simple case folding).
int compareText(QStringView a, QStringView b) noexcept;

// The text of a value as CStr and "&" give it: Basic's CStr, except that a
// Boolean gives "-1" or "0" as it does in Jet queries. Null gives "".
QString textOf(const Variant& v);

// Comparison with the SQL semantics of the translator: nullopt when either
// side is Null; texts without regard to case; a text against a number or a
// date is converted to that type when it can be (else the number becomes
// text); a Boolean against a number compares truth values.
std::optional<int> compareValues(const Variant& a, const Variant& b);

// Truth of a condition value: nullopt for Null.
std::optional<bool> truthOf(const Variant& v);

// Arithmetic and concatenation (Op::Add .. Op::Concat) with Null propagation
// (except Concat, where Null counts as ""). Division by zero gives Null.
Variant arithmetic(Op op, const Variant& a, const Variant& b);

// A scalar function of the translator (not the aggregates).
Variant callBuiltin(Fn fn, Interval interval, bool intResult, std::span<const Variant> args);

// CAST and CONVERT: a value that does not convert gives Null (SQL does not
// fix the order in which conditions run, so a guarded cast must not fail);
// whole-number types cut the decimals off.
Variant castValue(const ColumnType& type, const Variant& v);

// Format(value, format) for the subset the translator supports.
QString formatValue(const Variant& v, const QString& format);
// The same format as a PostgreSQL to_char pattern; date says which kind of
// value it formats. Raises err::NotSupported for what to_char cannot match.
QString postgresFormatPattern(const QString& format, bool& date, bool& percent);

// A LIKE pattern of either dialect: "*" and "%" any run, "?" and "_" one
// character, "#" a digit (Jet only), [a-z] [!a-z] [^a-z] classes.
class LikePattern {
public:
    static LikePattern parse(QStringView pattern, Dialect dialect);   // Basic error 93 when invalid
    bool matches(QStringView text) const;                              // without regard to case
    bool isSimple() const;            // only literal characters and the two wildcards
    QString toPostgresLike() const;   // for ILIKE, with "\" escapes
    QString toPostgresRegex() const;  // an anchored regular expression for ~*

private:
    enum class Kind : uint8_t { Char, AnyRun, AnyOne, Digit, Class };
    struct Item {
        Kind kind = Kind::Char;
        bool negated = false;
        char16_t ch = 0;
        std::vector<std::pair<char16_t, char16_t>> ranges;
    };
    bool itemMatches(const Item& item, QChar c) const;
    std::vector<Item> m_items;
};

}  // namespace qel::sql::detail
