// The callback (IQELCallback) through which a server function asks the
// person its questions while it works: MsgBox goes to the asking function the
// caller gives (the program's message box), Notify lets the work go on. The
// prompts asked are kept, so that a refusal the box already told is not told
// a second time.
#pragma once

#include "platform/object.h"

#include <QtCore/QStringList>

#include <cstdint>
#include <functional>

namespace qel {

class QuestionCallback : public Object {
public:
    // Shows the prompt with the message-box style and title; the answer is
    // the button's code.
    using Ask = std::function<int32_t(const QString& prompt, int32_t style, const QString& title)>;

    explicit QuestionCallback(Ask ask);

    QString typeName() const override { return QStringLiteral("IQELCallback"); }
    // Every prompt shown, in order.
    const QStringList& asked() const { return m_asked; }

protected:
    const MemberTable* memberTable() const override;

private:
    Ask m_ask;
    QStringList m_asked;
};

}  // namespace qel
