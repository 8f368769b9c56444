// Quiets a widget's children before QWidget's destructor deletes them. That
// destructor runs after the derived part of the widget is gone and first
// takes the focus from the focused child, whose focus-out signals (an edited
// line's editingFinished, an editable list's activated) would reach slots of
// the part that is gone. A widget whose slots touch its own members calls
// this in its destructor.
#pragma once

class QObject;

namespace qel {

// Disconnects every signal of the owner's descendants from the owner and its
// descendants, and removes the owner's event filter from them.
void quietChildren(QObject& owner);

}  // namespace qel
