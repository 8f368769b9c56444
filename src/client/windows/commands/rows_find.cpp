// The rows find of the document windows. It uses the program's one rows
// find dialog ("Find in rows") over the rows browser of the current sheet,
// keeps the field and text of its last find in the window for the next row,
// and stores the user's direction, match and find filter after every find.
// A find whose user chose the rows filter leaves only the rows that hold the
// value found.
#include "client/windows/commands/rows_find.h"

#include "client/search/findcodes.h"
#include "client/search/finddialog.h"
#include "client/search/findrunner.h"
#include "client/search/windowfind.h"
#include "client/sheet/docsheetapi.h"
#include "client/shell/mainwin/status.h"
#include "client/windows/commands/handlers.h"
#include "client/windows/commands/row_filter.h"
#include "shared/actionlog.h"

namespace qel::wincmd {

namespace {

constexpr int kMsgRecordInfo = 20;   // the sheet's deferred record panel

// The rows browser's part as the dialog searches it.
search::FindPart rowsPart(CommandWindow& w, DocSheetApi& sheet, const SDObjectPtr& rows)
{
    const QString part = QString::fromLatin1(sheetpart::Rows);
    search::FindPart p;
    p.localFind = true;
    p.mode = w.kindInfo().sheetTabs && w.curSheet() != 1 ? search::findmode::OtherRows : search::findmode::FirstRows;
    const SDObjectPtr data = w.doc()->DataOB();
    p.serverID = data ? data->serverID() : w.doc()->serverID();
    p.rows = rows->Data();
    p.cells = sheet.CellArray(part);
    p.currentExpr = cellExpr(sheet.CurrentCellInfo(part));
    p.currentText = sheet.Text(part);
    return p;
}

// The row found shown, the record panel or the commands brought up to date.
void afterRowsFind(CommandWindow& w, DocSheetApi& sheet, const SDObjectPtr& rows, bool next)
{
    sheet.setRowBookmark(rows->Bookmark());
    const DocObjectPtr doc = w.doc();
    if (w.kindInfo().sheetTabs) {
        doc->EnableCommands(true, doc::category::Navigation | doc::category::FilterOrder);
    } else {
        sheet.PostMsg(kMsgRecordInfo);
        if (next)
            doc->EnableCommands(true, doc::category::All);
    }
    QELStatus::instance().WaitMsg(QString());
    // Back in the rows, where the user goes on.
    sendTo(&sheet, QStringLiteral("SetFocusToActiveCtrl"));
}

bool findInRows(CommandWindow& w, window::WindowState& state, DocSheetApi& sheet, const SDObjectPtr& rows)
{
    const DocObjectPtr doc = w.doc();
    const search::FindPart part = rowsPart(w, sheet, rows);
    search::FindMemory memory;
    memory.lastField = state.localFindCriteria;
    memory.lastText = state.localFindText;
    const std::optional<search::FindChoices> chosen =
        search::WindowFind::ask(search::WindowFind::localFindDialog(), *doc, part, memory);
    if (!chosen) {
        sendTo(&sheet, QStringLiteral("SetFocusToActiveCtrl"));
        return true;
    }
    state.localFindCriteria = chosen->field;
    state.localFindText = chosen->text;
    state.localFindDirection = chosen->direction;
    state.localFindMatch = chosen->match;
    state.findFilter = chosen->filter;
    ActionLog::LogAction(QStringLiteral("FindCriteria: ") + state.localFindCriteria + QStringLiteral(", ")
                         + state.localFindText + QStringLiteral(", ") + QString::number(state.localFindDirection)
                         + QStringLiteral(", ") + QString::number(state.localFindMatch));
    QString condition;
    ObjectPtr cell;
    {
        search::FindRunner runner;
        search::WindowFind::prepare(runner, *chosen, doc, rows->Bookmark(), rows);
        runner.Show();
        condition = runner.FilterCondition;
        cell = runner.CI;
    }
    afterRowsFind(w, sheet, rows, false);
    // Only a record found makes a filter: a failed find leaves the rows as they were.
    if (!condition.isEmpty()
        && (state.findFilter == search::findfilter::Rows || state.findFilter == search::findfilter::DocumentsAndRows))
        filterRows(w, condition, cell);
    return true;
}

bool nextRow(CommandWindow& w, window::WindowState& state, DocSheetApi& sheet, const SDObjectPtr& rows)
{
    if (state.localFindText.isEmpty())
        return findInRows(w, state, sheet, rows);
    {
        search::FindRunner runner;
        runner.Action = search::FindRunner::FindNextInRows;
        runner.OB = w.doc();
        runner.DataOB = rows;
        runner.FindField = state.localFindCriteria;
        runner.FindText = state.localFindText;
        runner.FindDir = std::max(state.localFindDirection, 0);
        runner.FindMatch = std::max(state.localFindMatch, 0);
        runner.Bookmark = rows->Bookmark();
        runner.Show();
    }
    afterRowsFind(w, sheet, rows, true);
    return true;
}

}  // namespace

void filterRowsAsFound(CommandWindow& w, const search::FindChoices& choices)
{
    DocSheetApi* sheet = w.sheet();
    const SDObjectPtr rows = sheet ? sheet->GetRowOB(false) : nullptr;
    if (!rows || !rows->Data())
        return;
    QString condition;
    ObjectPtr cell;
    {
        search::FindRunner runner;
        search::WindowFind::prepare(runner, choices, w.doc(), rows->Bookmark(), rows);
        runner.FindDir = search::finddir::All;
        runner.FindFilter = search::findfilter::Rows;
        runner.Show();
        condition = runner.FilterCondition;
        cell = runner.CI;
    }
    if (sheet)
        sheet->setRowBookmark(rows->Bookmark());
    if (!condition.isEmpty())
        filterRows(w, condition, cell);
}

bool runRowsFind(CommandWindow& w, Command command)
{
    const DocObjectPtr doc = w.doc();
    window::WindowState* state = w.findState();
    if (!doc || doc->UnStable() || !state)
        return false;
    state->findFilter = 0;
    DocSheetApi* sheet = w.sheet();
    const SDObjectPtr rows = sheet ? sheet->GetRowOB(false) : nullptr;
    // A sheet without rows has nothing to search.
    if (!rows || !rows->Data())
        return true;
    if (command == Command::EditFindLocal)
        return findInRows(w, *state, *sheet, rows);
    if (command == Command::EditFindNextLocal)
        return nextRow(w, *state, *sheet, rows);
    return false;
}

}  // namespace qel::wincmd
