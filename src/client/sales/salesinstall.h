// Puts the sales windows in place at the program's start: the completion
// dialog of the document sheet and the partner balance window of the data
// windows' partner commands.
#pragma once

namespace qel::sales {

void installSales();

}  // namespace qel::sales
