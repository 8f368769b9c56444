// Filter by selection of the data windows, as its commands and the find
// with a filter call it.
#pragma once

#include "client/windows/commands/command_window.h"

#include <QtCore/QString>

namespace qel::wincmd {

// One filter by selection.
struct FilterRequest {
    QString condition;        // "" asks the hosted control ("getFilterBySel")
    ObjectPtr cell;           // the column filtered
    bool cellGiven = false;   // the caller gave the cell (else "getActiveCell")
    bool exclude = false;     // keep the records the condition does not hold
    bool fromFind = false;    // after a find: the column gets its filter mark
};

// The excluding form of a condition: "EXCL (" c ")".
QString excludingCondition(const QString& condition);

// Adds the condition to the run-time filter of the window's documents (the
// first sheet's in the multi-sheet window), keeps the current record and
// refreshes the window; false when refused (unstable data, another sheet,
// a calculated list column, no condition, the question answered No).
// restored, when given, tells whether the filter left no record and the
// one before was put back.
bool filterBySelection(CommandWindow& w, const FilterRequest& request, bool* restored = nullptr);

// Puts the run-time filter and/or order of the window's form descriptor
// (the first sheet's in the multi-sheet window) on its data, keeps the
// current record and refreshes the window (the form properties dialog's
// outcome). A filter or order the data refuses is told and the one before
// is kept.
void applyFormFilterOrder(CommandWindow& w, bool filter, bool order);

// The filter, order and select-all commands.
bool runFilterOrder(CommandWindow& w, Command command, Args& params);

}  // namespace qel::wincmd
