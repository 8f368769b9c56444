// The program's current printer and its setup dialog. The printer the user
// chooses in the setup dialog is the one printing uses for the rest of the
// session; a cancelled dialog leaves it as it was.
#pragma once

#include <functional>
#include <memory>

class QPrintDialog;
class QPrinter;
class QWidget;

namespace qel::printing {

// What the setup dialog may offer besides the printer.
namespace setupflag {
constexpr int None = 0;
constexpr int PageRange = 1;   // a range of pages to print
}  // namespace setupflag

// The current printer, the system's default until the user chooses another.
QPrinter& currentPrinter();

// The system's print dialog over a printer, offering the page size and, with
// PageRange, a range of pages.
std::unique_ptr<QPrintDialog> makeSetupDialog(QPrinter& printer, int flags, QWidget* parent);

// Shows a setup dialog over a printer; true when confirmed, the printer
// then carrying the choice.
using SetupDialog = std::function<bool(QPrinter& printer, int flags, QWidget* parent)>;
// Replaces the dialog (tests); empty: the system's print dialog.
void setSetupDialog(SetupDialog dialog);

// QELPSetup.ShowPSetupDlg: the setup dialog over a copy of the current
// printer with the copies given; when confirmed the choice becomes the
// current printer. True when confirmed.
bool ShowPSetupDlg(QWidget* parent, int copies, int flags);

}  // namespace qel::printing
