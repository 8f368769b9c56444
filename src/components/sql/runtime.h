// The value semantics of the suite's SQL, shared by the in-memory evaluator
// and the functions registered on SQLite connections, so that both give the
// same answers: text conversion and comparison, Jet patterns, arithmetic,
// the date and text functions and a subset of Format.
#pragma once

#include "components/sql/ast.h"

#include <QtCore/QDate>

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

// Yes/No values where a number is wanted (arithmetic, the sums and the
// number functions, CAST to a number; CAST to text in T-SQL): True is -1
// as Jet counts it, 1 as a T-SQL bit. arg is the operand's place.
bool takesNumber(ExprKind kind, Op op, Fn fn, const ColumnType& castType, bool tsql, std::size_t arg);
// A Boolean as that number (-1 or 0 in Jet, 1 or 0 in T-SQL); any other
// value as it is.
Variant numberOfTruth(const Variant& v, bool tsql);

// Truth of a condition value: nullopt for Null.
std::optional<bool> truthOf(const Variant& v);

// Arithmetic and concatenation (Op::Add .. Op::Concat) with Null propagation
// (except Concat, where Null counts as ""). Division by zero gives Null.
Variant arithmetic(Op op, const Variant& a, const Variant& b);

// A scalar function of the translator (not the aggregates): the evaluation
// of its row in the function table, Null when an argument is Null (except
// for IIf, Nz, IsNull and Coalesce).
Variant callBuiltin(Fn fn, Interval interval, bool intResult, std::span<const Variant> args);

// ---------------------------------------------------------------- parts of the functions' values
// What the function table's evaluations are made of.

[[noreturn]] void runtimeFail(int32_t number, const QString& what);
bool isIntegral(Variant::Kind k);   // Boolean, Byte, Integer, Long
// A number of a value (a Boolean as 1 or 0, a date as its linear day count).
double numberOf(const Variant& v);
Variant fromInt64(int64_t x);       // Long when it fits, else Double
// The date of a value for the date functions (texts and numbers convert;
// T-SQL's "yyyymmdd" too).
double dateOf(const Variant& v);

constexpr int64_t kSecondsPerDay = 86400;
int64_t secondsOf(double oleDate);   // whole seconds since day zero, counting forward
int64_t floorDiv(int64_t a, int64_t b);

struct DateParts {
    QDate date;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
DateParts partsOf(double oleDate);
double oleOf(const QDate& date, int64_t secondsOfDay);

int datePart(Interval iv, double ole);
double dateAdd(Interval iv, double n, double ole);
int64_t dateDiff(Interval iv, double a, double b);   // the interval boundaries crossed from a to b
// Rounds to a number of decimals; half to even (Jet Round) or away from zero.
double roundTo(double x, int decimals, bool halfEven);
QString trimBlanks(const QString& s, bool left, bool right);   // blanks only, not tabs
double valOf(const QString& s);   // Basic Val

// CAST and CONVERT: a value that does not convert gives Null (SQL does not
// fix the order in which conditions run, so a guarded cast must not fail);
// whole-number types cut the decimals off. With a CONVERT style (see
// isDateStyle) a date becomes text in that style and a text is read as a
// date in it; -1: none.
Variant castValue(const ColumnType& type, const Variant& v, int style = -1);
// A text cut to a CAST's length, and padded with blanks to a CHAR(n)'s.
QString fittedText(const ColumnType& type, QString text);

// T-SQL's unseparated date text "yyyymmdd[ hh:mm[:ss]]" as "yyyy-mm-dd[ ...]",
// the one form of its that every language reads alike; any other text as it is.
QString separatedDateText(const QString& text);

// The CONVERT styles of dates: 1 mm/dd/yy, 2 yy.mm.dd, 3 dd/mm/yy, 4 dd.mm.yy,
// 5 dd-mm-yy, 8 hh:mi:ss, 10 mm-dd-yy, 11 yy/mm/dd, 12 yymmdd, 20
// yyyy-mm-dd hh:mi:ss, 21 the same with .mmm, 23 yyyy-mm-dd, 101..112 the
// forms of 1..12 with four-digit years (101, 102, 103, 104, 105, 108, 110,
// 111, 112), 120 = 20, 121 = 21, 126 yyyy-mm-ddThh:mi:ss[.mmm]. 0 and no
// style: the suite's own date text (CStr). Other styles are refused.
bool isDateStyle(int style);
QString dateStyleText(double oleDate, int style);
// A text in a style: the order of day, month and year comes from the style,
// the separator may be any of "/", ".", "-" (none for 12 and 112), the year
// has the style's digits (two: 2000-2049 and 1950-1999), a time
// "hh:mi[:ss[.mmm]]" may follow; 8 and 108 read a time alone (on day zero).
// Nullopt when the text is no such date.
std::optional<double> dateFromStyleText(QStringView text, int style);
// The to_char pattern of a style on PostgreSQL (126: with .MS; the caller
// drops ".000").
QString postgresDateStylePattern(int style);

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
        char16_t folded = 0;   // ch case-folded, once when parsed
        std::vector<std::pair<char16_t, char16_t>> ranges;
    };
    bool itemMatches(const Item& item, QChar c) const;
    std::vector<Item> m_items;
};

}  // namespace qel::sql::detail
