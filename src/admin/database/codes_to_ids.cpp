/*
 * Replaces codes by row IDs in the arguments of stored conditions, table by table. needed decides
 * from two options whether there is work; convert asks it again, then runs convertTable over
 * kTables and sets the mark in the same transaction level. Looking up the IDs is left to
 * QELServFunctions::CodesToIDs, and convertTable only accepts or rejects its result.
 */
#include "admin/database/codes_to_ids.h"

#include "components/dataserver/server/in_transaction.h"

#include "components/dataserver/core/schema.h"
#include "components/dataserver/server/connection.h"
#include "platform/error.h"
#include "shared/servfunctions/servfunctions_params.h"

#include <QtCore/QSet>

namespace qel::admin::codestoids {

namespace {

struct ConditionTable {
    const char* table;
    const char* rowType;     // tells the linked table of a field path
    const char* listTable;   // for "IN QUERY"
};

const ConditionTable kTables[] = {
    {"BQListRow", "BBookingRow", "BQList"},         {"BQStatmCondition", "BBookingRow", "BQList"},
    {"WQListRow", "WDocumentRow", "WQList"},        {"WQListRow2", "WDocumentRow", "WQList"},
    {"WQStatmCondition", "WDocumentRow", "WQList"},
};

// A table of this database's structure that keeps conditions (Field,
// Condition, Argument); one without them holds none to convert.
bool keepsConditions(const QString& table)
{
    // The built-in structure is asked, not the database itself, so a table it does not know is
    // skipped without a query.
    const ds::Table* t = ds::Schema::builtIn()->table(table);
    return t && t->column(QStringLiteral("Field")) && t->column(QStringLiteral("Condition"))
           && t->column(QStringLiteral("Argument"));
}

void convertTable(ds::QELServ& server, ds::QELConnect& c, const ConditionTable& t)
{
    const QString table = QLatin1String(t.table);
    if (!keepsConditions(table))
        return;
    // The operator limits the linked code fields only; IN QUERY rows are taken whatever their
    // field.
    const ds::RowSet rows = c.readSql(
        QStringLiteral("SELECT ID, Field, Argument, Condition FROM ") + table
        + QStringLiteral(" WHERE (Condition IN ('=', '<>', 'IN', 'NOT IN') AND (Field LIKE '%.Code' OR Field LIKE "
                         "'%.DXCode')) OR Condition = 'IN QUERY'"));
    if (rows.rows.empty())
        return;
    // Made once per table and passed to each lookup, and not at all when no row matches.
    const ObjectPtr rowCache = server.NewRecords(QLatin1String(t.rowType));
    for (const auto& row : rows.rows) {
        const QString argument = row[2].toText();
        // A set, so that a code written twice counts once and one ID is enough for it.
        QSet<QString> codes;
        for (const QString& code : QELServFunctions::splitCodes(argument))
            if (!code.trimmed().isEmpty())
                codes.insert(code);
        if (codes.isEmpty())
            continue;
        const QString ids = QELServFunctions::CodesToIDs(row[1].toText(), row[3].toText(), argument, rowCache,
                                                         QLatin1String(t.listTable));
        // Every code must be found, or the condition would lose some.
        const qsizetype found = ids.isEmpty() ? 0 : ids.split(QLatin1Char(',')).size();
        // Two codes with the single ID 12 give 1 < 2, and the row keeps its codes. More IDs than
        // codes are accepted. An unchanged argument needs no write.
        if (found < codes.size() || ids == argument)
            continue;
        c.updateRow(table, row[0].toLong(), {QStringLiteral("Argument")}, {Variant(ids)});
    }
}

}  // namespace

bool needed(ds::QELServ& server)
{
    const auto c = server.Connection();
    if (c->ReadOption(0, QStringLiteral("QELQuery"), QStringLiteral("CodeToID"), Variant(0)).toLongOr(0) != 0)
        return false;
    // A missing date reads as 0 and so counts as old; a change on day 39009 itself no longer does.
    return c->ReadOption(0, QStringLiteral("DataBase"), QStringLiteral("LastStrucChange"), Variant(0)).toDouble()
           < Threshold;
}

bool convert(ds::QELServ& server)
{
    if (!needed(server))
        return false;
    const auto c = server.Connection();
    inTransaction(*c, [&] {
        for (const ConditionTable& t : kTables)
            convertTable(server, *c, t);
        // Set even when some rows kept their codes, so those are not tried again at the next
        // upgrade.
        c->WriteOption(0, QStringLiteral("QELQuery"), QStringLiteral("CodeToID"), Variant(int16_t(1)));
    });
    return true;
}

}  // namespace qel::admin::codestoids
