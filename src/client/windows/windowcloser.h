// Closing a data window: the close question (Form_QueryUnload), hiding a
// link window its opener's cache keeps, and closing for good (targets
// removed, the layout question, the document object closed and cleaned up,
// the link cache emptied). DataWindow's closeEvent, Unload and destructor
// go through it.
#pragma once

#include <QtCore/QString>

#include <cstdint>

namespace qel {
class DataWindow;
}  // namespace qel

namespace qel::window {

class WindowCloser {
public:
    explicit WindowCloser(DataWindow& window) : m_window(window) {}

    // Form_QueryUnload: true when the window may go (byUser: the user's
    // close box, not the program).
    bool queryUnload(bool byUser);
    // Form_Unload: true when closed for good, false when hidden for the
    // opener's cache.
    bool unloadNow();
    // Lets go of everything the window holds; it is closed for good.
    void releaseAll();
    bool closed() const { return m_closed; }
    // The program closes the window (closeByCode), not the user's close box.
    bool byCode() const { return m_byCode; }
    void setByCode(bool on) { m_byCode = on; }

private:
    // A changed layout of the window's form is saved when the user says so.
    void askToSaveLayout();
    // The message box of the window hooks, else docMsgBox.
    int32_t message(const QString& prompt, int32_t style);
    // Runs a command of this window's own, past the registry.
    bool runOwnCommand(const QString& command);

    DataWindow& m_window;
    bool m_closed = false;
    bool m_byCode = false;
};

}  // namespace qel::window
