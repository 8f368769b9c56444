// Find commands of the data windows: the window's find over its records
// (the list's rows, the documents of a document window, searched through
// the part the user is in), find next without the dialog, and the list's
// move to a record by its ID. The window keeps its own find dialog and the
// field and text of its last find; a find whose user chose a find filter
// ends in a filter by selection of the record found.
#include "client/grid/qelgrid.h"
#include "client/search/findcodes.h"
#include "client/search/finddialog.h"
#include "client/search/findrunner.h"
#include "client/search/windowfind.h"
#include "client/sheet/docsheetapi.h"
#include "client/shell/mainwin/status.h"
#include "client/windows/commands/filter_order.h"
#include "client/windows/commands/find.h"
#include "client/windows/commands/handlers.h"
#include "client/windows/commands/rows_find.h"
#include "components/layout/cellinfo.h"
#include "shared/actionlog.h"

#include <QtWidgets/QWidget>

namespace qel::wincmd {

namespace {

// The deferred message that re-enables navigation and shows the record panel.
constexpr int kMsgFindRecordInfo = 20;

// The part of the window the find searches, and the name of the rows'
// sheet a find in the rows part goes through.
struct SearchedPart {
    search::FindPart part;
    QString partName;      // "DocList", "DocHead", "DocBrow"; "" for a list or no part
    QString rowSheet;      // the active row sheet's name (rows part)
};

SearchedPart partOf(CommandWindow& w, const DocObjectPtr& doc)
{
    SearchedPart s;
    const SDObjectPtr data = doc->DataOB();
    s.part.serverID = data ? data->serverID() : doc->serverID();
    if (w.kindInfo().gridRows) {
        QELGrid* grid = w.grid();
        s.part.mode = search::findmode::List;
        s.part.listWindow = true;
        s.part.rows = data ? data->Data() : nullptr;
        if (grid) {
            std::vector<Variant> cells;
            for (const auto& cell : grid->cells())
                cells.push_back(Variant(ObjectPtr(cell)));
            s.part.cells = Variant(VariantArray::fromList(cells));
            const int col = grid->Col();
            if (col >= 0 && col < grid->cellCount())
                s.part.currentExpr = grid->cells()[std::size_t(col)]->expr();
            s.part.currentText = grid->Text();
        }
        return s;
    }
    DocSheetApi* sheet = w.sheet();
    if (!sheet)
        return s;
    // The multi-sheet window searches by parts on its first sheet only.
    const bool parts = !w.kindInfo().sheetTabs || w.curSheet() == 1;
    s.partName = parts ? sheet->ActiveControlName() : QString();
    if (s.partName == QLatin1String(sheetpart::Rows)) {
        s.part.mode = search::findmode::Browser;
        const SDObjectPtr rows = sheet->GetRowOB(false);
        s.part.rows = rows ? rows->Data() : nullptr;
        s.rowSheet = sheet->ActiveSheetName(true);
    } else if (s.partName == QLatin1String(sheetpart::Head)) {
        s.part.mode = search::findmode::Header;
        s.part.rows = data ? data->Data() : nullptr;
    } else if (s.partName == QLatin1String(sheetpart::List)) {
        s.part.mode = search::findmode::List;
        s.part.rows = data ? data->Data() : nullptr;
    } else {
        s.part.mode = search::findmode::OtherRows;   // no part: no filter entries
        s.part.rows = data ? data->Data() : nullptr;
        s.partName.clear();
    }
    s.part.cells = sheet->CellArray(s.partName);
    s.part.currentExpr = cellExpr(sheet->CurrentCellInfo(s.partName));
    s.part.currentText = sheet->Text(s.partName);
    return s;
}

search::FindDialog& dialogOf(window::WindowState& state)
{
    auto* dialog = qobject_cast<search::FindDialog*>(state.findDialog.get());
    if (!dialog) {
        state.findDialog = std::make_shared<search::FindDialog>();
        dialog = static_cast<search::FindDialog*>(state.findDialog.get());
    }
    return *dialog;
}

// Shows the record found and re-enables the commands (also after a
// cancelled dialog).
void afterFind(CommandWindow& w, const DocObjectPtr& doc, bool next)
{
    const SDObjectPtr data = doc->DataOB();
    w.setNeedCacheClearing(true);
    if (!w.kindInfo().gridRows) {
        doc->CheckTop();
        doc->CheckBottom();
    }
    if (w.kindInfo().gridRows) {
        if (!next && w.grid() && data && !data->Bookmark().isEmpty())
            w.grid()->showBookmark(data->Bookmark());
        else if (next)
            w.refresh(nullptr, data ? data->Bookmark() : Variant());
        doc->EnableCommands(true, w.isCachedList() ? doc::category::ListFind : doc::category::All);
    } else if (w.kindInfo().oneSheet) {
        if (w.sheet()) {
            if (data)
                w.sheet()->showBookmark(data->Bookmark());
            w.sheet()->PostMsg(kMsgFindRecordInfo);
        }
        doc->EnableCommands(true, doc::category::All);
    } else {
        w.refresh(nullptr, data ? data->Bookmark() : Variant());
        doc->EnableCommands(true, doc::category::Navigation | doc::category::FilterOrder);
    }
    QELStatus::instance().WaitMsg(QString());
    if (!w.kindInfo().gridRows)
        sendTo(w.sheet(), QStringLiteral("SetFocusToActiveCtrl"));
}

bool windowFind(CommandWindow& w, const DocObjectPtr& doc, window::WindowState& state)
{
    const SearchedPart searched = partOf(w, doc);
    search::FindMemory memory;
    memory.lastField = state.findCriteria;
    memory.lastText = state.findText;
    memory.favorStart = state.favorStartRead;
    memory.matchConfirmed = state.findMatchConfirmed;
    const std::optional<search::FindChoices> chosen = search::WindowFind::ask(dialogOf(state), *doc, searched.part, memory);
    state.favorStartRead = memory.favorStart;
    state.findMatchConfirmed = memory.matchConfirmed;
    if (!chosen) {
        afterFind(w, doc, false);
        return true;
    }
    state.findCriteria = chosen->field;
    state.findText = chosen->text;
    state.findDirection = chosen->direction;
    state.findMatch = chosen->match;
    state.findFilter = chosen->filter;
    ActionLog::LogAction(QStringLiteral("FindCriteria: ") + state.findCriteria + QStringLiteral(", ") + state.findText
                         + QStringLiteral(", ") + QString::number(state.findDirection) + QStringLiteral(", ")
                         + QString::number(state.findMatch));
    const SDObjectPtr data = doc->DataOB();
    QString condition;
    ObjectPtr cell;
    {
        search::FindRunner runner;
        search::WindowFind::prepare(runner, *chosen, doc, data ? data->Bookmark() : Variant());
        // A find in the rows part looks for the document whose rows hold the value.
        if (!searched.rowSheet.isEmpty())
            runner.FindField = searched.rowSheet + QLatin1Char('.') + chosen->field;
        runner.Show();
        condition = runner.FilterCondition;
        cell = runner.CI;
    }
    afterFind(w, doc, false);
    // The record found filters the documents (or the list), the rows of the
    // current document, or both; a find that found nothing filters nothing.
    if (condition.isEmpty())
        return true;
    const int filter = chosen->filter;
    bool restored = false;
    if (filter == search::findfilter::Documents || filter == search::findfilter::DocumentsAndRows) {
        FilterRequest request;
        request.condition = condition;
        request.cell = cell;
        request.cellGiven = true;
        request.fromFind = true;
        filterBySelection(w, request, &restored);
    }
    // The condition found the document through its rows; the rows are
    // filtered by the field itself.
    const bool rows = filter == search::findfilter::Rows || filter == search::findfilter::DocumentsAndRows;
    if (rows && !restored && !searched.rowSheet.isEmpty())
        filterRowsAsFound(w, *chosen);
    return true;
}

bool findNext(CommandWindow& w, const DocObjectPtr& doc, window::WindowState& state)
{
    const SDObjectPtr data = doc->DataOB();
    {
        search::FindRunner runner;
        runner.Action = search::FindRunner::FindNext;
        runner.OB = doc;
        runner.FindField = state.findCriteria;
        if (!w.kindInfo().gridRows && w.sheet()
            && w.sheet()->ActiveControlName() == QLatin1String(sheetpart::Rows)) {
            const QString rowSheet = w.sheet()->ActiveSheetName(false);
            if (!rowSheet.isEmpty())
                runner.FindField = rowSheet + QLatin1Char('.') + state.findCriteria;
        }
        runner.FindText = state.findText;
        runner.FindDir = std::max(state.findDirection, 0);
        runner.FindMatch = std::max(state.findMatch, 0);
        runner.Bookmark = data ? data->Bookmark() : Variant();
        runner.Show();
    }
    afterFind(w, doc, true);
    return true;
}

// The list moves to the record of the ID when its data holds it.
bool findRowById(CommandWindow& w, const Args& params)
{
    const ds::CachePtr cache = cacheOf(w);
    if (!cache || params.empty() || params[0].isMissing())
        return false;
    bool ok = false;
    const int32_t id = params[0].toText().toInt(&ok);
    if (!ok)
        return false;
    const bool there = !cache->isBOF() && !cache->isEOF() && cache->Field(QStringLiteral("ID")).toLongOr(0) == id;
    if (!there && !cache->Find(QStringLiteral("ID=") + QString::number(id), 0))
        return true;
    if (w.grid()) {
        w.grid()->showBookmark(cache->Bookmark());
        w.grid()->PostMsg(kMsgFindRecordInfo);
    }
    return true;
}

}  // namespace

bool runFind(CommandWindow& w, Command command, Args& params)
{
    const DocObjectPtr doc = w.doc();
    window::WindowState* state = w.findState();
    if (!doc || doc->UnStable() || !state)
        return false;
    if (!w.kindInfo().gridRows)
        state->findFilter = 0;
    switch (command) {
    case Command::EditFind:
        return windowFind(w, doc, *state);
    case Command::EditFindNext:
        if (state->findText.isEmpty())
            return windowFind(w, doc, *state);
        return findNext(w, doc, *state);
    case Command::FindRowByID:
        return findRowById(w, params);
    default:
        return false;
    }
}

}  // namespace qel::wincmd
