// Saving a data window's form definition from the main window.
//
// "Save form" writes the window's layout, place and field visibility back
// into the window's own row of the forms table; "Save form as" copies the
// form the window shows into a new (or, after a question, an existing) row
// under a name the user gives, and can add a shortcut to it beside the
// window's shortcut. Both write only with the user's right to save form
// definitions, never into a system form unless the server allows changing
// system objects, and never write a layout text the user did not change.
// The window is reached through its document interface (IQELDoc): its
// document object names the form row and the session, and the sub-command
// "GenLayoutScript" gives the layout text back.
#pragma once

#include "client/document/docinterfaces.h"
#include "client/document/forminfo.h"
#include "shared/saveasdialog.h"

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace qel {

class SaveFormDialog;

namespace formsave {

// Texts and message-box styles of the two commands.
namespace textid {
constexpr int Form = 442;                // "Form"
constexpr int SaveNewForm = 544;         // "Save New Form"
constexpr int NewFormName = 545;         // "New form name"
constexpr int CreateShortcut = 562;      // "Create new shortcut"
constexpr int FormName = 510;            // "Form name"
constexpr int BadFormName = 1112;        // "must not be empty nor end with "~"."
constexpr int FormExists = 511;          // "The form already exists. Overwrite it?"
constexpr int SystemFormsReadOnly = 583; // "System forms are read-only"
constexpr int SaveFieldVisibility = 723; // "Save the field visibility information?"
constexpr int NoSaveFormRight = 1111;    // "You have no right to save form definitions."
}  // namespace textid

// A window's place as the forms table keeps it, in twips. A maximised
// window has width -(left + width) and height -(top + height), counted
// from the area's corner.
struct TwipsPlace {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};
// The place of a window in pixels (frame geometry inside the area).
TwipsPlace twipsPlace(const QRect& geometry, bool maximized);
// A twips value as the 16-bit fields of a form descriptor hold it.
int16_t descriptorTwips(int32_t twips);

// The name a new copy of a form is proposed under: the caption followed by
// the first number from 2 on whose name (its part after "~" when it has
// one) no form has as its code.
QString proposedName(const QString& caption, const std::function<bool(const QString& code)>& codeTaken);
// The parts of a typed name: "Name~Index" gives both, a name without "~"
// only the name (the index stays as it is).
struct NameParts {
    QString name;
    std::optional<QString> index;
};
NameParts splitName(const QString& typed);
// A name may be saved: not empty, not ending with "~".
bool validName(const QString& typed);

// The kind of a new shortcut to a saved copy: the window kind the active
// window shows (1 list, 4 multi-sheet; a document window 8 when the form
// is a report form, else 2); without a window kind the form's own type.
int32_t shortcutKind(int32_t windowKind, int32_t formType);

// What the two commands ask of the program; each may be left empty.
struct Host {
    // The message box (prompt, style, title); empty: QELMsgBox.
    std::function<int32_t(const QString&, int32_t, const QString&)> msgBox;
    // The user's tool rights (bit 1: save form definitions); empty: the
    // logged-on user's.
    std::function<int32_t()> toolRights;
    // The save dialog: the name and the new-shortcut choice, nullopt when
    // cancelled. Empty: SaveFormDialog shown modally.
    std::function<std::optional<std::pair<QString, bool>>(SaveFormDialog&)> saveDialog;
};

// The active data window as the commands see it.
struct SaveSource {
    IQELDoc* window = nullptr;
    QRect geometry;           // the window's frame in the area, pixels
    bool maximized = false;
    int32_t windowKind = 0;   // 1, 2, 4, 8, 32; 0 not known
};

// "cmdToolsSaveForm": true when the row was written.
bool saveForm(const SaveSource& source, const Host& host);
// "cmdToolsSaveFormAs": true when the dialog was shown and a copy saved or
// the dialog cancelled; false when the command was refused.
bool saveFormAs(const SaveSource& source, const Host& host, QWidget* parent);

// Whether the user may write a form row: the right to save form
// definitions, and for a system form the server's consent (system objects
// editable). A refusal is shown; false then.
bool mayWriteForm(QELDataGlobals& session, const QString& formIndex, const Host& host);
// Writes a window's layout text into its form row under the same checks
// (a data window closing with a changed layout); false when refused.
// Failures of the write itself are raised.
bool writeLayout(QELDataGlobals& session, int32_t formId, const QString& layout, const Host& host);

}  // namespace formsave

// The save dialog of "Save form as": the save-as dialog in its Save New
// Form mode, with the form saved from (read only), the new name, and the
// choice to add a shortcut (shown only for a window opened from one).
class SaveFormDialog : public SaveAsDialog {
    Q_OBJECT
public:
    SaveFormDialog(const QString& formName, const QString& proposed, bool offerShortcut, QWidget* parent = nullptr);

    QString name() const;
    bool createShortcut() const;
    QLineEdit* nameBox() const { return newName(); }
    QCheckBox* shortcutBox() const { return checkBox(); }

private:
    bool m_offerShortcut = false;
};

}  // namespace qel
