// Row filters of the document windows: the rows of the current document
// narrowed to (or cleared of) the value under the cursor in the rows
// browser, switched on and off with one command, and the rows' half of a
// find that ends in a filter.
#pragma once

#include "client/windows/commands/command_window.h"

#include <QtCore/QString>

namespace qel::wincmd {

// What a row-filter command sends the sheet for its row-filter status
// ("A" a row filter applied, "X" an excluding one, "E" the rows browser is
// the active part): clearRowFilter while one is applied, whichever kind;
// else, in the rows browser, setRowFilter or setExRowFilter; else nothing ("").
QString rowFilterStep(const QString& status, bool exclude);

// The document object's four row-filter flags set from the status, and the
// row-filter commands enabled and checked by them.
void applyRowFilterStatus(QELDocObject& doc, const QString& status, bool activated);

// The rows of the current document filtered by a condition a find made
// over them: an applied row filter goes first, and the flags follow the
// sheet's new status. Nothing happens while the data is unstable or on
// another sheet than the first of a multi-sheet window.
void filterRows(CommandWindow& w, const QString& condition, const ObjectPtr& cell);

// "cmdRowFilterBySel", "cmdExRowFilterBySel"; false when refused (unstable
// data, another sheet than the first).
bool runRowFilter(CommandWindow& w, Command command);

}  // namespace qel::wincmd
