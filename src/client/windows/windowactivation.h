// A data window's activation: it follows the sub-window activations of the
// MDI area its frame is in; becoming the active one it sees its controls'
// keys first (an application event filter), logs and lets its class do the
// activation work (deferred message 2); losing it, the commands of its
// document are disabled, the record panel and the functions menu cleared.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QString>

class QMdiArea;

namespace qel {
class DataWindow;
}  // namespace qel

namespace qel::window {

// The commands enabled while a window is active (next and previous sheet, select all).
void enableActivationCommands();
// The status bar's record panel shows no record.
void clearRecordPanel();

class WindowActivation {
public:
    explicit WindowActivation(DataWindow& window) : m_window(window) {}

    // Follows the area the window's frame is in now (once per area).
    void attach();
    void activate();
    void deactivate();
    bool active() const { return m_active; }

private:
    // The window-kind word of the action log.
    QString kindText() const;

    DataWindow& m_window;
    QPointer<QMdiArea> m_area;
    bool m_active = false;
};

}  // namespace qel::window
