/*
 * Tracks whether a data window is the active one in its MDI area and switches the things that
 * depend on it. The area's activation signal, connected in attach(), leads to activate() or
 * deactivate(), with m_active keeping each transition from running twice through that path.
 * Activation hands the remaining work to the window kind's hooks, while deactivation itself
 * disables commands and clears the shared status display.
 */
#include "client/windows/windowactivation.h"

#include "client/shell/mainwin/status.h"
#include "client/windows/datawindow.h"
#include "shared/uistrings.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

namespace qel::window {

namespace {

// The action log's word for a report form.
constexpr int kReportLabel = 157;
// The commands an active window enables and a deactivated one disables.
constexpr const char* kActivationCommands[] = {"cmd_NextSheet", "cmd_PrevSheet", "cmdEditSelectAll"};

}  // namespace

void enableActivationCommands()
{
    for (const char* name : kActivationCommands)
        commandRegistry().Enable(QLatin1String(name), true, false);
}

void clearRecordPanel()
{
    QELStatus::instance().RecInfo(nullptr, false, false, 0, 0, -1, false);
}

QString WindowActivation::kindText() const
{
    const WindowKindInfo& info = m_window.kindInfo();
    // A class that opens report forms logs a report as one.
    if ((info.formKinds & doc::formkind::Report) != 0 && m_window.docOB && m_window.docOB->isReport())
        return UIStrings::GetUIString(kReportLabel);
    return UIStrings::GetUIString(info.logLabel);
}

// Returns early when there is no frame or area yet, or the area is already followed, so repeated
// calls do not stack connections. After a move to another area the old connections are dropped
// first.
void WindowActivation::attach()
{
    QMdiSubWindow* frame = m_window.subWindow();
    QMdiArea* area = frame ? frame->mdiArea() : nullptr;
    if (!area || area == m_area)
        return;
    if (m_area)
        QObject::disconnect(m_area, nullptr, &m_window, nullptr);
    m_area = area;
    // The window is the context object, so Qt drops the connection when the window is destroyed.
    // The signal also arrives for other sub-windows and with null; those matter only if this
    // window was active.
    QObject::connect(area, &QMdiArea::subWindowActivated, &m_window, [this](QMdiSubWindow* current) {
        Proc p(m_window.m_bug, m_window.procName("Form_Activate"), Proc::LocalTop);
        p.run([&] {
            if (current && current == m_window.subWindow())
                activate();
            else if (m_active)
                deactivate();
        });
    });
}

void WindowActivation::activate()
{
    // A window being unloaded must not become active again, and a second activation would repeat
    // the log entry and the host's work.
    if (m_window.state().unloading || m_active)
        return;
    m_active = true;
    qApp->installEventFilter(&m_window);
    m_window.state().kindLabel = kindText();
    m_window.logAction(QStringLiteral("frmActivate:"));
    m_window.kindHooks().activateHost();
}

void WindowActivation::deactivate()
{
    // Cleared before the steps below, so a further activation signal arriving during them does not
    // start a second deactivation.
    m_active = false;
    qApp->removeEventFilter(&m_window);
    Proc p(m_window.m_bug, m_window.procName("Form_Deactivate"));
    p.run([&] {
        m_window.logAction(QStringLiteral("frmDeactivate:"));
        m_window.state().activated = false;
        CommandRegistry& registry = commandRegistry();
        for (const char* name : kActivationCommands)
            registry.Disable(QLatin1String(name));
        if (DocObjectPtr d = m_window.commandsDoc())
            d->EnableCommands(false, doc::category::All);
        m_window.kindHooks().deactivateHost();
        clearRecordPanel();
        if (m_window.kindInfo().oneSheet)
            QELStatus::instance().Message(QString(), 0);
        // The document is fetched afresh because deactivateHost() has run since the first lookup.
        if (DocObjectPtr d = m_window.commandsDoc()) {
            if (const auto menu = d->FuncMgr())
                menu->setEnabled(false);
            showDocumentFunctions(d, false);
        }
    });
}

}  // namespace qel::window
