/*
 * Polls the process in slices of at most 100 ms; one that ends within the first never triggers the
 * callback.
 */
#include "shared/processwait.h"

#include <QtCore/QProcess>

namespace qel {

void waitWhileAnswering(QProcess& process, const std::function<void()>& between)
{
    while (process.state() != QProcess::NotRunning) {
        if (process.waitForFinished(100) || process.state() == QProcess::NotRunning)
            break;
        between();
    }
}

}  // namespace qel
