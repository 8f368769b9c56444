// The rows find of the document windows: a find in the rows of the current
// document (not in the documents), and its next row without the dialog.
#pragma once

#include "client/windows/commands/command_window.h"

namespace qel::wincmd {

// "cmdEditFindLocal", "cmdEditFindNextLocal"; false when refused (unstable
// data) or not the window's command.
bool runRowsFind(CommandWindow& w, Command command);

}  // namespace qel::wincmd
