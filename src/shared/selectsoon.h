// A line box's whole text selected as the focus comes to it.
#pragma once

class QLineEdit;

namespace qel {

// Selects the box's whole text once the events at hand are handled, so that
// a click's press, which places the caret after the focus came, goes first.
// Keys the user typed into the box by then stand: nothing is selected, so
// the next key does not replace what went before (a quick typist's first
// keys as a dialog comes up).
void selectAllSoon(QLineEdit* box);

}  // namespace qel
