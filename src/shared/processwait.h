// Waiting for a started program while the window keeps answering.
#pragma once

#include <functional>

class QProcess;

namespace qel {

// Waits in short steps until the process is no longer running, calling
// `between` after each step (events, a progress answer). The loop ends on the
// process's state, not on waitForFinished's answer: once the process ended
// inside `between`, waitForFinished reports false for ever.
void waitWhileAnswering(QProcess& process, const std::function<void()>& between);

}  // namespace qel
