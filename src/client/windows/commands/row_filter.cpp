// Row filters of the document windows. The sheet keeps the filter of its
// rows browser and tells its state as a status text; the window decides
// from it whether the command switches a filter on or off and keeps the
// flags the command enabling reads.
#include "client/windows/commands/row_filter.h"

#include "client/document/forminfo.h"
#include "client/sheet/docsheetapi.h"
#include "client/windows/commands/handlers.h"
#include "client/windows/sheetwindow.h"

namespace qel::wincmd {

namespace {

// The document object whose rows are filtered: the window's own, the first
// sheet's in the multi-sheet window (which filters on its first sheet only).
DocObjectPtr rowsDoc(CommandWindow& w)
{
    return sheetDocOf(w);
}

bool refused(CommandWindow& w)
{
    const DocObjectPtr doc = w.doc();
    if (!doc || doc->UnStable() || !w.sheet())
        return true;
    return w.kindInfo().sheetTabs && w.curSheet() != 1;
}

bool applied(const QString& status)
{
    return status.contains(QLatin1Char('A'), Qt::CaseInsensitive) || status.contains(QLatin1Char('X'), Qt::CaseInsensitive);
}

void updateFlags(CommandWindow& w)
{
    if (const DocObjectPtr doc = rowsDoc(w))
        applyRowFilterStatus(*doc, w.sheet()->rowFilterStatus(), w.activated());
}

}  // namespace

QString rowFilterStep(const QString& status, bool exclude)
{
    if (applied(status))
        return QStringLiteral("clearRowFilter");
    if (status.contains(QLatin1Char('E'), Qt::CaseInsensitive))
        return exclude ? QStringLiteral("setExRowFilter") : QStringLiteral("setRowFilter");
    return QString();
}

void applyRowFilterStatus(QELDocObject& doc, const QString& status, bool activated)
{
    const SheetWindow::RowFilterFlags f = SheetWindow::rowFilterFlags(status);
    doc.isRowFilterActive = f.active;
    doc.isRowFilterEnabled = f.enabled;
    doc.isExRowFilterActive = f.exActive;
    doc.isExRowFilterEnabled = f.exEnabled;
    doc.EnableCommands(activated, doc::category::RowFilters);
}

void filterRows(CommandWindow& w, const QString& condition, const ObjectPtr& cell)
{
    if (refused(w))
        return;
    DocSheetApi* sheet = w.sheet();
    if (applied(sheet->rowFilterStatus()))
        sendTo(sheet, QStringLiteral("clearRowFilter"));
    sendTo(sheet, QStringLiteral("setRowFilter"),
           Variant(VariantArray::fromList({Variant(condition), cell ? Variant(cell) : Variant::nothing()})));
    updateFlags(w);
}

bool runRowFilter(CommandWindow& w, Command command)
{
    if (refused(w))
        return false;
    DocSheetApi* sheet = w.sheet();

    const QString step = rowFilterStep(sheet->rowFilterStatus(), command == Command::ExRowFilterBySel);
    // Without a parameter: the rows apply their own selection.
    if (!step.isEmpty())
        sendTo(sheet, step, Variant::missing());
    updateFlags(w);
    showRecordPanel(w);
    return true;
}

}  // namespace qel::wincmd
