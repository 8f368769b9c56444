// The user fields and links of a table as the tables page and the
// user-fields dialog show them: which columns are listed (a "U_" or "I_"
// column that is neither dropped nor of the schema), the caption of a field
// (its "UserFields" row, else its name without "U_"), the target of a link
// (its "UserLinks" row, "L_" before the name on a document table) and the
// table's summary ("Color, ->Projects").
#pragma once

#include "components/dataserver/schema/user_fields.h"

#include <QtCore/QString>

#include <functional>
#include <vector>

namespace qel::admin::tables {

namespace ufd = ds::userfields;

// Reads an option row of user 0: category, name, the value when the row is missing.
using OptionReader = std::function<QString(const QString& category, const QString& name, const QString& fallback)>;
// The display name of a table's internal name.
using DisplayName = std::function<QString(const QString& table)>;

bool listable(const ufd::FieldDescriptor& f);

}  // namespace qel::admin::tables

namespace qel::ds {
class QELServ;
}

namespace qel::admin::tables {

// The display name of a table in the user's language (the program's one caption of a table).
QString shownName(ds::QELServ& server, const QString& table);

// The caption of a user field; the internal name of a link's target (trimmed, empty for none).
QString fieldCaption(const QString& table, const QString& field, const OptionReader& read);
QString linkTarget(const QString& table, const QString& field, bool documentTable, const OptionReader& read);

// The element of one listed column in a summary: a field's caption, "->"
// and the display name of a link's target (empty for a link without one).
QString summaryElement(const QString& table, const ufd::FieldDescriptor& f, bool documentTable,
                       const OptionReader& read, const DisplayName& display);

// The summary of the listed columns in descriptor order, joined by ", ".
QString fieldSummary(const ufd::TableDescriptor& d, bool documentTable, const OptionReader& read,
                     const DisplayName& display);

}  // namespace qel::admin::tables
