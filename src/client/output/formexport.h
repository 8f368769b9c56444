// The export of form definitions from a list over the forms table: one
// ".qfm" file (client/document/formfile.h) per chosen form, the list's
// selected rows or else its current one. For each form the save-as dialog
// (mode "Export Screen Forms") offers the target path
// folder/caption~index~type.qfm; OK writes it, OK All writes it and the rest
// without asking into the same folder, Skip passes the form over, Cancel
// ends the run. The folder answered is remembered (user option
// FORMEXPORTDIRECTORY); without one the user's documents folder is offered.
// Each form is read whole from the server under the user's rights, and a
// reference to another form is written as that form's form index, looked up
// in the whole forms table.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <functional>

namespace qel {

class QELDocObject;
class SaveAsDialog;

namespace formfile {
enum class Style;
}

namespace output::formexport {

namespace textid {
constexpr int Form = 442;               // "Form"
constexpr int ExportTo = 358;           // "Export to"
constexpr int ErrorSaving = 630;        // "Error saving file"
constexpr int Overwrite = 558;          // "The file %1 already exists. Overwrite it?"
constexpr int ExportFinished = 573;     // "Export finished"
constexpr int NoDXCode = 1702;          // "%1: the form has neither a form index nor a DXCode ..."
}  // namespace textid

// The user option of the folder last exported to (a category of its own, no name).
inline constexpr const char* kFolderOption = "FORMEXPORTDIRECTORY";

// What a run asks of the user; tests replace it.
struct Ui {
    // Shows the dialog modally; empty: exec().
    std::function<void(SaveAsDialog& dialog)> show;
    // The message box (prompt, style); empty: the documents' message box.
    std::function<int32_t(const QString& prompt, int32_t style)> msgBox;
};
Ui& ui();

// The path with ".qfm" appended unless it ends with it (any case).
QString withSuffix(const QString& path);
// The folder offered: the user option, else the user's documents folder.
QString defaultFolder(QELDocObject& doc);
// The array form when the user option ExportOldForms (category QELForms) is
// on ("1", "-1", "True"), else the line list.
formfile::Style styleOf(QELDocObject& doc);

// One export run over the document's prnSelBookmarks, else its prnBookmark
// (nothing without either). The list is put back on its record afterwards.
void exportForms(QELDocObject& doc);

}  // namespace output::formexport

}  // namespace qel
