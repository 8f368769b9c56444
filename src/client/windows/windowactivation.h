// A data window's activation: it follows the sub-window activations of the
// MDI area its frame is in; becoming the active one it sees its controls'
// keys first (an application event filter), logs and lets its class do the
// activation work (deferred message 2); losing it, the commands of its
// document are disabled, the record panel and the functions menu cleared.
#pragma once

#include <QtCore/QPointer>

class QMdiArea;

namespace qel {
class DataWindow;
}  // namespace qel

namespace qel::window {

class WindowActivation {
public:
    explicit WindowActivation(DataWindow& window) : m_window(window) {}

    // Follows the area the window's frame is in now (once per area).
    void attach();
    void activate();
    void deactivate();
    bool active() const { return m_active; }

private:
    DataWindow& m_window;
    QPointer<QMdiArea> m_area;
    bool m_active = false;
};

}  // namespace qel::window
