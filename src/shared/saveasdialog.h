// The save-as dialog ("QELSaveAs"): one small modal dialog that asks for a
// name or a file path, in one of the modes below. The caller makes an
// instance, sets the mode and the properties (and, where it wants, the
// labels and boxes directly), shows it modally and reads the answer: the
// button pressed, the name or path typed, the files chosen by browsing. The
// dialog never reads or writes the files itself.
//
// Two boxes: the old name (`oldName`, the form's name, the source path) and
// the new name (`newName`, the name to save, the target path); a "..." button
// browses for files (import) or a folder (export); buttons OK, OK All, Skip
// and Cancel in one row, which of them show depends on the mode (`buttonsFor`).
#pragma once

#include "shared/buttontexts.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qel {

namespace saveas {

// The modes, named by the text that is the dialog's caption.
enum class Mode : int16_t {
    ExportForms = 508,   // "Export Screen Forms": the target path of one form of a series
    ImportForms = 509,   // "Import Screen Forms": the files to import, and a form's name
    SaveNewForm = 544,   // "Save New Form": name~index of a copy of a form
};

// Which button closed the dialog.
enum class Pressed : int16_t { None = 0, Ok = 1, OkAll = 2, Skip = 3, Cancel = 4 };

// The buttons of a mode beside OK and Cancel (always shown).
struct Buttons {
    bool okAll = false;          // "OK All" shown
    bool okAllEnabled = false;   // and enabled
    bool skip = false;           // "Skip" shown
    bool operator==(const Buttons&) const = default;
};
// browse: the "..." button is shown; skip: the caller allows skipping in a
// series; count: the number of objects in an export run.
Buttons buttonsFor(Mode mode, bool browse, bool skip, int count);

// The name a path proposes: its last part (one trailing "/" or "\" dropped),
// cut before ".qfm" (any case) and then at its last "~":
// ".../Invoice~SD12~SDInvoice.qfm" gives "Invoice~SD12".
QString ExtractReportName(const QString& text);

// Text ids of the dialog.
namespace textid {
constexpr int Ok = buttontext::OK;   // "&OK"
using buttontext::Cancel;
constexpr int OkAll = 539;          // "OK All"
constexpr int Skip = 540;           // "Skip"
constexpr int FormsFilter = 1700;   // "Screen forms"
constexpr int Browse = 1701;        // tool tip of the "..." button: "Choose..."
}  // namespace textid

}  // namespace saveas

class SaveAsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SaveAsDialog(saveas::Mode mode, QWidget* parent = nullptr);

    saveas::Mode mode() const { return m_mode; }

    // The new name without leading and trailing blanks.
    QString NameToSave() const;
    // Save New Form: the new-name box gets the text, the old-name box its part
    // before the first "~". Other modes: the old-name box gets the text (and
    // the new-name box the name it proposes).
    void setNameToSave(const QString& text);
    // True when closed by OK, OK All or Skip.
    bool Result() const { return m_result; }
    saveas::Pressed PressWhatButton() const { return m_pressed; }
    // The new-name text as typed (not trimmed).
    QString ExportReportPath() const;
    void setCmdBrowseVisible(bool visible);
    void setSkipButtonEnabled(bool enabled);
    void setExportDocNr(int count);
    // The last browse chose several files.
    bool MultipleSelect() const { return m_files.size() > 1; }
    // The files of the last browse: their names (without folder) in the
    // dialog's order, and their folder.
    QStringList FileNamesCollection() const { return m_files; }
    QString chosenFolder() const { return m_folder; }
    // The check box below the boxes (Save New Form: "Create new shortcut").
    int ChkBoxValue() const;

    QLabel* oldLabel() const { return m_oldLabel; }
    QLineEdit* oldName() const { return m_oldName; }
    QLabel* newLabel() const { return m_newLabel; }
    QLineEdit* newName() const { return m_newName; }
    QCheckBox* checkBox() const { return m_check; }
    QPushButton* browseButton() const { return m_browse; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* okAllButton() const { return m_okAll; }
    QPushButton* skipButton() const { return m_skip; }
    QPushButton* cancelButton() const { return m_cancel; }

    // Browsing, as the "..." button does it.
    void browse();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void arrange();
    void press(saveas::Pressed button);
    void oldNameChanged(const QString& text);
    void browseFiles();
    void browseFolder();

    saveas::Mode m_mode;
    bool m_result = false;
    saveas::Pressed m_pressed = saveas::Pressed::None;
    bool m_browseVisible = false;
    bool m_skipEnabled = false;
    int m_count = 0;
    QStringList m_files;
    QString m_folder;

    QLabel* m_oldLabel = nullptr;
    QLineEdit* m_oldName = nullptr;
    QLabel* m_newLabel = nullptr;
    QLineEdit* m_newName = nullptr;
    QCheckBox* m_check = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_okAll = nullptr;
    QPushButton* m_skip = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace qel
