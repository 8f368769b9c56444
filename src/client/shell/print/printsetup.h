// The program's current printer and its setup dialog. The printer the user
// chooses in the setup dialog is the one printing uses for the rest of the
// session; a cancelled dialog leaves it as it was.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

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
constexpr int CurrentPage = 2; // the page shown (a preview's current page)
}  // namespace setupflag

// The pages a confirmed setup dialog asked for.
struct PageChoice {
    enum Range { All, Selection, Pages, Current };
    Range range = All;
    int fromPage = 0;   // with Pages: the range, 1-based
    int toPage = 0;
};

// The current printer: until the user chooses another in the setup dialog,
// the installed printer the user's DefaultPrinter option names, else the
// system's default (read at each call, so a changed option counts at once).
// A printer set to write a file is left as it is.
QPrinter& currentPrinter();

// The printer printing starts with: the installed printer the option names
// (case ignored, spelled as installed), else the system's default ("" when
// there is none).
QString startingPrinter(const QString& option, const QStringList& installed, const QString& systemDefault);

// The system's print dialog over a printer, offering the page size and, with
// PageRange, a range of pages.
std::unique_ptr<QPrintDialog> makeSetupDialog(QPrinter& printer, int flags, QWidget* parent);

// Shows a setup dialog over a printer; true when confirmed, the printer
// then carrying the choice.
using SetupDialog = std::function<bool(QPrinter& printer, int flags, QWidget* parent)>;
// Replaces the dialog (tests); empty: the system's print dialog.
void setSetupDialog(SetupDialog dialog);

// QELPSetup.ShowPSetupDlg: the setup dialog over a copy of the current
// printer with the copies given (and the document's page count, 0 when not
// known); when confirmed the choice becomes the current printer and the
// pages asked for lastPageChoice(). True when confirmed.
bool ShowPSetupDlg(QWidget* parent, int copies, int flags, int pageCount = 0);

// The pages of the last confirmed setup dialog.
const PageChoice& lastPageChoice();

}  // namespace qel::printing
