// Deletion of old records from the live database, one category at a time and
// never a row the archive lacks: the category's rule picks the records up to
// the cut-off date, every row they take along (a document's rows at every
// depth, read from the schema's links) is counted live and in the archive
// first, and a difference refuses the deletion naming the table and the
// count, with nothing deleted. A deletion is one transaction: a failure, a
// cancel or a killed program leaves the live database whole. The category's
// "LastDeleted" option (the cut-off's day number) is written in the same
// transaction. Stock documents go only before the store's closing date: the
// stock balances before it are kept apart (DBalanceStore), so the live
// balances stay as they were; the current balances are made again from the
// remaining rows in the same transaction.
#pragma once

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>

namespace qel::ds {
class QELConnect;
class Schema;
namespace archive {
class Link;
}
}  // namespace qel::ds

namespace qel::admin::archive {

struct DeletionOutcome {
    enum Result {
        Done,        // deleted (records may be 0)
        Refused,     // the archive lacks rows: table, live and archived counts say which
        Kept,        // the category's records are never deleted (capital assets)
        Unknown,     // no such category, or its rule is not available
        Failed,      // the database's message in error; nothing deleted
        Cancelled,
        Unclosed,    // stock documents on or after the store's closing date would go: closedUpTo says which
    };
    Result result = Failed;
    int64_t records = 0;     // the records the rule picked (documents or log entries)
    QString table;
    int64_t live = 0;
    int64_t archived = 0;
    QString error;
    QDate closedUpTo;        // Unclosed: the store's closing date (invalid: never closed)
};

// The category keys whose rule is available here.
QStringList deletionCategories();

// What a category's deletion up to a day would act on, read from the live
// database alone (no archive, no server login): the records of the category
// dated up to the day, and those of them its rule takes (documents in a final
// state; wage documents paid out by then; bank and cash vouchers that pay
// nothing later or still open, before the run keeps those that share a paid
// document with a voucher that stays; log entries whose record has no later
// one). Stock documents go only before the store's closing date: `unclosed`
// says the day is not before it (closedUpTo: the date, invalid when never
// closed). Kept: the capital assets, never deleted.
struct Candidates {
    int64_t dated = 0;
    int64_t qualifying = 0;
    bool unclosed = false;
    QDate closedUpTo;
    bool kept = false;
};
Candidates candidates(ds::QELConnect& connection, const ds::Schema& schema, const QString& key, const QDate& upTo);

// Told before each step, and between the slices the picked records are
// deleted in; false cancels.
using DeletionProgress = std::function<bool()>;

// The picked records are deleted this many at a time (with every row they
// take along), so the progress window paints and reads its Cancel between.
constexpr int kDeletionSliceRows = 2000;
// The slice size deletions use from now on (kDeletionSliceRows unless set);
// a test lowers it to see several slices with a few records. Below 1: the
// default again.
int deletionSliceRows();
void setDeletionSliceRows(int rows);

DeletionOutcome deleteCategory(ds::archive::Link& link, const ds::Schema& schema, const QString& key,
                               const QDate& cutOff, const DeletionProgress& progress = {});

}  // namespace qel::admin::archive
