// What the synchronisation does with each table of the schema, read from the
// schema's own marks and links, never from table names: documents are the
// tables whose IDs come from a shared table ("idfrom"), that shared table, and
// every table their owned rows ("rows" links) reach at any depth; the
// server's bookkeeping ("work") stays apart. A few system tables keep what
// the archive holds of its own (the archive's users, its backups, its own
// options).
#pragma once

#include "components/dataserver/core/schema.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

namespace qel::admin::archive {

enum class SyncMode {
    Skip,         // not copied (the server's bookkeeping, the archive's own records)
    Mirror,       // new and changed rows copied; rows only the archive has stay
    AddMissing,   // only rows whose key the archive lacks are copied (append-only logs, users)
};

struct Head {
    QString table;    // the owning table (a document's rows: the shared document table)
    QString column;   // the column of the rows table that holds the head's key
};

struct TablePlan {
    QString table;
    QString key;
    SyncMode mode = SyncMode::Mirror;
    bool document = false;         // part of the documents (shared table, document table or their rows)
    std::vector<Head> heads;       // owned rows of a document: their heads, a row deleted live goes when its head lives
    QStringList documentRefs;      // columns referring to a document: copied only once that document is archived
    bool ownOptions = false;       // the options: those the archive keeps of its own are neither compared nor copied
    QStringList codeColumns;       // a register's codes, made unique in the archive's old rows
};

struct Plan {
    QString documentTable;         // the shared document table (GDocument)
    std::vector<TablePlan> tables; // in copying order: the shared document table first
    const TablePlan* find(const QString& table) const;
};

Plan planFor(const ds::Schema& schema);

// The options the archive keeps of its own (its last backup, its location,
// its mark, its last changes): a condition over QELOption (under the alias)
// that is true for every other option.
QString sharedOptionsCondition(const QString& alias);  // no alias: the bare columns

}  // namespace qel::admin::archive
