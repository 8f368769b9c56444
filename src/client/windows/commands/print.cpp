// The print family of the data windows: print (with the report choice and
// the printer setup), preview, fast print, preview with the report choice
// and the mass mail of the records' report. The window tells the document which records to print (the grid's
// current and selected rows in the list window, the record shown in the
// document windows) and hands the rest to the document's reports.
#include "client/grid/qelgrid.h"
#include "client/sheet/docsheetapi.h"
#include "client/windows/commands/handlers.h"

namespace qel::wincmd {

namespace {

int32_t modeOf(Command command)
{
    switch (command) {
    case Command::FilePreview:
        return reportmode::Preview;
    case Command::FilePrintFast:
        return reportmode::PrintNow;
    case Command::FilePreviewEx:
        return reportmode::PreviewChoice;
    case Command::FileMassMail:
        return reportmode::MassMail;
    default:
        return reportmode::Print;
    }
}

// "?PStatement": any one character, then "PStatement".
bool isStatementType(const QString& type)
{
    return type.size() == 11 && type.mid(1).compare(QLatin1String("PStatement"), Qt::CaseInsensitive) == 0;
}

Variant dataBookmark(const DocObjectPtr& doc)
{
    const SDObjectPtr data = doc->DataOB();
    return data ? data->Bookmark() : Variant::null();
}

bool print(QELDocObject& doc, const ReportPrintRequest& request)
{
    const std::shared_ptr<DocumentReports> reports = doc.reports();
    return reports && reports->DataPrint(request);
}

// The request of the command: fast print takes its report from the first
// parameter when that is a number (a report of the functions menu); any
// other value leaves the document's report.
ReportPrintRequest requestOf(Command command, const Args& params)
{
    ReportPrintRequest request;
    request.mode = modeOf(command);
    if (command == Command::FilePrintFast && !params.empty() && !params.front().isMissing() &&
        params.front().isNumeric())
        request.reportId = params.front().toLongOr(0);
    return request;
}

// The list window: the grid's current row and its selected rows; its fast
// print goes on over any error.
void printFromList(CommandWindow& w, Command command, const Args& params)
{
    const DocObjectPtr doc = w.doc();
    QELGrid* grid = w.grid();
    if (!doc || !grid)
        return;
    doc->prnBookmark = grid->Bookmark();
    doc->prnSelBookmarks = grid->SelBookmarks();
    ReportPrintRequest request = requestOf(command, params);
    request.fromBrowser = true;
    if (command != Command::FilePrintFast) {
        print(*doc, request);
        return;
    }
    try {
        print(*doc, request);
    } catch (const Error&) {
        qel::reportIgnoredError();
        // fast print never stops the caller
    }
}

// The single-sheet window: the record shown; a statement's sheet gives its
// report parameters.
void printFromSheet(CommandWindow& w, Command command, const Args& params)
{
    const DocObjectPtr doc = w.doc();
    if (!doc)
        return;
    doc->prnBookmark = dataBookmark(doc);
    ReportPrintRequest request = requestOf(command, params);
    const SDObjectPtr data = doc->DataOB();
    DocSheetApi* sheet = w.sheet();
    if (sheet && data && isStatementType(data->OType())) {
        const Variant parameters = sheet->ParametersCollection();
        if (parameters.isObject())
            request.parameters = parameters.toObject();
    }
    print(*doc, request);
}

// The multi-sheet window: the current sheet's document and record. A bank
// statement sheet prints nothing here (its parameters live in the
// single-sheet window).
void printFromSheets(CommandWindow& w, Command command, const Args& params)
{
    const DocObjectPtr doc = sheetDocOf(w);
    if (!doc)
        return;
    doc->prnBookmark = dataBookmark(doc);
    const SDObjectPtr data = doc->DataOB();
    if (!data || data->OType().compare(QLatin1String("BPStatement"), Qt::CaseInsensitive) == 0)
        return;
    print(*doc, requestOf(command, params));
}

}  // namespace

bool runPrint(CommandWindow& w, Command command, Args& params)
{
    if (w.kindInfo().gridRows)
        printFromList(w, command, params);
    else if (w.kindInfo().sheetTabs)
        printFromSheets(w, command, params);
    else
        printFromSheet(w, command, params);
    return true;
}

}  // namespace qel::wincmd
