// "_form_": the data window as its form scripts see it, one indexed property
// (IQELUIObject.Properties): "Navigable", "Locked", "CustomEditFunctions",
// "Caption" and, in the single-sheet window, "KeepFocusOnSave". The list and
// single-sheet windows publish it when they bind their data; the multi-sheet
// window has none.
#pragma once

#include "client/document/docobject.h"

#include <QtCore/QString>

namespace qel::window {

// What the properties read and change of a window.
class FormFaceHost {
public:
    virtual ~FormFaceHost() = default;
    virtual DocObjectPtr formDoc() const = 0;
    // The window is the active one: the command refreshes enable, else disable.
    virtual bool formActivated() const = 0;
    virtual QString formCaption() const = 0;
    virtual void setFormCaption(const QString& text) = 0;
    // The window's keep-focus-on-save flag; nullptr where the window has none.
    virtual bool* keepFocusOnSave() = 0;
};

// The property's value (names without regard to case); Empty for any other
// name, or without a document object.
Variant formProperty(FormFaceHost& host, const QString& name);
// Changes the property: "Navigable" then refreshes the navigation and find
// commands, "Locked" the functions menu's state; any other name changes
// nothing. A value that is no Boolean (for "Caption" no text) raises the
// conversion error and changes nothing.
void setFormProperty(FormFaceHost& host, const QString& name, const Variant& value);

}  // namespace qel::window
