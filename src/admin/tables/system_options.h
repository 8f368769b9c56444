// The system options the options page shows: the definition rows (a data
// file with a kinds column, so each database kind gets its own rows), the
// sheet's editor kind of a row's type, the value a date row shows, and the
// save of the changed values in one transaction of the connection.
#pragma once

#include <QtCore/QDate>
#include <QtCore/QString>

#include <vector>

namespace qel::ds {
class QELConnect;
}

namespace qel::admin::sysoptions {

struct Definition {
    QString category;
    QString name;
    QString type;    // Date, Boolean, Folder, ID, Field or "" (free text)
    QString table;   // ID and Field: the table of the choices
    QString field;   // ID and Field: the column shown and ordered by
    bool readOnly = false;
};

// The rows of the built-in table for the database kind (1 a file, 2 a server).
const std::vector<Definition>& forKind(int kind);
// The rows of a table text for the kind; a row that cannot be read is left out.
std::vector<Definition> parse(const QString& text, int kind);
// Whether a kinds cell ("*", "1", "2", "!1") holds the kind.
bool presentFor(const QString& kinds, int kind);

// The property sheet's editor kind of the row (propkind::).
int sheetKind(const Definition& def);
bool isLookup(const Definition& def);

// A stored date: a day number (days since 1899-12-30) or a text beginning
// "yyyy-mm-dd"; an invalid date for anything else, 0 included.
QDate storedDate(const QString& stored);
// What a date row shows: a stored day number (days since 1899-12-30) or a
// stored date as "yyyy-mm-dd"; any other text as it is stored.
QString dateShown(const QString& stored);

struct Change {
    QString category;
    QString name;
    QString value;
};

// Writes the changed values for all users (user 0) and, when costs are not
// counted by store (CostCounting/CostByStore not true), drops the store
// balances whose four amounts are all 0. One transaction: a failure of any
// step undoes all of it and reaches the caller.
void save(ds::QELConnect& connection, const std::vector<Change>& changes);

}  // namespace qel::admin::sysoptions
