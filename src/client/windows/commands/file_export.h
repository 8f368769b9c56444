// "cmdFileExport" and "cmdFileImport" of the data windows: the plug-ins of
// the records' type when there are any, else the export and import of form
// definitions of a list over the forms table (QELDocObject::CommonExport,
// CommonImport).
#pragma once

#include "client/windows/commands/command_window.h"

namespace qel::wincmd {

// The records to export: the list's selected rows (else its current row),
// the current record of a sheet. True when the export of form definitions
// ran; false for plug-ins and for other types.
bool runFileExport(CommandWindow& w);
// "cmdFileImport": the import plug-ins of the type, else the import of form
// definitions into a list over the forms table, which then reads its rows again.
bool runFileImport(CommandWindow& w);

}  // namespace qel::wincmd
