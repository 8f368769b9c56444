// The boxes of the scripts: Basic's MsgBox and InputBox as the program shows
// them. MsgBox is the program's message box (docMsgBox) with the script's
// prompt, buttons (the button set, icon and default button; the help and
// window-order bits mean nothing here) and title, and answers the button
// pressed; InputBox is the program's input box (documentHooks().inputBox)
// over one text item whose label is the prompt, and answers the typed text,
// nullopt for Cancel. Both stand over the window the user works in; in
// silent mode the message box writes to the silent-mode log and both take
// their default answer.
//
// Every engine of the client has one of these as its host, or a host that
// derives from it (the script manager, the script editor, the batch run).
#pragma once

#include "components/basic/engine.h"

namespace qel::scripting {

class ScriptBoxes : public basic::Host {
public:
    int msgBox(const QString& prompt, int buttons, const QString& title, const QString& helpFile,
               int context) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
};

}  // namespace qel::scripting
