// The Tools menu's "Mail server..." (cmdToolsMailServer): the mail server
// dialog for the logged-on user of the first open database. The target lives
// for the program's run; installMailServerCommand binds it.
#pragma once

#include "shared/commands.h"

namespace qel::output {

constexpr const char* kMailServerCommand = "cmdToolsMailServer";

class MailServerCommand : public IQELCommands {
public:
    MailServerCommand();
    bool Execute(const QString& command, Args& params) override;
    int32_t QueryID() override { return m_id; }

private:
    QELBug m_bug;
    int32_t m_id;
};

void installMailServerCommand();

}  // namespace qel::output
