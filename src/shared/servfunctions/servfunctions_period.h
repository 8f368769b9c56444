// Closing an accounting period of one area of the business: the area's
// documents dated before the closing date are certified (after asking the
// user through the caller's callback object), the new fixed date of the
// area is stored and the stored balances are brought up to it. The module's
// texts (questions and reasons) come from data/texts/servfunc-texts.tsv.
#pragma once

#include "platform/object.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace qel::QELServFunctions {

// Ids of the module's texts.
namespace sftext {
constexpr int CertifyDocuments = 1;    // "Some %s documents before %s are not certified. Certify?"
constexpr int CertifyBookings = 2;     // "Some %s bookings before %s ..."
constexpr int ReservedDocuments = 3;   // "There are reserved documents in this period!"
constexpr int AreaAccountancy = 4;     // area names 4..10, in the form text 1 needs
constexpr int AreaStore = 5;
constexpr int AreaBank = 6;
constexpr int AreaCapitalAssets = 7;
constexpr int AreaPurchase = 8;
constexpr int AreaSales = 9;
constexpr int AreaWages = 10;
constexpr int AlreadyClosed = 11;      // "The period is already closed up to %s."
constexpr int EarlierDate = 12;        // "... closed up to %s; an earlier date (%s) cannot be closed."
constexpr int AccountancyClosed = 13;  // "The accountancy is closed up to %s; ... (%s) ..."
constexpr int UnknownArea = 14;        // "There is no period called %s to close."
constexpr int CannotMerge = 15;        // "The records cannot be merged"
constexpr int DifferentUnits = 16;
constexpr int DifferentTypes = 17;
constexpr int DifferentCategories = 18;
constexpr int RecordNotFound = 19;
constexpr int MustBeUnique = 20;
constexpr int CodeCaption = 21;
constexpr int DXCodeCaption = 22;
constexpr int IndexCaption = 23;
constexpr int Last = 23;
}  // namespace sftext

// A text of the module in a language (3 English, 4 Estonian, 6 Latvian,
// 8 Finnish; any other language and an empty cell give the English text),
// its "%s" places filled in order; values beyond the last place are
// appended. An id outside 1..sftext::Last gives "".
QString GetText(int id, const QStringList& values, int language);
// The same in the program's current language.
QString GetText(int id, const QStringList& values = {});

// The module's entry for functions run by name with a parameters object:
// "ClosePeriod" (any letter case) answers ClosePeriod(params) as a Boolean;
// any other command Empty. Never raises.
Variant CallFunction(const QString& command, const ObjectPtr& params);

// Closes the period of the area "SystemName" at "CloseDate" (parameters
// "QELConnect" = the connection, "CallBack" = the callback object with
// MsgBox and Notify). Areas: Booking (first closes every other area whose
// fixed date lies before the closing date, in the order Store, Bank,
// Purchase, Sales, CapitalAssets, BookingOrder, Wages, each on its own,
// stopping at the first that does not close; then the bookings), Store,
// Bank, Purchase, Sales, CapitalAssets, BookingOrder, Wages. True when
// the area was closed. False when it was not: the user answered no, the
// period holds reserved documents, the area is already closed up to that
// date or beyond (a period is never closed twice nor at an earlier date
// than before, and never before the accountancy's fixed date), or a step
// failed; each area's closing is one transaction, so nothing of a closing
// that does not end is kept. The reason, in the user's language, is the
// parameters' item "ErrText" and is shown through the callback.
bool ClosePeriod(const ObjectPtr& params);

// The fixed date of an area (the option DateFixed/<area>, a day number; 0
// when the area was never closed).
double FixedDate(const ObjectPtr& connection, const QString& area);

// The latest DocDate before the date in a table; Null when no row is
// earlier; 0 on any error (a table the catalogue does not know included).
Variant LastDocDateBefore(const ObjectPtr& connection, const Variant& date, const QString& table);

}  // namespace qel::QELServFunctions
