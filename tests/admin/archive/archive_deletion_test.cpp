// Deletion of old records by category: only what the archive holds goes,
// a row the archive lacks refuses the whole category naming table and count,
// and a cancel leaves the live database whole.
#include "archive_fixture.h"
#include "support/stopped_child.h"

#include "admin/archive/archive_deletion.h"
#include "admin/archive/archive_sync.h"
#include "components/dataserver/backends/sqlite_files.h"
#include "components/dataserver/core/schema.h"

#include <QtCore/QProcess>

using namespace qel;
using admin::archive::DeletionOutcome;

namespace archivetest {
namespace {

const QDate kCutOff(2026, 1, 31);

class ArchiveDeletion : public ArchiveTest {
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        if (HasFatalFailure())
            return;
        oldOrder = order(QDate(2026, 1, 5), QStringLiteral("F"));
        insert(QStringLiteral("SDOrderRow"), {{"IDSDOrder", Variant::fromLong(oldOrder)}, {"Quantity", Variant(4.0)}});
        draftOrder = order(QDate(2026, 1, 6), QString());
        newOrder = order(QDate(2026, 2, 1), QStringLiteral("F"));
        makeArchive();
    }
    int32_t order(const QDate& date, const QString& state)
    {
        return insert(QStringLiteral("SDOrder"), {{"DocDate", Variant::fromDate(double(admin::archive::dayNumber(date)))},
                                                  {"DocState", Variant(state)}});
    }
    DeletionOutcome run(const QString& key, const admin::archive::DeletionProgress& progress = {})
    {
        auto link = openArchive();
        if (!link)
            return {};
        return admin::archive::deleteCategory(*link, *ds::Schema::builtIn(), key, kCutOff, progress);
    }
    int count(const QString& file, const QString& sql) const { return dstest::rawValue(file, sql).toInt(); }

    int32_t oldOrder = 0, draftOrder = 0, newOrder = 0;
};

TEST_P(ArchiveDeletion, FinalDocumentsUpToTheCutOffGoWithTheirRowsAndStayInTheArchive)
{
    const DeletionOutcome out = run(QStringLiteral("SalesO"));
    ASSERT_EQ(out.result, DeletionOutcome::Done) << out.error.toStdString() << out.table.toStdString();
    EXPECT_EQ(out.records, 1);
    for (const char* table : {"GDocument", "SDOrder"})
        EXPECT_EQ(dstest::rawColumn(live, QStringLiteral("SELECT ID FROM %1 WHERE ID IN (%2, %3, %4) ORDER BY ID")
                                              .arg(QLatin1String(table)).arg(oldOrder).arg(draftOrder).arg(newOrder)),
                  (QStringList{QString::number(draftOrder), QString::number(newOrder)}))
            << table;
    EXPECT_EQ(count(live, QStringLiteral("SELECT count(*) FROM SDOrderRow WHERE IDSDOrder = %1").arg(oldOrder)), 0);
    EXPECT_EQ(count(archivePath, QStringLiteral("SELECT count(*) FROM SDOrderRow WHERE IDSDOrder = %1").arg(oldOrder)), 1);
    EXPECT_EQ(dstest::rawValue(live, QStringLiteral("SELECT OptValue FROM QELOption WHERE Category = 'LastDeleted' AND Name = 'SalesO'")).toString(),
              QString::number(admin::archive::dayNumber(kCutOff)));
    // Nothing left to delete: done, with no record.
    EXPECT_EQ(run(QStringLiteral("SalesO")).records, 0);
}

TEST_P(ArchiveDeletion, RowMissingFromTheArchiveRefusesTheWholeCategory)
{
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* table;
        int live, archived;
    };
    const Case cases[] = {
        {"a document made after the archive", [this] { order(QDate(2026, 1, 20), QStringLiteral("F")); },
         "GDocument", 2, 1},
        {"a row added to an archived document",
         [this] {
             const int32_t archived = order(QDate(2026, 1, 21), QStringLiteral("F"));
             auto link = openArchive();
             ASSERT_TRUE(link);
             admin::archive::synchronise(*link, *ds::Schema::builtIn(), QDate(2026, 3, 1));
             link.reset();
             insert(QStringLiteral("SDOrderRow"), {{"IDSDOrder", Variant::fromLong(archived)}});
         },
         "SDOrderRow", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        const QString before = contentOf(live);
        const DeletionOutcome out = run(QStringLiteral("SalesO"));
        EXPECT_EQ(out.result, DeletionOutcome::Refused);
        EXPECT_EQ(out.table, QLatin1String(c.table));
        EXPECT_EQ(out.live, c.live);
        EXPECT_EQ(out.archived, c.archived);
        EXPECT_EQ(contentOf(live), before);
        // Synchronised, the same deletion goes through.
        auto link = openArchive();
        ASSERT_TRUE(link);
        ASSERT_EQ(admin::archive::synchronise(*link, *ds::Schema::builtIn(), QDate(2026, 3, 1)).result,
                  admin::archive::SyncOutcome::Done);
        link.reset();
        EXPECT_EQ(run(QStringLiteral("SalesO")).result, DeletionOutcome::Done);
    }
}

TEST_P(ArchiveDeletion, CancelLeavesTheLiveDatabaseWholeAndAssetsAreKept)
{
    const QString before = contentOf(live);
    for (int cancelAt : {1, 2, 5}) {
        int steps = 0;
        EXPECT_EQ(run(QStringLiteral("SalesO"), [&] { return ++steps < cancelAt; }).result, DeletionOutcome::Cancelled);
        EXPECT_EQ(contentOf(live), before);
    }
    EXPECT_EQ(run(QStringLiteral("CA")).result, DeletionOutcome::Kept);
    EXPECT_EQ(run(QStringLiteral("Nonsense")).result, DeletionOutcome::Unknown);
    EXPECT_EQ(contentOf(live), before);
}

// The picked documents are deleted in slices with a step after each but
// the last: a deletion of three slices takes two steps more than one of a
// single document, and a cancel at either of them, after a slice went,
// leaves both databases whole.
TEST_P(ArchiveDeletion, ManyDocumentsGoInSlicesAndACancelBetweenThemKeepsThemAll)
{
    int steps = 0, cancelAt = 0;
    auto progress = [&] { return ++steps != cancelAt; };
    ASSERT_EQ(run(QStringLiteral("SalesO"), progress).result, DeletionOutcome::Done);
    const int one = steps;
    // Slices of three records: three slices from a few documents.
    struct SliceRows {
        SliceRows() { admin::archive::setDeletionSliceRows(3); }
        ~SliceRows() { admin::archive::setDeletionSliceRows(0); }
    } sliceRows;
    const int many = 2 * admin::archive::deletionSliceRows() + 1;
    // The order's own columns are copied to its document row as it is written.
    const QString numbers
        = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(many);
    dstest::rawExec(
        live, numbers + QStringLiteral("INSERT INTO GDocument (ID, RefType) SELECT 500000 + i, 'SDOrder' FROM n"));
    dstest::rawExec(
        live, numbers
                  + QStringLiteral("INSERT INTO SDOrder (ID, DocDate, DocState) SELECT 500000 + i, %1, 'F' FROM n")
                        .arg(dayLiteral(QDate(2026, 1, 7))));
    {
        auto link = openArchive();
        ASSERT_TRUE(link);
        ASSERT_EQ(admin::archive::synchronise(*link, *ds::Schema::builtIn(), QDate(2026, 3, 1)).result,
                  admin::archive::SyncOutcome::Done);
    }
    const QString orders = QStringLiteral("SELECT count(*) FROM SDOrder WHERE ID > 500000");
    const QString before = contentOf(live) + contentOf(archivePath);
    // The steps after the first and the second slice.
    for (const int at : {one, one + 1}) {
        steps = 0;
        cancelAt = at;
        const DeletionOutcome out = run(QStringLiteral("SalesO"), progress);
        EXPECT_EQ(out.result, DeletionOutcome::Cancelled) << out.error.toStdString();
        EXPECT_EQ(contentOf(live) + contentOf(archivePath), before);
    }
    steps = cancelAt = 0;
    const DeletionOutcome out = run(QStringLiteral("SalesO"), progress);
    ASSERT_EQ(out.result, DeletionOutcome::Done) << out.error.toStdString() << out.table.toStdString();
    EXPECT_EQ(out.records, many);
    EXPECT_EQ(steps, one + 2);
    EXPECT_EQ(count(live, orders), 0);
    EXPECT_EQ(count(archivePath, orders), many);
}

TEST_P(ArchiveDeletion, LogEntriesGoOnlyWithTheWholeHistoryOfTheirRecord)
{
    auto log = [&](const QString& type, int recId, const QDate& at) {
        dstest::rawExec(live, QStringLiteral("INSERT INTO QELLog (QELType, RecID, TS) VALUES ('%1', %2, %3)")
                                  .arg(type).arg(recId).arg(dayLiteral(at)));
        return dstest::rawValue(live, QStringLiteral("SELECT max(ID) FROM QELLog")).toInt();
    };
    const int event = log(QString(), 0, QDate(2026, 1, 2));
    const int lateEvent = log(QString(), 0, QDate(2026, 2, 2));
    const int company = log(QStringLiteral("GRCompany"), 5, QDate(2026, 1, 3));
    const int companyKept = log(QStringLiteral("GRCompany"), 6, QDate(2026, 1, 3));
    log(QStringLiteral("GRCompany"), 6, QDate(2026, 2, 3));
    auto link = openArchive();
    ASSERT_TRUE(link);
    ASSERT_EQ(admin::archive::synchronise(*link, *ds::Schema::builtIn(), QDate(2026, 3, 1)).result, admin::archive::SyncOutcome::Done);
    link.reset();

    EXPECT_EQ(run(QStringLiteral("ELog")).records, 1);
    EXPECT_EQ(run(QStringLiteral("RLog")).records, 1);
    const QString ids = QStringLiteral("%1,%2,%3,%4").arg(event).arg(lateEvent).arg(company).arg(companyKept);
    EXPECT_EQ(dstest::rawColumn(live, QStringLiteral("SELECT ID FROM QELLog WHERE ID IN (%1) ORDER BY ID").arg(ids)),
              (QStringList{QString::number(lateEvent), QString::number(companyKept)}));
    EXPECT_EQ(count(archivePath, QStringLiteral("SELECT count(*) FROM QELLog WHERE ID IN (%1)").arg(ids)), 4);
    // An entry written after the archive was brought up to date refuses the log's deletion.
    log(QString(), 0, QDate(2026, 1, 4));
    const DeletionOutcome refused = run(QStringLiteral("ELog"));
    EXPECT_EQ(refused.result, DeletionOutcome::Refused);
    EXPECT_EQ(refused.table, QStringLiteral("QELLog"));
}

// The deletion runs in a child program that stops at a moment and is killed
// there: before anything went, and after the deletes ran but before the
// commit. Both databases stay whole and as they were at the kill (the
// documents as before the run), and the next run deletes as if nothing had
// happened.
// The kill is watched on files: SQLite only.
class ArchiveDeletionKilled : public ArchiveDeletion {};

TEST_P(ArchiveDeletionKilled, KilledDeletionLeavesBothDatabasesWhole)
{
    auto documents = [&]() -> QString {
        return rowsOf(live, QStringLiteral("GDocument")) + rowsOf(live, QStringLiteral("SDOrder")) + rowsOf(live, QStringLiteral("SDOrderRow"));
    };
    const QString documentsBefore = documents(), archiveBefore = contentOf(archivePath);
    for (const char* moment : {"started", "deleted"}) {
        SCOPED_TRACE(moment);
        QProcess child;
        qeltest::startAndWaitFor(child, QStringLiteral(QEL_ARCHIVE_DELETION_CHILD),
                                 {live, archivePath, QStringLiteral("Admin"), QStringLiteral("secret"),
                                  QStringLiteral("SalesO"), kCutOff.toString(Qt::ISODate), QLatin1String(moment)},
                                 QLatin1String(moment));
        if (HasFatalFailure())
            return;
        // What the live database holds as committed while the child waits.
        const QString atKill = contentOf(live);
        qeltest::killChild(child);

        EXPECT_EQ(ds::sqlitefiles::integrityProblems(live), QStringList());
        EXPECT_EQ(ds::sqlitefiles::integrityProblems(archivePath), QStringList());
        EXPECT_EQ(contentOf(live), atKill);
        EXPECT_EQ(documents(), documentsBefore);
        EXPECT_EQ(contentOf(archivePath), archiveBefore);
    }
    const DeletionOutcome out = run(QStringLiteral("SalesO"));
    ASSERT_EQ(out.result, DeletionOutcome::Done) << out.error.toStdString();
    EXPECT_EQ(out.records, 1);
    EXPECT_EQ(count(live, QStringLiteral("SELECT count(*) FROM GDocument WHERE ID = %1").arg(oldOrder)), 0);
    EXPECT_EQ(count(archivePath, QStringLiteral("SELECT count(*) FROM SDOrderRow WHERE IDSDOrder = %1").arg(oldOrder)), 1);
}

DS_ON_BOTH_BACKENDS(ArchiveDeletion);
INSTANTIATE_TEST_SUITE_P(Backends, ArchiveDeletionKilled, ::testing::Values(ds::dbkind::SQLite), dstest::backendName);

}  // namespace
}  // namespace archivetest
