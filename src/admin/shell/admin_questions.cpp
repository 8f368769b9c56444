#include "admin/shell/admin_questions.h"

#include "shared/msgbox.h"

namespace qel::admin {

namespace {
Asker& currentAsker()
{
    static Asker asker;
    return asker;
}
}  // namespace

int32_t ask(const QString& prompt, int32_t style, const QString& title)
{
    if (const Asker& a = currentAsker())
        return a(prompt, style, title);
    return QELMsgBox(prompt, style, title);
}

Asker setAsker(Asker asker)
{
    Asker before = std::move(currentAsker());
    currentAsker() = std::move(asker);
    return before;
}

}  // namespace qel::admin
