// The option chooser (frmSelectOption): a small modal list of texts of which
// the user picks one. The plug-in manager offers the fitting plug-ins by
// their descriptions in it. The caller sets the caption, adds the entries,
// shows it modally and reads Result and SelectedItem.
#pragma once

#include <QtWidgets/QDialog>

class QListWidget;
class QPushButton;

namespace qel {

class frmSelectOption : public QDialog {
    Q_OBJECT
public:
    explicit frmSelectOption(QWidget* parent = nullptr);

    // Adds an entry at the end; it is chosen when `selected`, or when it is
    // the only entry. Returns its index.
    int AddItem(const QString& text, bool selected = false);
    // The chosen entry's text; empty when none is chosen.
    QString SelectedItem() const;
    // True when closed with OK or a double-click.
    bool Result() const { return m_result; }

    QListWidget* optionList() const { return m_list; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void finish(bool result);

    bool m_result = false;
    QListWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace qel
