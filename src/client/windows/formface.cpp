/*
 * Turns a property name into an enumerator, then reads or writes the matching state, partly on the
 * window's document object and partly through the host. Reader and writer share one lookup, so a
 * new property needs an enumerator, a table row and a case in both switches. Both stop early
 * without a document, even for Caption and KeepFocusOnSave, which never touch it.
 */
#include "client/windows/formface.h"

#include "client/document/docconst.h"

namespace qel::window {

namespace {

enum class Property { None, Navigable, Locked, CustomEditFunctions, Caption, KeepFocusOnSave };

Property propertyOf(const QString& name)
{
    static const struct {
        const char* name;
        Property property;
    } table[] = {
        {"Navigable", Property::Navigable},
        {"Locked", Property::Locked},
        {"CustomEditFunctions", Property::CustomEditFunctions},
        {"Caption", Property::Caption},
        {"KeepFocusOnSave", Property::KeepFocusOnSave},
    };
    // Whole names are compared: "caption" finds Caption, but "Captions" falls through to None.
    for (const auto& row : table)
        if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return row.property;
    return Property::None;
}

}  // namespace

Variant formProperty(FormFaceHost& host, const QString& name)
{
    const DocObjectPtr doc = host.formDoc();
    if (!doc)
        return Variant();
    switch (propertyOf(name)) {
    case Property::Navigable: return Variant(doc->isNavigable);
    case Property::Locked: return Variant(doc->Locked());
    case Property::CustomEditFunctions: return Variant(doc->useCustomEditFunctions);
    case Property::Caption: return Variant(host.formCaption());
    case Property::KeepFocusOnSave: {
        const bool* keep = host.keepFocusOnSave();
        return keep ? Variant(*keep) : Variant();
    }
    case Property::None: break;
    }
    return Variant();
}

void setFormProperty(FormFaceHost& host, const QString& name, const Variant& value)
{
    const DocObjectPtr doc = host.formDoc();
    if (!doc)
        return;
    switch (propertyOf(name)) {
    case Property::Navigable:
        doc->isNavigable = value.toBool();
        // Runs after the assignment so the refresh meets the new flag. The argument is the
        // window's active state, not the value: True set on an inactive window still passes false.
        doc->EnableCommands(host.formActivated(), doc::category::Navigation);
        return;
    case Property::Locked:
        doc->setLocked(value.toBool());
        doc->EnableCommands(host.formActivated(), doc::category::Functions);
        return;
    case Property::CustomEditFunctions:
        doc->useCustomEditFunctions = value.toBool();
        return;
    case Property::Caption:
        host.setFormCaption(value.toString());
        return;
    case Property::KeepFocusOnSave:
        // Without a flag the value is dropped unconverted, so even a non-Boolean raises no error
        // here.
        if (bool* keep = host.keepFocusOnSave())
            *keep = value.toBool();
        return;
    case Property::None:
        return;
    }
}

}  // namespace qel::window
