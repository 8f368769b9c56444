// The synchronisation on a small business: every live row reaches the
// archive, a second run writes nothing, changes and deletions of documents
// follow, what only the archive has stays, and a cancelled or failed run
// leaves both databases as they were.
#include "archive_fixture.h"

#include "admin/archive/archive_plan.h"
#include "admin/archive/archive_sync.h"
#include "components/dataserver/core/schema.h"

using namespace qel;
using admin::archive::SyncOutcome;

namespace archivetest {
namespace {

// A fixed day keeps the recorded LastSync predictable: counted in days from 30 December 1899, it
// is 40329.
const QDate kToday(2010, 5, 31);

// The two ways a later run finds the changed rows.
const struct Reading {
    const char* name;
    // Null means nothing is run and the log stays as it is. Otherwise the statement has to run
    // before the test's own changes, so that the next run meets them with the log already altered.
    const char* beforeChange;   // run on the live database first
} kReadings[] = {
    {"the changes read from the log", nullptr},
    {"every row compared", "UPDATE qel_arc_changes SET ID = ID + 1 WHERE TableName = ''"},
};

class ArchiveSync : public ArchiveTest {
protected:
    // One complete run on a link of its own. The link is closed on return, so the direct reads
    // that follow see what the run left in the databases. A result of Failed is recorded here as a
    // test failure with the error and table, so a test that expects one calls synchronise itself.
    SyncOutcome sync(const admin::archive::SyncProgress& progress = {})
    {
        auto link = openArchive();
        if (!link)
            return {};
        SyncOutcome out = admin::archive::synchronise(*link, *ds::Schema::builtIn(), kToday, progress);
        EXPECT_NE(out.result, SyncOutcome::Failed) << out.error.toStdString() << " at " << out.table.toStdString();
        return out;
    }
    // The archive's triggers that are on.
    QString archiveTriggers() const
    {
        // PostgreSQL can switch a trigger off and leave it in place, so disabled ones are left
        // out, as are the internal ones it makes for foreign keys. SQLite has no such switch: a
        // trigger that exists is on. Either way the sorted names can be compared before and after
        // a run.
        return dstest::rawColumn(archivePath,
                                 onServer() ? QStringLiteral("SELECT tgname FROM pg_trigger WHERE NOT tgisinternal AND tgenabled <> 'D' "
                                                             "ORDER BY tgname")
                                            : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name"))
            .join(QLatin1Char(','));
    }
    // Reads the option stored for user 0. An option that is missing and one that is empty both
    // compare equal to QString(), which the checks for absence use.
    QString option(const QString& file, const QString& category, const QString& name) const
    {
        return dstest::rawValue(file, QStringLiteral("SELECT OptValue FROM QELOption WHERE Category = '%1' AND Name = '%2' AND IDQELUser = 0")
                                          .arg(category, name))
            .toString();
    }
};

TEST_P(ArchiveSync, EveryLiveRowIsArchivedAndASecondRunWritesNothing)
{
    makeArchive();
    const QString triggers = archiveTriggers();
    // Without this, comparing the triggers after the run would also pass for two empty lists.
    ASSERT_FALSE(triggers.isEmpty());
    // Work after the archive was made: a new invoice with a row, a log entry, a user.
    const int32_t invoice3 = insert(QStringLiteral("SDInvoice"), {{"DocNo", Variant(QStringLiteral("3"))}});
    insert(QStringLiteral("SDInvoiceRow"), {{"IDSDInvoice", Variant::fromLong(invoice3)}, {"Quantity", Variant(7.0)}});
    dstest::rawExec(live, QStringLiteral("INSERT INTO QELLog (Action, QELType, RecID) VALUES (8, 'SDInvoice', %1)").arg(invoice3));
    addUser(admin, QStringLiteral("clerk"), QStringLiteral("pw"));

    // This run has to bring over the work done since the archive was made, so it must write
    // something; the second run below is measured against its result.
    const SyncOutcome first = sync();
    ASSERT_EQ(first.result, SyncOutcome::Done);
    EXPECT_GT(first.rowsWritten, 0);
    QStringList copied;
    // Takes the tables from the plan itself, so a table added to the schema is checked too.
    // Skipped tables are not copied, and one with ownOptions holds rows of the archive's own.
    for (const admin::archive::TablePlan& t : admin::archive::planFor(*ds::Schema::builtIn()).tables)
        if (t.mode != admin::archive::SyncMode::Skip && !t.ownOptions)
            copied << t.table;
    EXPECT_EQ(missingFromArchive(copied), (QHash<QString, QStringList>()));
    // The check above looks for missing rows; these two compare whole tables, so a row that
    // arrived with wrong values is found as well.
    EXPECT_EQ(rowsOf(archivePath, QStringLiteral("SDInvoiceRow")), rowsOf(live, QStringLiteral("SDInvoiceRow")));
    EXPECT_EQ(rowsOf(archivePath, QStringLiteral("GDocument")), rowsOf(live, QStringLiteral("GDocument")));
    EXPECT_EQ(archiveTriggers(), triggers) << "the archive's triggers are made again";
    EXPECT_EQ(option(live, QStringLiteral("Archive"), QStringLiteral("LastSync")), QStringLiteral("40329"));

    // Comparing the full content as well as the count catches a run that changes something and
    // still reports 0 rows.
    const QString after = contentOf(archivePath);
    const SyncOutcome second = sync();
    ASSERT_EQ(second.result, SyncOutcome::Done);
    EXPECT_EQ(second.rowsWritten, 0);
    EXPECT_EQ(contentOf(archivePath), after);
}

// Separates two kinds of deletion. A row removed from a document that still exists live is removed
// from the archive too; a document deleted live stays there with its rows.
TEST_P(ArchiveSync, ChangedAndDeletedDocumentRowsFollowAndDeletedDocumentsStay)
{
    makeArchive();
    // Changes the eye can miss: a case-only text change and a number.
    dstest::rawExec(live, QStringLiteral("UPDATE GDocument SET Comments = 'FIRST' WHERE ID = %1").arg(invoice1));
    dstest::rawExec(live, QStringLiteral("UPDATE SDInvoiceRow SET Quantity = 3 WHERE ID = %1").arg(rows1[0]));
    dstest::rawExec(live, QStringLiteral("DELETE FROM SDInvoiceRow WHERE ID = %1").arg(rows1[1]));
    // Has to be read before the document is deleted, since afterwards the live database can no
    // longer say what the rows held.
    const QString invoice2Rows = dstest::rawRows(live, QStringLiteral("SELECT * FROM SDInvoiceRow WHERE IDSDInvoice = %1").arg(invoice2));
    conn().deleteRow(QStringLiteral("SDInvoice"), invoice2);

    ASSERT_EQ(sync().result, SyncOutcome::Done);
    EXPECT_EQ(dstest::rawValue(archivePath, QStringLiteral("SELECT Comments FROM GDocument WHERE ID = %1").arg(invoice1)).toString(),
              QStringLiteral("FIRST"));
    // A list of exactly one 3 proves two things: the changed quantity of the first row arrived,
    // and the second row, deleted live, is gone.
    EXPECT_EQ(dstest::rawColumn(archivePath, QStringLiteral("SELECT Quantity FROM SDInvoiceRow WHERE IDSDInvoice = %1").arg(invoice1)),
              QStringList{"3"});
    // The document the live database no longer has stays whole in the archive.
    EXPECT_EQ(dstest::rawValue(archivePath, QStringLiteral("SELECT g.DocNo FROM SDInvoice s JOIN GDocument g ON g.ID = s.ID WHERE s.ID = %1").arg(invoice2))
                  .toString(),
              QStringLiteral("2"));
    // All columns are compared with what was read before the deletion, so the kept rows must also
    // be unchanged.
    EXPECT_EQ(dstest::rawRows(archivePath, QStringLiteral("SELECT * FROM SDInvoiceRow WHERE IDSDInvoice = %1").arg(invoice2)), invoice2Rows);
}

// A changed row has to be updated in place. Deleting it and inserting it again would give the same
// live columns but lose ArchiveNote, a column the live database knows nothing of.
TEST_P(ArchiveSync, ChangedRowsAreWrittenOverAndKeepTheArchiveOnlyColumns)
{
    makeArchive();
    // Brings both sides level first, so the runs in the loop have only the changes made there to
    // write.
    ASSERT_EQ(sync().result, SyncOutcome::Done);
    dstest::rawExec(archivePath, QStringLiteral("ALTER TABLE SDInvoiceRow ADD COLUMN ArchiveNote VARCHAR(20)"));
    // Each note carries the key of its row, so a note that ended up on another row would show: row
    // 12 gets 'kept 12'.
    dstest::rawExec(archivePath, QStringLiteral("UPDATE SDInvoiceRow SET ArchiveNote = 'kept ' || CAST(ID AS varchar(10))"));
    double quantity = 20;
    for (const auto& c : kReadings) {
        SCOPED_TRACE(c.name);
        if (c.beforeChange)
            dstest::rawExec(live, QLatin1String(c.beforeChange));
        // The value must differ in each round for there to be a change at all: 21 in the first, 22
        // in the second.
        quantity += 1;
        dstest::rawExec(live, QStringLiteral("UPDATE SDInvoiceRow SET Quantity = %1 WHERE ID = %2").arg(quantity).arg(rows1[0]));
        const int32_t added = insert(QStringLiteral("SDInvoiceRow"), {{"IDSDInvoice", Variant::fromLong(invoice1)}, {"Quantity", Variant(4.0)}});
        const SyncOutcome out = sync();
        ASSERT_EQ(out.result, SyncOutcome::Done);
        // One row written over and one added; the untouched second row must not be counted.
        EXPECT_EQ(out.rowsWritten, 2);
        // Rows are joined with commas and values with colons. With keys 1, 2 and 9 the first round
        // expects 1:21:kept 1,2:5:kept 2,9:4: where the empty end is the missing note of the row
        // that has just been added.
        EXPECT_EQ(dstest::rawRows(archivePath, QStringLiteral("SELECT ID, Quantity, ArchiveNote FROM SDInvoiceRow WHERE ID IN (%1, %2, %3) ORDER BY ID")
                                                   .arg(rows1[0]).arg(rows1[1]).arg(added)),
                  QStringLiteral("%1:%2:kept %1,%3:5:kept %3,%4:4:").arg(rows1[0]).arg(quantity).arg(rows1[1]).arg(added));
        // Takes the extra row away on both sides, so the next round starts again from the two
        // original rows.
        dstest::rawExec(live, QStringLiteral("DELETE FROM SDInvoiceRow WHERE ID = %1").arg(added));
        ASSERT_EQ(sync().result, SyncOutcome::Done);
    }
}

// Rows of one table changed in different columns by one run: each column
// that differs in any of them reaches the archive, the others stay as they are.
TEST_P(ArchiveSync, RowsChangedInDifferentColumnsAreAllWrittenOver)
{
    // Starts level, so each later run meets just the four updates of its round.
    makeArchive();
    ASSERT_EQ(sync().result, SyncOutcome::Done);
    // Makes the values differ from round to round. Round 1 writes FIRST, 2-1 and 31 and moves the
    // row to the second invoice; round 2 writes first, 2-2 and 32 and moves it back.
    int round = 0;
    for (const auto& c : kReadings) {
        SCOPED_TRACE(c.name);
        ++round;
        if (c.beforeChange)
            dstest::rawExec(live, QLatin1String(c.beforeChange));
        // A case-only text change in one document, a number in the other;
        // in the rows an indexed link in one and a quantity in the other.
        dstest::rawExec(live, QStringLiteral("UPDATE GDocument SET Comments = '%1' WHERE ID = %2")
                                  .arg(round % 2 ? QStringLiteral("FIRST") : QStringLiteral("first")).arg(invoice1));
        dstest::rawExec(live, QStringLiteral("UPDATE GDocument SET DocNo = '2-%1' WHERE ID = %2").arg(round).arg(invoice2));
        dstest::rawExec(live, QStringLiteral("UPDATE SDInvoiceRow SET IDSDInvoice = %1 WHERE ID = %2")
                                  .arg(round % 2 ? invoice2 : invoice1).arg(rows1[0]));
        // This row changes only its quantity and the one above only its link. Writing just the
        // columns that differ in one of them would leave the other out of date.
        dstest::rawExec(live, QStringLiteral("UPDATE SDInvoiceRow SET Quantity = %1 WHERE ID = %2").arg(30 + round).arg(rows1[1]));
        const SyncOutcome out = sync();
        ASSERT_EQ(out.result, SyncOutcome::Done);
        EXPECT_EQ(rowsOf(archivePath, QStringLiteral("GDocument")), rowsOf(live, QStringLiteral("GDocument")));
        EXPECT_EQ(rowsOf(archivePath, QStringLiteral("SDInvoiceRow")), rowsOf(live, QStringLiteral("SDInvoiceRow")));
        // Selects by the link column of the invoice that now holds the moved row, so an index
        // entry left at the old invoice would show here even when the rows themselves are equal.
        EXPECT_EQ(dstest::rawColumn(archivePath, QStringLiteral("SELECT ID FROM SDInvoiceRow WHERE IDSDInvoice = %1 ORDER BY ID")
                                                     .arg(round % 2 ? invoice2 : invoice1)),
                  dstest::rawColumn(live, QStringLiteral("SELECT ID FROM SDInvoiceRow WHERE IDSDInvoice = %1 ORDER BY ID")
                                              .arg(round % 2 ? invoice2 : invoice1)))
            << "the archive's index on the moved link follows";
    }
}

// Two rules about what a run may overwrite: options that belong to the archive keep its values
// while ordinary ones follow the live database, and a code used again live is freed in the archive
// for the new row.
TEST_P(ArchiveSync, ArchiveKeepsItsOwnOptionsAndOldRegisterRowsGiveUpTheirCodes)
{
    // Set before the archive is made, so that both sides have the option and can then be given
    // different values.
    conn().WriteOption(0, QStringLiteral("Backup"), QStringLiteral("LastBackupFile"), Variant(QStringLiteral("live.zip")));
    makeArchive();
    dstest::rawExec(archivePath, QStringLiteral("UPDATE QELOption SET OptValue = 'archive.zip' WHERE Category = 'Backup' AND Name = 'LastBackupFile'"));
    // Changed live again after the archive got its own value, so a run that treated it as an
    // ordinary option would write live-2.zip over archive.zip.
    conn().WriteOption(0, QStringLiteral("Backup"), QStringLiteral("LastBackupFile"), Variant(QStringLiteral("live-2.zip")));
    conn().WriteOption(0, QStringLiteral("Sales"), QStringLiteral("Terms"), Variant(QStringLiteral("30 days")));
    // Names the archive from the live side; it must not turn up inside the archive itself.
    conn().WriteOption(0, QStringLiteral("Database"), QStringLiteral("ArchivePath"), Variant(archivePath));
    // A customer deleted live, and a new one under the same code.
    const int32_t old = insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("X"))}});
    // The first customer has to reach the archive before it is deleted live, otherwise there would
    // be no old row holding the code.
    ASSERT_EQ(sync().result, SyncOutcome::Done);
    conn().deleteRow(QStringLiteral("GRCompany"), old);
    const int32_t now = insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("X"))}});
    ASSERT_EQ(sync().result, SyncOutcome::Done);

    EXPECT_EQ(option(archivePath, QStringLiteral("Backup"), QStringLiteral("LastBackupFile")), QStringLiteral("archive.zip"));
    EXPECT_EQ(option(archivePath, QStringLiteral("Sales"), QStringLiteral("Terms")), QStringLiteral("30 days"));
    EXPECT_EQ(option(archivePath, QStringLiteral("Database"), QStringLiteral("Archive")), QStringLiteral("1"));
    EXPECT_EQ(option(archivePath, QStringLiteral("Database"), QStringLiteral("ArchivePath")), QString());
    // The archive keeps both customers. With keys 7 and 8 the result is 7:X (7),8:X since the old
    // row gets its key added to the code and the new one takes the plain X.
    EXPECT_EQ(dstest::rawRows(archivePath, QStringLiteral("SELECT ID, Code FROM GRCompany WHERE ID IN (%1, %2) ORDER BY ID").arg(old).arg(now)),
              QStringLiteral("%1:X (%1),%2:X").arg(old).arg(now));
}

// The archive's own options (its mark above all) were made in the archive
// after the copy, under keys the live database gives its next options: a
// run that copied those over them left a file that no longer opens as an
// archive.
TEST_P(ArchiveSync, OptionsMadeLiveAfterTheArchiveNeverTakeTheArchivesOwnPlace)
{
    makeArchive();
    const QString mark = QStringLiteral("Category = 'Database' AND Name = 'Archive'");
    // A negative key keeps the archive's mark away from the positive keys the live table hands out
    // by counting up.
    EXPECT_LT(dstest::rawValue(archivePath, QStringLiteral("SELECT ID FROM QELOption WHERE %1").arg(mark)).toInt(), 0);
    // An archive made before: its mark under the key the live database gives next.
    const int next = dstest::rawValue(live, QStringLiteral("SELECT max(ID) + 1 FROM QELOption")).toInt();
    dstest::rawExec(archivePath, QStringLiteral("UPDATE QELOption SET ID = %1 WHERE %2").arg(next).arg(mark));
    // Kept only for the failure message, to show which keys the archive used before the runs.
    const QStringList own = dstest::rawColumn(archivePath, QStringLiteral("SELECT ID FROM QELOption ORDER BY ID"));
    // Six new live options, so that the keys from the occupied one upwards are taken and the run
    // has to deal with the clash.
    for (int i = 0; i < 6; ++i)
        conn().WriteOption(0, QStringLiteral("Sales"), QStringLiteral("Term%1").arg(i),
                           Variant(QStringLiteral("%1 days").arg(i)));
    for (const Reading& reading : kReadings) {
        SCOPED_TRACE(reading.name);
        if (reading.beforeChange)
            dstest::rawExec(live, QString::fromLatin1(reading.beforeChange));
        conn().WriteOption(0, QStringLiteral("Sales"), QStringLiteral("Term0"), Variant(QStringLiteral("again")));
        ASSERT_EQ(sync().result, SyncOutcome::Done);
        EXPECT_EQ(option(archivePath, QStringLiteral("Database"), QStringLiteral("Archive")), QStringLiteral("1"))
            << "archive options before: " << own.join(QLatin1Char(',')).toStdString();
        // The last of the six and the rewritten first one must both arrive: protecting the mark by
        // leaving live options out would be no solution.
        EXPECT_EQ(option(archivePath, QStringLiteral("Sales"), QStringLiteral("Term5")), QStringLiteral("5 days"));
        EXPECT_EQ(option(archivePath, QStringLiteral("Sales"), QStringLiteral("Term0")), QStringLiteral("again"));
        EXPECT_NE(openArchive(), nullptr) << "the archive still opens as one";
    }
}

// One relation points to a document that does not exist and one joins two real documents, so a run
// that copied all of them or none would fail.
TEST_P(ArchiveSync, RelationIsArchivedOnlyWithBothItsDocuments)
{
    makeArchive();
    dstest::rawExec(live, QStringLiteral("INSERT INTO GDocRel (IDPrevDoc, IDNextDoc) VALUES (%1, 999999)").arg(invoice1));
    // The highest key is that of the row just inserted, so it has to be read before the second
    // relation is added.
    const int32_t dangling = dstest::rawValue(live, QStringLiteral("SELECT max(ID) FROM GDocRel")).toInt();
    const int32_t invoice3 = insert(QStringLiteral("SDInvoice"), {{"DocNo", Variant(QStringLiteral("3"))}});
    dstest::rawExec(live, QStringLiteral("INSERT INTO GDocRel (IDPrevDoc, IDNextDoc) VALUES (%1, %2)").arg(invoice2).arg(invoice3));
    const int32_t fresh = dstest::rawValue(live, QStringLiteral("SELECT max(ID) FROM GDocRel")).toInt();
    ASSERT_EQ(sync().result, SyncOutcome::Done);
    // Only the fixture's relation and the complete new one are expected.
    EXPECT_EQ(dstest::rawColumn(archivePath, QStringLiteral("SELECT ID FROM GDocRel ORDER BY ID")),
              (QStringList{QString::number(relation), QString::number(fresh)}));
    // The incomplete relation must be the one live row still missing.
    EXPECT_EQ(missingFromArchive(QStringLiteral("GDocRel")), QStringList{QString::number(dangling)});
}

TEST_P(ArchiveSync, ArchiveOfAnOlderStructureIsLeftForItsUpgrade)
{
    makeArchive();
    // The version is stored as text, so it is cast to a number, lowered by one and cast back; the
    // archive then looks one structure behind.
    dstest::rawExec(archivePath, QStringLiteral("UPDATE QELDBInfo SET Value = CAST(CAST(Value AS integer) - 1 AS varchar(20)) WHERE Name = 'StructureVersion'"));
    const QString before = contentOf(archivePath);
    auto link = openArchive();
    ASSERT_TRUE(link);
    EXPECT_EQ(admin::archive::synchronise(*link, *ds::Schema::builtIn(), kToday).result, SyncOutcome::OutOfDate);
    // Closes the link before the content is read directly, so the comparison shows what remains
    // after the refused run.
    link.reset();
    EXPECT_EQ(contentOf(archivePath), before);
    // A run that did not take place must not be recorded as the last one.
    EXPECT_EQ(option(live, QStringLiteral("Archive"), QStringLiteral("LastSync")), QString());
}

// A table compared whole (the first run) with more rows than a slice is
// copied slice by slice, the progress told again between them; a cancel
// there, after a slice was written, keeps nothing of the run.
TEST_P(ArchiveSync, ATableComparedWholeIsCopiedInSlicesAndACancelBetweenThemKeepsNothing)
{
    makeArchive();
    // Two full slices and at least ten rows more, so three slices with two turns between them. A
    // slice of 1000 would mean 2010 new articles.
    dstest::rawExec(live, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                         "INSERT INTO GRArticle (Code) SELECT 'S' || i FROM n")
                              .arg(2 * admin::archive::kSyncSliceRows + 10));
    const QString before = contentOf(archivePath);
    // The turns between the slices of the articles: the same step told again.
    int turns = 0, cancelAt = 2, last = 0;
    // Each call remembers its step; a call with the same step as the one before is a turn between
    // slices. Only those of GRArticle are counted, and the answer is false, meaning cancel, when
    // the count reaches cancelAt.
    auto progress = [&](int step, int, const QString& table) {
        const bool again = step == last;
        last = step;
        if (!again || table.compare(QLatin1String("GRArticle"), Qt::CaseInsensitive) != 0)
            return true;
        return ++turns != cancelAt;
    };
    // cancelAt is 2, so the run stops at the second turn, when slices have already been written
    // and there is something to undo.
    EXPECT_EQ(sync(progress).result, SyncOutcome::Cancelled);
    EXPECT_EQ(turns, 2);
    EXPECT_EQ(contentOf(archivePath), before);
    EXPECT_EQ(option(live, QStringLiteral("Archive"), QStringLiteral("LastSync")), QString());

    // The count is raised before it is compared, so it is at least 1 and a cancelAt of 0 lets the
    // run finish. last must be cleared too, or a step of the earlier run could pass for a repeat.
    turns = last = cancelAt = 0;
    ASSERT_EQ(sync(progress).result, SyncOutcome::Done);
    EXPECT_EQ(turns, 2) << "three slices";
    EXPECT_EQ(rowsOf(archivePath, QStringLiteral("GRArticle")), rowsOf(live, QStringLiteral("GRArticle")));
}

class ArchiveSyncStop : public ArchiveSync {
protected:
    // Both databases as a run may change them: rows, the archive's triggers
    // and columns, the live LastSync.
    QString state() const
    {
        // GRCompany's columns are part of the state because freshArchive takes one away there: a
        // run that put U_Extra back and was then stopped must have removed it again.
        return contentOf(live) + QStringLiteral("|") + contentOf(archivePath) + archiveTriggers()
               + dstest::rawColumn(archivePath, QStringLiteral("SELECT name FROM pragma_table_info('GRCompany')")).join(QLatin1Char(','))
               + option(live, QStringLiteral("Archive"), QStringLiteral("LastSync"));
    }
    // A new archive lacking a column and the live rows added after it was made.
    void freshArchive()
    {
        // Called repeatedly within a test, so the archive of the round before has to go first.
        QFile::remove(archivePath);
        makeArchive();
        // Needs U_Extra in the live table, which the tests add before calling this. The run then
        // has to change the structure as well as rows, and both must be undone.
        dstest::rawExec(archivePath, QStringLiteral("ALTER TABLE GRCompany DROP COLUMN U_Extra"));
        const int32_t invoice3 = insert(QStringLiteral("SDInvoice"), {{"DocNo", Variant(QStringLiteral("3"))}});
        insert(QStringLiteral("SDInvoiceRow"), {{"IDSDInvoice", Variant::fromLong(invoice3)}, {"Quantity", Variant(2.0)}});
        conn().WriteOption(0, QStringLiteral("Sales"), QStringLiteral("Terms"), Variant(QStringLiteral("30 days")));
    }
};

TEST_P(ArchiveSyncStop, CancelAtAnyStageLeavesBothDatabasesAsTheyWere)
{
    // Must come before freshArchive, which drops this column from the archive it makes.
    dstest::rawExec(live, QStringLiteral("ALTER TABLE GRCompany ADD COLUMN U_Extra VARCHAR(20)"));
    int steps = 0;
    freshArchive();
    // A full run that is not cancelled, done just to learn how many steps there are.
    sync([&](int, int total, const QString&) {
        steps = total;
        return true;
    });
    // With at least 5 steps the stages below reach from the very start to the end; 5 would give 1,
    // 2, 2, 4 and 5.
    ASSERT_GT(steps, 4);
    // Ten steps, for example, are cancelled at 1, 2, 5, 9 and 10, the last being the latest point
    // at which the callback can still say no.
    for (int cancelAt : {1, 2, steps / 2, steps - 1, steps}) {
        SCOPED_TRACE(cancelAt);
        // The counting run went through and recorded its LastSync live; removing it lets each
        // round start like a first run.
        dstest::rawExec(live, QStringLiteral("DELETE FROM QELOption WHERE Category = 'Archive'"));
        freshArchive();
        const QString before = state();
        // Goes on while the step is below cancelAt and refuses at that step, so cancelAt 1 stops
        // at the first call.
        const SyncOutcome out = sync([&](int step, int, const QString&) { return step < cancelAt; });
        EXPECT_EQ(out.result, SyncOutcome::Cancelled);
        EXPECT_EQ(state(), before);
    }
}

TEST_P(ArchiveSyncStop, FailedStatementRollsBackTheWholeRunAndSaysWhere)
{
    dstest::rawExec(live, QStringLiteral("ALTER TABLE GRCompany ADD COLUMN U_Extra VARCHAR(20)"));
    freshArchive();
    // The archive refuses a second row of the same quantity.
    dstest::rawExec(archivePath, QStringLiteral("CREATE UNIQUE INDEX ZQ ON SDInvoiceRow (Quantity)"));
    const QString before = state();
    // Calls synchronise directly because the sync helper would itself report a Failed result as an
    // error of the test.
    auto link = openArchive();
    ASSERT_TRUE(link);
    const SyncOutcome out = admin::archive::synchronise(*link, *ds::Schema::builtIn(), kToday);
    EXPECT_EQ(out.result, SyncOutcome::Failed);
    // The outcome must name the table whose statement failed: the new row from freshArchive is
    // what the unique index turns away.
    EXPECT_EQ(out.table, QStringLiteral("SDInvoiceRow"));
    EXPECT_FALSE(out.error.isEmpty());
    // The link is closed before the state is read, so the comparison covers what is left once the
    // failed run is over.
    link.reset();
    EXPECT_EQ(state(), before);
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveSyncStop, ::testing::Values(ds::dbkind::SQLite), dstest::backendName);
DS_ON_BOTH_BACKENDS(ArchiveSync);

}  // namespace
}  // namespace archivetest
