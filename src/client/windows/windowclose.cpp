// Closing a data window (the close question, hiding a kept link window,
// closing for good), showing a link window again, and the binding and
// refresh entries the three windows share.
#include "client/windows/datawindow.h"

#include "client/data/dataglobals.h"
#include "client/document/dochooks.h"
#include "client/document/forminfo.h"
#include "client/shell/mainwin/status.h"
#include "client/windows/commands/command_window.h"
#include "client/windows/commands/execute.h"
#include "components/dataserver/server/connection.h"
#include "shared/uistrings.h"

#include <QtGui/QCloseEvent>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

namespace qel {

using namespace window;

namespace {

constexpr int kLayoutChanged = 505;   // "Form '%1' layout has changed. Save new layout?"
constexpr int32_t kYesNoQuestion = 36;
constexpr int32_t kYes = 6;
const QString kUpdateOnExit = QLatin1String(wincmd::UpdateOnExit);

}  // namespace

// ---------------------------------------------------------------- closing

void DataWindow::closeEvent(QCloseEvent* event)
{
    // Closed only when the closing events agreed; an error keeps the window.
    event->ignore();
    Proc p(m_bug, procName("Form_QueryUnload"), Proc::LocalTop);
    p.run([&] {
        if (m_unloaded || (queryUnload(!m_closeByCode) && unloadNow()))
            event->accept();
    });
}

bool DataWindow::queryUnload(bool byUser)
{
    BugState& state = QELBug::state();
    if (byUser && state.DoEventsDepth > 0)
        return false;
    if (hooks().creatingLinkForm && hooks().creatingLinkForm())
        return false;
    if (!docOB)
        return true;
    const bool shuttingDown = state.ShuttingDown;
    bool cancel = false;
    IQELDoc* main = docOB->MainOB.lock().get();
    auto noDocRefresh = [&](bool on) {
        Variant v(on);
        if (main)
            main->Execute(QStringLiteral("noDocRefresh"), v);
    };
    const bool discard = shuttingDown || (!kindInfo().sheetTabs && m_state.isCachedList);
    if (discard) {
        if (kindInfo().gridRows) {
            // This window's own filter, never whichever window the registry picks.
            runOwnCommand(QStringLiteral("cmdFilterRemove"));
        }
        noDocRefresh(true);
        docOB->CancelUpdate(false, false);
    } else if (docOB->inScript > 0) {
        cancel = true;
    } else if (docOB->isChanged || docOB->isAddNew) {
        const SDObjectPtr data = docOB->DataOB();
        const bool emptyNew = !kindInfo().gridRows && !docOB->isChanged && data && data->Data() &&
                              data->Data()->RecordCount() < 1;
        if (!emptyNew) {
            noDocRefresh(true);
            docOB->Update(true, false, false);
            cancel = docOB->isChanged;
            if (cancel)
                noDocRefresh(false);
        }
    }
    if (!docQueryUnloadScript(*docOB) && !shuttingDown)
        cancel = true;
    return !cancel;
}

bool DataWindow::unloadNow()
{
    m_state.unloading = true;
    QELStatus::instance().Message(QString(), 0);
    clearRecordPanel();
    const FormCachePtr owner = m_links.owner();
    if (owner && !owner->CanUnload(this)) {
        logAction(QStringLiteral("frmHide:"));
        kindHooks().hideAsLink();
        m_state.unloading = false;
        return false;
    }
    logAction(QStringLiteral("frmClose:"));
    removeCommands();
    if (docOB) {
        if (!kindInfo().sheetTabs)
            askToSaveLayout();
        if (kindInfo().oneSheet)
            docOB->isTerminating = true;
        m_state.activated = false;
        docOB->EnableCommands(false, doc::category::All);
    }
    releaseAll();
    m_state.unloading = false;
    Q_EMIT unloaded();
    return true;
}

void DataWindow::releaseAll()
{
    m_unloaded = true;
    if (docOB) {
        if (const std::shared_ptr<IQELDoc> c = docOB->Container.lock())
            c->ICallBack(this, QStringLiteral("remove"));
        if (const std::shared_ptr<IQELDoc> m = docOB->Master.lock())
            m->ICallBack(this, QStringLiteral("remove"));
        if (kindInfo().gridRows)
            setUpdateOnExit(true, true);
        kindHooks().releaseHost();
        docCloseScript(*docOB);
        docOB->Cleanup();
        docOB.reset();
    }
    if (linkFormCache) {
        linkFormCache->Cleanup();
        linkFormCache.reset();
    }
    m_links.forgetRoot();
    m_state.userFieldsSource.reset();
    m_state.scriptParent.reset();
}

void DataWindow::askToSaveLayout()
{
    const DocObjectPtr owner = docOB->ScriptOB();
    if (!owner || !owner->isLayoutChanged)
        return;
    const SDObjectPtr form = docOB->FormOB;
    const bool system = form && form->Field(QStringLiteral("QELIndex")).toText().trimmed().startsWith(
                                    QLatin1String("QEL"), Qt::CaseInsensitive);
    const bool mayAsk = !system || (hooks().systemFormsEditable && hooks().systemFormsEditable());
    if (mayAsk) {
        const FormInfoPtr fi = docOB->FInfo();
        const QString name = fi ? fi->Caption() : caption();
        if (message(UIStrings::GetUIString(kLayoutChanged, QStringList{name}), kYesNoQuestion) == kYes)
            saveLayout();
    }
    owner->isLayoutChanged = false;
}

bool DataWindow::saveLayout()
{
    // This window's own form, whichever window is active now.
    const int32_t formId = docOB ? docOB->LOID : 0;
    if (formId <= 0)
        return false;
    const QString text = generateLayoutText(m_layoutScript.text());
    if (hooks().saveLayout)
        return hooks().saveLayout(*this, formId, text);
    const DataGlobalsPtr session = docOB->GData();
    const std::shared_ptr<ds::QELConnect> connection = session ? session->QELConnect() : nullptr;
    if (!connection)
        return false;
    connection->updateRow(QStringLiteral("QELForms"), formId, {QStringLiteral("Layout")}, {Variant(text)});
    m_layoutScript.setText(text);
    return true;
}

bool DataWindow::runOwnCommand(const QString& command)
{
    Args none{Variant::missing(), Variant::missing(), Variant::missing()};
    if (hooks().commandPassed)
        hooks().commandPassed(*this, command);
    return executeWindowCommand(*this, command, none);
}

void DataWindow::setUpdateOnExit(bool on, bool onlyWhenUnset)
{
    // A named value of the scripts' "Doc": their closing handlers read it.
    if (!docOB)
        return;
    if (onlyWhenUnset && docScriptValue(*docOB, kUpdateOnExit).kind() == Variant::Kind::Boolean)
        return;
    docSetScriptValue(*docOB, kUpdateOnExit, Variant(on));
}

void DataWindow::Cleanup()
{
    Proc p(m_bug, procName("IQELDoc_Cleanup"));
    p.run([&] {
        if (docOB) {
            if (kindInfo().gridRows)
                docCloseScript(*docOB);
            docOB->Cleanup();
            docOB.reset();
        }
        m_state.scriptParent.reset();
        closeByCode();
        m_bug.RaiseShutdownError();
    });
}

void DataWindow::Unload()
{
    Proc p(m_bug, procName("IQELForm_Unload"));
    p.run([&] {
        m_links.forget();
        closeByCode();
        m_bug.RaiseShutdownError();
    });
}

bool DataWindow::CanUnload()
{
    // A hidden link window without pending changes may be freed by its
    // opener's cache; it is made again when the link is shown next.
    return !m_unloaded && !isVisibleWindow() && !(docOB && (docOB->isChanged || docOB->isAddNew));
}

bool DataWindow::isVisibleWindow() const
{
    const QWidget* frame = subWindow();
    return frame ? frame->isVisible() : isVisible();
}

void DataWindow::bringToFront()
{
    QMdiSubWindow* frame = subWindow();
    if (frame) {
        frame->show();
        if (frame->isMinimized())
            frame->showNormal();
        if (frame->mdiArea())
            frame->mdiArea()->setActiveSubWindow(frame);
    }
    show();
    raise();
}

// ---------------------------------------------------------------- showing again

bool DataWindow::Show(ShowRequest& request)
{
    Proc p(m_bug, procName("IQELForm_Show"));
    p.setErrorAction(action::GoOn);
    return p.run(false, [&]() -> bool {
        if (!docOB)
            return false;
        bool failed = false;
        // Each step is tried; a step that failed makes the answer False.
        auto step = [&](const std::function<void()>& f) {
            p.step(f);
            if (p.ErrorNumber() != 0) {
                failed = true;
                p.setErrorNumber(0);
            }
        };
        step([&] { docOB->setLockState(doc::lock::LockedForm, request.locked); });
        step([&] { kindHooks().showData(request); });
        m_state.editCancelled = false;
        m_state.linkChanged = false;
        m_state.cmdSuffix = request.cmdSuffix;
        m_state.isLinkForm = true;
        if (!kindInfo().sheetTabs)
            step([&] {
                if (const DocObjectPtr scriptDoc = docOB->ScriptOB())
                    docEvaluateScript(*scriptDoc, handler(QStringLiteral("*Doc_Show")));
            });
        step([&] { bringToFront(); });
        if (kindInfo().gridRows)
            step([&] { kindHooks().selectField(request); });
        return !failed;
    });
}

}  // namespace qel
