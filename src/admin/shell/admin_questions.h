// Where the administration program's pages ask and tell the user: the
// program's message box, with its captions from the program's own table, or
// in tests a script of answers.
#pragma once

#include "shared/msgbox.h"

#include <QtCore/QString>

#include <cstdint>
#include <functional>

namespace qel::admin {

using Asker = std::function<int32_t(const QString& prompt, int32_t style, const QString& title)>;

// Shows the prompt (msgstyle:: bits) and answers the button chosen
// (answer::); the message box unless an asker was put in place.
int32_t ask(const QString& prompt, int32_t style, const QString& title = QString());

// Tells the text of the table (with OK and the icon of style), followed on
// its own line by the detail when there is one.
void tell(int text, int32_t style, const QString& detail = QString());

// Puts an asker in place (empty: the message box again); answers the one before.
Asker setAsker(Asker asker);

// The message box's captions from the program's own table, in its current
// language; "" for those of the client's error and choice sets, which this
// program's box never shows. The program puts it in place at start.
QString adminMsgCaption(MsgCaption caption);

}  // namespace qel::admin
