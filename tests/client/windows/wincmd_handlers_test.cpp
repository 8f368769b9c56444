// The command handlers over a fake window: what each command does to the
// document object, the sheets and the window, and what it answers.
#include "client/shell/mainwin/status.h"
#include "client/windows/commands/defaultdata_choosers.h"
#include "client/windows/wincmd_fixture.h"
#include "shared/uistrings.h"
#include "support/qstring_print.h"

using namespace qel;
using namespace qel::wincmd;
using namespace wincmdtest;

namespace {

constexpr WindowKind kEveryKind[] = {WindowKind::List, WindowKind::Sheet, WindowKind::MultiSheet};

std::string name(WindowKind kind)
{
    return windowClassName(kind).toStdString();
}

// A multi-sheet window with tabs whose sheets are loaded as given.
void addSheets(CmdWindow& w, std::initializer_list<bool> loaded)
{
    for (bool on : loaded)
        w.sheets.push_back(on ? std::make_unique<CmdSheet>() : nullptr);
}

// The index counts from 1 like the window's sheet numbers. at() throws for a number with no slot,
// but a slot left null by addSheets is dereferenced, so ask only for loaded sheets.
CmdSheet& sheetOf(CmdWindow& w, int index = 1)
{
    return *w.sheets.at(size_t(index - 1));
}

void prepare(CmdWindow& w)
{
    if (w.kind() == WindowKind::MultiSheet && w.sheets.empty())
        addSheets(w, {true, true});
}

// --- save ---------------------------------------------------------------------------------------------

class SaveCommands : public WinCmdTest {};

TEST_F(SaveCommands, ASaveAnswersWhetherItSavedAndAFailedOneKeepsTheEdits)
{
    for (WindowKind kind : kEveryKind)
        for (bool saves : {true, false}) {
            SCOPED_TRACE(name(kind) + (saves ? " saves" : " fails"));
            CmdWindow w(kind);
            prepare(w);
            w.m_doc->isChanged = true;
            w.records->updateAnswer = saves;
            EXPECT_EQ(run(w, QStringLiteral("cmdDataSave")), saves);
            EXPECT_EQ(w.m_doc->isChanged, !saves);
            EXPECT_EQ(w.records->log, QStringList{"Update"});
            // The focus goes to the header after a save; a refused one leaves
            // it where the user must correct something.
            if (kind != WindowKind::List) {
                EXPECT_EQ(sheetOf(w).log.contains(QStringLiteral("SetFocusToHeader")), saves);
            }
            if (kind == WindowKind::MultiSheet) {
                EXPECT_EQ(w.tabs, saves);   // tabs stay off while changes are pending
            }
        }
}

// With useCustomEditFunctions the save is the sheet's Update, called with ask set and hence logged
// as "Update?", and the window's records are left alone. Success clears isChanged and posts
// cmdViewRefresh; failure does neither.
TEST_F(SaveCommands, FormsWhoseScriptsSaveSayWhenTheyDid)
{
    for (bool saves : {true, false}) {
        // The registry lasts for the whole test while the window is new in each turn, so a refresh
        // posted by the saving turn would otherwise be counted in the failing one.
        registry->posted.clear();
        CmdWindow w(WindowKind::Sheet);
        w.m_doc->useCustomEditFunctions = true;
        w.m_doc->isChanged = true;
        sheetOf(w).updateAnswer = saves;
        EXPECT_EQ(run(w, QStringLiteral("cmdDataSave")), saves);
        EXPECT_EQ(sheetOf(w).log, QStringList{"Update?"});
        EXPECT_EQ(w.m_doc->isChanged, !saves);
        EXPECT_EQ(registry->posted.contains(QStringLiteral("cmdViewRefresh")), saves);
        EXPECT_TRUE(w.records->log.isEmpty());
    }
}

// One window is tried three times: first isDocFunc is off, then it is on but sheet 2 is current,
// and last sheet 1 is current and the save succeeds. Both refusals leave the records untouched.
TEST_F(SaveCommands, FastSaveOnlyOnTheFirstSheetOfABusinessDocument)
{
    CmdWindow w(WindowKind::MultiSheet);
    addSheets(w, {true, true});
    w.m_doc->isChanged = true;
    EXPECT_FALSE(run(w, QStringLiteral("cmdDataSaveFast")));   // not a business document
    w.m_doc->isDocFunc = true;
    w.current = 2;
    EXPECT_FALSE(run(w, QStringLiteral("cmdDataSaveFast")));
    EXPECT_TRUE(w.records->log.isEmpty());
    // (A business document always has its data object; the one of this
    // test has none, so it saves no changes.)
    w.m_doc->isChanged = false;
    w.current = 1;
    EXPECT_TRUE(run(w, QStringLiteral("cmdDataSaveFast")));
    EXPECT_TRUE(w.m_doc->isFastSave);
    EXPECT_EQ(registry->enabled[QStringLiteral("cmdDataRevert")], false);

    CmdWindow list(WindowKind::List);
    EXPECT_FALSE(run(list, QStringLiteral("cmdDataSaveFast")));   // no such command in a list
}

// The cases tell the closing rules apart. After a save that the sheet did not take over, a link
// window unloads, and so does a cached list, which also sets linkChanged. A follow-up by the sheet
// keeps a link window open and still answers true. In the last case both flags are on, yet the
// failed save closes nothing and answers false.
TEST_F(SaveCommands, SaveExActsOnItsOwnWindowAndClosesALinkWindow)
{
    const struct {
        bool saves;
        bool followUp;    // the sheet's "AfterDataSaveEx" took over
        bool link, cached;
        bool closes, linkChanged, result;
    } cases[] = {
        {true, false, true, false, true, false, true},
        {true, false, false, true, true, true, true},
        {true, true, true, false, false, false, true},
        {true, false, false, false, false, false, true},
        {false, false, true, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.saves << c.followUp << c.link << c.cached);
        CmdWindow w(WindowKind::Sheet);
        w.m_doc->isChanged = true;
        w.records->updateAnswer = c.saves;
        w.linkForm = c.link;
        w.cachedList = c.cached;
        // Must be set even for false: a sub-command without an entry answers true, which would
        // count as the sheet taking over and keep the window open.
        sheetOf(w).answers[QStringLiteral("AfterDataSaveEx")] = c.followUp;
        EXPECT_EQ(run(w, QStringLiteral("cmdDataSaveEx")), c.result);
        EXPECT_EQ(w.unloaded, c.closes);
        EXPECT_EQ(w.linkChanged, c.linkChanged);
        EXPECT_EQ(sheetOf(w).log.contains(QStringLiteral("AfterDataSaveEx")), c.saves);
        EXPECT_EQ(w.records->log, QStringList{"Update"});
        EXPECT_TRUE(registry->executed.isEmpty());   // never through the registry
    }
}

// When *Doc_DataSaveEx answers true the command ends there, with neither the sheet's follow-up nor
// the closing of the link window. The missing AfterDataSaveEx entry is what shows it, since a
// sheet with no answer set says true and keeps the window open too.
TEST_F(SaveCommands, SaveExLeavesTheWindowToTheFormsScript)
{
    CmdWindow w(WindowKind::Sheet);
    w.linkForm = true;
    w.m_doc->isChanged = true;
    scriptAnswers[QStringLiteral("*Doc_DataSaveEx")] = true;
    EXPECT_TRUE(run(w, QStringLiteral("cmdDataSaveEx")));
    EXPECT_FALSE(w.unloaded);
    EXPECT_FALSE(sheetOf(w).log.contains(QStringLiteral("AfterDataSaveEx")));
}

// In a list, the script *Doc_DataSaveEx, the value @UpdateOnExit and the closing all hang on a
// successful save. A failed one brings none of the three.
TEST_F(SaveCommands, ListSaveExClosesALinkWindowOnlyAfterASave)
{
    for (bool saves : {true, false}) {
        scriptsRun.clear();
        CmdWindow w(WindowKind::List);
        w.linkForm = true;
        w.m_doc->isChanged = true;
        w.records->updateAnswer = saves;
        EXPECT_EQ(run(w, QStringLiteral("cmdDataSaveEx")), saves);
        EXPECT_EQ(w.unloaded, saves);
        EXPECT_EQ(w.scriptValues.count(QStringLiteral("@UpdateOnExit")), saves ? 1u : 0u);
        EXPECT_EQ(scriptsRun.contains(QStringLiteral("*Doc_DataSaveEx")), saves);
    }
}

TEST_F(SaveCommands, MultiSheetSaveExHandsTheSavedDocumentToItsSheet)
{
    CmdWindow w(WindowKind::MultiSheet);
    addSheets(w, {true, true});
    w.current = 2;
    w.m_doc->isChanged = true;
    EXPECT_TRUE(run(w, QStringLiteral("cmdDataSaveEx")));
    EXPECT_TRUE(sheetOf(w, 2).log.contains(QStringLiteral("AfterDataSaveEx")));
    EXPECT_FALSE(sheetOf(w, 1).log.contains(QStringLiteral("AfterDataSaveEx")));
}

// The functions menu of a report form: which functions ran.
class ReportFunctions : public FunctionManager {
public:
    bool Execute(const QString& name) override
    {
        ran << name;
        return true;
    }
    QStringList ran;
};

// The factory hook stands only while InitFuncMgr runs, so a document set up afterwards does not
// receive this recorder. Each call makes a new one, which lets a test tell the runs of two
// documents apart.
std::shared_ptr<ReportFunctions> giveFunctions(QELDocObject& doc)
{
    auto functions = std::make_shared<ReportFunctions>();
    documentHooks().newFunctionManager = [functions](QELDocObject&, int) { return functions; };
    doc.InitFuncMgr(doc::funcmenu::Document);
    documentHooks().newFunctionManager = nullptr;
    return functions;
}

TEST_F(SaveCommands, AReportFormMakesItsReportAgainAfterASave)
{
    const struct {
        bool report, saves;
        const char* command;
        bool made;
    } cases[] = {
        {true, true, "cmdDataSave", true},
        {true, false, "cmdDataSave", false},    // still changed: no report of old data
        {false, true, "cmdDataSave", false},
        {true, true, "cmdDataSaveFast", false},
        {true, true, "cmdDataSaveEx", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << c.report << c.saves);
        CmdWindow w(WindowKind::Sheet);
        w.m_doc->setIsReport(c.report);
        // Without this, cmdDataSaveFast is refused outright, as it is for any document that is not
        // a business document.
        w.m_doc->isDocFunc = true;
        w.m_doc->isChanged = true;
        w.records->updateAnswer = c.saves;
        const auto functions = giveFunctions(*w.m_doc);
        run(w, QLatin1String(c.command));
        EXPECT_EQ(functions->ran, c.made ? QStringList{"MakeReport"} : QStringList());
        EXPECT_EQ(w.m_doc->bShowTooManyRowsDialog, c.made);
    }
    // The multi-sheet window: the current sheet's report, saved on its own
    // when the window's save did not go through.
    CmdWindow multi(WindowKind::MultiSheet);
    addSheets(multi, {true, true});
    multi.current = 2;
    multi.m_doc->isChanged = true;
    multi.records->updateAnswer = false;
    const DocObjectPtr sheetDoc = sheetOf(multi, 2).doc;
    sheetDoc->setIsReport(true);
    const auto functions = giveFunctions(*sheetDoc);
    const auto firstSheet = giveFunctions(*sheetOf(multi, 1).doc);
    run(multi, QStringLiteral("cmdDataSaveEx"));
    EXPECT_EQ(functions->ran, QStringList{"MakeReport"});
    EXPECT_TRUE(firstSheet->ran.isEmpty());
}

// --- revert -------------------------------------------------------------------------------------------

class RevertCommand : public WinCmdTest {};

// Yes discards: CancelUpdate is logged, isChanged is cleared and the multi-sheet window's tabs are
// on. No answers false without CancelUpdate, and the tabs stay off because changes are still
// pending. One question is asked either way.
TEST_F(RevertCommand, NoToTheDiscardQuestionKeepsTheEdits)
{
    for (WindowKind kind : kEveryKind)
        for (int32_t a : {answer::Yes, answer::No}) {
            SCOPED_TRACE(name(kind) + (a == answer::Yes ? " yes" : " no"));
            CmdWindow w(kind);
            prepare(w);
            w.m_doc->isChanged = true;
            answers = {a};
            EXPECT_EQ(run(w, QStringLiteral("cmdDataRevert")), a == answer::Yes);
            EXPECT_EQ(prompts.size(), 1);
            EXPECT_EQ(w.m_doc->isChanged, a != answer::Yes);
            EXPECT_EQ(w.records->log.contains(QStringLiteral("CancelUpdate")), a == answer::Yes);
            if (kind == WindowKind::MultiSheet) {
                EXPECT_EQ(w.tabs, a == answer::Yes);
            }
            prompts.clear();
        }
}

// One window goes through both answers: No must leave it fit to be reverted later, so the second
// call still finds isChanged set. With useCustomEditFunctions a refresh is posted, but not until
// Yes.
TEST_F(RevertCommand, AListWhoseScriptsKeepTheRecordsKeepsItsEditsOnNo)
{
    CmdWindow w(WindowKind::List);
    w.m_doc->useCustomEditFunctions = true;
    w.m_doc->isChanged = true;
    answers = {answer::No};
    EXPECT_FALSE(run(w, QStringLiteral("cmdDataRevert")));
    EXPECT_TRUE(w.m_doc->isChanged);
    EXPECT_FALSE(registry->posted.contains(QStringLiteral("cmdViewRefresh")));
    answers = {answer::Yes};
    EXPECT_TRUE(run(w, QStringLiteral("cmdDataRevert")));
    EXPECT_FALSE(w.m_doc->isChanged);
    EXPECT_TRUE(registry->posted.contains(QStringLiteral("cmdViewRefresh")));
}

// The document has no changes, so the revert goes ahead without a question and answers true. With
// no records to return to, it ends up Locked and cmdDataDelete is switched off.
TEST_F(RevertCommand, AnEmptyDocumentIsLockedAndCannotBeDeleted)
{
    CmdWindow w(WindowKind::Sheet);   // no data object: no records
    EXPECT_TRUE(run(w, QStringLiteral("cmdDataRevert")));
    EXPECT_TRUE(w.m_doc->LockState(doc::lock::Locked));
    EXPECT_EQ(registry->enabled[QStringLiteral("cmdDataDelete")], false);
    EXPECT_TRUE(prompts.isEmpty());   // nothing to discard, nothing asked
}

// --- delete -------------------------------------------------------------------------------------------

class DeleteCommand : public WinCmdTest {};

// A refusal can come from the user or from the records. After No, Delete is not reached; after Yes
// with deleteAnswer false it is tried and logged, but the command answers false. The cache flag
// and the focus on the header follow in all three cases, so they do not depend on the outcome.
TEST_F(DeleteCommand, DocumentWindowsAnswerWhetherTheRecordWentAway)
{
    const struct {
        int32_t answer;
        bool participantDeletes;
        bool result;
    } cases[] = {
        {answer::Yes, true, true},
        {answer::No, true, false},
        {answer::Yes, false, false},
    };
    for (WindowKind kind : {WindowKind::Sheet, WindowKind::MultiSheet})
        for (const auto& c : cases) {
            SCOPED_TRACE(name(kind) + " " + std::to_string(c.answer) + " " + std::to_string(c.participantDeletes));
            CmdWindow w(kind);
            prepare(w);
            w.records->deleteAnswer = c.participantDeletes;
            answers = {c.answer};
            EXPECT_EQ(run(w, QStringLiteral("cmdDataDelete")), c.result);
            EXPECT_EQ(w.records->log.contains(QStringLiteral("Delete")), c.answer == answer::Yes);
            EXPECT_TRUE(w.cacheClearing);
            EXPECT_TRUE(sheetOf(w).log.contains(QStringLiteral("SetFocusToHeader")));
        }
}

TEST_F(DeleteCommand, NothingIsDeletedOrAskedWhileTheDocumentIsUnstable)
{
    for (WindowKind kind : kEveryKind) {
        CmdWindow w(kind);
        prepare(w);
        w.m_doc->setLockState(doc::lock::Unstable, true);
        EXPECT_FALSE(run(w, QStringLiteral("cmdDataDelete"))) << name(kind);
        EXPECT_TRUE(prompts.isEmpty());
        EXPECT_TRUE(w.records->log.isEmpty());
    }
}

// OnDelete gives the name of the script to run, and the script's answer becomes the command's.
// True also clears isChanged; false leaves the pending changes. The window's records are not
// asked, as the script does the deleting.
TEST_F(DeleteCommand, ASheetWhoseScriptDeletesSaysWhenItDid)
{
    for (bool deletes : {true, false}) {
        CmdWindow w(WindowKind::Sheet);
        w.m_doc->useCustomEditFunctions = true;
        w.m_doc->isChanged = true;
        sheetOf(w).onDelete = QStringLiteral("Doc_Delete");
        scriptAnswers[QStringLiteral("Doc_Delete")] = deletes;
        EXPECT_EQ(run(w, QStringLiteral("cmdDataDelete")), deletes);
        EXPECT_EQ(w.m_doc->isChanged, !deletes);
        EXPECT_TRUE(w.records->log.isEmpty());
    }
}

// --- edit and new ---------------------------------------------------------------------------------

class EditCommands : public WinCmdTest {};

// With noAutoEdit on, the toggle opens a locked document, changed or not, but locks an open one
// only when isChanged is false. With it off, the lock is left alone and the sheet hears nothing.
// The command answers true throughout, even when nothing was toggled.
TEST_F(EditCommands, TheEditToggleLocksOnlyADocumentWithoutChanges)
{
    const struct {
        bool noAutoEdit;
        bool lockedBefore;
        bool changed;
        bool lockedAfter;
    } cases[] = {
        {false, false, false, false},   // automatic editing: nothing to toggle
        {true, false, false, true},
        {true, true, false, false},
        {true, true, true, false},
        {true, false, true, false},     // pending changes keep it open
    };
    for (const auto& c : cases) {
        CmdWindow w(WindowKind::Sheet);
        w.noAutoEditOn = c.noAutoEdit;
        w.m_doc->setLockState(doc::lock::NoAutoEdit, c.lockedBefore);
        w.m_doc->isChanged = c.changed;
        EXPECT_TRUE(run(w, QStringLiteral("cmdDataEdit")));
        EXPECT_EQ(w.m_doc->LockState(doc::lock::NoAutoEdit), c.lockedAfter)
            << c.noAutoEdit << c.lockedBefore << c.changed;
        // The sheet's two steps depend on noAutoEdit, not on the lock changing: the last case
        // keeps its lock state and still logs both.
        EXPECT_EQ(sheetOf(w).log, c.noAutoEdit ? QStringList({"onDataEdit", "SetFocusToActiveCtrl"}) : QStringList());
    }
}

// AddNew has already been called when the sheet refuses, so CancelUpdate must follow to drop the
// record, and isAddNew ends up false. cmdRecomputeAmounts still runs after the refusal, and no
// message box appears.
TEST_F(EditCommands, ANewRecordTheSheetRefusesIsDiscardedAndTheReasonStays)
{
    // The status bar the handlers write to.
    struct Bar : StatusBarView {
        void setPanelText(const QString& key, const QString& text) override { panels[key] = text; }
        QString panelText(const QString& key) const override { return panels.value(key); }
        QHash<QString, QString> panels;
    } bar;
    // bar is local to this test while QELStatus is shared, so the provider has to be taken back
    // before the test returns or it would refer to a dead object.
    QELStatus::instance().setViewProvider([&bar]() -> StatusBarView* { return &bar; });
    CmdWindow w(WindowKind::Sheet);
    sheetOf(w).answers[QStringLiteral("cmdOnAddNew")] = false;
    // Put in before the command to stand for the sheet's reason; the handler must not clear or
    // replace it, so the msg panel still shows this text afterwards.
    QELStatus::instance().Message(QStringLiteral("No new documents in a closed period"));
    EXPECT_FALSE(run(w, QStringLiteral("cmdDataNew")));
    EXPECT_FALSE(w.m_doc->isAddNew);
    EXPECT_EQ(w.records->log, (QStringList{"AddNew", "CancelUpdate"}));
    EXPECT_EQ(bar.panels.value(QStringLiteral("msg")), QStringLiteral("No new documents in a closed period"));
    QELStatus::instance().setViewProvider(nullptr);
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_TRUE(sheetOf(w).log.contains(QStringLiteral("cmdRecomputeAmounts")));
}

// Sheets 1 and 3 are marked although sheet 3 is a tab with nothing loaded; the current sheet 2 is
// left out and runs the new-record steps itself. The lock set beforehand must be gone afterwards.
TEST_F(EditCommands, ANewRecordMarksTheOtherLoadedSheetsForReload)
{
    CmdWindow w(WindowKind::MultiSheet);
    addSheets(w, {true, true, false});
    w.current = 2;
    w.m_doc->setLocked(true);
    EXPECT_TRUE(run(w, QStringLiteral("cmdDataNew")));
    EXPECT_TRUE(w.m_doc->isAddNew);
    EXPECT_FALSE(w.m_doc->LockState(doc::lock::Locked));
    EXPECT_EQ(w.reloads, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(sheetOf(w, 2).log, (QStringList{"cmdOnAddNew", "cmdRecomputeAmounts"}));
}

// With useCustomEditFunctions no AddNew reaches the records: the sheet's answer to cmdOnAddNew
// decides, and by default it is true. Success sets isChanged at once, along with isAddNew; a
// refusal leaves isAddNew false.
TEST_F(EditCommands, ASheetWhoseScriptsAddSaysWhenItDid)
{
    CmdWindow w(WindowKind::Sheet);
    w.m_doc->useCustomEditFunctions = true;
    EXPECT_TRUE(run(w, QStringLiteral("cmdDataNew")));
    EXPECT_TRUE(w.m_doc->isAddNew);
    EXPECT_TRUE(w.m_doc->isChanged);
    EXPECT_TRUE(w.records->log.isEmpty());
    CmdWindow refused(WindowKind::Sheet);
    refused.m_doc->useCustomEditFunctions = true;
    sheetOf(refused).answers[QStringLiteral("cmdOnAddNew")] = false;
    EXPECT_FALSE(run(refused, QStringLiteral("cmdDataNew")));
    EXPECT_FALSE(refused.m_doc->isAddNew);
}

// The sheet logs setIsItAddNewByOld as ByOld+ and ByOld-. cmdDataNewByOld keeps the flag on over
// all the copy steps and drops it last.
TEST_F(EditCommands, CopiesRunTheSheetsCopySteps)
{
    CmdWindow w(WindowKind::Sheet);
    EXPECT_TRUE(run(w, QStringLiteral("cmdDataNewByOld")));
    EXPECT_EQ(sheetOf(w).log,
              (QStringList{"ByOld+", "cmdBeforeNewByOld", "cmdOnAddNew", "cmdAfterNewByOld", "ByOld-"}));

    UIStrings::setUILanguage(lang::English);
    // From the menu, ByOld- comes before cmdOnAddNew, unlike in cmdDataNewByOld. The multi-sheet
    // window raises the flag after cmdBeforeNewByOld, the single-sheet window before it. The
    // amount and credit entries add a step of their own ahead of cmdAfterNewByOld. An entry that
    // is not a copy, such as "My set", runs the plain new-record steps and recomputes the amounts.
    const struct {
        WindowKind kind;
        const char* entry;
        QStringList steps;
    } cases[] = {
        {WindowKind::Sheet, "(New amount by old)",
         {"ByOld+", "cmdBeforeNewByOld", "ByOld-", "cmdOnAddNew", "cmdNewAmountByOld", "cmdAfterNewByOld"}},
        {WindowKind::Sheet, "(New data by old)",
         {"ByOld+", "cmdBeforeNewByOld", "ByOld-", "cmdOnAddNew", "cmdAfterNewByOld"}},
        {WindowKind::MultiSheet, "(New credit by old)",
         {"cmdBeforeNewByOld", "ByOld+", "ByOld-", "cmdOnAddNew", "cmdNewCreditByOld", "cmdAfterNewByOld"}},
        {WindowKind::Sheet, "My set", {"cmdOnAddNew", "cmdRecomputeAmounts"}},
    };
    for (const auto& c : cases) {
        CmdWindow m(c.kind);
        prepare(m);
        defaultDataUi().choose = [&](const QString&, const QStringList&) { return QString::fromLatin1(c.entry); };
        EXPECT_TRUE(run(m, QStringLiteral("cmdDataNewFromMenu"))) << c.entry;
        EXPECT_EQ(sheetOf(m).log, c.steps) << c.entry;
        EXPECT_EQ(m.m_doc->DefaultDataFromMenu, QString::fromLatin1(c.entry));
    }
    // An empty optional means nothing was chosen: the command answers false before AddNew, so
    // there is no record to take back.
    CmdWindow cancelled(WindowKind::Sheet);
    defaultDataUi().choose = [](const QString&, const QStringList&) { return std::optional<QString>(); };
    EXPECT_FALSE(run(cancelled, QStringLiteral("cmdDataNewFromMenu")));
    EXPECT_TRUE(cancelled.records->log.isEmpty());
}

// --- views, panes and sheets ----------------------------------------------------------------------------

class ViewCommands : public WinCmdTest {};

// The mode goes to the window's document and to the document of each loaded sheet; slot 2 is null
// and has to be skipped. The document currency is held as an empty mode, so BASE is cleared by it.
TEST_F(ViewCommands, CurrencyViewReachesEveryLoadedSheet)
{
    CmdWindow w(WindowKind::MultiSheet);
    addSheets(w, {true, false, true});
    EXPECT_TRUE(run(w, QStringLiteral("cmdViewBaseCur")));
    EXPECT_EQ(w.m_doc->ownCurrencyMode(), QStringLiteral("BASE"));
    EXPECT_EQ(sheetOf(w, 1).doc->ownCurrencyMode(), QStringLiteral("BASE"));
    EXPECT_EQ(sheetOf(w, 3).doc->ownCurrencyMode(), QStringLiteral("BASE"));
    EXPECT_EQ(sheetOf(w, 1).log, QStringList{"setCurrencyMode"});
    EXPECT_EQ(sheetOf(w, 3).log, QStringList{"setCurrencyMode"});
    EXPECT_TRUE(run(w, QStringLiteral("cmdViewDocCur")));
    EXPECT_EQ(sheetOf(w, 3).doc->ownCurrencyMode(), QString());
}

// Next from sheet 3 of 3 gives 1, and Prev from 1 gives 3. The fake's selectSheet just records the
// number, so current is set by hand between the calls. With the tabs off the command still answers
// true but selects nothing.
TEST_F(ViewCommands, SheetCommandsGoRoundInTheMultiSheetWindowOnly)
{
    CmdWindow w(WindowKind::MultiSheet);
    addSheets(w, {true, false, true});
    w.current = 3;
    EXPECT_TRUE(run(w, QStringLiteral("cmd_NextSheet")));
    w.current = 1;
    EXPECT_TRUE(run(w, QStringLiteral("CMD_PREVSHEET")));
    EXPECT_EQ(w.selected, (std::vector<int32_t>{1, 3}));
    w.tabs = false;
    EXPECT_TRUE(run(w, QStringLiteral("cmd_NextSheet")));
    EXPECT_EQ(w.selected.size(), 2u);
    CmdWindow list(WindowKind::List);
    EXPECT_TRUE(run(list, QStringLiteral("cmd_PrevSheet")));   // done: nothing to change
    EXPECT_TRUE(list.selected.empty());
}

// These commands reach the sheet in the order given, and its false for cmdDocCurrency becomes the
// command's answer. A list answers false to cmd_NextPane, although it answers true to
// cmd_PrevSheet.
TEST_F(ViewCommands, PanesAndTheCurrencyDialogBelongToTheSheet)
{
    CmdWindow w(WindowKind::Sheet);
    EXPECT_TRUE(run(w, QStringLiteral("cmd_PrevPane")));
    EXPECT_TRUE(run(w, QStringLiteral("cmd_NextPane")));
    sheetOf(w).answers[QStringLiteral("cmdDocCurrency")] = false;
    EXPECT_FALSE(run(w, QStringLiteral("cmdDocCurrency")));
    EXPECT_EQ(sheetOf(w).log, (QStringList{"PrevPane", "NextPane", "cmdDocCurrency"}));
    CmdWindow list(WindowKind::List);
    EXPECT_FALSE(run(list, QStringLiteral("cmd_NextPane")));
}

// Closing the choice without a set still answers true, but the sheet is then neither cleared nor
// forced into editing, and DefaultData stays empty. With "Monthly" chosen, both steps run and the
// name is kept in DefaultData.
TEST_F(ViewCommands, AReportFormIsFilledFromTheChosenSetOnly)
{
    for (bool chosen : {false, true}) {
        CmdWindow w(WindowKind::Sheet);
        w.m_doc->setIsReport(true);
        defaultDataUi().choose = [&](const QString&, const QStringList&) {
            return chosen ? std::optional<QString>(QStringLiteral("Monthly")) : std::nullopt;
        };
        EXPECT_TRUE(run(w, QStringLiteral("cmdApplyDefaultData")));
        EXPECT_EQ(sheetOf(w).log.contains(QStringLiteral("ClearData")), chosen);
        EXPECT_EQ(sheetOf(w).log.contains(QStringLiteral("ForceEdit")), chosen);
        EXPECT_EQ(w.m_doc->DefaultData, chosen ? QStringLiteral("Monthly") : QString());
    }
}

// --- refresh ----------------------------------------------------------------------------------------------

class RefreshCommands : public WinCmdTest {};

TEST_F(RefreshCommands, ARefreshRunsOnceAndPutsTheLockBack)
{
    CmdWindow w(WindowKind::Sheet);
    EXPECT_TRUE(run(w, QStringLiteral("cmdRefreshFromScript")));
    EXPECT_EQ(w.log, QStringList{"Refresh"});
    EXPECT_EQ(sheetOf(w).log, QStringList{"SetFocusToHeader"});
    EXPECT_FALSE(w.m_doc->UnStable());
    EXPECT_TRUE(w.cacheClearing);

    w.m_doc->setLockState(doc::lock::Unstable, true);   // a refresh is running
    // The refused calls must not clear a lock they did not set, as the refresh that holds it is
    // still running; the window's log keeps its single entry.
    EXPECT_FALSE(run(w, QStringLiteral("cmdViewRefresh")));
    EXPECT_FALSE(run(w, QStringLiteral("cmdViewRefreshAll")));
    EXPECT_EQ(w.log.size(), 1);
    EXPECT_TRUE(w.m_doc->UnStable());
}

// The sheet's answer to cmdViewRefreshAll is passed on unchanged, and the focus goes to the header
// in both cases, after the sheet has done its part.
TEST_F(RefreshCommands, RefreshAllAnswersWhatTheSheetAnswered)
{
    for (bool answer : {true, false}) {
        CmdWindow w(WindowKind::MultiSheet);
        addSheets(w, {true});
        sheetOf(w).answers[QStringLiteral("cmdViewRefreshAll")] = answer;
        EXPECT_EQ(run(w, QStringLiteral("cmdViewRefreshAll")), answer);
        EXPECT_EQ(sheetOf(w).log, (QStringList{"cmdViewRefreshAll", "SetFocusToHeader"}));
    }
}

}  // namespace
