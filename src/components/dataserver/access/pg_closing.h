// Closed periods on a database server (database kind 2): the owner's
// functions that the closing triggers (PgDialect::closingTriggers) call, and
// the mark of the suite's own work. Internal to the library.
//   qel_closing_area(kind)         the area of a document kind (RefType)
//   qel_closing_day(area)          the area's closing date as a day number,
//                                  the accountancy's counting too (Null: none)
//   qel_closing_dates(area, d1, d2) the refusal when a date lies before it
//   qel_closing_document(id)        the same for a document by its shared part
//   qel_closing_booking(id)         the same for a booking
//   qel_closing_free(invoker)      whether a write passes: the invoker is the
//                                  owner, or the transaction is marked
//   qel_system_work(on)            marks this transaction as the suite's own
//                                  work, or takes the mark away; for
//                                  administrators of the database only
// The marks are rows of qel_system_work (the session's process and the
// transaction's ID), which only the owner writes: a mark never outlives its
// transaction, and a rolled-back one goes with it.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace qel::ds {

class Session;

namespace pg {

// The statements that make the table and the functions (run as the owner).
QStringList closingFunctions(Session& s);
// The signatures the users' role may execute.
QStringList closingSignatures();

}  // namespace pg
}  // namespace qel::ds
