// Editing a stored report from the list of reports: the report of the
// current GRReport row goes through the session manager's edit cycle (the
// designer on a working copy, the changed definition stored in one
// transaction; system reports and users without the design right refused).
#pragma once

namespace qel {
class QELDocObject;
}

namespace qel::output {

// The edit cycle of the document's current report row; true when an edited
// definition was stored. A data object of another type, or no current
// row, edits nothing.
bool modifyReport(QELDocObject& doc);

}  // namespace qel::output
