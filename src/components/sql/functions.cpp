// The function table: names of both dialects with their argument counts,
// and the names of the date intervals.
#include "components/sql/functions.h"

#include <QtCore/QHash>

namespace qel::sql::detail {

namespace {

// Function names of both dialects. A few differ by dialect or arity and are
// sorted out in parseCall.
const QHash<QString, FnSpec>& functionTable()
{
    static const QHash<QString, FnSpec> table = {
        {QStringLiteral("IIF"), {Fn::IIf, 3, 3}},
        {QStringLiteral("NZ"), {Fn::Nz, 1, 2}},
        {QStringLiteral("ISNULL"), {Fn::IsNullFn, 1, 2}},
        {QStringLiteral("COALESCE"), {Fn::Coalesce, 1, 64}},
        {QStringLiteral("CSTR"), {Fn::CStr, 1, 1}},
        {QStringLiteral("CLNG"), {Fn::CLng, 1, 1}},
        {QStringLiteral("CINT"), {Fn::CInt, 1, 1}},
        {QStringLiteral("CDBL"), {Fn::CDbl, 1, 1}},
        {QStringLiteral("CCUR"), {Fn::CCur, 1, 1}},
        {QStringLiteral("CDATE"), {Fn::CDate, 1, 1}},
        {QStringLiteral("CVDATE"), {Fn::CDate, 1, 1}},
        {QStringLiteral("CBOOL"), {Fn::CBool, 1, 1}},
        {QStringLiteral("FORMAT"), {Fn::Format, 1, 2}},
        {QStringLiteral("YEAR"), {Fn::Year, 1, 1}},
        {QStringLiteral("MONTH"), {Fn::Month, 1, 1}},
        {QStringLiteral("DAY"), {Fn::Day, 1, 1}},
        {QStringLiteral("HOUR"), {Fn::Hour, 1, 1}},
        {QStringLiteral("MINUTE"), {Fn::Minute, 1, 1}},
        {QStringLiteral("SECOND"), {Fn::Second, 1, 1}},
        {QStringLiteral("WEEKDAY"), {Fn::Weekday, 1, 1}},
        {QStringLiteral("DATEPART"), {Fn::DatePart, 2, 2}},
        {QStringLiteral("DATEADD"), {Fn::DateAdd, 3, 3}},
        {QStringLiteral("DATEDIFF"), {Fn::DateDiff, 3, 3}},
        {QStringLiteral("DATESERIAL"), {Fn::DateSerial, 3, 3}},
        {QStringLiteral("DATEVALUE"), {Fn::DateValue, 1, 1}},
        {QStringLiteral("TIMEVALUE"), {Fn::TimeValue, 1, 1}},
        {QStringLiteral("EOMONTH"), {Fn::EOMonth, 1, 2}},
        {QStringLiteral("NOW"), {Fn::Now, 0, 0}},
        {QStringLiteral("GETDATE"), {Fn::Now, 0, 0}},
        {QStringLiteral("DATE"), {Fn::Date, 0, 0}},
        {QStringLiteral("LEFT"), {Fn::Left, 2, 2}},
        {QStringLiteral("RIGHT"), {Fn::Right, 2, 2}},
        {QStringLiteral("MID"), {Fn::Mid, 2, 3}},
        {QStringLiteral("SUBSTRING"), {Fn::Mid, 3, 3}},
        {QStringLiteral("LEN"), {Fn::Len, 1, 1}},
        {QStringLiteral("INSTR"), {Fn::InStr, 2, 3}},
        {QStringLiteral("CHARINDEX"), {Fn::InStr, 2, 3}},
        {QStringLiteral("UCASE"), {Fn::UCase, 1, 1}},
        {QStringLiteral("UPPER"), {Fn::UCase, 1, 1}},
        {QStringLiteral("LCASE"), {Fn::LCase, 1, 1}},
        {QStringLiteral("LOWER"), {Fn::LCase, 1, 1}},
        {QStringLiteral("TRIM"), {Fn::Trim, 1, 1}},
        {QStringLiteral("LTRIM"), {Fn::LTrim, 1, 1}},
        {QStringLiteral("RTRIM"), {Fn::RTrim, 1, 1}},
        {QStringLiteral("REPLACE"), {Fn::Replace, 3, 3}},
        {QStringLiteral("VAL"), {Fn::Val, 1, 1}},
        {QStringLiteral("ABS"), {Fn::Abs, 1, 1}},
        {QStringLiteral("INT"), {Fn::Int, 1, 1}},
        {QStringLiteral("FIX"), {Fn::Fix, 1, 1}},
        {QStringLiteral("ROUND"), {Fn::Round, 1, 3}},
        {QStringLiteral("ISNUMERIC"), {Fn::IsNumeric, 1, 1}},
        {QStringLiteral("COUNT"), {Fn::Count, 1, 1}},
        {QStringLiteral("SUM"), {Fn::Sum, 1, 1}},
        {QStringLiteral("AVG"), {Fn::Avg, 1, 1}},
        {QStringLiteral("MIN"), {Fn::Min, 1, 1}},
        {QStringLiteral("MAX"), {Fn::Max, 1, 1}},
    };
    return table;
}

}  // namespace

const FnSpec* functionSpec(const QString& upperName)
{
    const QHash<QString, FnSpec>& table = functionTable();
    const auto it = table.constFind(upperName);
    return it == table.constEnd() ? nullptr : &*it;
}

Interval intervalFromText(const QString& text)
{
    static const QHash<QString, Interval> table = {
        {QStringLiteral("yyyy"), Interval::Year},     {QStringLiteral("yy"), Interval::Year},
        {QStringLiteral("year"), Interval::Year},     {QStringLiteral("q"), Interval::Quarter},
        {QStringLiteral("qq"), Interval::Quarter},    {QStringLiteral("quarter"), Interval::Quarter},
        {QStringLiteral("m"), Interval::Month},       {QStringLiteral("mm"), Interval::Month},
        {QStringLiteral("month"), Interval::Month},   {QStringLiteral("y"), Interval::DayOfYear},
        {QStringLiteral("dy"), Interval::DayOfYear},  {QStringLiteral("dayofyear"), Interval::DayOfYear},
        {QStringLiteral("d"), Interval::Day},         {QStringLiteral("dd"), Interval::Day},
        {QStringLiteral("day"), Interval::Day},       {QStringLiteral("w"), Interval::Weekday},
        {QStringLiteral("dw"), Interval::Weekday},    {QStringLiteral("weekday"), Interval::Weekday},
        {QStringLiteral("ww"), Interval::Week},       {QStringLiteral("wk"), Interval::Week},
        {QStringLiteral("week"), Interval::Week},     {QStringLiteral("h"), Interval::Hour},
        {QStringLiteral("hh"), Interval::Hour},       {QStringLiteral("hour"), Interval::Hour},
        {QStringLiteral("n"), Interval::Minute},      {QStringLiteral("mi"), Interval::Minute},
        {QStringLiteral("minute"), Interval::Minute}, {QStringLiteral("s"), Interval::Second},
        {QStringLiteral("ss"), Interval::Second},     {QStringLiteral("second"), Interval::Second},
    };
    return table.value(text.trimmed().toLower(), Interval::None);
}

}  // namespace qel::sql::detail
