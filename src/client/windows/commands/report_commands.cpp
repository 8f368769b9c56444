// The report commands of the data windows: calculate (a report form has
// nothing to do), modify (the current report row in the designer), change
// (the document's report) and import parameters (a statement kind takes
// the parameters of a chosen report into its rows). The multi-sheet window
// works on its current sheet's document.
#include "client/sheet/docsheetapi.h"
#include "client/windows/commands/handlers.h"

namespace qel::wincmd {

bool runReportCommands(CommandWindow& w, Command command)
{
    if (command == Command::CalculateReport)
        return true;
    const DocObjectPtr doc = loadedSheetDocOf(w);
    if (!doc)
        return false;
    Proc p(w.bug(), handlerSource(w, command));
    return p.run(false, [&]() -> bool {
        const std::shared_ptr<DocumentReports> reports = doc->reports();
        if (!reports)
            return true;
        switch (command) {
        case Command::ModifyReport:
            reports->ModifyReport();
            return true;
        case Command::ChangeReport:
            reports->ChangeReport();
            return true;
        case Command::ImportParameters: {
            if (reports->ImportParameters().isEmpty())
                return true;
            const SDObjectPtr data = doc->DataOB();
            DocSheetApi* sheet = w.sheet();
            if (!data || !sheet)
                return true;
            // The statement kind's reports are stored under the statement type.
            QString table = data->OType();
            table.replace(QStringLiteral("QStatement"), QStringLiteral("PStatement"), Qt::CaseInsensitive);
            sheet->ImportParameters(doc->ReportFromImportParameters, table);
            return true;
        }
        default:
            return false;
        }
    });
}

}  // namespace qel::wincmd
