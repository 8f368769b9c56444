/*
 * Turns a command name into a call of the handler that does the work, and holds the small helpers
 * the handlers share. runWindowCommand looks the name up for the window's kind, and one switch
 * passes the resulting Command to a run function, whose bool goes back to the caller unchanged.
 * The handlers reach documents, sheets and record caches through the lookups here, which answer
 * null when a link is absent, so a result needs a test before use. The window's own document and
 * its sheet's document are looked up separately only in windows with sheet tabs.
 */
#include "client/document/forminfo.h"
#include "client/grid/qelgrid.h"
#include "client/sheet/docsheetapi.h"
#include "client/shell/mainwin/status.h"
#include "client/windows/commands/file_export.h"
#include "client/windows/commands/filter_order.h"
#include "client/windows/commands/find.h"
#include "client/windows/commands/form_props.h"
#include "client/windows/commands/handlers.h"
#include "client/windows/commands/partner.h"
#include "client/windows/commands/row_filter.h"
#include "client/windows/commands/rows_find.h"
#include "components/layout/cellinfo.h"
#include "client/windows/sheetwindow.h"

namespace qel::wincmd {

CommandWindow::~CommandWindow() = default;

bool CommandWindow::noAutoEdit() const
{
    return dataProgramValues().NoAutoEdit;
}

IQELDoc* hostedOf(CommandWindow& w)
{
    if (w.kindInfo().gridRows)
        return w.grid();
    return w.sheet();
}

DocObjectPtr sheetDocOf(CommandWindow& w)
{
    // Without sheet tabs the window's document serves as the sheet's, so handlers can call this
    // for either kind of window.
    if (!w.kindInfo().sheetTabs)
        return w.doc();
    DocSheetApi* sheet = w.sheet();
    return sheet ? sheet->DocOB() : nullptr;
}

DocObjectPtr loadedSheetDocOf(CommandWindow& w)
{
    // With sheet tabs, sheet number 0 yields null even if a sheet object exists; runReportCommands
    // then answers false.
    if (w.kindInfo().sheetTabs && w.curSheet() == 0)
        return nullptr;
    return sheetDocOf(w);
}

bool sendTo(IQELDoc* participant, const QString& subCommand, Variant param)
{
    // A null participant answers false without a call, so w.sheet() can be passed untested. False
    // therefore does not tell an absent participant from a declined subcommand.
    return participant && participant->Execute(subCommand, param);
}

QString cellExpr(const Variant& cell)
{
    if (!cell.isObject())
        return QString();
    // An object of another type casts to null and gives the same empty text as a value that is no
    // object.
    const auto info = std::dynamic_pointer_cast<layout::CellInfo>(cell.toObject());
    return info ? info->expr() : QString();
}

ds::CachePtr cacheOf(CommandWindow& w)
{
    const DocObjectPtr doc = w.doc();
    const SDObjectPtr data = doc ? doc->DataOB() : nullptr;
    // Null if the document, its data object or the cache is absent; revert and documentDelete
    // treat that like a cache with no records.
    return data ? data->Data() : nullptr;
}

void showRecordPanel(CommandWindow& w)
{
    const DocObjectPtr doc = w.doc();
    if (!doc)
        return;
    // The filter shown is the run-time filter of the form the rows come from.
    const DocObjectPtr filterDoc = w.kindInfo().sheetTabs ? sheetDocOf(w) : doc;
    const FormInfoPtr info = filterDoc ? filterDoc->FInfo() : nullptr;
    // A form without form info counts as unfiltered.
    const bool filtered = info && !info->RTFilter.isEmpty();
    if (w.kindInfo().gridRows) {
        QELStatus::instance().RecInfo(doc->DataOB(), filtered, false, 0, 0, -1, false);
        return;
    }
    // With sheet tabs the two documents passed can differ; otherwise they are the same one.
    sheetRecordPanel(w.sheet(), doc, sheetDocOf(w), filtered);
}

QString handlerSource(CommandWindow& w, Command command)
{
    // Joins class name, dot and command name into the source text that handlers give their Proc.
    return windowClassName(w.kind()) + QLatin1Char('.') + commandName(command);
}

bool runWindowCommand(CommandWindow& window, const QString& command, Args& params)
{
    // The lookup depends on the window's kind, so a name it does not resolve for this kind ends
    // here, before any handler runs.
    const std::optional<Command> c = commandOf(window.kind(), command);
    if (!c)
        return false;
    switch (*c) {
    case Command::DataTop:
    case Command::DataPrev:
    case Command::DataNext:
    case Command::DataBottom:
    case Command::ViewRefresh:
    case Command::ViewRefreshAll:
    case Command::ToolsSavePosition:
        return runNavigation(window, *c);
    case Command::DataEdit:
    case Command::DataNew:
    case Command::DataNewFromMenu:
    case Command::DataNewByOld:
        return runEdit(window, *c);
    case Command::DataSave:
    case Command::DataSaveFast:
    case Command::DataSaveEx:
    case Command::DataRevert:
    case Command::DataDelete:
        // runRecord deletes in its default branch, so a label added to this group without its own
        // case there would delete records.
        return runRecord(window, *c);
    case Command::SaveDefaultData:
    case Command::DeleteDefaultData:
    case Command::ApplyDefaultData:
    case Command::ViewDocCur:
    case Command::ViewBaseCur:
    case Command::ViewRefCur:
    case Command::DocCurrency:
    case Command::PrevPane:
    case Command::NextPane:
    case Command::PrevSheet:
    case Command::NextSheet:
        return runViewAndSheet(window, *c);
    case Command::ToolsScriptEditor:
    case Command::ToolsTestScripts:
    case Command::ExtDevice:
        return runScriptTools(window, *c);
    case Command::DataAggregate:
        return runAggregate(window);
    case Command::ViewLog:
    case Command::ViewPayments:
    case Command::ViewRelDocs:
    case Command::ViewLastPurchase:
    case Command::ViewOrderedArticles:
    case Command::ViewArticleInfo:
    case Command::ViewBookingInfo:
    case Command::ViewCreditDefaults:
    case Command::ViewToolTips:
        return runInfoViews(window, *c);
    case Command::DocShowPBalance:
    case Command::DocShowPDebt:
    case Command::ShowGRCompanyInfo:
        return runPartner(window, *c);
    case Command::FilterBySel:
    case Command::ExFilterBySel:
    case Command::FilterUndo:
    case Command::FilterRemove:
    case Command::DataOrder:
    case Command::DataOrderRemove:
    case Command::EditSelectAll:
        return runFilterOrder(window, *c, params);
    case Command::EditFind:
    case Command::EditFindNext:
    case Command::FindRowByID:
        return runFind(window, *c, params);
    case Command::EditFindLocal:
    case Command::EditFindNextLocal:
        return runRowsFind(window, *c);
    case Command::RowFilterBySel:
    case Command::ExRowFilterBySel:
        // Only ExRowFilterBySel selects the excluding filter; runRowFilter handles whatever else
        // arrives as the including one.
        return runRowFilter(window, *c);
    case Command::CalculateReport:
    case Command::ModifyReport:
    case Command::ChangeReport:
    case Command::ImportParameters:
        return runReportCommands(window, *c);
    case Command::FilePrint:
    case Command::FilePreview:
    case Command::FilePrintFast:
    case Command::FilePreviewEx:
    case Command::FileMassMail:
        return runPrint(window, *c, params);
    case Command::FileExport:
        return runFileExport(window);
    case Command::FileImport:
        return runFileImport(window);
    case Command::ViewFormProps:
        return runFormProps(window, params);
    }
    // Reached by a Command value that has no case above; the answer is the same as for an
    // unresolved name.
    return false;
}

}  // namespace qel::wincmd
