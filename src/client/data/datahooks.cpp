/*
 * Gives the default managers their do-nothing bodies and holds the two program-wide structures as
 * function-local statics. Each is built on the first call and handed out by reference, so a hook
 * set through dataHooks() is seen by later callers.
 */
#include "client/data/datahooks.h"

namespace qel {

ScriptManager::~ScriptManager() = default;

int16_t ScriptManager::Create(QELDataGlobals&, bool)
{
    return 0;
}

bool ScriptManager::Destroy(const QString&)
{
    return true;
}

ObjectPtr ScriptManager::Scripts(const QString&)
{
    return nullptr;
}

ReportManager::~ReportManager() = default;

int16_t ReportManager::Create(QELDataGlobals&)
{
    return 0;
}

int16_t ReportManager::Destroy()
{
    return 0;
}

void ReportManager::Logoff() {}

bool ReportManager::CanUnload()
{
    return true;
}

ReportList::~ReportList() = default;

DataHooks& dataHooks()
{
    static DataHooks hooks;
    return hooks;
}

DataProgramValues& dataProgramValues()
{
    static DataProgramValues values;
    return values;
}

}  // namespace qel
