/*
 * Serves MsgBox and Notify through a member table: MsgBox records the prompt, then returns the
 * asking function's answer, while Notify returns true at once.
 */
#include "shared/questioncallback.h"

#include <utility>

namespace qel {

QuestionCallback::QuestionCallback(Ask ask) : m_ask(std::move(ask)) {}

const MemberTable* QuestionCallback::memberTable() const
{
    // An absent or missing argument becomes an empty Variant, so a short list is not read past its
    // end. Static, so the captureless lambdas below can use it.
    static auto arg = [](Args& a, std::size_t i) -> Variant {
        return i < a.size() && !a[i].isMissing() ? a[i] : Variant();
    };
    static const MemberTable table(QStringLiteral("IQELCallback"), {
        {QStringLiteral("MsgBox"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             auto& self = static_cast<QuestionCallback&>(o);
             const QString prompt = arg(a, 1).toText();
             self.m_asked << prompt;
             return Variant(int(self.m_ask(prompt, arg(a, 2).toLongOr(0), arg(a, 3).toText())));
         }},
        {QStringLiteral("Notify"), nullptr, nullptr, [](Object&, Args&) -> Variant { return Variant(true); }},
    });
    return &table;
}

}  // namespace qel
