// The save sequence of the document sheet with recording parts: the order of
// the checks, scripts, transaction and after-save work; every refusal ends
// the save with False, rolled back once a transaction is open, keeps the
// document changed and tells the user; new, delete and cancel in order.
#include "sheet_fixture.h"

#include "shared/msgbox.h"

#include "client/document/saveerror.h"
#include "client/sheet/sheetconst.h"
#include "components/dataserver/core/errors.h"
#include "shared/uistrings.h"

namespace sheettest {
namespace {

using namespace qel;

class SheetSaveTest : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        data = dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=") + QString::number(anInvoice()));
        sheet = fakeSheet(data);
        // Valid names the script of the layout, and the table lets it accept. A test that wants a
        // refusal puts another answer under the same name.
        sheet->Valid = QStringLiteral("CheckDoc");
        scripts.insert(QStringLiteral("CheckDoc"), [] { return Variant(true); });
    }
    // Reports an edit the way the header does. Without it Update has nothing to save and answers
    // True without asking a part.
    void change() { sheet->ICallBack(head, QStringLiteral("HeaderDataChanged")); }

    SDObjectPtr data;
    std::unique_ptr<TracingSheet> sheet;
};

// Nothing to save counts as success: the answer is True, and the trace stays empty because not
// even the checks run.
TEST_F(SheetSaveTest, AnUnchangedDocumentIsNotAskedNorWritten)
{
    EXPECT_TRUE(sheet->Update(false, false));
    EXPECT_TRUE(trace.isEmpty()) << trace.join(QLatin1Char(' ')).toStdString();
}

// The first argument asks for the checks alone. The layout's script runs, but *Doc_Valid does not,
// no transaction starts, and the document still counts as changed.
TEST_F(SheetSaveTest, ACheckAsksThePartsAndTheLayoutOnly)
{
    change();
    EXPECT_TRUE(sheet->Update(true, false));
    EXPECT_EQ(trace, QStringList({"head.check", "rows.check", "script:CheckDoc"}));
    EXPECT_TRUE(sheet->DocOB()->isChanged);
}

// What reaches the database (the transaction, the stamps, the delete) on
// SQLite and on the test run's PostgreSQL cluster.
using SheetSaveDbTest = gridtest::OnBothBackends<SheetSaveTest>;
QEL_DATA_BACKENDS(SheetSaveDbTest);

TEST_P(SheetSaveDbTest, ASaveRunsInThisOrder)
{
    change();
    ASSERT_TRUE(sheet->Update(false, false));
    // All checks come before "begin", so a refusal there needs no rollback. *Doc_OnUpdate and
    // AfterUpdate run inside the transaction and can still be undone; *Doc_AfterUpdate runs once
    // the data is committed.
    const QStringList expected{"head.check",       "rows.check", "script:CheckDoc", "script:*Doc_Valid",
                               "begin",            "head.write", "rows.write",      "script:*Doc_OnUpdate",
                               "AfterUpdate",      "commit",     "script:*Doc_AfterUpdate"};
    ASSERT_GE(trace.size(), expected.size()) << trace.join(QLatin1Char(' ')).toStdString();
    // Compares only the beginning: what follows is the work of showing the document again, whose
    // exact order is left open. The size was checked first so that a short trace fails with its
    // content.
    EXPECT_EQ(trace.mid(0, expected.size()), expected) << trace.join(QLatin1Char(' ')).toStdString();
    // Then the sheet shows the saved document again.
    EXPECT_TRUE(trace.mid(expected.size()).contains(QStringLiteral("rows.Refresh")));
    EXPECT_FALSE(sheet->DocOB()->isChanged);
    EXPECT_FALSE(sheet->headChanged());
    EXPECT_TRUE(prompts.isEmpty());
}

// A refusal at each step: the result, the transaction's end, the user told.
struct Refusal {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ from the others in the table.
    const char* name;
    // Called before the edit is reported; it sets which part, script or write will refuse.
    std::function<void(SheetSaveTest&, FakePart& head, FakePart& rows)> arrange;
    bool transactionOpen;   // refused inside the transaction: rolled back
    bool told;              // the user is told the document was not saved
};

class SheetSaveRefusal : public SheetSaveTest, public ::testing::WithParamInterface<Refusal> {
public:
    // The functions in the table below stand outside the class and cannot reach the protected
    // scripts; this opens the table to them.
    QHash<QString, std::function<Variant()>>& scriptTable() { return scripts; }
};

// One body for all refusals: whatever the step, there is no commit and no after-save script, and
// the edits stay. The parameter tells whether a transaction was open and whether the user gets a
// message.
TEST_P(SheetSaveRefusal, EndsTheSaveUnwrittenAndKeepsTheEdits)
{
    GetParam().arrange(*this, *head, *rows);
    change();
    // A question to read the document again after another user's change: No keeps the edits.
    answer = qel::answer::No;
    EXPECT_FALSE(sheet->Update(false, false));
    EXPECT_FALSE(trace.contains(QStringLiteral("commit"))) << trace.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(trace.contains(QStringLiteral("script:*Doc_AfterUpdate")));
    EXPECT_EQ(trace.contains(QStringLiteral("begin")), GetParam().transactionOpen);
    // Expected exactly when "begin" is: a transaction that was opened must also be ended.
    EXPECT_EQ(trace.contains(QStringLiteral("rollback")), GetParam().transactionOpen);
    EXPECT_FALSE(trace.contains(QStringLiteral("head.discardChanges")));
    EXPECT_TRUE(sheet->DocOB()->isChanged);
    // The document and the header keep their marks separately; if either were lost, the next save
    // would take the edits as done.
    EXPECT_TRUE(sheet->headChanged());
    EXPECT_EQ(!prompts.isEmpty(), GetParam().told) << prompts.join(QLatin1Char('|')).toStdString();
}

// The first six refuse before the transaction: no rollback and no message from the sheet. The
// other five refuse inside it: the save is rolled back and the user is told.
const Refusal refusals[] = {
    {"HeaderCheck", [](SheetSaveTest&, FakePart& h, FakePart&) { h.checkAnswer = false; }, false, false},
    {"RowsCheck", [](SheetSaveTest&, FakePart&, FakePart& r) { r.checkAnswer = false; }, false, false},
    {"LayoutValid",
     [](SheetSaveTest& t, FakePart&, FakePart&) {
         // Replaces the accepting answer from SetUp, as inserting under a known name overwrites
         // it. The cast holds because this table is used with SheetSaveRefusal alone.
         static_cast<SheetSaveRefusal&>(t).scriptTable().insert(QStringLiteral("CheckDoc"), [] { return Variant(false); });
     },
     false, false},
    {"DocValidFalse",
     [](SheetSaveTest& t, FakePart&, FakePart&) {
         static_cast<SheetSaveRefusal&>(t).scriptTable().insert(QStringLiteral("*Doc_Valid"), [] { return Variant(false); });
     },
     false, false},
    {"DocValidZero",
     [](SheetSaveTest& t, FakePart&, FakePart&) {
         // A number counts as a Boolean here: 0 refuses just as False does.
         static_cast<SheetSaveRefusal&>(t).scriptTable().insert(QStringLiteral("*Doc_Valid"), [] { return Variant(0); });
     },
     false, false},
    {"DocValidNoBoolean",
     [](SheetSaveTest& t, FakePart&, FakePart&) {
         // A text that is no Boolean refuses as well. Only an empty answer is taken as consent, as
         // a later test shows.
         static_cast<SheetSaveRefusal&>(t).scriptTable().insert(QStringLiteral("*Doc_Valid"),
                                                               [] { return Variant(QStringLiteral("maybe")); });
     },
     false, false},
    {"HeaderWrite", [](SheetSaveTest&, FakePart& h, FakePart&) { h.writeAnswer = false; }, true, true},
    {"RowsWrite", [](SheetSaveTest&, FakePart&, FakePart& r) { r.writeAnswer = false; }, true, true},
    {"DocOnUpdate",
     [](SheetSaveTest& t, FakePart&, FakePart&) {
         // The header and the rows are already written when this script says no, so the rollback
         // has to take both back.
         static_cast<SheetSaveRefusal&>(t).scriptTable().insert(QStringLiteral("*Doc_OnUpdate"), [] { return Variant(false); });
     },
     true, true},
    {"DeletedMeanwhile",
     [](SheetSaveTest&, FakePart&, FakePart& r) {
         // Raised by the rows, after the header has been written; an error thrown on the way must
         // end the transaction like a False answer.
         r.onWrite = [] { qel::raise(ds::err::RecordDeleted); };
     },
     true, true},
    {"ChangedMeanwhile",
     [](SheetSaveTest&, FakePart& h, FakePart&) {
         // This error leads to the question whether to read the document again. The test answers
         // No, so the edits are still there afterwards.
         h.onWrite = [] { qel::raise(ds::err::RecordChanged); };
     },
     true, true},
};

INSTANTIATE_TEST_SUITE_P(Steps, SheetSaveRefusal, ::testing::ValuesIn(refusals),
                         [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

TEST_F(SheetSaveTest, AnEmptyDocValidAnswerAccepts)
{
    // A script that returns nothing has no objection. Without this rule a document script that
    // sets no result would block the save.
    scripts.insert(QStringLiteral("*Doc_Valid"), [] { return Variant(); });
    change();
    EXPECT_TRUE(sheet->Update(false, false));
    EXPECT_TRUE(trace.contains(QStringLiteral("commit")));
}

TEST_P(SheetSaveDbTest, AFailedCommitIsRolledBackAndShown)
{
    // The last step of the transaction fails, when all parts have already written.
    sheet->onCommit = [] { qel::raise(ds::err::CannotWrite); };
    change();
    EXPECT_FALSE(sheet->Update(false, false));
    EXPECT_TRUE(trace.contains(QStringLiteral("rollback")));
    EXPECT_FALSE(trace.contains(QStringLiteral("script:*Doc_AfterUpdate")));
    EXPECT_TRUE(sheet->DocOB()->isChanged);
    // An error from the database goes to the error dialog, which is recorded in shown, not among
    // the prompts.
    EXPECT_EQ(shown.size(), 1u);   // the error dialog says what happened
}

TEST_P(SheetSaveDbTest, ASavedDocumentIsStampedAfterTheCommitOnly)
{
    // Each stamp of the table, noted with whether the save had committed then.
    QStringList stamps;
    const int listener = QELRefreshHandler::listen([&](const QString& table, const ds::QELObjCache*) {
        // Looks into the trace at the moment of the stamp; a stamp that came too early is noted
        // without "after commit" and fails the comparison.
        stamps << table + (trace.contains(QStringLiteral("commit")) ? QStringLiteral(" after commit") : QString());
    });
    const QStringList once{QStringLiteral("SDInvoice after commit")};
    struct Case {
        const char* what;
        bool isNew;
        bool writes;
    };
    // All four run on the same sheet. A refused save comes before the accepted one, so the second
    // also shows that the refusal has left the document ready to be saved.
    for (const Case c : {Case{"existing, refused", false, false}, Case{"existing", false, true},
                         Case{"new, refused", true, false}, Case{"new", true, true}}) {
        SCOPED_TRACE(c.what);
        stamps.clear();
        // Without this the "commit" of an earlier case would still be in the trace and make an
        // early stamp look right.
        trace.clear();
        head->writeAnswer = c.writes;
        sheet->DocOB()->isAddNew = c.isNew;
        change();
        EXPECT_EQ(sheet->Update(false, false), c.writes);
        EXPECT_EQ(stamps, c.writes ? once : QStringList());
        // A new document stays new only when its save was refused; after a good save it is an
        // existing one.
        EXPECT_EQ(sheet->DocOB()->isAddNew, c.isNew && !c.writes);
    }
    // The listener refers to a local list and must be taken off before that list goes out of
    // scope.
    QELRefreshHandler::unlisten(listener);
    stamps.clear();
    QELRefreshHandler::Update(QStringLiteral("SDInvoice"));
    EXPECT_TRUE(stamps.isEmpty());   // no longer listening
}

TEST_F(SheetSaveTest, AFastSaveWritesWithoutTheAfterSaveWork)
{
    change();
    // The second argument asks for the fast save. The parts are told so with their write, and the
    // transaction is committed as usual.
    ASSERT_TRUE(sheet->Update(false, true));
    EXPECT_TRUE(trace.contains(QStringLiteral("head.write(fast)")));
    EXPECT_TRUE(trace.contains(QStringLiteral("rows.write(fast)")));
    EXPECT_TRUE(trace.contains(QStringLiteral("commit")));
    // The scripts and hooks around the save and the refresh are left out.
    for (const char* absent : {"AfterUpdate", "script:*Doc_OnUpdate", "script:*Doc_AfterUpdate", "rows.Refresh"})
        EXPECT_FALSE(trace.contains(QLatin1String(absent))) << absent;
    EXPECT_TRUE(trace.contains(QStringLiteral("head.clearCacheAddNew")));
    EXPECT_TRUE(trace.contains(QStringLiteral("rows.clearCacheAddNew")));
    // Unlike after a full save, the document still counts as changed, so a later full save is not
    // skipped.
    EXPECT_TRUE(sheet->DocOB()->isChanged);
}

TEST_F(SheetSaveTest, RowsKeptInMemoryAreNotWritten)
{
    auto sheetOfCache = fakeSheet(fullCacheOf(QStringLiteral("SDInvoice")));
    // Given by hand, because change() reports to the sheet of the fixture and not to this one.
    sheetOfCache->ICallBack(head, QStringLiteral("HeaderDataChanged"));
    // The answer is True although nothing reaches the database: for data held in a full cache the
    // save is complete without a transaction.
    EXPECT_TRUE(sheetOfCache->Update(false, false));
    EXPECT_FALSE(trace.contains(QStringLiteral("begin")));
    EXPECT_FALSE(trace.contains(QStringLiteral("head.write")));
}

// --- new, cancel, delete ---------------------------------------------------------------------------------------

TEST_F(SheetSaveTest, APlainNewDocumentStartsTheHeaderFirst)
{
    ASSERT_TRUE(sheet->AddNew());
    EXPECT_EQ(trace, QStringList({"head.AddNew", "rows.AddNew"}));
    EXPECT_TRUE(sheet->DocOB()->isAddNew);
    // The list is locked while a document is new, so the user cannot move to another one in the
    // middle of it.
    EXPECT_FALSE(sheet->docList()->isEnabled());
}

TEST_F(SheetSaveTest, ANewDocumentByOldCopiesTheRowsFirst)
{
    sheet->setIsItAddNewByOld(true);
    ASSERT_TRUE(sheet->AddNew());
    // The reverse of the plain order: the rows are asked for their copy while the header still
    // stands on the old document.
    EXPECT_EQ(trace, QStringList({"rows.AddNew", "head.AddNew"}));
    EXPECT_TRUE(rows->byOld);
}

TEST_F(SheetSaveTest, RefusedRowsLeaveTheDocumentNotNew)
{
    rows->addNewAnswer = false;
    EXPECT_FALSE(sheet->AddNew());
    // The header had already begun its new record when the rows refused, so it is taken back. The
    // flag and the list return to their former state too.
    EXPECT_EQ(trace, QStringList({"head.AddNew", "rows.AddNew", "head.CancelUpdate"}));
    EXPECT_FALSE(sheet->DocOB()->isAddNew);
    EXPECT_TRUE(sheet->docList()->isEnabled());
}

TEST_F(SheetSaveTest, NoToDiscardKeepsTheEdits)
{
    change();
    // With True the sheet asks first. No leaves everything as it was, and the same edits can then
    // be dropped by Yes below.
    answer = answer::No;
    EXPECT_FALSE(sheet->CancelUpdate(true));
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_FALSE(trace.contains(QStringLiteral("head.discardChanges")));
    EXPECT_FALSE(trace.contains(QStringLiteral("rows.Refresh")));
    EXPECT_TRUE(sheet->DocOB()->isChanged);
    EXPECT_TRUE(sheet->headChanged());

    answer = answer::Yes;
    EXPECT_TRUE(sheet->CancelUpdate(true));
    EXPECT_TRUE(trace.contains(QStringLiteral("head.discardChanges")));
    EXPECT_TRUE(trace.contains(QStringLiteral("rows.discardChanges")));
    EXPECT_FALSE(sheet->DocOB()->isChanged);
    EXPECT_TRUE(sheet->docList()->isEnabled());
}

TEST_F(SheetSaveTest, CancelWithoutAskingDropsTheEdits)
{
    change();
    // With False the edits go without a question.
    EXPECT_TRUE(sheet->CancelUpdate(false));
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_FALSE(sheet->DocOB()->isChanged);
}

TEST_F(SheetSaveTest, DeletingANewDocumentOnlyDropsIt)
{
    ASSERT_TRUE(sheet->AddNew());
    change();
    // The document was not written yet, so deleting it must leave the number of invoices as it is.
    const QString before = dbValue(QStringLiteral("SELECT COUNT(*) FROM SDInvoice"));
    EXPECT_TRUE(sheet->Delete(false));
    EXPECT_FALSE(sheet->DocOB()->isAddNew);
    EXPECT_EQ(dbValue(QStringLiteral("SELECT COUNT(*) FROM SDInvoice")), before);
}

TEST_F(SheetSaveTest, ADeleteScriptThatSaysNoStopsTheDelete)
{
    scripts.insert(QStringLiteral("MayDelete"), [] { return Variant(false); });
    // The property holds the name of the script, and the script's False stops the delete before it
    // reaches the database.
    ASSERT_TRUE(sheet->ChangeProp(propgroup::Page, QStringLiteral("OnDelete"), Variant(QStringLiteral("MayDelete"))));
    const int32_t id = anInvoice();
    EXPECT_FALSE(sheet->Delete(false));
    EXPECT_EQ(dbValue(QStringLiteral("SELECT COUNT(*) FROM SDInvoice WHERE ID=%1").arg(id)), QStringLiteral("1"));
}

TEST_P(SheetSaveDbTest, ADocumentDeletedMeanwhileIsToldAndNotReportedDone)
{
    const int32_t id = anInvoice();
    // The rows go first, then the invoice and its GDocument record with the same ID, so that no
    // reference between the tables stands in the way.
    rawExec(m_db, QStringLiteral("DELETE FROM SDInvoiceRow WHERE IDSDInvoice=%1").arg(id));
    rawExec(m_db, QStringLiteral("DELETE FROM SDInvoice WHERE ID=%1").arg(id));
    rawExec(m_db, QStringLiteral("DELETE FROM GDocument WHERE ID=%1").arg(id));
    // A delete that finds no document is a failure and not a success, and the user reads that the
    // document was already deleted.
    EXPECT_FALSE(sheet->Delete(false));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0], UIStrings::GetUIString(saveerror::DocumentDeleted));
}

TEST_P(SheetSaveDbTest, ADeletedDocumentLeavesTheDatabase)
{
    const int32_t id = anInvoice();
    EXPECT_TRUE(sheet->Delete(false)) << prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dbValue(QStringLiteral("SELECT COUNT(*) FROM SDInvoice WHERE ID=%1").arg(id)), QStringLiteral("0"));
    // The rows must go with their invoice; counting the invoice alone would not show rows left
    // behind.
    EXPECT_EQ(dbValue(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow WHERE IDSDInvoice=%1").arg(id)),
              QStringLiteral("0"));
}

// --- the sub-commands --------------------------------------------------------------------------------------------

TEST_F(SheetSaveTest, SubCommandsAreFoundWithoutRegardToCase)
{
    Variant none;
    EXPECT_FALSE(sheet->Execute(QStringLiteral("noSuchCommand"), none));
    EXPECT_TRUE(trace.isEmpty());
    // False does not mean unknown here: the command is found in lower case and answers that no
    // combo is open.
    EXPECT_FALSE(sheet->Execute(QStringLiteral("checkopencombos"), none));   // handled: nothing is open
    Variant id;
    // The Variant works both ways: it goes in empty and comes back with the ID of the document.
    EXPECT_TRUE(sheet->Execute(QStringLiteral("FUNCQUERYIDS"), id));
    EXPECT_EQ(id.toLongOr(0), anInvoice());
    Variant on(true);
    // Switches the refresh off; the discard below drops the edits but leaves the rows as they are.
    EXPECT_TRUE(sheet->Execute(QStringLiteral("noDocRefresh"), on));
    change();
    EXPECT_TRUE(sheet->DiscardChanges(true));
    EXPECT_FALSE(trace.contains(QStringLiteral("rows.Refresh")));   // no refresh after discarding now
}

TEST_F(SheetSaveTest, SelectRecordAnswersWithTheCurrentDocument)
{
    Variant suffix(QStringLiteral("X1"));
    EXPECT_TRUE(sheet->Execute(QStringLiteral("cmdSelectRecordID"), suffix));
    // Without a bookmark there is no current document, and the command has nothing to select.
    sheet->DocOB()->DataBKM = Variant::null();
    EXPECT_FALSE(sheet->Execute(QStringLiteral("cmdSelectRecordID"), suffix));
}

TEST_F(SheetSaveTest, RowFilterStatusLetters)
{
    Variant status(QStringLiteral("old"));
    // The old text must be overwritten even when there is nothing to report, or the caller would
    // show a status that no longer holds.
    EXPECT_TRUE(sheet->Execute(QStringLiteral("getRowFilterStatus"), status));
    EXPECT_EQ(status.toText(), QString());   // the rows have no focus, and hidden rows are not asked
    EXPECT_FALSE(trace.contains(QStringLiteral("rows.getRowFilter")));
}

TEST_F(SheetSaveTest, KeepFocusOnSaveIsAScriptProperty)
{
    EXPECT_FALSE(sheet->Properties(QStringLiteral("keepfocusonsave")).isTrue());
    sheet->setProperties(QStringLiteral("KeepFocusOnSave"), Variant(true));
    EXPECT_TRUE(sheet->KeepFocusOnSave());
    sheet->setProperties(QStringLiteral("KeepFocusOnSave"), Variant(QStringLiteral("not a Boolean")));
    // A value that is no Boolean is ignored, so the True set before stays.
    EXPECT_TRUE(sheet->KeepFocusOnSave());
    change();
    ASSERT_TRUE(sheet->Update(false, false));
    // indexOf gives -1 for a missing entry, so the first check below proves that the row was noted
    // at all and the second that it was restored later.
    const int noted = int(trace.indexOf(QStringLiteral("rows.getRowBookmark")));
    const int back = int(trace.indexOf(QStringLiteral("rows.setRowBookmark")));
    EXPECT_GE(noted, 0);
    EXPECT_GT(back, noted);
}

}  // namespace
}  // namespace sheettest
