/*
 * Shows the message and input boxes that Basic scripts ask for through the program's own dialogs,
 * acting as the host of an engine.
 */
#include "client/scripting/scriptboxes.h"

#include "client/document/dochooks.h"
#include "components/dataserver/server/params.h"
#include "shared/msgbox.h"

namespace qel::scripting {

namespace {
// The one item of the input box and the box's OK and Cancel buttons.
const QString& answerItem()
{
    static const QString name = QStringLiteral("Answer");
    return name;
}
}  // namespace

int ScriptBoxes::msgBox(const QString& prompt, int buttons, const QString& title, const QString&, int)
{
    return docMsgBox(prompt, buttons & (msgstyle::ButtonSet | msgstyle::Icon | msgstyle::DefaultButton), title);
}

std::optional<QString> ScriptBoxes::inputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    const auto& ask = documentHooks().inputBox;
    // Without an installed box the script gets the same answer as for Cancel.
    if (!ask)
        return std::nullopt;
    const ds::ParamsPtr params = ds::IQELParamsImpl::create();
    // One params object carries the default in and the typed text out, so the answer is read from
    // the same item.
    params->setItem(answerItem(), Variant(defaultText));
    params->setItem(answerItem(), QStringLiteral("Label"), Variant(prompt));
    params->setItem(QStringLiteral("NoIco"), Variant(true));
    if (!ask(params, msgstyle::OKCancel, title))
        return std::nullopt;
    return params->Item(answerItem()).toText();
}

}  // namespace qel::scripting
