// What each data window class does its own way: the steps DataWindow's
// shared members leave to the class (its "Initialize" flags, default layout,
// hosted control's layout, deferred messages, activation, hiding as a link
// window, showing again, fonts). Each window class implements it and hands
// itself to DataWindow; a window being destroyed answers with NoKindHooks.
#pragma once

#include "client/document/docinterfaces.h"
#include "platform/variant.h"

#include <QtCore/QString>

class QFont;

namespace qel {
class SDObject;
}  // namespace qel

namespace qel::window {

class KindHooks {
public:
    virtual ~KindHooks() = default;

    // "Initialize": the document object's flags and the window kind of the
    // form (param: the kind asked for, when the class opens several).
    virtual void initializeKind(const Variant& param) = 0;
    // The layout of a form row without a layout script of its own.
    virtual ObjectPtr defaultLayout(SDObject& record) = 0;
    // The hosted control takes the window's layout; false when it failed.
    virtual bool layoutHost() = 0;
    // Gives a deferred message to the hosted control, and handles it when it
    // comes back.
    virtual void postToHost(int msgId) = 0;
    virtual void handleMessage(int msgId) = 0;
    // A notice of the hosted participants (IQELDoc::ICallBack).
    virtual bool callBack(const QString& notice) = 0;
    // The window became (stopped being) the active one.
    virtual void activateHost() = 0;
    virtual void deactivateHost() {}
    // Esc closes the window (a link window or a cache-mode one without pending work).
    virtual bool mayCloseWithEscape() = 0;
    // The opener's cache keeps the window: it is hidden and reports back.
    virtual void hideAsLink() = 0;
    // A link window shown again: its data for the request, the field to select.
    virtual void showData(ShowRequest& request) = 0;
    virtual void selectField(const ShowRequest&) {}
    // The window closes for good: the hosted control lets go of the document.
    virtual void releaseHost() {}
    // "setLanguage" of the multi-sheet window: its tabs' labels.
    virtual void relabel(const Variant&) {}
    // Before the layout text is made: the sheets give their layout back.
    virtual void giveSheetsBack() {}
    // Before a command that passed the activation gate's first step.
    virtual void beforeCommand() {}
    virtual void fontChanged(const QFont&) {}
    // How many pixels the window's content, laid out, lacks in width (a
    // list: its columns); 0 when it lacks none.
    virtual int contentShortfall() const { return 0; }
};

// The steps of a window whose class is gone (being destroyed): nothing.
class NoKindHooks final : public KindHooks {
public:
    void initializeKind(const Variant&) override {}
    ObjectPtr defaultLayout(SDObject&) override { return nullptr; }
    bool layoutHost() override { return false; }
    void postToHost(int) override {}
    void handleMessage(int) override {}
    bool callBack(const QString&) override { return false; }
    void activateHost() override {}
    bool mayCloseWithEscape() override { return false; }
    void hideAsLink() override {}
    void showData(ShowRequest&) override {}
};

}  // namespace qel::window
