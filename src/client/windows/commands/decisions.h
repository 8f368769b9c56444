// The decisions of the data windows' record commands, apart from the
// windows: which questions a deletion asks for which kind of record, what
// a save, revert or delete answers the registry, when a save closes its
// window, which entry of the new-record menu copies the document, which
// sheet the sheet commands select and which currency view a command asks.
// Plain functions over plain facts, so each rule is tested on its own.
#pragma once

#include "client/windows/commands/dispatch.h"

#include <QtCore/QString>

#include <cstdint>
#include <vector>

namespace qel::wincmd {

// Text ids of the questions and notices of the record commands.
namespace text {
constexpr int16_t NotOnAccess = 106;           // "This function works only in SQL"
constexpr int16_t NewByOldCaption = 262;       // "&New By Old"
constexpr int16_t DeleteRecords = 380;         // "Delete records?"
constexpr int16_t DeleteForm = 381;            // forms take their shortcuts and options with them
constexpr int16_t DeleteReport = 382;          // reports take their user options with them
constexpr int16_t SystemRecordRefused = 383;   // shown by the document object's system-record test
constexpr int16_t DeleteSystemReport = 384;    // one system report
constexpr int16_t DeleteSystemReports = 385;   // system reports in the selection
constexpr int16_t NewDataByOld = 546;
constexpr int16_t NewAmountByOld = 547;
constexpr int16_t NewAmountByQuantity = 548;
constexpr int16_t NewCreditByOld = 550;
constexpr int16_t CreditRefused = 551;         // a receipt with stock reservations
constexpr int16_t DeletingRecords = 711;       // the wait message of a deletion
}  // namespace text

// One question of a deletion: Yes goes on, No ends the command (False,
// nothing deleted).
struct DeleteQuestion {
    int16_t textId = 0;
    bool titled = true;   // the title "QEL"; the system-report questions have none
};

// What the list window knows before it deletes.
struct ListDeleteFacts {
    QString objectType;            // the type of the list's data ("GRReport", "QELForms", ...)
    int32_t selectedRows = 0;
    bool currentIsSystem = false;  // the current record is a system record
    bool systemInSelection = false;   // a selected row is a system record (several selected)
};

struct ListDeletePlan {
    // The record may not be deleted at all (the document object's system
    // test has told the user so); nothing is asked.
    bool refused = false;
    std::vector<DeleteQuestion> questions;   // asked in order
};

// The questions of the list window's delete, by the type of its records.
ListDeletePlan listDeletePlan(const ListDeleteFacts& facts);
// The system-record test decides anything only for report lists, and
// report lists with several selected rows look at every selected row.
bool deleteLooksAtSelection(const QString& objectType, int32_t selectedRows);
bool deleteTestsSystemRecord(const QString& objectType);

// Whether the revert handler resets the changed state of a window whose
// forms' scripts keep the records: only when the changes were discarded
// (a No to "Discard changes?" keeps the user's edits).
inline bool revertResetsCustomState(bool customEdit, bool discarded) { return customEdit && discarded; }

// After a save with "cmdDataSaveEx" in the list window: the window closes
// (a link window or a list over a full record cache) when the save
// succeeded and the form's after-save script did not take over.
bool listSaveExCloses(bool saved, bool scriptHandled, bool isLinkForm, bool isCachedList);

// After a save with "cmdDataSaveEx" in the single-sheet window.
enum class SheetSaveExClose {
    Stay,           // the window stays open
    CloseLink,      // a link window closes; its opener takes the record
    CloseCached,    // a cache-mode window closes and tells its opener the data changed
};
struct SheetSaveExFacts {
    bool scriptHandled = false;   // "*Doc_DataSaveEx" answered True
    bool isReport = false;
    bool stillChanged = false;    // the save did not go through
    bool followUpHandled = false; // the sheet's "AfterDataSaveEx" answered True
    bool isLinkForm = false;
    bool isCachedList = false;
};
SheetSaveExClose sheetSaveExClose(const SheetSaveExFacts& facts);

// The entries of the new-record menu that are not saved default-data sets.
enum class NewFromMenuEntry { DefaultDataSet, DataByOld, AmountByOld, AmountByQuantity, CreditByOld };
// The entry a chosen menu text names, compared without regard to case with
// the texts of the current language.
NewFromMenuEntry newFromMenuEntry(const QString& chosen);
// The sheet's sub-command between the copy's "cmdOnAddNew" and
// "cmdAfterNewByOld"; "" for none.
QString newFromMenuSubCommand(NewFromMenuEntry entry);

// The tab "cmd_NextSheet" (next) or "cmd_PrevSheet" selects from the
// current one of count tabs, going round; 0 when nothing changes (fewer
// than two tabs, or the tabs are disabled while changes are pending).
int32_t sheetToSelect(int32_t current, int32_t count, bool next, bool tabsEnabled);

// The currency view of "cmdViewDocCur" (""), "cmdViewBaseCur" ("BASE") and "cmdViewRefCur" ("REF").
QString currencyModeOf(Command command);

}  // namespace qel::wincmd
