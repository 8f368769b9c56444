/*
 * Turns facts that a caller has already gathered about a window and its records into a decision
 * that the caller then carries out. Nothing here opens a dialog, touches a window or keeps state
 * between calls, so the same facts give the same answer. The deletion rules compare the type of
 * the list's records, the save rules weigh flags, and the rest map a menu text, tab number or
 * command to its result. Only the menu lookup reaches outside its arguments, for the texts of the
 * user's language.
 */
#include "client/windows/commands/decisions.h"

#include "shared/uistrings.h"

namespace qel::wincmd {

namespace {

bool sameName(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

const char* const kReports = "GRReport";
const char* const kForms = "QELForms";
const char* const kOptionLists = "QELOptionList";

}  // namespace

// Names the types whose branches in listDeletePlan read a system flag; a type given such a branch
// there belongs here too.
bool deleteTestsSystemRecord(const QString& objectType)
{
    return sameName(objectType, kReports) || sameName(objectType, kForms) || sameName(objectType, kOptionLists);
}

// With one row selected the current record decides, so a report list needs at least two rows
// before the selection counts.
bool deleteLooksAtSelection(const QString& objectType, int32_t selectedRows)
{
    return sameName(objectType, kReports) && selectedRows > 1;
}

ListDeletePlan listDeletePlan(const ListDeleteFacts& facts)
{
    ListDeletePlan plan;
    if (sameName(facts.objectType, kReports)) {
        // System reports may be deleted, after a question of their own.
        const bool system = deleteLooksAtSelection(facts.objectType, facts.selectedRows) ? facts.systemInSelection
                                                                                          : facts.currentIsSystem;
        // The system question comes before the general one. Three selected reports with a system
        // report among them give DeleteSystemReports, then DeleteReport; a single ordinary report
        // gives DeleteReport alone.
        if (system)
            plan.questions.push_back(
                {deleteLooksAtSelection(facts.objectType, facts.selectedRows) ? text::DeleteSystemReports
                                                                              : text::DeleteSystemReport,
                 false});
        plan.questions.push_back({text::DeleteReport, true});
        return plan;
    }
    const bool form = sameName(facts.objectType, kForms);
    if (form || sameName(facts.objectType, kOptionLists)) {
        if (facts.currentIsSystem) {
            // A refused plan has no questions, so a caller must test refused first: an empty list
            // does not mean that deleting needs no consent.
            plan.refused = true;
            return plan;
        }
        plan.questions.push_back({form ? text::DeleteForm : text::DeleteRecords, true});
        return plan;
    }
    plan.questions.push_back({text::DeleteRecords, true});
    return plan;
}

bool listSaveExCloses(bool saved, bool scriptHandled, bool isLinkForm, bool isCachedList)
{
    return (isLinkForm || isCachedList) && saved && !scriptHandled;
}

SheetSaveExClose sheetSaveExClose(const SheetSaveExFacts& f)
{
    // These four outweigh the window's flags, so they are tested first; after them a link window
    // that is also cached closes as a link.
    if (f.scriptHandled || f.isReport || f.stillChanged || f.followUpHandled)
        return SheetSaveExClose::Stay;
    if (f.isLinkForm)
        return SheetSaveExClose::CloseLink;
    if (f.isCachedList)
        return SheetSaveExClose::CloseCached;
    return SheetSaveExClose::Stay;
}

NewFromMenuEntry newFromMenuEntry(const QString& chosen)
{
    static constexpr std::pair<int16_t, NewFromMenuEntry> kEntries[] = {
        {text::NewDataByOld, NewFromMenuEntry::DataByOld},
        {text::NewAmountByOld, NewFromMenuEntry::AmountByOld},
        {text::NewAmountByQuantity, NewFromMenuEntry::AmountByQuantity},
        {text::NewCreditByOld, NewFromMenuEntry::CreditByOld},
    };
    if (chosen.isEmpty())
        return NewFromMenuEntry::DefaultDataSet;
    for (const auto& [id, entry] : kEntries)
        if (chosen.compare(UIStrings::GetUIString(id), Qt::CaseInsensitive) == 0)
            return entry;
    // A text matching no copy entry is taken as the name of a saved set. The copy entries are
    // compared first, so a set named like one of them is read as that copy.
    return NewFromMenuEntry::DefaultDataSet;
}

QString newFromMenuSubCommand(NewFromMenuEntry entry)
{
    switch (entry) {
    case NewFromMenuEntry::AmountByOld:
        return QStringLiteral("cmdNewAmountByOld");
    case NewFromMenuEntry::AmountByQuantity:
        return QStringLiteral("cmdNewAmountByQuantity");
    case NewFromMenuEntry::CreditByOld:
        return QStringLiteral("cmdNewCreditByOld");
    // Copying the data alone needs no step of its own, so it shares the empty answer with the
    // default sets.
    case NewFromMenuEntry::DataByOld:
    case NewFromMenuEntry::DefaultDataSet:
        break;
    }
    return QString();
}

int32_t sheetToSelect(int32_t current, int32_t count, bool next, bool tabsEnabled)
{
    if (count < 2 || !tabsEnabled)
        return 0;
    // Tabs count from 1 and wrap at both ends: of three tabs, next from 3 gives 4, beyond the
    // count, so 1; previous from 1 gives 0, below the first, so 3.
    if (next)
        return current + 1 > count ? 1 : current + 1;
    return current - 1 < 1 ? count : current - 1;
}

QString currencyModeOf(Command command)
{
    switch (command) {
    case Command::ViewBaseCur:
        return QStringLiteral("BASE");
    case Command::ViewRefCur:
        return QStringLiteral("REF");
    default:
        return QString();
    }
}

}  // namespace qel::wincmd
