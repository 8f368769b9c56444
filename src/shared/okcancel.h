// The OK and Cancel buttons of a dialog that keeps its caller's answer in a
// flag of its own (read as Result after the dialog closed).
#pragma once

class QDialog;
class QPushButton;

namespace qel {

// A click on ok sets result and accepts the dialog; one on cancel clears
// result and rejects it.
void connectOkCancel(QDialog* dialog, QPushButton* ok, QPushButton* cancel, bool& result);

}  // namespace qel
