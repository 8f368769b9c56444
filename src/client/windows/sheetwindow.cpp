/*
 * Hosts one document sheet in a data window and keeps the window's document (docOB), the sheet and
 * the shown rows in step. Init attaches the data to the document, prepares menu and scripts, binds
 * the sheet and then makes both visible. After that, work arrives as numbered messages in
 * handleMessage, as text notices in callBack, or as a renewed showing with other data, filter or
 * record in showData; the last two may end in Refresh, which passes the document's row on to the
 * sheet. Flags in state() link these paths, such as a refresh kept pending until activation. The
 * sheet can be absent, so it is tested before use.
 */
#include "client/windows/sheetwindow.h"

#include "client/document/dochooks.h"
#include "client/document/forminfo.h"
#include "client/grid/shownterms.h"
#include "client/scripting/defaultdata.h"
#include "client/sheet/docsheetapi.h"
#include "client/shell/mainwin/status.h"
#include "client/windows/commands/handlers.h"
#include "client/windows/commands/info_views.h"
#include "client/windows/commands/row_filter.h"
#include "client/windows/rtfeatures.h"
#include "components/layout/layout.h"
#include "shared/uistrings.h"

#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QVBoxLayout>

namespace qel {

using namespace window;

namespace {

constexpr int kTooManyRows = 716;   // "Too many rows to display - use report."

}  // namespace

// Data and row filter flags may come from two different documents, which lets a caller show one
// document's rows with another's filter state. Without a data document the panel is left as it is.
void sheetRecordPanel(DocSheetApi* sheet, const DocObjectPtr& dataDoc, const DocObjectPtr& filterDoc, bool filtered)
{
    if (!dataDoc)
        return;
    // The pair tells the panel whether row data exists: without a row object it gets -1 and 0. A
    // row object with 12 records gives 12 and -1, and one that has no cache yet gives 0 and -1.
    int32_t rowCount = -1;
    int32_t actual = 0;
    if (sheet) {
        if (const SDObjectPtr rows = sheet->GetRowOB(true)) {
            rowCount = rows->Data() ? rows->Data()->RecordCount() : 0;
            actual = -1;
        }
    }
    const bool rowFiltered = filterDoc && (filterDoc->isRowFilterActive || filterDoc->isExRowFilterActive);
    QELStatus::instance().RecInfo(dataDoc->DataOB(), filtered, false, 0, rowCount, actual, rowFiltered);
}

SheetWindow::SheetWindow(QWidget* parent) : DataWindow(Kind::Sheet, *this, parent)
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    // The layout makes the sheet a child widget, so Qt deletes it together with the window. It
    // stays hidden until Init has bound it, which keeps an unbound sheet from being seen.
    m_sheet = newDocSheet(this);
    if (m_sheet) {
        m_sheet->setVisible(false);
        box->addWidget(m_sheet);
        connect(m_sheet, &DocSheetApi::PostEvent, this, &SheetWindow::postEvent);
    }
}

SheetWindow::~SheetWindow() = default;

IQELDoc* SheetWindow::hostedDoc() const
{
    return m_sheet.data();
}

ILayoutProps& SheetWindow::layoutDesigner()
{
    // Returned by reference, so the object has to outlive the call; one static instance is shared
    // by all windows of this class.
    static ILayoutProps none;
    return none;
}

// The message goes out through the sheet instead of straight to handleMessage; without a sheet it
// is dropped.
void SheetWindow::postToHost(int msgId)
{
    if (m_sheet)
        m_sheet->PostMsg(msgId);
}

void SheetWindow::SetRTFeatures()
{
    Proc p(m_bug, procName("SetRTFeatures"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        // One descriptor answers both for letter codes and for styles, and the same document is
        // layout owner and window document. The argument true selects the single-sheet rules, in
        // which "V" also clears a cell's required mark.
        if (docOB && m_sheet)
            window::setSheetFeatures(*docOB, docOB->FInfo(), docOB->FInfo(), true, *m_sheet, *docOB);
    });
}

// "A" and "X" count anywhere in the status and in either case, while "E" must be the whole text in
// upper case. So "ax" sets all four flags, "E" sets the two enabled flags without the active ones,
// and an empty status sets none.
SheetWindow::RowFilterFlags SheetWindow::rowFilterFlags(const QString& status)
{
    RowFilterFlags f;
    if (status.contains(QLatin1Char('A'), Qt::CaseInsensitive))
        f.active = f.enabled = true;
    if (status.contains(QLatin1Char('X'), Qt::CaseInsensitive))
        f.exActive = f.exEnabled = true;
    if (status == QLatin1String("E"))
        f.enabled = f.exEnabled = true;
    return f;
}

// ---------------------------------------------------------------- layout and binding

void SheetWindow::initializeKind(const Variant& param)
{
    // An Empty or missing parameter means an ordinary document, and so does a value that gives no
    // number.
    state().how =
        param.isEmpty() || param.isMissing() ? doc::formkind::Document : param.toLongOr(doc::formkind::Document);
    // An information window can be neither edited nor filled with default data, and it carries the
    // Info lock as well.
    docOB->isEditable = state().how != doc::formkind::Information;
    docOB->isDefaultDataEnabled = state().how != doc::formkind::Information;
    docOB->canChangeCurrency = true;
    if (state().how == doc::formkind::Information)
        docOB->setLockState(doc::lock::Info, true);
}

ObjectPtr SheetWindow::defaultLayout(SDObject&)
{
    // The record is not consulted: the fallback is a fresh layout marked with the fixed default
    // id.
    auto ds = layout::DSInfo::make();
    ds->setLoid(window::kDefaultLayoutId);
    return ds;
}

bool SheetWindow::layoutHost()
{
    if (!m_sheet)
        return false;
    const bool result = m_sheet->InitLayout(Variant());
    if (auto layout = std::dynamic_pointer_cast<layout::DSInfo>(docOB->LayoutOB())) {
        // A locked layout takes rights away and an unlocked one gives none back, so an information
        // window stays read-only whatever its layout says.
        if (layout->flag(layout::DSInfo::Locked)) {
            docOB->isDeletable = false;
            docOB->isEditable = false;
        }
        docOB->isBrowserVisible = layout->flag(layout::DSInfo::Browser);
    }
    return result;
}

bool SheetWindow::Init(const SDObjectPtr& data, const Variant& bookmark)
{
    Proc p(m_bug, procName("IQELDoc_Init"));
    return p.run(false, [&]() -> bool {
        if (!data)
            qel::raise(err::ObjectVariableNotSet, procName("IQELDoc_Init"));
        docOB->setDataOB(data);
        // The row may differ from the bookmark passed in, because reportParameterRow decides it;
        // use DataBKM from here on.
        docOB->DataBKM = reportParameterRow(*docOB, state(), data, bookmark);
        // Copied before the scripts run, so the sheet is bound to this row even if a step in
        // between changes DataBKM.
        const Variant sheetBookmark = docOB->DataBKM;
        const ds::CachePtr cache = data->Data();
        // Recognised by the cache's type name. The flag later skips the defaults below, allows
        // closing with Escape and makes callBack note a changed link.
        state().isCachedList =
            cache && cache->typeName().compare(QLatin1String("QELObjCache"), Qt::CaseInsensitive) == 0;
        // The functions menu first: the scripts add their items and the
        // type's stored scripts to it.
        p.step([&] { initFunctionMenu(*docOB, state().isCachedList, doc::funcmenu::Document); });
        p.step([&] { docInitScript(*docOB, state().scriptParent); });
        // The scripts reach the window's properties as "_form_".
        p.step([&] { docScriptObject(*docOB, QStringLiteral("_form_"), formFace()); });
        // The outcome is kept for the return value only; the steps below still run and the window
        // is still shown when binding fails.
        const bool result = m_sheet && m_sheet->Init(data, sheetBookmark);
        p.step([&] { docOB->InitReportsMenuSection(doc::funcmenu::Document); });
        p.step([&] { wincmd::noteViewForms(*docOB); });
        // A report form with default data starts filled from it, in edit mode.
        if (docOB->isReport())
            p.step([&] {
                if (scripting::fillCellsWithDefaultData(*docOB, false, QString()))
                    wincmd::refillReport(*docOB, m_sheet.data(), QString());
            });
        checkPrintable();
        setVisible(true);
        if (m_sheet)
            m_sheet->setVisible(true);
        // A cached list ends here: it gets no document defaults and no filter text in its caption.
        if (state().isCachedList)
            return result;
        p.step([&] { docOB->InitDefaults(false); });
        if (!docOB->DefaultFilter.isEmpty())
            setCaption(withFilter(caption(), docOB->DefaultFilter));
        return result;
    });
}

bool SheetWindow::Refresh(const SDObjectPtr& data, const Variant& bookmark, const Variant& param)
{
    Proc p(m_bug, procName("IQELDoc_Refresh"));
    return p.run(false, [&]() -> bool {
        if (!docOB || !m_sheet)
            return false;
        // Null data leaves the document's data alone, but the sheet is still handed the null, so
        // it can tell a plain refresh from new data.
        if (data)
            docOB->setDataOB(data);
        // Null means "stay on the current row"; the "ChangeButtons" notice relies on this when
        // there is no main document.
        if (!bookmark.isNull())
            docOB->DataBKM = bookmark;
        const bool result = refreshUnstable(docOB, [&] { return m_sheet->Refresh(data, docOB->DataBKM, param); });
        checkPrintable();
        // Comes after the sheet's refresh, since the row count is read from the sheet.
        recordPanel();
        return result;
    });
}

void SheetWindow::recordPanel()
{
    sheetRecordPanel(m_sheet.data(), docOB, docOB, runFilterSet(docOB));
}

// ---------------------------------------------------------------- activation and messages

void SheetWindow::activateHost()
{
    Proc p(m_bug, procName("Form_Activate"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        if (docOB && docOB->isReport() && docOB->isManyRows)
            QELStatus::instance().Message(UIStrings::GetUIString(kTooManyRows), 0);
        if (!docOB || docOB->isTerminating || !m_sheet)
            return;
        forwardBare(QStringLiteral("Show"));
        // AfterInit is posted once in the window's life and ahead of the first Activate; later
        // activations post Activate alone.
        if (!state().activatedOnce) {
            state().activatedOnce = true;
            m_sheet->PostMsg(msg::AfterInit);
        }
        m_sheet->PostMsg(msg::Activate);
        enableActivationCommands();
    });
}

void SheetWindow::handleMessage(int msgId)
{
    // A posted message can arrive after closing has begun, when the document must no longer be
    // worked on.
    if (docOB->isTerminating)
        return;
    switch (msgId) {
    case msg::Activate: {
        showDocumentFunctions(docOB, true);
        if (const auto menu = docOB->FuncMgr())
            menu->setEnabled(true);
        // From here on callBack may enable commands on a data change; before the first activation
        // it leaves them to this case.
        state().activated = true;
        // Refreshing all outranks the plain refresh: with both flags set, just cmdViewRefreshAll
        // is posted. Both flags are then cleared, so the next activation does not repeat it.
        if (state().pendingRefreshAll)
            commandRegistry().Post(QStringLiteral("cmdViewRefreshAll"));
        else if (state().pendingRefresh)
            commandRegistry().Post(QStringLiteral("cmdViewRefresh"));
        state().pendingRefresh = state().pendingRefreshAll = false;
        docOB->CheckTop();
        docOB->CheckBottom();
        docOB->EnableCommands(true, doc::category::All);
        const SDObjectPtr data = docOB->DataOB();
        const ds::CachePtr cache = data ? data->Data() : nullptr;
        // Begin and end at once means there are no rows. Unless a new or changed record is in
        // work, the document is locked and deleting disabled. This has to follow EnableCommands so
        // that the disabling has the last word.
        if (cache && cache->isBOF() && cache->isEOF() && !docOB->isAddNew && !docOB->isChanged) {
            docOB->setLocked(true);
            commandRegistry().Disable(QStringLiteral("cmdDataDelete"));
        }
        const ScriptCall call = handler(QStringLiteral("*Doc_Activate"), true);
        if (const DocObjectPtr scriptDoc = docOB->ScriptOB())
            docEvaluateScript(*scriptDoc, call);
        forwardBare(QStringLiteral("SetFocusToActiveCtrl"));
        forwardBare(QStringLiteral("cmdAttachPropH"));
        recordPanel();
        break;
    }
    case msg::EnableCommands:
        docOB->EnableCommands(true, doc::category::All);
        break;
    // Moving to another row affects the panel, the currency and the navigation commands, so the
    // other command categories are not worked out again.
    case msg::NavState:
        recordPanel();
        documentCurrency(docOB);
        docOB->EnableCommands(true, doc::category::Navigation);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- callbacks

bool SheetWindow::callBack(const QString& notice)
{
    // True tells the caller that the notice was dealt with here; an unknown notice falls through
    // to false.
    if (same(notice, "DataChanged")) {
        notifyChanged(notice);
        if (state().isCachedList)
            state().linkChanged = true;
        // The first change lifts this lock, and it does so before the commands are enabled so that
        // they are judged without it.
        if (docOB->LockState(doc::lock::NoAutoEdit))
            docOB->setLockState(doc::lock::NoAutoEdit, false);
        if (state().activated)
            docOB->EnableCommands(true, doc::category::All);
        return true;
    }
    if (same(notice, "DataRestored")) {
        // Cleared before the container is told and the commands are enabled, so both find the
        // document unchanged.
        docOB->isChanged = false;
        docOB->NotifyContainer(notice);
        docOB->EnableCommands(true, doc::category::All);
        return true;
    }
    if (same(notice, "ChangeButtons")) {
        docOB->CheckTop();
        docOB->CheckBottom();
        docOB->EnableCommands(true, doc::category::All);
        // MainOB is a weak reference; the locked pointer keeps the main document alive while its
        // bookmark is read. The window then moves to the main document's row, or stays on its own
        // when there is none.
        const std::shared_ptr<IQELDoc> main = docOB->MainOB.lock();
        const DocObjectPtr mainDoc = main ? main->DocOB() : nullptr;
        Refresh(nullptr, mainDoc ? mainDoc->DataBKM : Variant::null(), Variant::missing());
        return true;
    }
    if (same(notice, "ntfyOrderChanged")) {
        orderChanged(*docOB);
        return true;
    }
    if (same(notice, "ntfyActiveControlChanged")) {
        IQELDoc* host = hostedDoc();
        wincmd::applyRowFilterStatus(*docOB, host ? host->rowFilterStatus() : QString(), state().activated);
        return true;
    }
    if (same(notice, "ntfyBrowTabClicked")) {
        recordPanel();
        return true;
    }
    if (same(notice, "ListBookmarkChanged")) {
        // The document takes the list's row before NavState is posted, because that message's
        // handling works from the document.
        takeListBookmark(*docOB, hostedDoc());
        postToHost(msg::NavState);
        return true;
    }
    // Matched as a part of the text, so the notice may carry more; the container receives it
    // whole.
    if (notice.contains(QLatin1String("ReloadSheet"), Qt::CaseInsensitive)) {
        docOB->isChanged = false;
        docOB->isAddNew = false;
        docOB->NotifyContainer(notice);
        docOB->EnableCommands(true, doc::category::All);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- closing and showing again

bool SheetWindow::mayCloseWithEscape()
{
    // Escape closes link forms and cached lists alone, and not while rows are selected or changes
    // are pending. With a drop-down open, the key is left to the drop-down.
    if (!(state().isLinkForm || state().isCachedList) || !m_sheet)
        return false;
    if (m_sheet->selectedRowCount() > 0 || docOB->isChanged)
        return false;
    return !m_sheet->hasOpenDropDown();
}

void SheetWindow::hideAsLink()
{
    hideFrame(*this, subWindow());
    tellLinkHidden(state(), hostedDoc());
    // The form's saved filter and order go back on the rows.
    const FormInfoPtr fi = docOB->FInfo();
    const SDObjectPtr data = docOB->DataOB();
    if (fi && data && data->Data()) {
        const ds::CachePtr cache = data->Data();
        // The cache is set only when the text really differs, apart from case, which spares it
        // needless work on its rows.
        if (cache->Filter().compare(fi->stored().SFilter, Qt::CaseInsensitive) != 0)
            cache->setFilter(fi->stored().SFilter);
        // The stored order is turned into the terms the cache uses before the comparison; compared
        // raw, an equal order could look different.
        if (const QString order = grid::shownOrder(*cache, fi->stored().sOrder);
            cache->Order().compare(order, Qt::CaseInsensitive) != 0)
            cache->setOrder(order);
    }
}

void SheetWindow::showData(ShowRequest& request)
{
    const SDObjectPtr current = docOB->DataOB();
    // The caches are compared, not the objects around them: another data object over the same
    // cache is no new data. For new data the scripts get their "DocData" before the sheet
    // refreshes.
    if (request.dataOB && (!current || request.dataOB->Data() != current->Data())) {
        if (const DocObjectPtr scriptDoc = docOB->ScriptOB())
            docScriptObject(*scriptDoc, QStringLiteral("DocData"), request.dataOB->Data());
        docOB->setDataOB(request.dataOB);
        docOB->DataBKM = request.dataOB->Bookmark();
        Refresh(request.dataOB, docOB->DataBKM, request.params ? Variant(request.params) : Variant());
    }
    const SDObjectPtr data = docOB->DataOB();
    const ds::CachePtr cache = data ? data->Data() : nullptr;
    if (!cache)
        return;
    const bool changed = applyFilterAndOrder(cache, request);
    const std::optional<QString> archive = openerArchiveFilter(*docOB, state().scriptParent, true);
    if (archive && applyArchiveFilter(cache, *archive))
        if (IQELDoc* host = hostedDoc())
            host->refreshAll();
    const QString byId = QStringLiteral("ID=") + QString::number(request.dataId);
    const FormInfoPtr fi = docOB->FInfo();
    // Runs once the cache stands on its row: with an id it stays where Find left it, with id 0 it
    // goes to the first row. The buttons and the sheet then follow that position.
    auto position = [&] {
        if (request.dataId == 0)
            cache->MoveFirst();
        docOB->CheckTop();
        docOB->CheckBottom();
        docOB->EnableCommands(true, doc::category::All);
        Refresh(data, data->Bookmark(), Variant::missing());
        if (fi) {
            if (changed || request.filter != fi->stored().SFilter || request.order != fi->stored().sOrder)
                forwardBare(QStringLiteral("cmdDocListRebind"));
            // Stored after the comparison above, which needs the old values. hideAsLink later puts
            // these same values back on the rows.
            fi->stored().SFilter = request.filter;
            fi->stored().sOrder = request.order;
            fi->RTFilter.clear();
        }
        forwardBare(QStringLiteral("ClearFilterBySel"));
        forwardBare(QStringLiteral("cmdDocListRebind"));
    };
    // With id 42 and an unchanged filter, "ID=42" is searched in the rows at hand, then once more
    // after a possible re-read; if it is still missing, the cache goes to its first row. With a
    // changed filter or order, position() runs even if the id is not found.
    if (request.dataId != 0 || changed) {
        const bool found = request.dataId != 0 && cache->Find(byId, 0);
        if (found || changed) {
            position();
            return;
        }
        // A record added since the rows were read: read them again (not when
        // archived rows are hidden: the record asked for may be one of them).
        if (!archive || archive->isEmpty())
            cache->Refresh(true);
        if (cache->Find(byId, 0))
            position();
        else
            cache->MoveFirst();
        return;
    }
    // Reached with no record asked for and filter and order unchanged, so the rows are read again
    // on request alone.
    if (needsRefresh(request))
        cache->Refresh(true);
    Refresh(data, data->Bookmark(), Variant::missing());
}

bool SheetWindow::needsRefresh(const ShowRequest& request)
{
    // The opener asks for the rows to be read again ("NeedRefresh" True).
    try {
        // No parameters means no, and a value that raises an error counts as no too, so it cannot
        // stop the window from being shown.
        return request.params && request.params->get(QStringLiteral("NeedRefresh")).isTrue();
    } catch (const Error&) {
        reportIgnoredError();
        return false;
    }
}

void SheetWindow::fontChanged(const QFont& font)
{
    if (m_sheet)
        m_sheet->setFont(font);
}

void SheetWindow::releaseHost()
{
    // The pointer is kept, so the sheet object still exists after its cleanup and goes when the
    // window does.
    if (m_sheet)
        m_sheet->Cleanup();
}

}  // namespace qel
