// Start-up of the client's run-time services.
#pragma once

namespace qel {

// Registers the problem reporter component, plugs the problem report into
// the message box's report button and installs the crash handler. Called
// once by the client's main, before any window is shown.
void installRuntimeServices();

}  // namespace qel
