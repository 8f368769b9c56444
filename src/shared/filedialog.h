// The program's file dialogs: Qt's own dialog, never the desktop's, so that
// it speaks the program's language (qttexts.h) whatever the desktop speaks,
// opened wide enough for its texts: the places pane for its entries, the
// detail view's columns for their captions and contents.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

class QFileDialog;
class QWidget;

namespace qel::filedialog {

enum class Kind {
    OpenFile,   // an existing file
    SaveFile,   // a file to write (an existing one is confirmed)
    Folder,     // an existing folder
};

// A dialog of the kind starting at `start` (a folder, or a file in it), with
// the file types given ("QEL database (*.sqlite *.qeldb)", ...; the first is
// chosen), fitted to its texts.
std::unique_ptr<QFileDialog> make(Kind kind, QWidget* parent, const QString& title, const QString& start,
                                  const QStringList& filters = QStringList());

// Widens the places pane to its entries that have no tool tip, the detail
// view's columns to their captions and contents, and the dialog with them.
void fit(QFileDialog& dialog);
// Fits the dialog whenever it is shown and whenever it has read a folder.
void follow(QFileDialog& dialog);
// Follows every file dialog the program shows, those Qt opens itself too
// (the print dialog's output file). Later calls do nothing.
void fitEveryDialog();

}  // namespace qel::filedialog
