#include "client/windows/windowactivation.h"

#include "client/shell/mainwin/status.h"
#include "client/windows/datawindow.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

namespace qel::window {

void WindowActivation::attach()
{
    QMdiSubWindow* frame = m_window.subWindow();
    QMdiArea* area = frame ? frame->mdiArea() : nullptr;
    if (!area || area == m_area)
        return;
    if (m_area)
        QObject::disconnect(m_area, nullptr, &m_window, nullptr);
    m_area = area;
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
    if (m_window.state().unloading || m_active)
        return;
    m_active = true;
    qApp->installEventFilter(&m_window);
    m_window.state().kindLabel = m_window.kindText();
    m_window.logAction(QStringLiteral("frmActivate:"));
    m_window.kindHooks().activateHost();
}

void WindowActivation::deactivate()
{
    m_active = false;
    qApp->removeEventFilter(&m_window);
    Proc p(m_window.m_bug, m_window.procName("Form_Deactivate"));
    p.run([&] {
        m_window.logAction(QStringLiteral("frmDeactivate:"));
        m_window.state().activated = false;
        CommandRegistry& registry = commandRegistry();
        for (const char* name : {"cmd_NextSheet", "cmd_PrevSheet", "cmdEditSelectAll"})
            registry.Disable(QLatin1String(name));
        if (DocObjectPtr d = m_window.commandsDoc())
            d->EnableCommands(false, doc::category::All);
        m_window.kindHooks().deactivateHost();
        m_window.clearRecordPanel();
        if (m_window.kindInfo().oneSheet)
            QELStatus::instance().Message(QString(), 0);
        if (DocObjectPtr d = m_window.commandsDoc()) {
            if (const auto menu = d->FuncMgr())
                menu->setEnabled(false);
            showDocumentFunctions(d, false);
        }
    });
}

}  // namespace qel::window
