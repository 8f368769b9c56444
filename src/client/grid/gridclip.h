// Copying grid rows and pasting them: the rows go to the clipboard as
// tab-separated text for other programs (a header of captions over exactly
// the columns whose values follow) and as a section bag in the program's own
// format, which names the database the rows came from by its identity (a
// digest of the database's kind and location), so that link keys are only
// ever pasted into the database they belong to.
#pragma once

#include "components/dataserver/server/params.h"
#include "platform/variant.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

class QMimeData;

namespace qel::grid::clip {

// The clipboard format of copied rows.
inline const QString MimeType = QStringLiteral("application/x-qel-rows");

struct Column {
    QString caption;
    QString field;      // the value copied
    QString keyField;   // what a paste writes (a link's ID field, else the field)
    bool stored = true; // false: shown only (a display script, an expression)
};

// Whether a column's values are copied at all (not the row's own ID,
// SortNo and SYS_FLAGS).
bool copiesValues(const QString& field);

struct CopiedRows {
    QString dbName;       // the database's display name
    QString dbIdentity;   // databaseIdentity()
    QString table;
    std::vector<Column> columns;
    // Per row: the field's value and the key field's value, by column.
    std::vector<std::vector<Variant>> values;
    std::vector<std::vector<Variant>> keys;
};

// The identity of a database: a digest of its kind and location (the
// location itself never goes to the clipboard).
QString databaseIdentity(int dbKind, const QString& location);
// The tab-separated text: captions, then one line per row, CR LF after each line.
QString copyText(const CopiedRows& rows);
// The section bag: "General" (DB, DBIdentity, Table, Rows) and "Row1".. with
// the stored columns' values under their field and key field.
ds::ParamsPtr copyParams(const CopiedRows& rows);
// Both forms for the clipboard.
QMimeData* mimeData(const CopiedRows& rows);
// The bag of copied rows on the clipboard data; nullptr when none.
ds::ParamsPtr pastedParams(const QMimeData* data);
// Whether the copied rows come from the database of that identity.
bool fromDatabase(const ds::ParamsPtr& params, const QString& identity);
// The number of copied rows (0 when the bag has no "General" section).
int rowCount(const ds::ParamsPtr& params);

// Tab-separated text of another program (a spreadsheet) as lines of cells:
// CR LF, LF or CR between lines, a tab between cells, the last line break
// ending the last line; a cell in double quotes may hold tabs, line breaks
// and doubled quotes.
std::vector<QStringList> parseText(const QString& text);

}  // namespace qel::grid::clip
