/*
 * Registers the reporter component first, then connects the report hook that creates reporters on
 * demand, and last installs the crash handler.
 */
#include "client/runtime/runtime.h"

#include "client/runtime/crashhandler.h"
#include "client/runtime/problemreport.h"
#include "components/problem/bugreport.h"
#include "shared/uiglobal.h"

namespace qel {

void installRuntimeServices()
{
    registerProblemComponent();
    UIGlobal::hooks().reportLastError = [] { ProblemReport::ReportLastError(); };
    QELErrorHandler::InstallCrashHandler();
}

}  // namespace qel
