#include "client/windows/wincommands.h"

#include "client/windows/datawindow.h"

namespace qel {

// Answers false for each command, leaving window and arguments untouched.
bool executeWindowCommand(DataWindow&, const QString&, Args&)
{
    return false;
}

}  // namespace qel
