// The closing entries of a data window (its close event, Cleanup, Unload,
// CanUnload; the work is WindowCloser's), saving its layout, and showing a
// link window again.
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


}  // namespace

// ---------------------------------------------------------------- closing

void DataWindow::closeEvent(QCloseEvent* event)
{
    // Closed only when the closing events agreed; an error keeps the window.
    event->ignore();
    Proc p(m_bug, procName("Form_QueryUnload"), Proc::LocalTop);
    p.run([&] {
        if (m_closer.closed() || (m_closer.queryUnload(!m_closer.byCode()) && m_closer.unloadNow()))
            event->accept();
    });
}

bool DataWindow::saveLayout()
{
    // This window's own form, whichever window is active now.
    const int32_t formId = docOB ? docOB->LOID : 0;
    if (formId <= 0)
        return false;
    const QString text = generateLayoutText(m_layout.script().text());
    if (hooks().saveLayout)
        return hooks().saveLayout(*this, formId, text);
    const DataGlobalsPtr session = docOB->GData();
    const std::shared_ptr<ds::QELConnect> connection = session ? session->QELConnect() : nullptr;
    if (!connection)
        return false;
    connection->updateRow(QStringLiteral("QELForms"), formId, {QStringLiteral("Layout")}, {Variant(text)});
    m_layout.script().setText(text);
    return true;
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
    return !m_closer.closed() && !(subWindow() ? subWindow()->isVisible() : isVisible()) && !(docOB && (docOB->isChanged || docOB->isAddNew));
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
        step([&] { bringToFront(*this, subWindow()); });
        if (kindInfo().gridRows)
            step([&] { kindHooks().selectField(request); });
        return !failed;
    });
}

}  // namespace qel
