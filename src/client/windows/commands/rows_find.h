// The rows find of the document windows: a find in the rows of the current
// document (not in the documents), and its next row without the dialog.
#pragma once

#include "client/search/windowfind.h"
#include "client/windows/commands/command_window.h"

namespace qel::wincmd {

// "cmdEditFindLocal", "cmdEditFindNextLocal"; false when refused (unstable
// data) or not the window's command.
bool runRowsFind(CommandWindow& w, Command command);

// The rows of the document a find through the rows found, filtered by the
// same field and text: the first row that holds it becomes the current row.
void filterRowsAsFound(CommandWindow& w, const search::FindChoices& choices);

}  // namespace qel::wincmd
