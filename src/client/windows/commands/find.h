// Find commands of the data windows: the window's find, find next and the
// list's move to a record by its ID.
#pragma once

#include "client/windows/commands/command_window.h"

namespace qel::wincmd {

// "cmdEditFind", "cmdEditFindNext", "cmdFindRowByID"; false when refused
// (unstable data) or not the window's command.
bool runFind(CommandWindow& w, Command command, Args& params);

}  // namespace qel::wincmd
