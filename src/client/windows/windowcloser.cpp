/*
 * Decides whether a data window may close and then takes it apart. queryUnload() settles pending
 * changes and asks the closing script; only after its consent should unloadNow() run, which either
 * hides a link window that its owner's cache keeps or releases everything through releaseAll().
 * The document held by the window drives most steps, so whatever needs it comes before it is
 * reset.
 */
#include "client/windows/windowcloser.h"

#include "client/document/dochooks.h"
#include "client/document/forminfo.h"
#include "client/shell/mainwin/status.h"
#include "client/windows/commands/execute.h"
#include "client/windows/datawindow.h"
#include "shared/uistrings.h"
#include "shared/msgbox.h"

namespace qel::window {

namespace {

constexpr int kLayoutChanged = 505;   // "The layout of the form '%1' has changed. Save the new layout?"

}  // namespace

// An installed hook replaces the document message box and its answer is returned unchanged.
int32_t WindowCloser::message(const QString& prompt, int32_t style)
{
    if (hooks().msgBox)
        return hooks().msgBox(prompt, style, QString());
    return docMsgBox(prompt, style, QString());
}

// Returns true when closing may go on. Changes are either discarded or saved here, so a true
// answer can already have altered the document's state.
bool WindowCloser::queryUnload(bool byUser)
{
    BugState& state = QELBug::state();
    // Only a user's close is refused while events are being pumped; a close by code passes this
    // check.
    if (byUser && state.DoEventsDepth > 0)
        return false;
    if (hooks().creatingLinkForm && hooks().creatingLinkForm())
        return false;
    if (!m_window.docOB)
        return true;
    // Read once, so the discard decision and the script check at the end use the same value.
    const bool shuttingDown = state.ShuttingDown;
    bool cancel = false;
    IQELDoc* main = m_window.docOB->MainOB.lock().get();
    auto noDocRefresh = [&](bool on) {
        Variant v(on);
        if (main)
            main->Execute(QStringLiteral("noDocRefresh"), v);
    };
    // Shutdown discards changes for every kind; otherwise only a cached list in a window without
    // sheet tabs does so.
    const bool discard = shuttingDown || (!m_window.kindInfo().sheetTabs && m_window.state().isCachedList);
    if (discard) {
        if (m_window.kindInfo().gridRows) {
            // This window's own filter, never whichever window the registry picks.
            runOwnCommand(QStringLiteral("cmdFilterRemove"));
        }
        noDocRefresh(true);
        m_window.docOB->CancelUpdate(false, false);
    } else if (m_window.docOB->inScript > 0) {
        cancel = true;
    } else if (m_window.docOB->isChanged || m_window.docOB->isAddNew) {
        const SDObjectPtr data = m_window.docOB->DataOB();
        // An untouched new record with no rows has nothing to save, so Update() is skipped. This
        // exemption does not apply to kinds with grid rows.
        const bool emptyNew = !m_window.kindInfo().gridRows && !m_window.docOB->isChanged && data && data->Data() &&
                              data->Data()->RecordCount() < 1;
        if (!emptyNew) {
            noDocRefresh(true);
            m_window.docOB->Update(true, false, false);
            // The change flag tells whether the save succeeded: if it is still set, the window
            // stays open and refreshing is switched on again.
            cancel = m_window.docOB->isChanged;
            if (cancel)
                noDocRefresh(false);
        }
    }
    // The script stands first in the condition so that it runs even during shutdown, when its
    // refusal is ignored. It also runs when cancel is already set.
    if (!docQueryUnloadScript(*m_window.docOB) && !shuttingDown)
        cancel = true;
    return !cancel;
}

bool WindowCloser::unloadNow()
{
    // Blocks WindowActivation::activate() while the window is being taken down; both exits reset
    // it.
    m_window.state().unloading = true;
    QELStatus::instance().Message(QString(), 0);
    clearRecordPanel();
    const FormCachePtr owner = m_window.m_links.owner();
    // A refusal from the owning cache turns the close into a hide: the document and commands stay,
    // and false keeps the close event ignored.
    if (owner && !owner->CanUnload(&m_window)) {
        m_window.logAction(QStringLiteral("frmHide:"));
        m_window.kindHooks().hideAsLink();
        m_window.state().unloading = false;
        return false;
    }
    m_window.logAction(QStringLiteral("frmClose:"));
    removeCommands(m_window);
    if (m_window.docOB) {
        // Must come before releaseAll(), since the question and the saving both need the document.
        if (!m_window.kindInfo().sheetTabs)
            askToSaveLayout();
        if (m_window.kindInfo().oneSheet)
            m_window.docOB->isTerminating = true;
        m_window.state().activated = false;
        m_window.docOB->EnableCommands(false, doc::category::All);
    }
    releaseAll();
    m_window.state().unloading = false;
    // Emitted last, when the document is gone and closed() already holds.
    Q_EMIT m_window.unloaded();
    return true;
}

void WindowCloser::releaseAll()
{
    // Set before the callbacks and scripts below, so a close event arriving during them is
    // accepted at once instead of starting another unload.
    m_closed = true;
    if (m_window.docOB) {
        // Container and master are weak references, so either may be gone already. They are told
        // while the document still exists.
        if (const std::shared_ptr<IQELDoc> c = m_window.docOB->Container.lock())
            c->ICallBack(&m_window, QStringLiteral("remove"));
        if (const std::shared_ptr<IQELDoc> m = m_window.docOB->Master.lock())
            m->ICallBack(&m_window, QStringLiteral("remove"));
        if (m_window.kindInfo().gridRows)
            setUpdateOnExit(m_window.docOB, true, true);
        // The host is released before the document is cleaned up and reset.
        m_window.kindHooks().releaseHost();
        docCloseScript(*m_window.docOB);
        m_window.docOB->Cleanup();
        m_window.docOB.reset();
    }
    if (m_window.linkFormCache) {
        m_window.linkFormCache->Cleanup();
        m_window.linkFormCache.reset();
    }
    m_window.m_links.forgetRoot();
    m_window.state().userFieldsSource.reset();
    m_window.state().scriptParent.reset();
}

// Needs a document; the caller checks for it.
void WindowCloser::askToSaveLayout()
{
    const DocObjectPtr owner = m_window.docOB->ScriptOB();
    if (!owner || !owner->isLayoutChanged)
        return;
    const SDObjectPtr form = m_window.docOB->FormOB;
    // Leading blanks and case are ignored: " qelOrders" counts as a system form. Such a form is
    // asked about only if the hook exists and allows editing.
    const bool system = form && form->Field(QStringLiteral("QELIndex")).toText().trimmed().startsWith(
                                    QLatin1String("QEL"), Qt::CaseInsensitive);
    const bool mayAsk = !system || (hooks().systemFormsEditable && hooks().systemFormsEditable());
    if (mayAsk) {
        const FormInfoPtr fi = m_window.docOB->FInfo();
        const QString name = fi ? fi->Caption() : m_window.caption();
        if (message(UIStrings::GetUIString(kLayoutChanged, QStringList{name}), (msgstyle::YesNo | msgstyle::Question)) == answer::Yes)
            m_window.saveLayout();
    }
    // Cleared whatever the answer, even when no question was allowed, so the same change is not
    // raised again.
    owner->isLayoutChanged = false;
}

// Runs the command on this window directly, bypassing the registry's choice of target. The hook
// hears of it first, whether or not the command is then handled.
bool WindowCloser::runOwnCommand(const QString& command)
{
    Args none{Variant::missing(), Variant::missing(), Variant::missing()};
    if (hooks().commandPassed)
        hooks().commandPassed(m_window, command);
    return executeWindowCommand(m_window, command, none);
}

}  // namespace qel::window
