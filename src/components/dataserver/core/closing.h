// Closed periods: the business areas whose periods are closed (the option
// DateFixed/<area> of all users, a day number), their tables, and what a
// write of each table is checked against. A document of an area whose date
// (DocDate or DealDate, the old values and the new) lies before the area's
// closing date is closed: no user's save adds, changes or deletes it or its
// rows. Closing the accountancy ("Booking") closes every area up to its date.
// The databases hold the rule themselves (Dialect::closingTriggers), so every
// way of writing meets it; the suite's own work passes it through SystemWork
// (session.h). What is refused says so in the user's language with the date.
#pragma once

#include "components/dataserver/core/schema.h"

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

namespace qel::ds::closing {

// The option category of the closing dates.
inline QString category() { return QStringLiteral("DateFixed"); }
// The accountancy: its bookings (BBooking) and, by its date, every area.
inline QString bookingArea() { return QStringLiteral("Booking"); }
inline QString bookingTable() { return QStringLiteral("BBooking"); }
// The table that holds every document's shared part (its kind in RefType).
inline QString documentTable() { return QStringLiteral("GDocument"); }

struct Area {
    QString name;          // the option's name
    QStringList tables;    // the document tables of the area (RefType)
};
// The areas beside the accountancy, in the order a closing of the
// accountancy closes them.
const std::vector<Area>& areas();
// The area of a document table; "" when it belongs to none.
QString areaOfTable(const QString& table);

// What a write of a table is checked against.
struct Check {
    enum class Kind { None, Own, Rows };
    Kind kind = Kind::None;
    // Own: the row's own dates. area: the area of the table; "" for the
    // shared table, whose rows name their kind in RefType.
    QString area;
    // Rows: the rows of documents (or bookings): the head's table
    // (documentTable() or bookingTable()), the column holding its ID, and
    // the areas the heads can belong to.
    QString headTable;
    QString headColumn;
    QStringList headAreas;
};
// The check of a table of the schema. The links between documents (GDocRel)
// and rows deeper than a document's own are no part of it.
Check checkOf(const Table& table, const Schema& schema);

// The refusal a database raises: marker() + area, on a database server
// followed by ":" and the closing date as a day number.
inline QString marker() { return QStringLiteral("qel-closed:"); }
// The refusal in the user's language (3..8: English, Estonian, Russian,
// Latvian, Lithuanian, Finnish; English for any other), naming the date.
QString refusalText(int language, const QDate& closedBefore);

}  // namespace qel::ds::closing
