// Default-data, currency, pane and sheet commands of the data windows.
#include "client/grid/qelgrid.h"
#include "client/scripting/defaultdata.h"
#include "client/sheet/docsheetapi.h"
#include "client/windows/commands/defaultdata_choosers.h"
#include "client/windows/commands/handlers.h"

namespace qel::wincmd {

// Clearing comes first, since it would otherwise wipe the values just filled in. ForceEdit comes
// last, once the cells hold the set's values.
void refillReport(QELDocObject& doc, IQELDoc* sheet, const QString& setName)
{
    sendTo(sheet, QStringLiteral("ClearData"));
    scripting::fillCellsWithDefaultData(doc, false, setName);
    // The document goes into edit mode (the header marks itself changed).
    sendTo(sheet, QStringLiteral("ForceEdit"));
}

namespace {

bool applyDefaultData(CommandWindow& w, QELDocObject& doc)
{
    const DocObjectPtr sheetDoc = sheetDocOf(w);
    if (!sheetDoc)
        return false;
    // Passing false leaves out the copy entries and puts the choice into DefaultData, which the
    // refill below reads back as the set's name.
    const bool chosen = showDefaultDataList(*sheetDoc, false);
    if (chosen && doc.isReport())
        refillReport(*sheetDoc, w.sheet(), sheetDoc->DefaultData);
    // Cancelling also counts as handled; false is kept for a window without a sheet document.
    return true;
}

bool currencyView(CommandWindow& w, QELDocObject& doc, Command command)
{
    const QString mode = currencyModeOf(command);
    // The window's document gets the mode before the grid or sheets are told to switch. ViewDocCur
    // arrives here as the empty mode.
    doc.setCurrencyMode(mode);
    const WindowKindInfo& kind = w.kindInfo();
    if (kind.gridRows) {
        sendTo(w.grid(), QStringLiteral("setCurrencyMode"));
        doc.EnableCommands(true, w.isCachedList() ? doc::category::ListFind : doc::category::All);
    } else if (kind.sheetTabs) {
        // Every loaded sheet shows the amounts in the mode.
        for (int32_t i = 1; i <= w.sheetCount(); ++i) {
            // Tabs are numbered from 1, and a sheet not loaded yet is null. Each link from the
            // sheet to its document is tested, and a tab lacking one is skipped so that the rest
            // still switch.
            DocSheetApi* sheet = w.sheetAt(i);
            IQELDoc* participant = sheet ? sheet->GetISDObject() : nullptr;
            const DocObjectPtr sheetDoc = participant ? participant->DocOB() : nullptr;
            if (!sheetDoc)
                continue;
            sheetDoc->setCurrencyMode(mode);
            sendTo(participant, QStringLiteral("setCurrencyMode"));
        }
        // Every loaded sheet has changed its mode, but commands are enabled only through the
        // current sheet's document.
        if (const DocObjectPtr current = sheetDocOf(w))
            current->EnableCommands(true, doc::category::NewAndCurrency);
    } else if (kind.oneSheet) {
        sendTo(w.sheet(), QStringLiteral("setCurrencyMode"));
        doc.EnableCommands(true, doc::category::All);
    }
    return true;
}

bool changeSheet(CommandWindow& w, Command command)
{
    if (!w.kindInfo().sheetTabs)
        return true;   // nothing to change; no other target gets the command
    // A target of 0 means stay: fewer than two tabs, or a disabled strip. The command still counts
    // as handled.
    const int32_t target =
        sheetToSelect(w.curSheet(), w.sheetCount(), command == Command::NextSheet, w.tabsEnabled());
    if (target != 0)
        w.selectSheet(target);
    return true;
}

}  // namespace

bool runViewAndSheet(CommandWindow& w, Command command)
{
    const DocObjectPtr doc = w.doc();
    // The window may have released its document by now; false then reports the command as not
    // handled.
    if (!doc)
        return false;
    DocSheetApi* sheet = w.sheet();
    switch (command) {
    case Command::SaveDefaultData: {
        const DocObjectPtr sheetDoc = sheetDocOf(w);
        // Both scripts are taken from the sheet before the name prompt opens. Whether the set was
        // stored is not passed on, so a cancelled prompt still returns true.
        if (sheet && sheetDoc)
            saveDefaultDataSet(*sheetDoc, sheet->HeaderDefaultDataScript(), sheet->BrowserDefaultDataScript());
        return true;
    }
    case Command::DeleteDefaultData:
        if (const DocObjectPtr sheetDoc = sheetDocOf(w))
            deleteDefaultDataSet(*sheetDoc);
        return true;
    case Command::ApplyDefaultData:
        return applyDefaultData(w, *doc);
    case Command::ViewDocCur:
    case Command::ViewBaseCur:
    case Command::ViewRefCur:
        return currencyView(w, *doc, command);
    case Command::DocCurrency:
        return sendTo(sheet, QStringLiteral("cmdDocCurrency"));
    case Command::PrevPane:
        if (sheet)
            sheet->TogglePrevuserControl();
        // Without a sheet there is no pane to switch, and the command is declined.
        return sheet != nullptr;
    case Command::NextPane:
        if (sheet)
            sheet->ToggleNextUserControl();
        return sheet != nullptr;
    // changeSheet treats whatever is not NextSheet as a step back, so a further command routed to
    // this function needs a case of its own above.
    default:
        return changeSheet(w, command);
    }
}

}  // namespace qel::wincmd
