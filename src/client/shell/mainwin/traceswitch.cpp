/*
 * Turns two user actions into the trace window being shown or hidden. The command bus reaches
 * Execute only for an administrator's object, since only that one registers. The status bar's
 * mouse presses arrive through the event filter and go on to statusGesture.
 */
#include "client/shell/mainwin/traceswitch.h"

#include "client/runtime/tracewindow.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QStatusBar>

namespace qel {

TraceSwitch::TraceSwitch(QStatusBar* bar, bool administrator)
    : QObject(bar), m_bar(bar), m_administrator(administrator)
{
    m_bug.Register(QStringLiteral("TraceSwitch"));
    if (bar)
        bar->installEventFilter(this);
    if (m_administrator) {
        QELCommands& commands = QELCommands::instance();
        m_targetId = commands.tID();
        commands.AddTarget(command(), *this);
    }
}

TraceSwitch::~TraceSwitch()
{
    if (m_targetId != 0)
        QELCommands::instance().RemoveTargets(*this);
}

bool TraceSwitch::Execute(const QString& name, Args&)
{
    if (name.compare(command(), Qt::CaseInsensitive) != 0 || !m_administrator)
        return false;
    Proc p(m_bug, QStringLiteral("TraceSwitch.IQELCommands_Execute"), Proc::LocalTop);
    return p.run(false, [] { return frmDebug::open() != nullptr; });
}

bool TraceSwitch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_bar && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Alt stays in the mask so that Ctrl+Shift+Alt does not match, while modifiers outside it,
        // such as the keypad's, are ignored.
        const Qt::KeyboardModifiers chord = mouse->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        if (mouse->button() == Qt::LeftButton && chord == (Qt::ControlModifier | Qt::ShiftModifier)) {
            Proc p(m_bug, QStringLiteral("TraceSwitch.StatusBar_MouseDown"), Proc::LocalTop);
            p.run([&] { statusGesture(); });
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TraceSwitch::statusGesture()
{
    // A visible window is hidden for any user. A loaded but hidden one opens for any user too, and
    // one not yet loaded only for an administrator.
    if (frmDebug* w = frmDebug::instance(); w && w->isVisible()) {
        w->hide();
        return;
    }
    if (frmDebug::isLoaded() || m_administrator)
        frmDebug::open();
}

}  // namespace qel
