// The output dialogs put in place at start: the one-list chooser answers the
// data windows' default-data choice (their defaultDataUi().choose).
#pragma once

namespace qel::output {

void installOutput();

}  // namespace qel::output
