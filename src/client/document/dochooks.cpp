#include "client/document/dochooks.h"

#include "shared/msgbox.h"

namespace qel {

CommandRegistry::~CommandRegistry() = default;
void CommandRegistry::Enable(const QString&, bool, bool) {}
void CommandRegistry::Disable(const QString&) {}
void CommandRegistry::Check(const QString&, bool, bool) {}

bool CommandRegistry::Execute(const QString&, const Args&)
{
    return false;
}

bool CommandRegistry::Post(const QString&)
{
    return false;
}

FunctionManager::~FunctionManager() = default;
void FunctionManager::Destroy(bool) {}

DocumentScripts::~DocumentScripts() = default;
DocumentReports::~DocumentReports() = default;
RefreshTarget::~RefreshTarget() = default;

DocumentHooks& documentHooks()
{
    static DocumentHooks hooks;
    return hooks;
}

int32_t docMsgBox(const QString& prompt, int32_t style, const QString& title)
{
    const DocumentHooks& h = documentHooks();
    return h.msgBox ? h.msgBox(prompt, style, title) : QELMsgBox(prompt, style, title);
}

CommandRegistry& commandRegistry()
{
    static CommandRegistry none;
    const std::shared_ptr<CommandRegistry>& r = documentHooks().commands;
    return r ? *r : none;
}

}  // namespace qel
