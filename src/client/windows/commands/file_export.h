// "cmdFileExport" of the data windows: the export plug-ins of the records'
// type when there are any, else the export of form definitions of a list
// over the forms table (QELDocObject::CommonExport).
#pragma once

#include "client/windows/commands/command_window.h"

namespace qel::wincmd {

// The records to export: the list's selected rows (else its current row),
// the current record of a sheet. True when the export of form definitions
// ran; false for plug-ins and for other types.
bool runFileExport(CommandWindow& w);

}  // namespace qel::wincmd
