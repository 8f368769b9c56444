// The document sheet over real invoices of a copy of the demo database: the
// header (a QELHeader) and the rows written in one transaction with the
// window's audit log; a failing row leaves everything as before; two users
// saving the same document (the second is told and keeps his edits); a save
// whose program is killed halfway leaves the database as before.
#include "invoice_parts.h"
#include "sheet_fixture.h"

#include "shared/msgbox.h"

#include "client/header/qelheader.h"
#include "client/sheet/sheetconst.h"
#include "components/dataserver/core/errors.h"
#include "shared/uistrings.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>

namespace sheettest {
namespace {

using namespace qel;

// Each test starts from one stored invoice, shown in a sheet with the real header and an
// InvoiceRows part. The values read at the end of SetUp are the state before the save, which
// expectUnchanged compares with the database after a save that should have left no mark.
class SheetDbFixture : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so it has
        // to be looked up here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        id = anInvoice();
        data = dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=") + QString::number(id));
        sheet = makeSheet(data, invoiceRowsParts(&rows), invoiceLayout());
        ASSERT_TRUE(sheet->docHead());
        // The window saves through its document object, with the audit log.
        window.doc->MainOB = static_cast<IQELDoc*>(sheet.get())->ref();
        window.doc->setDataOB(data);
        window.doc->setOAudits(doc::audit::Insert | doc::audit::Update);
        // Read after the sheet is built and bound, so whatever those steps may write already
        // belongs to the starting state.
        docNo = field("DocNo");
        rowCount = count("SDInvoiceRow WHERE IDSDInvoice=" + QString::number(id));
        logCount = count("QELLog");
    }
    QString field(const char* column)
    {
        // The header fields are read from GDocument under the invoice's own ID. The column goes
        // into the SQL text as it is, so pass plain column names.
        return dbValue(QStringLiteral("SELECT %1 FROM GDocument WHERE ID=%2").arg(QLatin1String(column)).arg(id));
    }
    // The argument is everything after FROM and may carry a condition: "SDInvoiceRow WHERE
    // IDSDInvoice=5" counts the rows of invoice 5.
    int count(const QString& from) { return dbValue(QStringLiteral("SELECT COUNT(*) FROM ") + from).toInt(); }
    // The window's save (cmdDataSave).
    bool save()
    {
        // The sheet and the window have separate document objects, and FakeWindow merely records
        // the DataChanged notice, so the change flag is carried over by hand before the window's
        // Update.
        window.doc->isChanged = sheet->DocOB()->isChanged;
        return window.doc->Update(false, false, false);
    }
    void expectUnchanged()
    {
        EXPECT_EQ(field("DocNo"), docNo);
        EXPECT_EQ(count("SDInvoiceRow WHERE IDSDInvoice=" + QString::number(id)), rowCount);
        EXPECT_EQ(count("QELLog"), logCount);
    }

    int32_t id = 0;
    SDObjectPtr data;
    // Hides the FakePart pointer of the same name in SheetTest. The rows factory sets it while
    // makeSheet runs; it does not own the widget, so don't use it once the sheet is gone.
    InvoiceRows* rows = nullptr;
    // Destroyed before the base class's members, so the trace and the window that the sheet refers
    // to still exist when it goes.
    std::unique_ptr<TracingSheet> sheet;
    QString docNo;
    int rowCount = 0;
    int logCount = 0;
};

// On SQLite and on the test run's PostgreSQL cluster.
using SheetDbTest = gridtest::OnBothBackends<SheetDbFixture>;
QEL_DATA_BACKENDS(SheetDbTest);

TEST_P(SheetDbTest, HeaderRowsAndAuditAreSavedTogether)
{
    ASSERT_TRUE(sheet->docHead()->commitCellText(0, 1, QStringLiteral("SH-1")));
    EXPECT_TRUE(sheet->DocOB()->isChanged);
    EXPECT_TRUE(window.notices.contains(QStringLiteral("DataChanged")));
    rows->count = 3;
    ASSERT_TRUE(save()) << prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(field("DocNo"), QStringLiteral("SH-1"));
    EXPECT_EQ(count("SDInvoiceRow WHERE IDSDInvoice=" + QString::number(id)), rowCount + 3);
    EXPECT_GT(count("QELLog"), logCount);
    // makeSheet emptied the trace, so these counts cover this save alone: the sheet opened and
    // committed a single transaction for header and rows.
    EXPECT_EQ(trace.count(QStringLiteral("begin")), 1);
    EXPECT_EQ(trace.count(QStringLiteral("commit")), 1);
    EXPECT_FALSE(trace.contains(QStringLiteral("rollback")));
    EXPECT_FALSE(sheet->DocOB()->isChanged);
    EXPECT_TRUE(prompts.isEmpty());
}

TEST_P(SheetDbTest, AFailingRowLeavesTheDocumentAsBeforeAndKeepsTheEdits)
{
    ASSERT_TRUE(sheet->docHead()->commitCellText(0, 1, QStringLiteral("SH-2")));
    rows->count = 5;
    // Index 3 is the fourth row: rows 0, 1 and 2 are already inserted when the error is raised, so
    // the rollback has real work to undo.
    rows->beforeRow = [](int i) {
        if (i == 3)
            qel::raise(ds::err::CannotWrite);
    };
    EXPECT_FALSE(save());
    expectUnchanged();
    EXPECT_TRUE(trace.contains(QStringLiteral("rollback")));
    EXPECT_EQ(shown.size(), 1u);   // the error dialog says what happened
    // The user's edit is still in the window, and a second try saves it.
    EXPECT_TRUE(sheet->DocOB()->isChanged);
    EXPECT_EQ(sheet->docHead()->shownText(0, 1), QStringLiteral("SH-2"));
    rows->beforeRow = nullptr;
    ASSERT_TRUE(save()) << prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(field("DocNo"), QStringLiteral("SH-2"));
    // The count is still 5 from the first try. Had its three inserted rows survived, this would
    // find rowCount + 8.
    EXPECT_EQ(count("SDInvoiceRow WHERE IDSDInvoice=" + QString::number(id)), rowCount + 5);
}

// InvoiceRows takes the document's ID from the data at the moment it writes, so the header must be
// stored and its new ID be in the data before the rows' turn comes.
TEST_P(SheetDbTest, ANewDocumentGetsItsRowsUnderItsNewId)
{
    const int before = count("SDInvoice");
    ASSERT_TRUE(sheet->AddNew());
    ASSERT_TRUE(sheet->docHead()->commitCellText(0, 1, QStringLiteral("NEW-1")));
    rows->count = 2;
    ASSERT_TRUE(save()) << prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count("SDInvoice"), before + 1);
    const QString newId = dbValue(QStringLiteral("SELECT ID FROM GDocument WHERE DocNo='NEW-1'"));
    ASSERT_FALSE(newId.isEmpty());
    // An exact count, without rowCount: the new document had no rows before, and rows filed under
    // the old invoice's ID would be missing here.
    EXPECT_EQ(count("SDInvoiceRow WHERE IDSDInvoice=" + newId), 2);
    EXPECT_FALSE(sheet->DocOB()->isAddNew);
    EXPECT_GT(QELRefreshHandler::Last(QStringLiteral("SDInvoice")), 0);
}

TEST_P(SheetDbTest, TheSecondOfTwoUsersIsToldAndKeepsHisEdits)
{
    // Both users log on as Admin. What makes them two is the second session with its own server
    // and its own copy of the document, loaded before the first user saves.
    DataGlobalsPtr other = logon(m_db, QStringLiteral("Admin"), QStringLiteral("demo"));
    SDObjectPtr otherData = SDObject::create();
    otherData->Init(QStringLiteral("SDInvoice"), other->Server(), 1);
    otherData->Load(QStringLiteral("ID"), QStringLiteral("ID=") + QString::number(id), true);
    FakeWindow otherWindow;
    InvoiceRows* otherRows = nullptr;
    // Set up by hand in the same order as makeSheet, which would tie the sheet to the fixture's
    // window and data session.
    auto second = std::make_unique<TracingSheet>(trace, invoiceRowsParts(&otherRows));
    second->DocOB()->setLayoutOB(invoiceLayout());
    second->SetContainer(&otherWindow);
    Variant none;
    second->Execute(QStringLiteral("Initialize"), none);
    second->InitLayout(Variant());
    second->show();
    ASSERT_TRUE(second->Init(otherData, Variant()));
    settle();

    ASSERT_TRUE(sheet->docHead()->commitCellText(0, 1, QStringLiteral("FIRST")));
    // The two edits touch different fields, DocNo and ReferenceNo, so the conflict is noticed for
    // the document as a whole and not just where both changed the same field.
    ASSERT_TRUE(second->docHead()->commitCellText(1, 1, QStringLiteral("SECOND")));
    ASSERT_TRUE(save());
    // Asked whether to read the document again, the second user keeps his typing.
    answer = qel::answer::No;
    EXPECT_FALSE(second->Update(false, false));
    EXPECT_EQ(field("DocNo"), QStringLiteral("FIRST"));
    EXPECT_NE(field("ReferenceNo"), QStringLiteral("SECOND"));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].startsWith(QStringLiteral("Another user changed"))) << prompts[0].toStdString();
    EXPECT_TRUE(prompts[0].contains(QStringLiteral("SECOND"))) << prompts[0].toStdString();
    EXPECT_TRUE(second->DocOB()->isChanged);
    EXPECT_EQ(second->docHead()->shownText(1, 1), QStringLiteral("SECOND"));
    second.reset();
}

TEST_P(SheetDbTest, ASaveKilledHalfwayLeavesTheDatabaseAsBefore)
{
    QProcess child;
    // The child's error messages go straight to the test's own error output, while its standard
    // output is kept apart to be read below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(QEL_SHEET_SAVE_CHILD), {m_db, QString::number(id)});
    ASSERT_TRUE(child.waitForFinished(60000));
    // Death by SIGKILL is reported as CrashExit; a child that gave up through fail() would show a
    // normal exit. The output in the message is read just when the check fails, so otherwise it is
    // still there for the next line.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    // The child asks for 50 rows and dies in the hook before row index 25, so rows 0 to 24 were
    // inserted in the open transaction.
    EXPECT_TRUE(out.contains(QStringLiteral("rows written: 25"))) << out.toStdString();
    expectUnchanged();
    if (!onServer()) {
        EXPECT_EQ(dbValue(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    }
}

}  // namespace
}  // namespace sheettest

namespace sheettest {
namespace {

using namespace qel;

// The sheet with its own header and rows browser: a changed row of the
// invoice is written with the header in the sheet's transaction.
using SheetRowsTest = gridtest::OnBothBackends<SheetTest>;
QEL_DATA_BACKENDS(SheetRowsTest);

TEST_P(SheetRowsTest, TheRowsBrowserWritesItsRowsWithTheDocument)
{
    const int32_t id = anInvoice();
    // The layout orders the rows by ID, so the smallest ID is the one shown in grid row 0, which
    // is edited below.
    const QString firstRow =
        dbValue(QStringLiteral("SELECT MIN(ID) FROM SDInvoiceRow WHERE IDSDInvoice=%1").arg(id));
    ASSERT_FALSE(firstRow.isEmpty());
    auto layout = invoiceLayoutWithRows({QStringLiteral("Quantity")});
    SDObjectPtr data = dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=") + QString::number(id));
    auto sheet = makeSheet(data, SheetParts(), layout);
    ASSERT_TRUE(sheet->docBrow());
    QELGrid* rowsGrid = sheet->docBrow()->grid(1);
    ASSERT_TRUE(rowsGrid);
    ASSERT_GT(rowsGrid->model()->rowCount(), 0);
    rowsGrid->setCurrentCell(0, 0);
    ASSERT_TRUE(rowsGrid->beginCellEdit(0));
    ASSERT_TRUE(rowsGrid->commitCellText(0, QStringLiteral("77")));
    ASSERT_TRUE(sheet->docHead()->commitCellText(0, 1, QStringLiteral("WITH-ROWS")));
    // Called on the sheet itself and not through the window's document, so this save covers the
    // header and the browser's rows without the audit setup of the other tests.
    ASSERT_TRUE(sheet->Update(false, false)) << prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dbValue(QStringLiteral("SELECT DocNo FROM GDocument WHERE ID=%1").arg(id)), QStringLiteral("WITH-ROWS"));
    EXPECT_EQ(dbValue(QStringLiteral("SELECT Quantity FROM SDInvoiceRow WHERE ID=%1").arg(firstRow)).toDouble(), 77.0);
    EXPECT_EQ(trace.count(QStringLiteral("commit")), 1);

    // A look at the sheet: header over the rows.
    if (onServer())
        return;
    // Reached on SQLite alone, so the two backend runs don't write the same picture. The directory
    // is made first because saving an image does not create it.
    QDir().mkpath(QStringLiteral(QEL_SHEET_SCREENSHOT_DIR));
    EXPECT_TRUE(sheet->grab().save(QStringLiteral(QEL_SHEET_SCREENSHOT_DIR "/invoice_sheet.png")));
}

}  // namespace
}  // namespace sheettest
