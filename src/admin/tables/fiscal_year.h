// The fiscal years and period closing of the options page's dates frame:
// dates typed in the program's pattern, the change of the next year's dates,
// the checks before a new year, the new year itself (the closing of
// bookings it needs, its boundary, the document series) in one transaction,
// and the closing of one area's period through the server function
// ClosePeriod. Counts use the suite's date literals, which the data server
// binds as parameters.
#pragma once

#include "admin/tables/dates_frame.h"

#include <QtCore/QDate>
#include <QtCore/QString>

#include <cstdint>

namespace qel::ds {
class QELConnect;
class QELServ;
}

namespace qel::admin::fiscal {

// A date typed as three numbers (separated by "-", "." or "/") in the
// program's date pattern; an invalid date for any other text ("2010",
// "31.12", words).
QDate parseDate(const QString& text);
// The suite's SQL literal of a date (#m/d/yyyy#).
QString literal(const QDate& date);

// The dates of the next year written: its two boundaries replaced (the
// first two of an empty table made). False, with nothing written, when the
// begin would not come after the unclosed year's begin or the end is not
// after the begin. One transaction; a failure reaches the caller.
bool changeNextYear(ds::QELConnect& c, const QDate& begin, const QDate& end);

// Why the next year cannot be closed (the new year opened) up to the day
// before its begin: 196 the archive is not synchronised today, 189 documents
// not booked (only where the server books documents), 190 half-done or
// exported payments, 191 capital assets without their amortisation; 0 when
// nothing stands in the way.
int newYearRefusal(ds::QELServ& server, const QDate& nextBegin, const QDate& today);
// Documents dated after the new end, whose numbers the new series give
// again (question 188).
int64_t documentsAfter(ds::QELConnect& c, const QDate& newEnd);
// Unbooked documents up to the day (the closing of bookings refused, 189).
int64_t unbookedUpTo(ds::QELConnect& c, const QDate& day);

// The new fiscal year after the next one's end, up to newEnd, in one
// transaction: the bookings closed up to the unclosed year's end when they
// are not yet, the boundary, and the document series of the new year
// (ChangeFiscalYear). False when the closing of bookings was refused or the
// user answered No to its question (nothing kept, the areas it closed on the
// way included), with the reason when one is left to tell; a failure reaches
// the caller (nothing kept).
bool openNewYear(ds::QELServ& server, const FiscalYears& years, const QDate& newEnd, QString& reason);

// The period of an area (DateFixed/<area>) closed up to the day through
// ClosePeriod, whose questions (certify the documents before the day? Yes
// certifies and closes, No leaves everything as it was) and refusals go to
// the program's message box; false when it did not close, with the reason
// when a failure was not shown yet.
bool closePeriod(ds::QELServ& server, const QDate& day, const QString& area, QString& reason);

}  // namespace qel::admin::fiscal
