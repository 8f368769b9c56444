/*
 * Records how a dialog was left, so that one instance can be shown again without keeping an old
 * answer.
 */
#include "shared/answerdialog.h"

namespace qel {

void AnswerDialog::accept()
{
    // Set before the base call, whose signals may run slots that read Result().
    m_result = true;
    QDialog::accept();
}

void AnswerDialog::reject()
{
    m_result = false;
    QDialog::reject();
}

void AnswerDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_result = false;
}

void AnswerDialog::setButtons(QPushButton* ok, QPushButton* cancel)
{
    m_ok = ok;
    m_cancel = cancel;
}

}  // namespace qel
