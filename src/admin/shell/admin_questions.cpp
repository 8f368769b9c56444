/*
 * Passes each prompt to the asker in place or, when there is none, to the message box, and answers
 * the button chosen. tell builds its text and goes through ask, so an asker hears told texts as
 * well as questions. adminMsgCaption turns the box's caption kinds into texts of the program's own
 * table.
 */
#include "admin/shell/admin_questions.h"

#include "admin/shell/admin_texts.h"

namespace qel::admin {

namespace {
// Held inside the function, so it exists from the first call on, whichever source file makes that
// call.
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

void tell(int text, int32_t style, const QString& detail)
{
    // The detail goes on a second line; without one no empty line is added.
    ask(detail.isEmpty() ? adminText(text) : adminText(text) + QStringLiteral("\r\n") + detail,
        msgstyle::OKOnly | style);
}

QString adminMsgCaption(MsgCaption caption)
{
    switch (caption) {
    case MsgCaption::OK: return adminText(admintext::BoxOK);
    case MsgCaption::Cancel: return adminText(admintext::BoxCancel);
    case MsgCaption::Abort: return adminText(admintext::BoxAbort);
    case MsgCaption::Retry: return adminText(admintext::BoxRetry);
    case MsgCaption::Ignore: return adminText(admintext::BoxIgnore);
    case MsgCaption::Yes: return adminText(admintext::BoxYes);
    case MsgCaption::No: return adminText(admintext::BoxNo);
    case MsgCaption::Help: return adminText(admintext::BoxHelp);
    case MsgCaption::DontDisplay: return adminText(admintext::BoxDontDisplay);
    case MsgCaption::Report: return adminText(admintext::BoxReport);
    case MsgCaption::CloseQel:
    case MsgCaption::ChoiceExecute:
    case MsgCaption::ChoiceContinue:
    case MsgCaption::ChoiceSearch:
        break;
    }
    // Reached by the four kinds above, which have no text in this table.
    return QString();
}

Asker setAsker(Asker asker)
{
    // Moved out before the new one goes in, so that the caller can put it back later.
    Asker before = std::move(currentAsker());
    currentAsker() = std::move(asker);
    return before;
}

}  // namespace qel::admin
