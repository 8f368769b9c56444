// A dialog whose caller reads afterwards how it was left: Result() is true
// after OK (accept) and false after Cancel, Escape or the close box (reject),
// and false again each time the dialog is shown.
#pragma once

#include <QtWidgets/QDialog>

class QPushButton;
class QShowEvent;

namespace qel {

class AnswerDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    bool Result() const { return m_result; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    // The OK and Cancel buttons, once the dialog made them.
    void setButtons(QPushButton* ok, QPushButton* cancel);

private:
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_result = false;
};

}  // namespace qel
