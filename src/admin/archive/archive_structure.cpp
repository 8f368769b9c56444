#include "admin/archive/archive_structure.h"

#include "components/dataserver/server/archive_link.h"

#include <QtCore/QHash>

namespace qel::admin::archive {

namespace {

using ds::archive::DeclaredColumn;

QHash<QString, const DeclaredColumn*> byName(const std::vector<DeclaredColumn>& columns)
{
    QHash<QString, const DeclaredColumn*> out;
    for (const DeclaredColumn& c : columns)
        out.insert(c.name.toCaseFolded(), &c);
    return out;
}

bool holdsValues(ds::archive::Link& link, const QString& table, const QString& column)
{
    return !link.query(QStringLiteral("SELECT 1 FROM %1 WHERE %2 IS NOT NULL LIMIT 1")
                           .arg(link.archived(table), link.quote(column)))
                .empty();
}

// The archive's indexes over a column (SQLite drops no column an index uses).
QStringList indexesOver(ds::archive::Link& link, const QString& table, const QString& column)
{
    const ds::ResultSet rs = link.query(
        QStringLiteral("SELECT DISTINCT il.name FROM pragma_index_list(?, ?) il, pragma_index_info(il.name, ?) ii "
                       "WHERE ii.name = ? COLLATE NOCASE AND il.origin = 'c'"),
        {QVariant(table), QVariant(ds::archive::schemaName()), QVariant(ds::archive::schemaName()), QVariant(column)});
    QStringList out;
    for (const auto& row : rs.rows)
        out << row[0].toString();
    return out;
}

}  // namespace

std::vector<StructureChange> checkTable(ds::archive::Link& link, const QString& table, bool fix)
{
    std::vector<StructureChange> out;
    const auto live = link.liveColumns(table);
    if (!live)
        return out;
    const auto archived = link.archiveColumns(table);
    if (!archived) {
        out.push_back({StructureChange::TableAdded, table, {}, {}, {}});
        if (fix) {
            for (const QString& sql : link.liveDefinitions(QStringLiteral("table"), table))
                link.exec(sql);
            for (const QString& sql : link.liveDefinitions(QStringLiteral("index"), table))
                link.exec(sql);
        }
        return out;
    }
    const auto archiveByName = byName(*archived);
    const auto liveByName = byName(*live);
    for (const DeclaredColumn& c : *live) {
        const DeclaredColumn* a = archiveByName.value(c.name.toCaseFolded());
        if (!a) {
            out.push_back({StructureChange::ColumnAdded, table, c.name, {}, c.type});
            if (fix)
                link.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                              .arg(link.archived(table), link.quote(c.name), c.type));
        } else if (a->type.compare(c.type, Qt::CaseInsensitive) != 0) {
            out.push_back({StructureChange::DeclarationDiffers, table, c.name, a->type, c.type});
        }
    }
    for (const DeclaredColumn& a : *archived) {
        if (liveByName.contains(a.name.toCaseFolded()))
            continue;
        if (holdsValues(link, table, a.name)) {
            out.push_back({StructureChange::ColumnKept, table, a.name, a.type, {}});
            continue;
        }
        out.push_back({StructureChange::ColumnDropped, table, a.name, a.type, {}});
        if (fix) {
            for (const QString& index : indexesOver(link, table, a.name))
                link.exec(QStringLiteral("DROP INDEX %1.%2").arg(link.quote(ds::archive::schemaName()), link.quote(index)));
            link.exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(link.archived(table), link.quote(a.name)));
        }
    }
    return out;
}

QStringList sharedColumns(ds::archive::Link& link, const QString& table)
{
    QStringList out;
    const auto live = link.liveColumns(table);
    const auto archived = link.archiveColumns(table);
    if (!live || !archived)
        return out;
    const auto archiveByName = byName(*archived);
    for (const ds::archive::DeclaredColumn& c : *live)
        if (archiveByName.contains(c.name.toCaseFolded()))
            out << c.name;
    return out;
}

}  // namespace qel::admin::archive
