// The command handlers of the data windows: navigation, refresh, edit, new,
// save, revert, delete, default data, currency, panes and sheets. A window's
// command target (DataWindow::Execute) calls executeWindowCommand once its
// activation gate lets the command through; DataWindow (datawindow.h) is the
// window class, and its document object, state() and accessors (hostedDoc(),
// grid(), sheet()) are what the handlers work on.
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>

namespace qel {

class DataWindow;

// Carries out a command on the window; true when it was done here, false
// when the window does not handle it (the registry offers it further).
bool executeWindowCommand(DataWindow& window, const QString& command, Args& params);

}  // namespace qel
