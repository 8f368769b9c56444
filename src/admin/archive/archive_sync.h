// Brings the archive up to date with the live database in one transaction
// over both: the archive's triggers are off while rows are copied (the
// copies carry the live rows as they are, with their own keys), each table's
// structure is brought in line (archive_structure.h), every new or changed
// live row replaces its archive copy, rows that only the archive has stay
// (older documents, registers the live database no longer has, with their
// codes made unique), a document's rows deleted live go from the archive
// too, a row referring to a document is copied only once the document is
// archived, and Archive/LastSync is written. The triggers are made again at
// the end. A failure or a cancel rolls everything back: both databases stay
// as they were and LastSync keeps its date.
#pragma once

#include "admin/archive/archive_structure.h"

#include <QtCore/QDate>
#include <QtCore/QString>

#include <cstdint>
#include <functional>

namespace qel::ds {
class Schema;
}

namespace qel::admin::archive {

// Told before each step (step of steps, the table at hand), and again with
// the same step between the slices of a table whose rows are all compared;
// false cancels.
using SyncProgress = std::function<bool(int step, int steps, const QString& table)>;

// A table whose rows are all compared (the first run, or a log that is not
// whole) is copied in slices of this many live rows by key, so the progress
// window paints and reads its Cancel between them.
constexpr int kSyncSliceRows = 2000;

struct SyncOutcome {
    // OutOfDate: the archive's structure version differs from the live
    // one's; it is brought up to date by opening it in this program.
    enum Result { Done, Cancelled, Failed, OutOfDate };
    Result result = Failed;
    QString error;                           // the database's message of a failure
    QString table;                           // the table at hand when it failed
    std::vector<StructureChange> structure;  // what the structure check found and did
    int64_t rowsWritten = 0;                 // archive rows written or deleted
};

SyncOutcome synchronise(ds::archive::Link& link, const ds::Schema& schema, const QDate& today,
                        const SyncProgress& progress = {});

// Writes a system option (user 0) of the live database inside the link's
// transaction, so it is kept only with the work it records.
void writeLiveOption(ds::archive::Link& link, const QString& category, const QString& name, const QString& value);

// The day number a date is kept as in Archive/LastSync (days since 30
// December 1899).
int32_t dayNumber(const QDate& date);

}  // namespace qel::admin::archive
