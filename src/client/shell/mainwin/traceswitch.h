// How the user opens the trace window (frmDebug) from the main window: the
// Tools menu's "cmdToolsTrace", offered to administrators, and Ctrl+Shift+
// click on the status bar, which shows or hides a loaded window and opens
// one for an administrator.
#pragma once

#include "shared/commands.h"
#include "shared/qelbug.h"

#include <QtCore/QObject>

class QStatusBar;

namespace qel {

class TraceSwitch : public QObject, public IQELCommands {
    Q_OBJECT
public:
    static QString command() { return QStringLiteral("cmdToolsTrace"); }

    // Watches the bar; an administrator's switch is the command's target.
    TraceSwitch(QStatusBar* bar, bool administrator);
    ~TraceSwitch() override;

    bool Execute(const QString& command, Args& params) override;
    int32_t QueryID() override { return m_targetId; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The status bar's gesture.
    void statusGesture();

    QELBug m_bug;
    // The bar watched (this object is its child, so it lives no longer); a
    // plain object pointer, as the filter sees the bar also while it is destroyed.
    QObject* m_bar = nullptr;
    bool m_administrator = false;
    int32_t m_targetId = 0;
};

}  // namespace qel
