// The record commands of a document object on a real database: the
// questions, the work handed to the main data control, the audit log around
// it (written, or rolled back with the work), the system-record and delete
// right checks, group deletion and the ID list.
#include "doc_fixture.h"

#include "components/dataserver/server/connection.h"
#include "shared/uistrings.h"

namespace {

using namespace qel;
using doctest::DocDbTest;
using doctest::FakeDoc;
using doctest::FakeWindow;

// Gives each test three companies and a document whose main control works on the same row cache as
// the document. A command on window.doc therefore runs through the fake control down to real rows,
// and the tests check both the calls in main.log and what the database holds afterwards. Tests
// that count rows start from exactly three.
class RecordTest : public DocDbTest {
protected:
    void SetUp() override
    {
        DocDbTest::SetUp();
        // A skip or failure in the base SetUp just returns from that function, so without this
        // check the inserts below would run with no database behind them.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* code : {"A", "B", "C"})
            insert(QStringLiteral("GRCompany"), {QStringLiteral("Code"), QStringLiteral("Name")},
                   {Variant(QLatin1String(code)), Variant(QStringLiteral("Company ") + QLatin1String(code))});
        window.doc->setOBForm(&form);
        window.doc->MainOB = main.ref();
        window.doc->cmdControl = Variant(true);
        window.doc->setServerID(1);
        // These two numbers come back in the audit description, which ends in "/12/7".
        FormInfoPtr info = FormInfo::create();
        info->stored().FormID = 12;
        info->stored().SCID = 7;
        window.doc->setFInfo(info);
        window.doc->setScriptOB(window.doc);
        useData(QStringLiteral("GRCompany"));
    }

    // Binds the document to a fresh data object standing on its first row and puts the three
    // working handlers back. A test that replaces a handler must do so after calling this, or its
    // own handler is overwritten. The handlers reach the cache through the member, so after a
    // second call they work on the new one.
    void useData(const QString& type, const QString& filter = QString())
    {
        data = dataObject(type, filter);
        window.doc->setDataOB(data);
        cache = data->Data();
        ASSERT_TRUE(cache);
        cache->MoveFirst();
        // The main control saves, cancels and deletes through the cache.
        main.onUpdate = [this] {
            cache->Update();
            return true;
        };
        main.onCancel = [this] {
            cache->CancelUpdate();
            return true;
        };
        main.onDelete = [this] {
            cache->Delete();
            return true;
        };
    }

    // The audit entries: action, type and description of each, oldest first.
    QString logActions() { return rawText(QStringLiteral("SELECT Action FROM QELLog ORDER BY ID")); }
    QString logDescriptions() { return rawText(QStringLiteral("SELECT Description FROM QELLog ORDER BY ID")); }
    // Asks the database and not the cache, so an edit that was not saved, or was rolled back, does
    // not show here.
    QString nameOf(const char* code)
    {
        return rawText(QStringLiteral("SELECT Name FROM GRCompany WHERE Code = '%1'").arg(QLatin1String(code)));
    }
    // The flag is set by hand because no bound control is there to report the edit. Update goes by
    // isChanged: without it the changed field would be left unsaved and the call would still
    // answer True.
    void editName(const QString& name)
    {
        cache->setField(QStringLiteral("Name"), Variant(name));
        window.doc->isChanged = true;
    }

    // window is the document under test; main is the control it hands its work to, and main.log
    // keeps the calls that arrived there.
    FakeDoc window, main;
    FakeWindow form;
    SDObjectPtr data;
    ds::CachePtr cache;
};

TEST_P(RecordTest, UnchangedRecordsAreNotSavedNorAsked)
{
    // With nothing changed, Update answers True because nothing stands in the caller's way, while
    // CancelUpdate answers False because there was nothing to cancel. Neither one reaches the main
    // control.
    EXPECT_TRUE(window.doc->Update(true, false, false));
    EXPECT_TRUE(fakes.msgBox.shown.empty());
    EXPECT_TRUE(main.log.isEmpty());
    EXPECT_FALSE(window.doc->CancelUpdate(true, false));
    window.doc->MainOB.reset();
    window.doc->isChanged = true;
    EXPECT_TRUE(window.doc->Update(true, false, false));   // nobody to save through
    EXPECT_FALSE(window.doc->Delete(false));
}

TEST_P(RecordTest, ADocumentWithoutDataObjectSavesThroughItsMainControl)
{
    // A document window's object before its data is bound: the save goes
    // through the main control and the currency step has nothing to read.
    window.doc->setDataOB(nullptr);
    window.doc->isDocFunc = true;
    // No audit bits are set in this test, so the save needs no connection to log through. With the
    // bits set, a data object that has no connection makes the save fail before the control is
    // asked.
    window.doc->isChanged = true;
    EXPECT_TRUE(window.doc->Update(false, false, false));
    EXPECT_FALSE(window.doc->isChanged);
}

TEST_P(RecordTest, TheSaveQuestion)
{
    editName(QStringLiteral("Changed"));
    // Cancel and No both give False, so a caller cannot tell them apart by the result alone. What
    // differs is the state left behind: after Cancel the edit is still pending and the control was
    // not called.
    fakes.msgBox.answer = answer::Cancel;
    EXPECT_FALSE(window.doc->Update(true, false, false));
    ASSERT_EQ(fakes.msgBox.shown.size(), 1u);
    EXPECT_EQ(fakes.msgBox.shown[0].prompt, UIStrings::textOr(387, QStringLiteral("Save changes?")));
    EXPECT_EQ(fakes.msgBox.shown[0].style, 35);
    EXPECT_TRUE(main.log.isEmpty());
    EXPECT_TRUE(window.doc->isChanged);

    // No: the changes are discarded and the answer is still False.
    fakes.msgBox.answer = answer::No;
    EXPECT_FALSE(window.doc->Update(true, false, false));
    EXPECT_EQ(main.log, QStringList{QStringLiteral("CancelUpdate(0)")});
    EXPECT_FALSE(window.doc->isChanged);
    EXPECT_EQ(nameOf("A"), QStringLiteral("Company A"));

    // The No above dropped the edited value and cleared isChanged, so the edit has to be made
    // again before there is anything to save.
    editName(QStringLiteral("Saved"));
    fakes.msgBox.answer = answer::Yes;
    EXPECT_TRUE(window.doc->Update(true, false, false));
    EXPECT_EQ(nameOf("A"), QStringLiteral("Saved"));
    EXPECT_FALSE(window.doc->isChanged);
    EXPECT_EQ(form.clearingHistory, std::vector<bool>({true, true}));   // set before both saves, kept
    EXPECT_GT(fakes.registry->calls, 0);                                 // the commands were enabled again
    EXPECT_EQ(logActions(), QString());                                  // the form logs nothing
}

TEST_P(RecordTest, SavesAreLoggedAsTheAuditBitsSay)
{
    // The bits decide which kinds of work write an entry, and each entry's action is the bit
    // itself: an update writes 4, an insert 8 and a deletion 16. rawText joins the rows with
    // commas, hence "4,8,16" at the end.
    window.doc->setOAudits(doc::audit::Insert | doc::audit::Update);
    editName(QStringLiteral("Logged"));
    ASSERT_TRUE(window.doc->Update(false, false, false));
    EXPECT_EQ(logActions(), QStringLiteral("4"));
    EXPECT_EQ(logDescriptions(), QStringLiteral("Form caption/FID/SCID: Window/12/7"));
    EXPECT_EQ(rawText(QStringLiteral("SELECT QELType FROM QELLog")).toLower(), QStringLiteral("grcompany"));

    // A new record: logged as an insert; the document is no longer new.
    cache->AddNew();
    cache->setField(QStringLiteral("Code"), Variant(QStringLiteral("D")));
    // isAddNew is what turns the next save into an insert for the log. The save must clear it
    // again, or a later change to the same record would be logged as another insert.
    window.doc->isAddNew = true;
    window.doc->isChanged = true;
    ASSERT_TRUE(window.doc->Update(false, false, false));
    EXPECT_EQ(logActions(), QStringLiteral("4,8"));
    EXPECT_FALSE(window.doc->isAddNew);
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM GRCompany")), QStringLiteral("4"));

    // Deletions are not logged with the bits 12.
    ASSERT_TRUE(window.doc->Delete(false));
    EXPECT_EQ(logActions(), QStringLiteral("4,8"));
    window.doc->setOAudits(doc::audit::Delete);
    // The deletion above took the current row away, so the cursor is put on a row again before the
    // next one. The four rows become three and then two.
    cache->MoveFirst();
    ASSERT_TRUE(window.doc->Delete(false));
    EXPECT_EQ(logActions(), QStringLiteral("4,8,16"));
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM GRCompany")), QStringLiteral("2"));
}

// The audit entry and the control's write share one transaction. When the control answers False,
// both are rolled back although the row had already been written, and isChanged stays set so that
// the save can be tried again. The form's clearing flag, raised before the save, is taken back.
TEST_P(RecordTest, AFailedSaveRollsItsLogAndWorkBack)
{
    window.doc->setOAudits(doc::audit::Update);
    editName(QStringLiteral("Not kept"));
    // The control wrote the row and then failed.
    main.onUpdate = [this] {
        cache->Update();
        return false;
    };
    EXPECT_FALSE(window.doc->Update(false, false, false));
    EXPECT_EQ(nameOf("A"), QStringLiteral("Company A"));
    EXPECT_EQ(logActions(), QString());
    EXPECT_TRUE(window.doc->isChanged);
    EXPECT_EQ(form.clearingHistory, std::vector<bool>({true, false}));
}

TEST_P(RecordTest, ACommitLogThatFailsFailsTheSave)
{
    window.doc->setOAudits(doc::audit::Update);
    editName(QStringLiteral("Not kept"));
    // The control's own work rolls the audit log's transaction back.
    main.onUpdate = [this] {
        cache->Update();
        // This ends the transaction the document opened for its audit entry, so the commit after
        // the handler has nothing left to commit and raises an error. The handler's True does not
        // count then: the save as a whole fails and the edit stays pending.
        cache->Connection()->RollbackTrans();
        return true;
    };
    EXPECT_FALSE(window.doc->Update(false, false, false));
    EXPECT_EQ(shown.size(), 1u);   // the error was shown
    EXPECT_TRUE(window.doc->isChanged);
    EXPECT_EQ(nameOf("A"), QStringLiteral("Company A"));
    EXPECT_EQ(logActions(), QString());
    EXPECT_EQ(form.clearingHistory.back(), false);
}

TEST_P(RecordTest, ALogThatCannotBeOpenedStopsTheSave)
{
    window.doc->setOAudits(doc::audit::Update);
    editName(QStringLiteral("Not kept"));
    // The audit entry is opened before the control is called. With the connection gone that first
    // step already fails, so the error is shown and no write is attempted that would go unlogged.
    m_admin->Server()->Disconnect();
    EXPECT_FALSE(window.doc->Update(false, false, false));
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(main.log.isEmpty());   // the control was never asked to save
    EXPECT_TRUE(window.doc->isChanged);

    // A data object without a connection cannot be logged either.
    SDObjectPtr loose = SDObject::create();
    loose->InitInDirect(ds::QELObjCache::createClient(), 1);
    window.doc->setDataOB(loose);
    EXPECT_FALSE(window.doc->Update(false, false, false));
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_TRUE(main.log.isEmpty());
}

TEST_P(RecordTest, FastSavesAndNoAutoEdit)
{
    dataProgramValues().NoAutoEdit = true;
    editName(QStringLiteral("Fast"));
    // The count is taken before the fast save, so that the comparison below shows that this save
    // did not enable the commands again.
    const int calls = fakes.registry->calls;
    ASSERT_TRUE(window.doc->Update(false, true, true));
    EXPECT_EQ(main.log.last(), QStringLiteral("Update(0,1)"));
    EXPECT_TRUE(window.doc->isChanged);   // a fast save leaves it to the caller
    EXPECT_FALSE(window.doc->LockState(doc::lock::NoAutoEdit));
    EXPECT_EQ(fakes.registry->calls, calls);
    EXPECT_TRUE(form.clearingHistory.empty());

    // A save from a list shows the record out of edit again.
    ASSERT_TRUE(window.doc->Update(false, true, false));
    EXPECT_TRUE(window.doc->LockState(doc::lock::NoAutoEdit));
    // Starting a new record takes the window into edit, and its container too.
    FakeDoc top;
    // The window is placed inside another document that carries the same lock. Setting the lock on
    // top first matters: otherwise the check that AddNew clears it there would hold without AddNew
    // doing anything.
    top.doc->AddLO(window, &top);
    top.doc->setLockState(doc::lock::NoAutoEdit, true);
    EXPECT_TRUE(window.doc->AddNew());
    EXPECT_TRUE(window.doc->isAddNew);
    EXPECT_FALSE(window.doc->LockState(doc::lock::NoAutoEdit));
    EXPECT_FALSE(top.doc->LockState(doc::lock::NoAutoEdit));
    EXPECT_FALSE(window.doc->AddNew());   // already adding: the control is not asked again
    EXPECT_EQ(main.log.count(QStringLiteral("AddNew")), 1);

    // A cancel from a list, not on a report form.
    window.doc->isChanged = true;
    // No to the cancel question keeps the edit and answers False. Yes drops both the edit and the
    // new-record state, and locks the window against editing again.
    fakes.msgBox.answer = answer::No;
    EXPECT_FALSE(window.doc->CancelUpdate(true, true));
    EXPECT_TRUE(window.doc->isChanged);
    fakes.msgBox.answer = answer::Yes;
    EXPECT_TRUE(window.doc->CancelUpdate(true, true));
    EXPECT_EQ(fakes.msgBox.shown.back().style, 36);
    EXPECT_FALSE(window.doc->isChanged);
    EXPECT_FALSE(window.doc->isAddNew);
    EXPECT_TRUE(window.doc->LockState(doc::lock::NoAutoEdit));
    // The cancel above has just set this lock. It is taken off by hand so that the last check
    // shows what a cancel does on a report form, which is to leave the lock off.
    window.doc->setLockState(doc::lock::NoAutoEdit, false);
    window.doc->setIsReport(true);
    window.doc->isChanged = true;
    EXPECT_TRUE(window.doc->CancelUpdate(false, true));
    EXPECT_FALSE(window.doc->LockState(doc::lock::NoAutoEdit));
}

TEST_P(RecordTest, DeletionAsksAndLendsTheServerAMessageBox)
{
    window.doc->setOAudits(doc::audit::Delete);
    // The callback is on the connection just while the deletion runs, so it has to be looked at
    // from inside the handler. After Delete returns, the property must be empty again, or later
    // work on the connection would still find the message box.
    bool callbackSet = false;
    main.onDelete = [&] {
        callbackSet = cache->Connection()->GetProp(ds::connprop::Callback).isObject();
        cache->Delete();
        return true;
    };
    fakes.msgBox.answer = answer::No;
    EXPECT_FALSE(window.doc->Delete(true));
    ASSERT_EQ(fakes.msgBox.shown.size(), 1u);
    EXPECT_EQ(fakes.msgBox.shown[0].prompt, UIStrings::textOr(379, QStringLiteral("Delete document?")));
    EXPECT_EQ(fakes.msgBox.shown[0].style, 292);
    EXPECT_TRUE(main.log.isEmpty());

    fakes.msgBox.answer = answer::Yes;
    // Both flags are raised first to show that a deletion clears them. Otherwise they would
    // describe a record that is gone and could bring up a save question for it.
    window.doc->isChanged = true;
    window.doc->isRequired = true;
    EXPECT_TRUE(window.doc->Delete(true));
    EXPECT_TRUE(callbackSet);
    EXPECT_TRUE(cache->Connection()->GetProp(ds::connprop::Callback).isNothing());
    EXPECT_FALSE(window.doc->isChanged);
    EXPECT_FALSE(window.doc->isRequired);
    EXPECT_EQ(logActions(), QStringLiteral("16"));
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM GRCompany")), QStringLiteral("2"));

    // A control that fails: the log entry goes with it.
    main.onDelete = [] { return false; };
    // No question is asked here, so the False comes from the control alone. The log still holds
    // the single 16 of the earlier deletion, since the entry begun for this one was rolled back.
    EXPECT_FALSE(window.doc->Delete(false));
    EXPECT_EQ(logActions(), QStringLiteral("16"));
}

TEST_P(RecordTest, SystemRecordsAreRefusedAlsoWithoutAQuestion)
{
    // The index in small letters counts as a system record just as "QELOne" does in the group
    // test, so the prefix is compared without regard to case. "MyForm" does not have the prefix
    // and can be deleted.
    const int32_t system = insert(QStringLiteral("QELForms"), {QStringLiteral("Name"), QStringLiteral("QELIndex")},
                                  {Variant(QStringLiteral("System")), Variant(QStringLiteral("qelSystemForm"))});
    const int32_t own = insert(QStringLiteral("QELForms"), {QStringLiteral("Name"), QStringLiteral("QELIndex")},
                               {Variant(QStringLiteral("Own")), Variant(QStringLiteral("MyForm"))});
    useData(QStringLiteral("QELForms"), QStringLiteral("ID IN (%1, %2)").arg(system).arg(own));
    EXPECT_TRUE(window.doc->IsSystemRecord(false));
    EXPECT_TRUE(fakes.msgBox.shown.empty());
    // Passing False drops the question but not the check: the record is still refused, with a
    // message, before the control is called.
    EXPECT_FALSE(window.doc->Delete(false));
    ASSERT_EQ(fakes.msgBox.shown.size(), 1u);
    EXPECT_EQ(fakes.msgBox.shown[0].prompt,
              UIStrings::textOr(383, QStringLiteral("Deletion aborted. System records cannot be deleted.")));
    EXPECT_EQ(fakes.msgBox.shown[0].style, 48);
    EXPECT_TRUE(main.log.isEmpty());
    // The refusal left the cursor on the system row, so it is moved to the other one. One row of
    // the two remains at the end.
    cache->MoveNext();
    EXPECT_FALSE(window.doc->IsSystemRecord(true));
    EXPECT_TRUE(window.doc->Delete(false));
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM QELForms WHERE ID IN (%1, %2)").arg(system).arg(own)),
              QStringLiteral("1"));

    // A row whose system index cannot be read counts as a system record.
    useData(QStringLiteral("GRCurrency"));
    window.doc->setDataOB(data);
    EXPECT_TRUE(window.doc->IsSystemRecord(false));
}

TEST_P(RecordTest, SystemReportsAskTheAdministratorTwice)
{
    const int32_t report = insert(QStringLiteral("GRReport"), {QStringLiteral("Name"), QStringLiteral("QELIndex")},
                                  {Variant(QStringLiteral("Invoice")), Variant(QStringLiteral("QELInvoice"))});
    useData(QStringLiteral("GRReport"), QStringLiteral("ID=%1").arg(report));
    // The answers are used up in turn. Yes to the first question leads to the second, and No there
    // stops the deletion, so both questions must be agreed to. Unlike a system form, a system
    // report is not refused outright to an administrator.
    fakes.msgBox.answers = {answer::Yes, answer::No};
    EXPECT_FALSE(window.doc->Delete(true));
    ASSERT_EQ(fakes.msgBox.shown.size(), 2u);
    EXPECT_EQ(fakes.msgBox.shown[0].prompt,
              UIStrings::textOr(384, QStringLiteral("Are you sure you want to delete a system report?")));
    EXPECT_TRUE(fakes.msgBox.shown[1].prompt.startsWith(QStringLiteral("Deleting the report deletes the users' options")));
    // Without asking, an administrator deletes it.
    EXPECT_TRUE(window.doc->Delete(false));
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM GRReport WHERE ID=%1").arg(report)), QStringLiteral("0"));
}

TEST_P(RecordTest, AUserWithoutTheRightIsRefusedBeforeTheServer)
{
    const int32_t mari = addUser(m_admin, QStringLiteral("Mari"), QStringLiteral("pw"));
    // Read, change and add registers and reports; delete nothing.
    for (const char* category : {"REGISTER", "REPORT"})
        exec(m_admin, QStringLiteral("INSERT INTO QELUrights (IDQELUser, Category, ObjectName, Granted, FActive) "
                                     "VALUES (%1, '%2', '', 14, 0)")
                          .arg(mari)
                          .arg(QLatin1String(category)));
    const int32_t report = insert(QStringLiteral("GRReport"), {QStringLiteral("Name"), QStringLiteral("QELIndex")},
                                  {Variant(QStringLiteral("Invoice")), Variant(QStringLiteral("QELInvoice"))});
    DataGlobalsPtr session = logon(m_db, QStringLiteral("Mari"), QStringLiteral("pw"));
    // Loads the type through Mari's own session, so that her rights apply and not the
    // administrator's, and binds the document to it. The main control's handlers still work on the
    // fixture's cache; that does no harm because these deletions must be refused before they get
    // that far.
    auto asMari = [&](const QString& type) {
        SDObjectPtr d = SDObject::create();
        d->Init(type, session->Server(), 1);
        d->Load(QStringLiteral("ID"), QString(), true);
        window.doc->setDataOB(d);
        d->Data()->MoveFirst();
        return d;
    };
    SDObjectPtr companies = asMari(QStringLiteral("GRCompany"));
    EXPECT_FALSE(window.doc->Delete(false));
    ASSERT_EQ(fakes.msgBox.shown.size(), 1u);
    EXPECT_TRUE(fakes.msgBox.shown[0].prompt.startsWith(UIStrings::GetUIString(629, {Variant(QString())})));
    EXPECT_TRUE(main.log.isEmpty());
    // A group of her rows: refused, and told once.
    std::vector<Variant> marks;
    // The loop leaves her cache past its last row. DeleteGroup goes by the bookmarks and not by
    // where the cursor happens to stand.
    for (companies->Data()->MoveFirst(); !companies->Data()->isEOF(); companies->Data()->MoveNext())
        marks.push_back(companies->Data()->Bookmark());
    ASSERT_EQ(marks.size(), 3u);
    window.doc->prnSelBookmarks = marks;
    EXPECT_FALSE(window.doc->DeleteGroup());
    // One message was shown before the group and two are counted after it, so three refused rows
    // added a single message.
    EXPECT_EQ(fakes.msgBox.shown.size(), 2u);
    EXPECT_TRUE(main.log.isEmpty());
    // A system report is refused to a user who is no administrator.
    SDObjectPtr reports = asMari(QStringLiteral("GRReport"));
    // The type may hold other reports, so the cursor is put on the inserted one, whose index marks
    // it as a system report.
    ASSERT_TRUE(reports->Data()->Find(QStringLiteral("ID=%1").arg(report), 0));
    fakes.msgBox.shown.clear();
    EXPECT_FALSE(window.doc->Delete(false));
    ASSERT_EQ(fakes.msgBox.shown.size(), 1u);
    EXPECT_EQ(fakes.msgBox.shown[0].style, 48);
    EXPECT_TRUE(main.log.isEmpty());
}

TEST_P(RecordTest, GroupDeletion)
{
    // Each record of the group gets its own log entry, committed or rolled back with that record
    // alone. This is why a failure in the middle leaves the work before it standing.
    window.doc->setOAudits(doc::audit::Delete);
    std::vector<Variant> marks;
    for (cache->MoveFirst(); !cache->isEOF(); cache->MoveNext())
        marks.push_back(cache->Bookmark());
    EXPECT_FALSE(window.doc->DeleteGroup());   // nothing selected
    window.doc->prnSelBookmarks = marks;

    // The second record fails with an error: it is shown; OK goes on.
    int calls = 0;
    main.onDelete = [&] {
        if (++calls == 2)
            raise(err::Fail, QStringLiteral("Test"), QStringLiteral("This one cannot go"));
        cache->Delete();
        return true;
    };
    fakes.msgBox.answer = answer::OK;
    EXPECT_TRUE(window.doc->DeleteGroup());
    ASSERT_EQ(fakes.msgBox.shown.size(), 1u);
    EXPECT_EQ(fakes.msgBox.shown[0].prompt, QStringLiteral("This one cannot go"));
    EXPECT_EQ(fakes.msgBox.shown[0].style, 49);
    EXPECT_EQ(rawText(QStringLiteral("SELECT Code FROM GRCompany")), QStringLiteral("B"));
    EXPECT_EQ(logActions(), QStringLiteral("16,16"));   // the failed one's entry rolled back

    // Every record fails: False, and the list stands where it stood.
    useData(QStringLiteral("GRCompany"));
    insert(QStringLiteral("GRCompany"), {QStringLiteral("Code")}, {Variant(QStringLiteral("E"))});
    // The new company was inserted past the cache, so without this refresh its row would not be
    // there to mark. B and E are then the two records of the group.
    cache->Refresh(true);
    marks.clear();
    for (cache->MoveFirst(); !cache->isEOF(); cache->MoveNext())
        marks.push_back(cache->Bookmark());
    window.doc->prnSelBookmarks = marks;
    // Collecting the bookmarks ran the cursor off the end, where there is no row to compare with.
    // It is put on a real row so that the check after the failed group has a starting place.
    cache->MoveFirst();
    const Variant start = cache->Bookmark();
    main.onDelete = [] { return false; };
    EXPECT_FALSE(window.doc->DeleteGroup());
    EXPECT_TRUE(Variant::equals(cache->Bookmark(), start));
    // Cancel after an error stops the loop.
    main.onDelete = [&] { raise(err::Fail, QStringLiteral("Test"), QStringLiteral("No")); return true; };
    fakes.msgBox.shown.clear();
    fakes.msgBox.answer = answer::Cancel;
    // Two records are marked, so a single message shows that Cancel ended the loop before the
    // second one was tried.
    EXPECT_FALSE(window.doc->DeleteGroup());
    EXPECT_EQ(fakes.msgBox.shown.size(), 1u);
}

TEST_P(RecordTest, GroupDeletionLeavesSystemRecords)
{
    std::vector<int32_t> ids;
    for (const char* index : {"QELOne", "Two", "QELThree", "Four"})
        ids.push_back(insert(QStringLiteral("QELForms"), {QStringLiteral("Name"), QStringLiteral("QELIndex")},
                             {Variant(QLatin1String(index)), Variant(QLatin1String(index))}));
    // The filter starts at the first inserted row, which keeps out any forms the database already
    // had. The expected result then depends on the four rows alone.
    useData(QStringLiteral("QELForms"), QStringLiteral("ID >= %1").arg(ids.front()));
    std::vector<Variant> marks;
    for (cache->MoveFirst(); !cache->isEOF(); cache->MoveNext())
        marks.push_back(cache->Bookmark());
    window.doc->prnSelBookmarks = marks;
    // True although two of the four were refused: the two ordinary forms went, and one success is
    // enough.
    EXPECT_TRUE(window.doc->DeleteGroup());
    EXPECT_EQ(rawText(QStringLiteral("SELECT QELIndex FROM QELForms WHERE ID >= %1 ORDER BY ID").arg(ids.front())),
              QStringLiteral("QELOne,QELThree"));
    EXPECT_EQ(fakes.msgBox.shown.size(), 1u);   // the refusal is shown once
}

TEST_P(RecordTest, IdList)
{
    const QString ids = rawText(QStringLiteral("SELECT ID FROM GRCompany ORDER BY ID"));
    // The list is the IDs joined with commas, built by running through the cache. The cursor is
    // left past the last row, so a caller that needs the current record has to find it again. With
    // no rows the result is empty.
    EXPECT_EQ(window.doc->CreateIDArray().toText(), ids);
    EXPECT_TRUE(cache->isEOF());
    useData(QStringLiteral("GRCompany"), QStringLiteral("ID=0"));
    EXPECT_TRUE(window.doc->CreateIDArray().isEmpty());
}

TEST_P(RecordTest, NavigationFollowsThePosition)
{
    // The document has to be navigable, editable and have the right to change before the position
    // decides anything; otherwise the buttons could be off for another reason.
    window.doc->isNavigable = true;
    window.doc->isEditable = true;
    window.doc->setURights(ds::right::Change);
    cache->MoveFirst();
    window.doc->EnableCommands(true, doc::category::Navigation);
    EXPECT_EQ(fakes.registry->enabled(QStringLiteral("cmdDataPrev")), false);
    EXPECT_EQ(fakes.registry->enabled(QStringLiteral("cmdDataNext")), true);
    cache->MoveNext();
    // The commands are worked out again after each move. On the middle row of the three both
    // directions are open; on the first, going back is closed, and on the last, going to the
    // bottom is.
    window.doc->EnableCommands(true, doc::category::Navigation);
    EXPECT_EQ(fakes.registry->enabled(QStringLiteral("cmdDataPrev")), true);
    EXPECT_EQ(fakes.registry->enabled(QStringLiteral("cmdDataNext")), true);
    cache->MoveLast();
    window.doc->EnableCommands(true, doc::category::Navigation);
    EXPECT_EQ(fakes.registry->enabled(QStringLiteral("cmdDataPrev")), true);
    EXPECT_EQ(fakes.registry->enabled(QStringLiteral("cmdDataBottom")), false);
    EXPECT_TRUE(window.doc->isBottom);
    EXPECT_FALSE(window.doc->isTop);
}

// Tests written with TEST_P run only when the class is instantiated. New tests in this class are
// taken in here without further listing.
QEL_DATA_BACKENDS(RecordTest);

}  // namespace
