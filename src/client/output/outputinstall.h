// The output dialogs put in place at start: the one-list chooser answers the
// data windows' default-data choice (their defaultDataUi().choose), and the
// report classes become the sessions' report managers and report lists and
// the documents' reports (installReports, part of installOutput); a report's
// preview opens in a preview window (installPreview, previewwindow.h).
#pragma once

namespace qel::output {

void installOutput();
void installReports();

}  // namespace qel::output
