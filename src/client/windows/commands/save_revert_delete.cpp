// Save, revert and delete commands of the data windows. The record work is
// the document object's (or, for forms whose scripts keep the records, the
// grid's, the sheet's and the scripts'); the handlers add the order of the
// steps, the list window's questions, the record panel, focus, locks and
// the closing of link windows after a save. A command answers true only
// when its work was done: a save or delete that failed or was declined
// answers false and leaves the edits where they are.
#include "client/grid/qelgrid.h"
#include "client/sheet/docsheetapi.h"
#include "client/shell/mainwin/status.h"
#include "client/windows/commands/handlers.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"

namespace qel::wincmd {

namespace {

constexpr int32_t kDeleteQuestionStyle = msgstyle::YesNo | msgstyle::Question | msgstyle::Default2;
const QString kTitle = QStringLiteral("QEL");

bool scriptSaysYes(QELDocObject& doc, const QString& function)
{
    return docEvaluateScript(doc, window::handler(function)).isTrue();
}

// The form's scripts did the record work: the document is neither new nor
// changed, and its commands follow.
void customWorkDone(QELDocObject& doc)
{
    doc.isAddNew = false;
    doc.isChanged = false;
    doc.EnableCommands(true, doc::category::All);
}

// A report form whose save went through makes its report again: the
// function of its functions menu runs whatever the menu item's state.
void remakeReport(QELDocObject& doc)
{
    if (const std::shared_ptr<FunctionManager> functions = doc.FuncMgr())
        functions->Execute(QStringLiteral("MakeReport"));
    if (!doc.bShowTooManyRowsDialog)
        doc.bAllowShowTooManyRowsDialog = true;
    doc.bShowTooManyRowsDialog = true;
}

bool listSave(CommandWindow& w, QELDocObject& doc)
{
    QELGrid* grid = w.grid();
    if (doc.useCustomEditFunctions) {
        if (!grid || !grid->Update(true, false))
            return false;
        if (!grid->Valid.isEmpty() && !scriptSaysYes(doc, grid->Valid))
            return false;
        customWorkDone(doc);
        commandRegistry().Post(QStringLiteral("cmdViewRefresh"));
        return true;
    }
    const bool saved = doc.Update(false, true, false);
    if (!doc.isChanged)
        showRecordPanel(w);
    return saved;
}

bool sheetSave(CommandWindow& w, const DocObjectPtr& docPtr, bool fast)
{
    QELDocObject& doc = *docPtr;
    doc.isFastSave = fast;
    if (doc.useCustomEditFunctions && !fast) {
        if (!w.sheet() || !w.sheet()->Update(true, false))
            return false;
        customWorkDone(doc);
        commandRegistry().Post(QStringLiteral("cmdViewRefresh"));
        return true;
    }
    if (fast)
        commandRegistry().Disable(QStringLiteral("cmdDataRevert"));
    const bool saved = doc.Update(false, false, fast);
    if (saved)
        QELDoEvents();   // ends the command when the program is closing
    // A refused save leaves the focus where the user must correct something.
    if (saved && !fast && !w.keepFocusOnSave())
        sendTo(w.sheet(), QStringLiteral("SetFocusToHeader"));
    if (!w.doc())
        return saved;   // the window was closed meanwhile
    if (!fast && doc.isReport() && !doc.isChanged)
        remakeReport(doc);
    if (!doc.isChanged)
        showRecordPanel(w);
    return saved;
}

bool multiSave(CommandWindow& w, QELDocObject& doc, bool fast)
{
    doc.isFastSave = fast;
    if (fast)
        commandRegistry().Disable(QStringLiteral("cmdDataRevert"));
    const bool saved = doc.Update(false, false, fast);
    if (!w.doc())
        return saved;
    if (!fast) {
        // A refused save leaves the focus where the user must correct something.
        if (saved)
            sendTo(w.sheet(), QStringLiteral("SetFocusToHeader"));
        w.setTabsEnabled(!doc.isChanged);
    }
    if (!doc.isChanged) {
        if (!fast)
            if (const DocObjectPtr sheetDoc = sheetDocOf(w))
                if (const auto functions = sheetDoc->FuncMgr()) {
                    functions->setEnabled(true);
                    functions->setEditEnabled(true);
                }
        showRecordPanel(w);
        if (!fast)
            w.refresh(nullptr, Variant::null());
    }
    return saved;
}

bool save(CommandWindow& w, const DocObjectPtr& doc)
{
    QELStatus::instance().Message(QString());
    if (w.kindInfo().gridRows)
        return listSave(w, *doc);
    if (w.kindInfo().sheetTabs)
        return multiSave(w, *doc, false);
    if (w.kindInfo().oneSheet)
        return sheetSave(w, doc, false);
    return false;
}

bool saveFast(CommandWindow& w, const DocObjectPtr& doc)
{
    if (!doc->isDocFunc)
        return false;
    if (w.kindInfo().sheetTabs) {
        if (w.curSheet() != 1)
            return false;
        return multiSave(w, *doc, true);
    }
    if (doc->useCustomEditFunctions)
        return false;
    return sheetSave(w, doc, true);
}

// Closes the window after a save that needs no more of it; while the
// program shuts down the closing error ends the command here.
void closeAfterSave(CommandWindow& w, bool updateOnExit, bool linkChanged)
{
    if (updateOnExit)
        w.setScriptValue(QLatin1String(UpdateOnExit), Variant(true));
    if (linkChanged)
        w.setLinkChanged(true);
    w.unloadWindow();
    w.bug().RaiseShutdownError();
}

bool afterSaveScript(QELDocObject& doc)
{
    // The function is optional: a missing one answers Empty.
    return docEvaluateScript(doc, window::handler(QStringLiteral("*Doc_DataSaveEx"), true)).isTrue();
}

bool listSaveEx(CommandWindow& w, const DocObjectPtr& docPtr)
{
    QELDocObject& doc = *docPtr;
    QELGrid* grid = w.grid();
    bool saved = true;
    if (doc.useCustomEditFunctions) {
        if (grid && !grid->Valid.isEmpty() && !scriptSaysYes(doc, grid->Valid))
            saved = false;
        if (saved)
            customWorkDone(doc);
    } else if (w.isCachedList()) {
        Proc p(w.bug(), handlerSource(w, Command::DataSaveEx));
        p.setErrorAction(action::GoOn);
        saved = p.run(false, [&] {
            bool ok = p.step(false, [&] { return grid && grid->Update(true, false); });
            // A list not opened from another window saves its rows once more
            // without asking, as it does when it closes.
            if (ok && !w.isLinkForm())
                ok = p.step(false, [&] { return grid->Update(false, false); });
            return ok;
        });
    } else {
        saved = doc.Update(false, true, false);
    }
    const bool scriptHandled = saved && afterSaveScript(doc);
    if (listSaveExCloses(saved, scriptHandled, w.isLinkForm(), w.isCachedList()))
        closeAfterSave(w, true, false);
    if (!w.doc())
        return saved;
    if (!doc.isChanged)
        showRecordPanel(w);
    return saved;
}

// A report form whose save command declined: its record is saved directly
// and the report made again.
void saveReportRecord(QELDocObject& doc, Proc& p)
{
    if (!doc.isReport() || doc.isChanged)
        return;
    p.step([&] {
        if (const SDObjectPtr data = doc.DataOB())
            data->Update();
    });
    p.step([&] { remakeReport(doc); });
}

bool documentSaveEx(CommandWindow& w, const DocObjectPtr& docPtr)
{
    Proc p(w.bug(), handlerSource(w, Command::DataSaveEx));
    p.setErrorAction(action::GoOn);
    return p.run(false, [&] {
        QELDocObject& doc = *docPtr;
        // The save of this window, not of whichever window the registry would pick.
        const bool saved = p.step(false, [&] { return save(w, docPtr); });
        if (!w.doc())
            return saved;
        const DocObjectPtr sheetDoc = sheetDocOf(w);
        QELDocObject& reportDoc = sheetDoc ? *sheetDoc : doc;
        if (!saved)
            saveReportRecord(reportDoc, p);
        if (w.kindInfo().sheetTabs) {
            if (!reportDoc.isReport() && !reportDoc.isChanged)
                p.step([&] { sendTo(w.sheet(), QStringLiteral("AfterDataSaveEx")); });
            return !doc.isChanged;
        }
        SheetSaveExFacts facts;
        facts.scriptHandled = p.step(false, [&] { return afterSaveScript(doc); });
        if (facts.scriptHandled)
            return true;
        facts.isReport = doc.isReport();
        facts.stillChanged = doc.isChanged;
        if (facts.isReport || facts.stillChanged)
            return !facts.stillChanged;
        facts.followUpHandled = p.step(false, [&] { return sendTo(w.sheet(), QStringLiteral("AfterDataSaveEx")); });
        facts.isLinkForm = w.isLinkForm();
        facts.isCachedList = w.isCachedList();
        switch (sheetSaveExClose(facts)) {
        case SheetSaveExClose::CloseLink:
            closeAfterSave(w, false, false);
            break;
        case SheetSaveExClose::CloseCached:
            closeAfterSave(w, true, true);
            break;
        case SheetSaveExClose::Stay:
            break;
        }
        return true;
    });
}

bool revert(CommandWindow& w, QELDocObject& doc)
{
    const DocObjectPtr sheetDoc = sheetDocOf(w);
    if (sheetDoc)
        sheetDoc->isRequired = false;
    if (w.kindInfo().gridRows) {
        const bool discarded = doc.CancelUpdate(true, true);
        if (revertResetsCustomState(doc.useCustomEditFunctions, discarded)) {
            customWorkDone(doc);
            commandRegistry().Post(QStringLiteral("cmdViewRefresh"));
        }
        return !doc.isChanged;
    }
    doc.CancelUpdate(true, false);
    sendTo(w.sheet(), QStringLiteral("SetFocusToHeader"));
    const ds::CachePtr cache = cacheOf(w);
    const bool empty = !cache || (cache->isBOF() && cache->isEOF());
    if (empty) {
        // Nothing left to delete or edit until a new record is started.
        commandRegistry().Disable(QStringLiteral("cmdDataDelete"));
        doc.setLocked(true);
    } else if (w.kindInfo().sheetTabs && sheetDoc) {
        if (const auto functions = sheetDoc->FuncMgr()) {
            functions->setEnabled(true);
            functions->setEditEnabled(true);
        }
        sheetDoc->EnableCommands(true, doc::category::Functions);
    }
    if (w.kindInfo().sheetTabs)
        w.setTabsEnabled(!doc.isChanged);
    return !doc.isChanged;
}

// The system-record facts the list's delete questions depend on.
ListDeleteFacts deleteFacts(CommandWindow& w, QELDocObject& doc)
{
    ListDeleteFacts facts;
    const ds::CachePtr cache = cacheOf(w);
    facts.objectType = cache ? cache->TypeName() : QString();
    facts.selectedRows = w.grid() ? w.grid()->SelRowCount() : 0;
    if (!deleteTestsSystemRecord(facts.objectType))
        return facts;
    if (!deleteLooksAtSelection(facts.objectType, facts.selectedRows)) {
        // Forms and option lists say at once that a system record stays.
        const bool tell = facts.objectType.compare(QLatin1String("GRReport"), Qt::CaseInsensitive) != 0;
        facts.currentIsSystem = doc.IsSystemRecord(tell);
        return facts;
    }
    const SDObjectPtr data = doc.DataOB();
    if (!data || !w.grid())
        return facts;
    const Variant start = data->Bookmark();
    for (const Variant& bookmark : w.grid()->SelBookmarks()) {
        data->setBookmark(bookmark);
        if (doc.IsSystemRecord(false)) {
            facts.systemInSelection = true;
            break;
        }
    }
    data->setBookmark(start);
    return facts;
}

bool listDelete(CommandWindow& w, QELDocObject& doc)
{
    QELGrid* grid = w.grid();
    if (!grid || doc.UnStable())
        return false;
    if (doc.useCustomEditFunctions) {
        if (grid->OnDelete.isEmpty() || !scriptSaysYes(doc, grid->OnDelete))
            return false;
        customWorkDone(doc);
        return true;
    }
    if ((doc.Locked() && !doc.isDeletable) || !grid->AllowDelete())
        return false;
    const ListDeletePlan plan = listDeletePlan(deleteFacts(w, doc));
    if (plan.refused)
        return false;
    for (const DeleteQuestion& q : plan.questions)
        if (docMsgBox(UIStrings::GetUIString(q.textId), kDeleteQuestionStyle, q.titled ? kTitle : QString())
            != answer::Yes)
            return false;

    QELStatus& status = QELStatus::instance();
    status.WaitMsg(UIStrings::GetUIString(text::DeletingRecords));
    w.setNeedCacheClearing(true);
    std::vector<Variant> selected = grid->SelBookmarks();
    if (selected.empty() && !grid->Bookmark().isNull())
        selected.push_back(grid->Bookmark());
    doc.prnSelBookmarks = selected;
    bool deleted = false;
    {
        // The wait message goes on every way out.
        struct WaitEnd {
            QELStatus& status;
            ~WaitEnd() { status.WaitMsg(QString()); }
        } waitEnd{status};
        deleted = doc.DeleteGroup();
        if (deleted) {
            const SDObjectPtr data = doc.DataOB();
            const ds::CachePtr cache = cacheOf(w);
            if (data && cache && data->Bookmark().isEmpty())
                cache->MoveLast();
            w.refresh(data, data ? data->Bookmark() : Variant());
        }
        w.setSelRowCount(grid->SelRowCount());
    }
    if (!doc.isChanged)
        showRecordPanel(w);
    return deleted;
}

bool documentDelete(CommandWindow& w, QELDocObject& doc)
{
    if (doc.UnStable())
        return false;
    if (w.kindInfo().scriptEdits && doc.useCustomEditFunctions) {
        DocSheetApi* sheet = w.sheet();
        if (!sheet || sheet->OnDelete().isEmpty() || !scriptSaysYes(doc, sheet->OnDelete()))
            return false;
        customWorkDone(doc);
        return true;
    }
    w.setNeedCacheClearing(true);
    const bool deleted = doc.Delete(true);
    const ds::CachePtr cache = cacheOf(w);
    const bool empty = !cache || (cache->isBOF() && cache->isEOF());
    if (w.kindInfo().sheetTabs)
        sendTo(w.sheet(), QStringLiteral("SetFocusToHeader"));
    if (empty) {
        if (w.kindInfo().sheetTabs)
            if (const DocObjectPtr sheetDoc = sheetDocOf(w))
                sheetDoc->EnableCommands(true, doc::category::All);
        commandRegistry().Disable(QStringLiteral("cmdDataDelete"));
        doc.setLocked(true);
    }
    if (w.kindInfo().oneSheet)
        sendTo(w.sheet(), QStringLiteral("SetFocusToHeader"));
    if (!doc.isChanged)
        showRecordPanel(w);
    return deleted;
}

}  // namespace

bool runRecord(CommandWindow& w, Command command)
{
    const DocObjectPtr doc = w.doc();
    if (!doc)
        return false;
    switch (command) {
    case Command::DataSave:
        return save(w, doc);
    case Command::DataSaveFast:
        return saveFast(w, doc);
    case Command::DataSaveEx:
        return w.kindInfo().gridRows ? listSaveEx(w, doc) : documentSaveEx(w, doc);
    case Command::DataRevert:
        return revert(w, *doc);
    default:
        return w.kindInfo().gridRows ? listDelete(w, *doc) : documentDelete(w, *doc);
    }
}

}  // namespace qel::wincmd
