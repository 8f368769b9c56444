// Shared by the command handlers of the data windows (the files of commands/): the
// handler of each command block and the small steps they share.
#pragma once

#include "client/windows/commands/command_window.h"
#include "client/windows/commands/decisions.h"

namespace qel::wincmd {

// The participant the commands of the window talk to: the grid of the list
// window, the (current) sheet of the document windows; null while none.
IQELDoc* hostedOf(CommandWindow& w);
// The document object of the (current) sheet: the window's own in the
// single-sheet window, the current sheet's in the multi-sheet window.
DocObjectPtr sheetDocOf(CommandWindow& w);
// The same, null in a multi-sheet window before any sheet is loaded (there
// is nothing to work on then).
DocObjectPtr loadedSheetDocOf(CommandWindow& w);
// Sends a sub-command to a participant; false when there is none or it declined.
bool sendTo(IQELDoc* participant, const QString& subCommand, Variant param = Variant());
// The expression of a cell-info object; "" for anything else.
QString cellExpr(const Variant& cell);
// The record cache of the window's data object; null when there is none.
ds::CachePtr cacheOf(CommandWindow& w);
// A report form filled from a default-data set ("" the form's own): the
// sheet is emptied, filled and put into edit mode.
void refillReport(QELDocObject& doc, IQELDoc* sheet, const QString& setName);
// The status bar's record panel after a save, revert or delete.
void showRecordPanel(CommandWindow& w);
// The frame source of a handler ("MDI_Dsh.cmdDataSaveEx").
QString handlerSource(CommandWindow& w, Command command);

// The handlers of each block; the result is what the window answers the registry.
bool runNavigation(CommandWindow& w, Command command);
bool runEdit(CommandWindow& w, Command command);
bool runRecord(CommandWindow& w, Command command);
bool runViewAndSheet(CommandWindow& w, Command command);
bool runScriptTools(CommandWindow& w, Command command);
// "cmdDataAggregate" (aggregate.cpp).
bool runAggregate(CommandWindow& w);
bool runInfoViews(CommandWindow& w, Command command);
// "cmdCalculateReport", "cmdModifyReport", "cmdChangeReport", "cmdImportParameters" (report_commands.cpp).
bool runReportCommands(CommandWindow& w, Command command);
// "cmdFilePrint", "cmdFilePreview", "cmdFilePrintFast", "cmdFilePreviewEx", "cmdFileMassMail" (print.cpp).
bool runPrint(CommandWindow& w, Command command, Args& params);

}  // namespace qel::wincmd
