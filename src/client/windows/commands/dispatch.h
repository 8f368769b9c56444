// The dispatch table of the data windows' commands: the handler a kind of
// window runs for a command name. (The names each kind registers for are
// the window command table, data/commands/window-commands.tsv, which
// datawindow.h reads.)
#pragma once

#include "client/windows/datawindow.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace qel::wincmd {

// The kinds of data window (the registry of window kinds).
using WindowKind = window::Kind;

// The class name scripts and error sources know a window kind by.
QString windowClassName(WindowKind kind);

// The handlers of the data windows' commands. Several names may select one
// handler ("cmdRefreshFromScript" is "cmdViewRefresh").
enum class Command {
    // navigation and refresh
    DataTop, DataPrev, DataNext, DataBottom, ViewRefresh, ViewRefreshAll, ToolsSavePosition,
    // edit and new
    DataEdit, DataNew, DataNewFromMenu, DataNewByOld,
    // save, revert and delete
    DataSave, DataSaveFast, DataSaveEx, DataRevert, DataDelete,
    // default data, currency, panes and sheets
    SaveDefaultData, DeleteDefaultData, ApplyDefaultData, ViewDocCur, ViewBaseCur, ViewRefCur, DocCurrency,
    PrevPane, NextPane, PrevSheet, NextSheet,
    // the document's scripts
    ToolsScriptEditor, ToolsTestScripts, ExtDevice,
    // merging register records (the list window)
    DataAggregate,
    // the information views, the company look-up and the tool tips
    ViewLog, ViewPayments, ViewRelDocs, ViewLastPurchase, ViewOrderedArticles, ViewArticleInfo, ViewBookingInfo,
    ViewCreditDefaults, ViewToolTips,
    // the partner of the record (partner.cpp)
    DocShowPBalance, DocShowPDebt, ShowGRCompanyInfo,
    // filter and order (filter_order.cpp)
    FilterBySel, ExFilterBySel, FilterUndo, FilterRemove, DataOrder, DataOrderRemove, EditSelectAll,
    // find (find.cpp)
    EditFind, EditFindNext, FindRowByID,
    // the rows of a document (rows_find.cpp, row_filter.cpp)
    EditFindLocal, EditFindNextLocal, RowFilterBySel, ExRowFilterBySel,
    // the report commands (report_commands.cpp)
    CalculateReport, ModifyReport, ChangeReport, ImportParameters,
    // print and preview (print.cpp)
    FilePrint, FilePreview, FilePrintFast, FilePreviewEx,
    // the export and import of records (file_export.cpp)
    FileExport, FileImport,
    // the mail of the records' report, one message each (print.cpp)
    FileMassMail,
    // the form properties dialog (form_props.cpp)
    ViewFormProps,
};

// The handler the kind of window runs for the command name (each row of the
// dispatch table is for a set of kinds, KindSet), compared without regard to case; nullopt when the window has none for it (such a
// command is declined, and the registry offers it to its next target).
std::optional<Command> commandOf(WindowKind kind, const QString& name);
// The name a handler is known by (its first name in the dispatch table).
QString commandName(Command command);

}  // namespace qel::wincmd
