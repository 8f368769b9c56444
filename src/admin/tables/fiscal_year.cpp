/*
 * Fiscal years are kept as boundary days, each the last day of a year, and dates go to the data
 * server as day numbers or as month-first literals. changeNextYear and openNewYear work inside
 * inTransaction, so a step that throws takes the earlier ones with it. newYearRefusal and
 * documentsAfter only read and leave the decision to the caller; openNewYear does not call them.
 * It closes the bookings through closePeriod first, then adds the boundary, then has the document
 * series changed.
 */
#include "admin/tables/fiscal_year.h"

#include "components/dataserver/server/in_transaction.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/registry_names.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/server/server.h"
#include "platform/error.h"
#include "admin/shell/admin_questions.h"
#include "shared/datetyping.h"
#include "shared/questioncallback.h"
#include "shared/servfunctions/servfunctions_period.h"

#include <QtCore/QRegularExpression>

#include <cmath>

namespace qel::admin::fiscal {

namespace {

// Day 0 is 1899-12-30, so 1900-01-01 gives 2 and 2024-01-01 gives 45292. The stored DateFixed and
// LastSync options are compared in this form.
int32_t dayNumberOf(const QDate& date)
{
    return int32_t(QDate(1899, 12, 30).daysTo(date));
}

// The first cell of the first row is the count; a result without rows or cells gives 0. A failing
// query is not caught here, which newYearRefusal uses to notice that no amortisation can be read.
int64_t count(ds::QELConnect& c, const QString& sql)
{
    const ds::RowSet rows = c.readSql(sql);
    return rows.rows.empty() || rows.rows[0].empty() ? 0 : int64_t(rows.rows[0][0].toDouble());
}

// The boundaries, newest first, with their IDs.
struct Boundary {
    int32_t id = 0;
    QDate day;
};

// Rows without a date are left out. The order carries meaning for changeNextYear: index 0 is the
// end of the next year, 1 the day before its begin, 2 the day before the preceding year begins.
std::vector<Boundary> boundaries(ds::QELConnect& c)
{
    ds::ReadRequest request;
    request.source = QStringLiteral("BRAccountingYear");
    request.fields = QStringList{QStringLiteral("ID"), QStringLiteral("AccYearBegin")};
    request.order = QStringLiteral("AccYearBegin DESC");
    std::vector<Boundary> list;
    for (const std::vector<Variant>& row : c.readRows(request).rows)
        if (row.size() > 1 && !row[1].isNull())
            list.push_back({row[0].toLongOr(0), dateTimeFromDate(row[1].toDate()).date()});
    return list;
}

// Whether the database keeps rows of the type (a type the catalogue names
// may have no table in this database).
bool kept(ds::QELConnect& c, const QString& type)
{
    try {
        ds::ReadRequest request;
        request.source = type;
        request.fields = QStringList{QStringLiteral("ID")};
        request.limit = 1;
        // The rows are not looked at: an empty table counts as kept, and any Error of the read as
        // not kept.
        c.readRows(request);
        return true;
    } catch (const Error&) {
        return false;
    }
}

// A closing of bookings refused inside the new year's transaction: the whole
// step is rolled back.
struct NewYearRefused {};

// Whatever the column's name suggests, the day passed is a year's last day: callers give a begin
// less one day, or an end.
void addBoundary(ds::QELConnect& c, const QDate& day)
{
    c.insertRow(QStringLiteral("BRAccountingYear"), {QStringLiteral("AccYearBegin")},
                {Variant::fromDate(double(dayNumberOf(day)))});
}

}  // namespace

QDate parseDate(const QString& text)
{
    const QString t = text.trimmed();
    static const QRegularExpression separators(QStringLiteral("[-./]"));
    // This only counts the parts, so mixed separators as in "1-2.2024" pass; which part is the day
    // and which the month is left to the pattern.
    if (t.split(separators).size() != 3)
        return QDate();
    const std::optional<QDateTime> parsed = DatePattern::current().parse(t);
    return parsed ? parsed->date() : QDate();
}

QString literal(const QDate& date)
{
    // Month first, whatever date pattern the program uses: 31 March 2024 gives #3/31/2024#.
    return QStringLiteral("#%1/%2/%3#").arg(date.month()).arg(date.day()).arg(date.year());
}

bool changeNextYear(ds::QELConnect& c, const QDate& begin, const QDate& end)
{
    if (!begin.isValid() || !end.isValid() || end <= begin)
        return false;
    bool written = false;
    inTransaction(c, [&] {
        // Example: with the boundaries 2024-12-31, 2023-12-31 and 2022-12-31, a begin of
        // 2024-04-01 and an end of 2025-03-31 replace the first two by 2024-03-31 and 2025-03-31.
        // A begin of 2023-01-01 is refused, because the day before it equals the third boundary.
        const std::vector<Boundary> list = boundaries(c);
        // The year before the next one must keep at least a day.
        if (list.size() > 2 && begin.addDays(-1) <= list[2].day)
            return;
        // The loop also stops at the list's end, so with one boundary or none it deletes what
        // there is and two are still added.
        for (std::size_t i = 0; i < list.size() && i < 2; ++i)
            c.deleteRow(QStringLiteral("BRAccountingYear"), list[i].id);
        addBoundary(c, begin.addDays(-1));
        addBoundary(c, end);
        written = true;
    });
    return written;
}

int newYearRefusal(ds::QELServ& server, const QDate& nextBegin, const QDate& today)
{
    const auto c = server.Connection();
    // The checks run in a fixed order and the first that applies gives the number. The archive
    // matters only when a path is set; a missing LastSync reads as day 0 and so counts as not
    // synchronised.
    if (!c->ReadOption(0, QStringLiteral("Database"), QStringLiteral("ArchivePath"), Variant(QString())).toText().isEmpty()
        && c->ReadOption(0, QStringLiteral("Archive"), QStringLiteral("LastSync"), Variant(int32_t(0))).toLongOr(0)
               < dayNumberOf(today))
        return 196;
    const QString upTo = literal(nextBegin.addDays(-1));
    const Variant booking = server.GetProp(ds::serverprop::UseBooking);
    if (!booking.isNull() && booking.isTrue() && unbookedUpTo(*c, nextBegin.addDays(-1)) > 0)
        return 189;
    if (count(*c, QStringLiteral("SELECT COUNT(*) AS C FROM VDVoucher WHERE DocState IN ('H','P') AND DealDate<=") + upTo) > 0)
        return 190;
    // Capital assets need their amortisation up to the year's end; where the
    // database keeps no amortisation, every earlier asset document lacks it.
    if (kept(*c, QStringLiteral("CADocument"))) {
        const QString assets = QStringLiteral("SELECT COUNT(*) AS C FROM CADocument WHERE DocDate<") + upTo;
        int64_t lacking = 0;
        try {
            // The subquery is not tied to a single asset document: one amortisation dated on or
            // after the day brings the count to 0.
            lacking = count(*c, assets + QStringLiteral(" AND NOT EXISTS (SELECT * FROM CDAmortizing WHERE DocDate>=")
                                    + upTo + QStringLiteral(")"));
        } catch (const Error&) {
            lacking = count(*c, assets);
        }
        if (lacking > 0)
            return 191;
    }
    return 0;
}

int64_t documentsAfter(ds::QELConnect& c, const QDate& newEnd)
{
    // A document dated on newEnd itself is not counted.
    return count(c, QStringLiteral("SELECT COUNT(*) AS C FROM GDocument WHERE DealDate>") + literal(newEnd));
}

int64_t unbookedUpTo(ds::QELConnect& c, const QDate& day)
{
    // The day itself is included, so callers pass the last day of the year to be closed.
    return count(c, QStringLiteral("SELECT COUNT(*) AS C FROM GDocument WHERE BookState NOT IN ('OK','NE') AND DealDate<=")
                        + literal(day));
}

bool openNewYear(ds::QELServ& server, const FiscalYears& years, const QDate& newEnd, QString& reason)
{
    const auto c = server.Connection();
    if (!years.nextBegin.isValid() || !years.nextEnd.isValid() || newEnd <= years.nextEnd)
        ds::fail(ds::err::BadArgument, QStringLiteral("the new fiscal year must end after the next one"));
    try {
        inTransaction(*c, [&] {
            // The unclosed year's bookings are closed before it leaves the
            // frame; a refusal undoes every area that closed on the way.
            if (years.unclosedEnd.isValid()) {
                // Both the comparison and the closing use the day after the year's end: for a year
                // ending 2023-12-31 (45291) a DateFixed of 45292 or later skips the step.
                const int32_t fixed = c->ReadOption(0, QStringLiteral("DateFixed"), QStringLiteral("Booking"),
                                                    Variant(int32_t(0)))
                                          .toLongOr(0);
                // closePeriod may ask the user while this transaction is open.
                if (fixed < dayNumberOf(years.unclosedEnd) + 1
                    && !closePeriod(server, years.unclosedEnd.addDays(1), QStringLiteral("Booking"), reason))
                    throw NewYearRefused();
            }
            addBoundary(*c, newEnd);
            ds::ParamsPtr params = server.NewParams();
            // The range covers two years, from the begin of the next year to the end of the new
            // one.
            params->setItem(QStringLiteral("BeginDate"), Variant::fromDate(double(dayNumberOf(years.nextBegin))));
            params->setItem(QStringLiteral("EndDate"), Variant::fromDate(double(dayNumberOf(newEnd))));
            const ObjectPtr series = server.NewRecords(QStringLiteral("GRDocSeries"));
            if (!series)
                ds::fail(ds::err::UnknownObjectType, QStringLiteral("GRDocSeries"));
            series->call(QStringLiteral("Execute"), {Variant(std::static_pointer_cast<Object>(params)),
                                                     Variant(QStringLiteral("ChangeFiscalYear"))});
        });
    } catch (const NewYearRefused&) {
        return false;
    }
    // Reached only after the transaction went through; a refusal returns earlier and a failure
    // leaves by its exception.
    server.SetProp(ds::serverprop::ReloadOptions, Variant(true));
    return true;
}

bool closePeriod(ds::QELServ& server, const QDate& day, const QString& area, QString& reason)
{
    ds::ParamsPtr params = server.NewParams();
    const auto callback = std::make_shared<QuestionCallback>(
        [](const QString& prompt, int32_t style, const QString& title) { return ask(prompt, style, title); });
    params->setItem(QStringLiteral("CloseDate"), Variant::fromDate(double(dayNumberOf(day))));
    params->setItem(QStringLiteral("SystemName"), Variant(area));
    params->setItem(QStringLiteral("QELConnect"), Variant(std::static_pointer_cast<Object>(server.Connection())));
    params->setItem(QStringLiteral("CallBack"), Variant(std::static_pointer_cast<Object>(callback)));
    // The parameters serve both ways: the function reads its input from them, and the error text
    // is taken from them afterwards. On success reason stays untouched.
    const bool closed = QELServFunctions::ClosePeriod(std::static_pointer_cast<Object>(params));
    // What the callback showed (a refusal) is not told again; a failure it
    // did not show is the reason.
    if (!closed) {
        reason = params->Item(QStringLiteral("ErrText")).toText();
        if (callback->asked().contains(reason))
            reason.clear();
    }
    return closed;
}

}  // namespace qel::admin::fiscal
