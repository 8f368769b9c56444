// Brings an archive table's structure in line with the live table before
// rows are copied: a table the archive lacks is made as the live one is, a
// missing column is added (nullable: the archive's older rows have no value
// for it), a column only the archive has is dropped when it holds no value and
// kept otherwise, and a column declared otherwise (a widened text) is noted:
// the archive file stores the values as they come. Nothing that holds data is
// ever dropped.
#pragma once

#include "components/dataserver/server/archive_link.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

namespace qel::admin::archive {

struct StructureChange {
    enum Kind {
        TableAdded,
        ColumnAdded,
        ColumnDropped,      // only the archive had it, empty
        ColumnKept,         // only the archive has it, and it holds values
        DeclarationDiffers, // declared otherwise live (a widened text, another type)
    };
    Kind kind = TableAdded;
    QString table;
    QString column;
    QString archiveDeclaration;
    QString liveDeclaration;
    friend bool operator==(const StructureChange&, const StructureChange&) = default;
};

// Checks one table (fix false: only compares) and answers what differs, or
// with fix what was changed. A table the live database lacks gives nothing.
// Failures throw qel::Error.
std::vector<StructureChange> checkTable(ds::archive::Link& link, const QString& table, bool fix);

// The archive's columns that the copies write: the live table's columns that
// the archive has too.
QStringList sharedColumns(ds::archive::Link& link, const QString& table);
// The same with their live declarations.
std::vector<ds::archive::DeclaredColumn> sharedDeclaredColumns(ds::archive::Link& link, const QString& table);

}  // namespace qel::admin::archive
