// The script tools of the data windows: the script editor on the document's
// own form script, its test handler and (single-sheet window) its outside
// device's handler.
#include "client/windows/commands/handlers.h"

namespace qel::wincmd {

bool runScriptTools(CommandWindow& w, Command command)
{
    // The multi-sheet window works on its current sheet.
    const DocObjectPtr doc = loadedSheetDocOf(w);
    if (!doc)
        return false;
    Proc p(w.bug(), handlerSource(w, command));
    p.setErrorAction(action::GoOn);
    return p.run(false, [&]() -> bool {
        if (command == Command::ToolsScriptEditor) {
            // A window without a form script leaves the command to the
            // session's editor (the next target).
            return docEditScript(*doc, QString());
        }
        // The form's own handlers: its test, its outside device.
        ScriptCall call;
        call.name = command == Command::ExtDevice ? QStringLiteral("*Doc_ExtDevice") : QStringLiteral("*Doc_TestScript");
        call.noError = true;
        const DocObjectPtr owner = doc->ScriptOB() ? doc->ScriptOB() : doc;
        docEvaluateScript(*owner, call);
        return true;
    });
}

}  // namespace qel::wincmd
