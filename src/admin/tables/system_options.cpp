/*
 * A tab-separated resource is read into option definitions, one list for SQLite and one for the
 * server database, and stored values are translated for the sheet and written back. forKind reads
 * and parses once and hands out the lists; sheetKind and dateShown decide how the options page
 * shows a row. save writes the page's changes and follows them with a cleanup in the same
 * transaction.
 */
#include "admin/tables/system_options.h"

#include "components/dataserver/server/in_transaction.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/server/connection.h"
#include "platform/variant.h"
#include "shared/propsheet.h"

#include <QtCore/QDate>
#include <QtCore/QFile>
#include <QtCore/QStringList>

namespace qel::admin::sysoptions {

namespace {

// "-" marks an empty cell in the table, so an option without a lookup gets an empty table and
// field.
QString cell(const QString& text)
{
    const QString t = text.trimmed();
    return t == QLatin1String("-") ? QString() : t;
}

bool typeIs(const Definition& def, const char* type)
{
    return def.type.compare(QLatin1String(type), Qt::CaseInsensitive) == 0;
}

}  // namespace

// "*" fits every kind, "!2" every kind but 2, and "2" only kind 2.
bool presentFor(const QString& kinds, int kind)
{
    const QString k = kinds.trimmed();
    if (k == QLatin1String("*"))
        return true;
    if (k.startsWith(QLatin1Char('!')))
        return k.mid(1).toInt() != kind;
    return k.toInt() == kind;
}

std::vector<Definition> parse(const QString& text, int kind)
{
    std::vector<Definition> rows;
    bool header = true;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Skipped before the header test, so comments may stand above the column names.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (header) {   // the column names
            header = false;
            continue;
        }
        const QStringList cells = line.split(QLatin1Char('\t'));
        // The kinds stand in the seventh cell, so a shorter line cannot be judged and is dropped,
        // as is one without a category.
        if (cells.size() < 7 || cell(cells[0]).isEmpty() || !presentFor(cells[6], kind))
            continue;
        // A cell "A,B" gives two definitions that share all other cells. The order of the file is
        // kept, and the options page relies on it for its headings.
        for (const QString& name : cells[1].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            Definition d;
            d.category = cell(cells[0]);
            d.name = name.trimmed();
            d.type = cell(cells[2]);
            d.table = cell(cells[3]);
            d.field = cell(cells[4]);
            d.readOnly = cells[5].trimmed().compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
            rows.push_back(d);
        }
    }
    return rows;
}

const std::vector<Definition>& forKind(int kind)
{
    // The text is declared before the two lists because they are parsed from it. If the resource
    // cannot be opened, both lists are empty.
    static const QString text = [] {
        QFile file(QStringLiteral(":/admin/system-options.tsv"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    static const std::vector<Definition> file = parse(text, ds::dbkind::SQLite);
    static const std::vector<Definition> server = parse(text, ds::dbkind::PostgreSQL);
    // Any kind other than SQLite gets the server list.
    return kind == ds::dbkind::SQLite ? file : server;
}

bool isLookup(const Definition& def)
{
    return typeIs(def, "ID") || typeIs(def, "Field");
}

int sheetKind(const Definition& def)
{
    if (typeIs(def, "Date"))
        return propkind::Date;
    if (typeIs(def, "Boolean"))
        return propkind::YesNo;
    if (isLookup(def))
        return propkind::List;
    return propkind::Text;   // Folder and free text are typed
}

QDate storedDate(const QString& stored)
{
    const QString t = stored.trimmed();
    bool whole = false;
    const qlonglong day = t.toLongLong(&whole);
    // Whole numbers from 1 to 2958465 are day numbers; 0, negative and larger ones give an invalid
    // date.
    if (whole)
        return day > 0 && day < 2958466 ? QDate(1899, 12, 30).addDays(day) : QDate();   // up to 9999-12-31
    // Ten characters hold the ISO date, so a time behind it is ignored: "2024-01-01 00:00" gives
    // 2024-01-01.
    return QDate::fromString(t.left(10), Qt::ISODate);
}

QString dateShown(const QString& stored)
{
    const QDate date = storedDate(stored);
    if (date.isValid())
        return date.toString(Qt::ISODate);
    bool whole = false;
    stored.trimmed().toLongLong(&whole);
    // A whole number outside the range shows as empty, but other text such as "soon" comes back
    // unchanged, and the options page then makes it a text row.
    return whole ? QString() : stored;   // day 0: none
}

void save(ds::QELConnect& connection, const std::vector<Change>& changes)
{
    inTransaction(connection, [&] {
        for (const Change& c : changes)
            connection.WriteOption(0, c.category, c.name, Variant(c.value));
        // Balances by store are kept only while costs are counted by store;
        // rows that still hold an amount are never dropped.
        const Variant byStore = connection.ReadOption(0, QStringLiteral("CostCounting"), QStringLiteral("CostByStore"),
                                                      Variant(int32_t(0)));
        const std::optional<bool> on = propvalue::truth(byStore.toText());
        if (!on.value_or(false))
            connection.Execute(QStringLiteral("DELETE FROM DCurBalanceStore WHERE Quantity=0 AND RQuantity=0 "
                                              "AND AmountBase=0 AND AmountRef=0"),
                               4);
    });
}

}  // namespace qel::admin::sysoptions
