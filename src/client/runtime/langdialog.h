// The language dialog (QELChangeLang): lets the user choose the language of
// the user interface. Each language is named in its own language (English,
// Eesti, Latviešu, Suomi) under a line of instruction; the list shows all of
// them. It only reports the choice: the caller reads Result and
// NewQELLanguage after the modal display and applies the language.
#pragma once

#include <QtWidgets/QDialog>

#include <cstdint>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace qel {

class QELChangeLang : public QDialog {
    Q_OBJECT
public:
    explicit QELChangeLang(QWidget* parent = nullptr);

    // True when the user confirmed.
    bool Result() const { return m_result; }
    // The code of the selected language (3, 4, 6 or 8); 0 when none is selected.
    int16_t NewQELLanguage() const;

    QLabel* Instruction = nullptr;
    QListWidget* LanguageList = nullptr;
    QPushButton* CmdOK = nullptr;
    QPushButton* CmdCancel = nullptr;

private:
    void confirm();
    void cancel();

    bool m_result = false;
};

}  // namespace qel
