// A synchronisation after the first reads the live rows logged as changed,
// however they were written (through the server or by any other program
// that writes the database), and compares every row again whenever the log
// may lack something: a log trigger gone or off, the log gone, a table
// emptied at once, or a live database or archive that carries another run's
// mark.
#include "archive_fixture.h"

#include "admin/archive/archive_sync.h"
#include "components/dataserver/core/schema.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/server/server.h"
#include "support/pg_server.h"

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
        makeArchive();
        sync();
    }
    // The change log's triggers in a database (live or archive).
    QStringList logTriggers(const QString& db) const
    {
        return dstest::rawColumn(db, onServer() ? QStringLiteral("SELECT tgname FROM pg_trigger WHERE tgname LIKE 'qel\\_arc\\_%' ORDER BY 1")
                                                : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' "
                                                                 "AND name LIKE 'qel\\_arc\\_%' ESCAPE '\\' ORDER BY 1"));
    }
    // Another archive of the live database, made now (with the log in it).
    void moveArchive()
    {
        if (onServer()) {
            archiveLocation = pgtest::newDatabaseName(QStringLiteral("second"));
            archivePath = pgtest::serverPrefix() + archiveLocation;
        } else {
            archivePath = path(QStringLiteral("second.sqlite"));
            archiveLocation = archivePath;
        }
        makeArchive();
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
    EXPECT_FALSE(logTriggers(live).isEmpty());
    EXPECT_EQ(logTriggers(archivePath), QStringList());
}

TEST_P(ArchiveChanges, ArchiveCopiedWithTheLogGetsNoLogAndIsComparedWhole)
{
    moveArchive();
    ASSERT_FALSE(logTriggers(archivePath).isEmpty()) << "the copy carries the live database's log";
    divergeArchive();
    sync();
    EXPECT_FALSE(archiveDiverges());
    EXPECT_EQ(logTriggers(archivePath), QStringList());
    // The new archive's log is whole: a change only the archive has stays.
    divergeArchive();
    dstest::rawExec(live, QStringLiteral("UPDATE SDInvoiceRow SET Quantity = 12 WHERE ID = %1").arg(rows1[0]));
    sync();
    EXPECT_TRUE(archiveDiverges());
    EXPECT_EQ(rowsOf(archivePath, QStringLiteral("SDInvoiceRow")), rowsOf(live, QStringLiteral("SDInvoiceRow")));
}

TEST_P(ArchiveChanges, EveryRowIsComparedWhenTheLogMayLackSomething)
{
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const bool server = onServer();
    std::vector<Case> cases = {
        {"a log trigger dropped, a row changed meanwhile",
         [this, server] {
             dstest::rawExec(live, server ? QStringLiteral("DROP TRIGGER qel_arc_u ON SDInvoiceRow")
                                          : QStringLiteral("DROP TRIGGER qel_arc_SDInvoiceRow_u"));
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
    if (server) {
        cases.push_back({"a log trigger off, a row changed meanwhile", [this] {
                             dstest::rawExec(live, QStringLiteral("ALTER TABLE SDInvoiceRow DISABLE TRIGGER qel_arc_d"));
                             dstest::rawExec(live, QStringLiteral("DELETE FROM SDInvoiceRow WHERE ID = %1").arg(rows1[1]));
                         }});
        cases.push_back({"a table emptied at once", [this] { dstest::rawExec(live, QStringLiteral("TRUNCATE SDInvoiceRow")); }});
    }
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

DS_ON_BOTH_BACKENDS(ArchiveChanges);

}  // namespace
}  // namespace archivetest
