// A data window's layout from its form row: the place (the descriptor's
// stored place, else the form's design place) and the title, the form's
// layout script, and the title again when the program switches language.
#pragma once

#include "client/windows/layoutscript.h"
#include "client/windows/windowplace.h"

namespace qel {
class DataWindow;
class SDObject;
}  // namespace qel

namespace qel::window {

class WindowLayout {
public:
    explicit WindowLayout(DataWindow& window) : m_window(window) {}

    LayoutScript& script() { return m_script; }
    const LayoutScript& script() const { return m_script; }
    WindowPlacer& placer() { return m_placer; }

    // The window's place and title from the form row and the form
    // descriptor; placed at once when its frame is in the area.
    void placeAndCaption(SDObject& record);
    // The title in the language the program has switched to (the form's
    // caption as the document object writes it, else the form row's name)
    // with the default filter, as at loading.
    void followLanguage();

private:
    DataWindow& m_window;
    LayoutScript m_script;
    WindowPlacer m_placer;
};

}  // namespace qel::window
