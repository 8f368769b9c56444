// Ctrl+F4 closes a dialog as it closes a window of the main window's area.
#pragma once

#include <functional>

class QDialog;

namespace qel {

// Installs the close key on a dialog: Ctrl+F4 pressed in it, and not taken
// by the widget that has the focus, runs close (the dialog's reject() when
// none is given) instead of reaching the dialog's keyPressEvent.
void installCloseKey(QDialog* dialog, std::function<void()> close = {});

}  // namespace qel
