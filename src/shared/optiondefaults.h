// What an option nobody set stands at: one table of the options whose value
// when unset is not simply empty (or No for a yes/no option), read by the
// options dialog to show it and by every place that reads the option, so
// what the dialog shows is what the program uses.
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>

namespace qel::ds {
class QELConnect;
}

namespace qel::options {

// The default text of an option ("" for an option the table does not name).
// The category and name go without regard to case.
QString defaultOf(const QString& category, const QString& name);

// Whether an option holding a row's ID (a report of a document type) stands,
// when nobody set it, for the first row of its list: the rows of its table
// under its condition, in the order of the field shown, as the sales and
// purchase completion take them. Other ID options stand for no row then.
bool firstRowWhenUnset(const QString& category, const QString& name);

// The option as the user reads it (the user's own value over the database's),
// or its default when nobody set it. user 0: the database-wide value.
Variant read(ds::QELConnect& connection, int32_t user, const QString& category, const QString& name);

}  // namespace qel::options
