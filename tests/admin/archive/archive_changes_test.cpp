// A synchronisation after the first reads the live rows logged as changed,
// however they were written (through the server or by any other program
// that writes the file), and compares every row again whenever the log may
// lack something: a log trigger gone, the log gone, or a live database or
// archive that carries another run's mark.
#include "archive_fixture.h"

#include "admin/archive/archive_sync.h"
#include "components/dataserver/core/schema.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/server/server.h"

using namespace qel;
using admin::archive::SyncOutcome;

namespace archivetest {
namespace {

class ArchiveChanges : public ArchiveTest {
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        if (HasFatalFailure())
            return;
        ds::archive::create(conn(), archivePath);
        sync();
    }
    void sync()
    {
        auto link = openArchive();
        ASSERT_TRUE(link);
        const SyncOutcome out = admin::archive::synchronise(*link, *ds::Schema::builtIn(), QDate(2026, 3, 1));
        ASSERT_EQ(out.result, SyncOutcome::Done) << out.error.toStdString() << " at " << out.table.toStdString();
    }
    // A change only the archive has: a full comparison puts the live row back.
    void divergeArchive()
    {
        dstest::rawExec(archivePath, QStringLiteral("UPDATE GDocument SET DocNo = 'archive only' WHERE ID = %1").arg(invoice2));
    }
    bool archiveDiverges() const
    {
        return rowsOf(archivePath, QStringLiteral("GDocument")) != rowsOf(live, QStringLiteral("GDocument"));
    }
};

TEST_P(ArchiveChanges, LaterRunCopiesEveryLoggedChangeAndReadsNothingElse)
{
    // Through the server, and as another program writes the file.
    const int32_t invoice3 = insert(QStringLiteral("SDInvoice"), {{"DocNo", Variant(QStringLiteral("3"))}});
    insert(QStringLiteral("SDInvoiceRow"), {{"IDSDInvoice", Variant::fromLong(invoice3)}, {"Quantity", Variant(7.0)}});
    dstest::rawExec(live, QStringLiteral("UPDATE GDocument SET Comments = 'FIRST' WHERE ID = %1").arg(invoice1));
    dstest::rawExec(live, QStringLiteral("UPDATE SDInvoiceRow SET Quantity = 3 WHERE ID = %1").arg(rows1[0]));
    dstest::rawExec(live, QStringLiteral("DELETE FROM SDInvoiceRow WHERE ID = %1").arg(rows1[1]));
    dstest::rawExec(live, QStringLiteral("UPDATE GRCompany SET Name = 'Customer One' WHERE ID = %1").arg(customer));
    divergeArchive();

    sync();
    for (const char* table : {"SDInvoice", "SDInvoiceRow", "GRCompany"})
        EXPECT_EQ(rowsOf(archivePath, QLatin1String(table)), rowsOf(live, QLatin1String(table))) << table;
    EXPECT_EQ(dstest::rawValue(archivePath, QStringLiteral("SELECT Comments FROM GDocument WHERE ID = %1").arg(invoice1)).toString(),
              QStringLiteral("FIRST"));
    // An unchanged live row was not read: the archive's own change stays.
    EXPECT_TRUE(archiveDiverges());
    // The log lives in the live database only, and no caller sees it.
    const ds::ParamsPtr types = admin->ObjectTypes();
    EXPECT_TRUE(types->Exists(QStringLiteral("SDInvoice")));
    EXPECT_FALSE(types->Exists(QStringLiteral("qel_arc_changes")));
    EXPECT_EQ(dstest::rawValue(archivePath, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'qel_arc_%'")).toInt(), 0);
}

TEST_P(ArchiveChanges, EveryRowIsComparedWhenTheLogMayLackSomething)
{
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a log trigger dropped, a row changed meanwhile",
         [this] {
             dstest::rawExec(live, QStringLiteral("DROP TRIGGER qel_arc_SDInvoiceRow_u"));
             dstest::rawExec(live, QStringLiteral("UPDATE SDInvoiceRow SET Quantity = 11 WHERE ID = %1").arg(rows1[0]));
         }},
        {"the log dropped", [this] { dstest::rawExec(live, QStringLiteral("DROP TABLE qel_arc_changes")); }},
        {"a live database of another run (restored from an older copy)",
         [this] { dstest::rawExec(live, QStringLiteral("UPDATE qel_arc_changes SET ID = ID + 1 WHERE TableName = ''")); }},
        {"another archive at the location",
         [this] {
             dstest::rawExec(archivePath, QStringLiteral("UPDATE QELOption SET OptValue = '1' WHERE Name = 'ArchiveChangesMark'"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        divergeArchive();
        sync();
        EXPECT_FALSE(archiveDiverges());
        EXPECT_EQ(rowsOf(archivePath, QStringLiteral("SDInvoiceRow")), rowsOf(live, QStringLiteral("SDInvoiceRow")));
        // The log is whole again: the next run reads only what changed.
        divergeArchive();
        sync();
        EXPECT_TRUE(archiveDiverges());
        dstest::rawExec(archivePath, QStringLiteral("UPDATE GDocument SET DocNo = '2' WHERE ID = %1").arg(invoice2));
    }
}

TEST_P(ArchiveChanges, RowWaitingForItsDocumentIsCopiedOnceTheDocumentIsArchived)
{
    const int32_t later = 900000;
    dstest::rawExec(live, QStringLiteral("INSERT INTO GDocRel (IDPrevDoc, IDNextDoc) VALUES (%1, %2)").arg(invoice1).arg(later));
    const int32_t waiting = dstest::rawValue(live, QStringLiteral("SELECT max(ID) FROM GDocRel")).toInt();
    sync();
    EXPECT_EQ(missingFromArchive(QStringLiteral("GDocRel")), QStringList{QString::number(waiting)});
    sync();   // a run that changes nothing keeps it waiting
    EXPECT_EQ(missingFromArchive(QStringLiteral("GDocRel")), QStringList{QString::number(waiting)});
    dstest::rawExec(live, QStringLiteral("INSERT INTO GDocument (ID, RefType, DocNo) VALUES (%1, 'GDocument', 'L')").arg(later));
    sync();
    EXPECT_EQ(missingFromArchive(QStringLiteral("GDocRel")), QStringList());
    EXPECT_EQ(rowsOf(archivePath, QStringLiteral("GDocRel")), rowsOf(live, QStringLiteral("GDocRel")));
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveChanges, ::testing::Values(ds::dbkind::SQLite), dstest::backendName);

}  // namespace
}  // namespace archivetest
