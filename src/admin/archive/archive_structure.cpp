/*
 * Compares a table's declared columns on the live and the archive side, both read through the
 * Link, and alters the archive's where asked. checkTable walks the live columns for what the
 * archive lacks, then the archive's for what the live table lacks, recording each finding even
 * when fix is false. The shared-column functions read both sides anew, so they include a column
 * checkTable added only when called after it.
 */
#include "admin/archive/archive_structure.h"

#include "components/dataserver/server/archive_link.h"

#include <QtCore/QHash>

#include <algorithm>

namespace qel::admin::archive {

namespace {

using ds::archive::DeclaredColumn;

// The map points into the caller's vector, which must outlive it unchanged. Folded names let
// "Name" match "NAME".
QHash<QString, const DeclaredColumn*> byName(const std::vector<DeclaredColumn>& columns)
{
    QHash<QString, const DeclaredColumn*> out;
    for (const DeclaredColumn& c : columns)
        out.insert(c.name.toCaseFolded(), &c);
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
            link.addArchiveTable(table);
            link.archiveStructureChanged();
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
                link.addArchiveColumn(table, c);
        } else if (a->type.compare(c.type, Qt::CaseInsensitive) != 0) {
            // Noted only, even with fix: a text of 40 archived and 60 live stays 40 in the
            // archive.
            out.push_back({StructureChange::DeclarationDiffers, table, c.name, a->type, c.type});
        }
    }
    for (const DeclaredColumn& a : *archived) {
        if (liveByName.contains(a.name.toCaseFolded()))
            continue;
        // Asked without fix too, so that a mere comparison already tells a kept column from a
        // dropped one.
        if (link.archiveHolds(table, a.name)) {
            out.push_back({StructureChange::ColumnKept, table, a.name, a.type, {}});
            continue;
        }
        out.push_back({StructureChange::ColumnDropped, table, a.name, a.type, {}});
        if (fix)
            link.dropArchiveColumn(table, a.name);
    }
    // The foreign tables on a server follow the archive's new structure.
    if (fix && std::any_of(out.begin(), out.end(), [](const StructureChange& c) {
            // Kept columns and differing declarations alter nothing, so they alone need no
            // refresh.
            return c.kind == StructureChange::TableAdded || c.kind == StructureChange::ColumnAdded
                   || c.kind == StructureChange::ColumnDropped;
        }))
        link.archiveStructureChanged();
    return out;
}

QStringList sharedColumns(ds::archive::Link& link, const QString& table)
{
    QStringList out;
    for (const DeclaredColumn& c : sharedDeclaredColumns(link, table))
        out << c.name;
    return out;
}

std::vector<ds::archive::DeclaredColumn> sharedDeclaredColumns(ds::archive::Link& link, const QString& table)
{
    std::vector<DeclaredColumn> out;
    const auto live = link.liveColumns(table);
    const auto archived = link.archiveColumns(table);
    if (!live || !archived)
        return out;
    const auto archiveByName = byName(*archived);
    // Live order and spelling win: live ID, Name, Note against archived NAME, ID gives ID, Name.
    for (const DeclaredColumn& c : *live)
        if (archiveByName.contains(c.name.toCaseFolded()))
            out.push_back(c);
    return out;
}

}  // namespace qel::admin::archive
