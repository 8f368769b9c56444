/*
 * Keeps one printer for the whole program and lets the user change it through a dialog. Until a
 * choice is confirmed, currentPrinter() follows the option or the system's default at each call.
 * ShowPSetupDlg() runs the dialog on a copy and, on confirmation, copies the result back, records
 * the pages asked for and ends that following. The printer, the page choice, the chosen mark and
 * the replaceable dialog live in function-local statics, so each is built at its first use.
 */
#include "client/shell/print/printsetup.h"

#include "client/shell/localoptions.h"
#include "shared/settings.h"
#include "shared/uistrings.h"

#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPushButton>

#include <memory>

namespace qel::printing {

namespace {

SetupDialog& dialogRef()
{
    static SetupDialog dialog;
    return dialog;
}

bool systemDialog(QPrinter& printer, int flags, QWidget* parent)
{
    return makeSetupDialog(printer, flags, parent)->exec() == QDialog::Accepted;
}

// What the setup dialog chooses, carried from one printer to another.
void copyChoice(const QPrinter& from, QPrinter& to)
{
    // Format and device go first, since the page layout and the settings below apply to the device
    // they select. The print range is not carried here; ShowPSetupDlg() keeps it apart through
    // pagesOf().
    to.setOutputFormat(from.outputFormat());
    if (from.outputFormat() == QPrinter::NativeFormat)
        to.setPrinterName(from.printerName());
    to.setOutputFileName(from.outputFileName());
    to.setPageLayout(from.pageLayout());
    to.setCopyCount(from.copyCount());
    to.setCollateCopies(from.collateCopies());
    to.setColorMode(from.colorMode());
    to.setDuplex(from.duplex());
    to.setPaperSource(from.paperSource());
}

// Whether the user chose the current printer in the setup dialog.
bool& chosenRef()
{
    static bool chosen = false;
    return chosen;
}

// The printer the option gives, on a printer that prints on a device.
void followOption(QPrinter& printer)
{
    if (printer.outputFormat() != QPrinter::NativeFormat)
        return;
    const QString option = options::localValue(QELSettings::instance(), QString::fromLatin1(options::kDefaultPrinter));
    const QString name = startingPrinter(option, QPrinterInfo::availablePrinterNames(), QPrinterInfo::defaultPrinterName());
    // An empty name (no option match and no system default) leaves the printer as it is.
    if (!name.isEmpty() && name != printer.printerName())
        printer.setPrinterName(name);
}

PageChoice& pageChoiceRef()
{
    static PageChoice choice;
    return choice;
}

// The page numbers are filled in for a page range; otherwise they stay 0, and AllPages keeps the
// default All.
PageChoice pagesOf(const QPrinter& printer)
{
    PageChoice c;
    switch (printer.printRange()) {
    case QPrinter::Selection:
        c.range = PageChoice::Selection;
        break;
    case QPrinter::CurrentPage:
        c.range = PageChoice::Current;
        break;
    case QPrinter::PageRange:
        c.range = PageChoice::Pages;
        c.fromPage = printer.fromPage();
        c.toPage = printer.toPage();
        break;
    case QPrinter::AllPages:
        break;
    }
    return c;
}

}  // namespace

// The dialog keeps a pointer to the printer, so the printer must outlive it. Flags combine as
// bits: 3 offers both a page range and the current page.
std::unique_ptr<QPrintDialog> makeSetupDialog(QPrinter& printer, int flags, QWidget* parent)
{
    auto dialog = std::make_unique<QPrintDialog>(&printer, parent);
    // A PDF file is a printer too (the only one where no printer is set up).
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintShowPageSize
                                                       | QAbstractPrintDialog::PrintToFile;
    if (flags & setupflag::PageRange)
        options |= QAbstractPrintDialog::PrintPageRange;
    if (flags & setupflag::CurrentPage)
        options |= QAbstractPrintDialog::PrintCurrentPage;
    dialog->setOptions(options);
    // The dialog chooses the printer; it prints nothing.
    if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(UIStrings::GetUIString(buttontext::OK));
    return dialog;
}

QPrinter& currentPrinter()
{
    static QPrinter printer;
    // Once a choice was confirmed the option no longer counts, or it would undo the user's printer
    // at the next call.
    if (!chosenRef())
        followOption(printer);
    return printer;
}

QString startingPrinter(const QString& option, const QStringList& installed, const QString& systemDefault)
{
    // With "Office A4" installed, the option " office a4 " gives "Office A4"; an option naming a
    // printer that is gone falls through to the system's default.
    const QString wanted = option.trimmed();
    if (!wanted.isEmpty())
        for (const QString& name : installed)
            if (name.compare(wanted, Qt::CaseInsensitive) == 0)
                return name;
    return systemDefault;
}

void setSetupDialog(SetupDialog dialog)
{
    dialogRef() = std::move(dialog);
}

bool ShowPSetupDlg(QWidget* parent, int copies, int flags, int pageCount)
{
    QPrinter& current = currentPrinter();
    // The dialog works on a copy, so that a cancelled one changes nothing.
    QPrinter choice;
    copyChoice(current, choice);
    // Replaces the count just copied from the current printer; 0 or less becomes 1.
    choice.setCopyCount(copies > 0 ? copies : 1);
    if (pageCount > 0)
        choice.setFromTo(1, pageCount);
    const SetupDialog& dialog = dialogRef();
    const bool confirmed = dialog ? dialog(choice, flags, parent) : systemDialog(choice, flags, parent);
    if (confirmed) {
        copyChoice(choice, current);
        pageChoiceRef() = pagesOf(choice);
        chosenRef() = true;
    }
    return confirmed;
}

const PageChoice& lastPageChoice()
{
    return pageChoiceRef();
}

}  // namespace qel::printing
