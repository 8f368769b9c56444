// The import of form definitions into a list over the forms table: the
// save-as dialog (mode "Import Screen Forms") chooses one file or several;
// each file's name gives the form index and the object type
// (caption~index~type.qfm), its text is staged (formimport.h) and shown in
// the preview (`FormImportPreview`: a new form or the form it replaces, the
// columns it changes, the forms it names that this database lacks, values
// it drops, a script it carries) with OK, OK All (the rest without
// previews), Skip and Cancel; a confirmed file writes its one row with the
// user's rights. The folder is remembered (user option FORMIMPORTDIRECTORY).
// A check box of the dialog reads files that are not UTF-8 as windows-1252
// instead of windows-1257. A file that runs long shows its progress window,
// whose Cancel stops it and ends the run.
#pragma once

#include "client/output/formimport.h"
#include "shared/saveasdialog.h"

#include <QtWidgets/QDialog>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace qel {

class QELDocObject;

namespace output::formimport {

namespace textid {
constexpr int Title = 509;            // "Import Screen Forms"
constexpr int Form = 442;             // "Form"
constexpr int NameInQel = 355;        // "Name In QEL"
constexpr int FormName = 510;         // "Form name"
constexpr int NoType = 362;           // "does not contain QEL Type"
constexpr int NoIndex = 363;          // "does not contain XML code"
constexpr int File = 356;             // "File"
constexpr int NotThere = 357;         // "does not exist"
constexpr int Finished = 571;         // "Import finished"
constexpr int Counted = 572;          // "Import finished" CR LF "Imported: %1" CR LF "Not imported: %2"
constexpr int NewForm = 1710;         // "%1 is a new form."
constexpr int Replaces = 1711;        // "%1 replaces the form %2."
constexpr int Changed = 1712;         // "Changed: %1"
constexpr int Unknown = 1713;         // "Forms this database does not have (their links become empty): %1"
constexpr int Dropped = 1714;         // "Values that are not imported: %1"
constexpr int Script = 1715;          // "The form carries a script, which runs when the form is opened."
constexpr int Unchanged = 1716;       // "Nothing changes."
constexpr int Western = 1719;         // check box: "Western European text (windows-1252)"
}  // namespace textid

// The user option of the folder last imported from (a category of its own, no name).
inline constexpr const char* kImportFolderOption = "FORMIMPORTDIRECTORY";

// What one file would do, in lines for the preview.
struct PreviewText {
    QString head;
    QStringList lines;
};
// current: the columns of the form it replaces (empty for a new form).
PreviewText previewText(const QString& fileName, const StagedForm& staged, const std::map<QString, Variant>& current);

class FormImportPreview : public QDialog {
    Q_OBJECT
public:
    FormImportPreview(const PreviewText& text, bool series, QWidget* parent = nullptr);
    saveas::Pressed pressed() const { return m_pressed; }
    QLabel* head() const { return m_head; }
    QListWidget* lines() const { return m_lines; }
    QPushButton* button(saveas::Pressed which) const;

private:
    saveas::Pressed m_pressed = saveas::Pressed::None;
    QLabel* m_head = nullptr;
    QListWidget* m_lines = nullptr;
    QPushButton* m_buttons[5] = {};
};

class FormImportProgress;

// What a run asks of the user; tests replace it.
struct ImportUi {
    std::function<void(SaveAsDialog&)> choose;          // empty: exec()
    std::function<void(FormImportPreview&)> preview;    // empty: exec()
    std::function<void(FormImportProgress&)> running;   // the progress window just showed (empty: nothing)
    std::function<int32_t(const QString& prompt, int32_t style)> msgBox;   // empty: the documents' box
};
ImportUi& importUi();

// One import run for the list's document (CommonImport).
void importForms(QELDocObject& doc);

}  // namespace output::formimport

}  // namespace qel
