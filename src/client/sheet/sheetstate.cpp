/*
 * Answers what the sheet's collaborators ask about the bound document: its record cache, form,
 * scripts and shown parts. Data falls back from the document object to the sheet's own object;
 * scripts and form fall back from the script owner to the document itself.
 */
#include "client/sheet/sheetstate.h"

#include "client/document/dochooks.h"
#include "client/sheet/sheetconst.h"
#include "components/dataserver/cache/record_cache.h"

#include <QtWidgets/QWidget>

namespace qel {

ds::CachePtr SheetState::cache() const
{
    const SDObjectPtr data = doc->DataOB() ? doc->DataOB() : sheetOB;
    return data ? data->Data() : nullptr;
}

Variant SheetState::runScript(const QString& name, bool noError) const
{
    if (name.isEmpty())
        return Variant();
    DocObjectPtr owner = doc->ScriptOB();
    ScriptCall call;
    call.name = name;
    call.noError = noError;
    return docEvaluateScript(owner ? *owner : *doc, call);
}

QELDocObject* SheetState::containerDoc() const
{
    if (IQELDoc* c = doc->Container.lock().get())
        if (DocObjectPtr d = c->DocOB())
            return d.get();
    return nullptr;
}

FormInfoPtr SheetState::form() const
{
    const DocObjectPtr owner = doc->ScriptOB() ? doc->ScriptOB() : doc;
    return owner->FInfo();
}

bool SheetState::partVisible(const QString& part) const
{
    // isHidden reads the part's own flag, so a part still counts as shown while the window around
    // it is not visible.
    const QWidget* w = parts.widget(part);
    return w && !w->isHidden() && (!sheet::sameName(part, sheetpart::List) || lister);
}

}  // namespace qel
