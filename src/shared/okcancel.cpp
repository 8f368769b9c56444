/*
 * Stores the answer before closing the dialog, so handlers of accepted or rejected already see it;
 * result must outlive the dialog's connections.
 */
#include "shared/okcancel.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QPushButton>

namespace qel {

void connectOkCancel(QDialog* dialog, QPushButton* ok, QPushButton* cancel, bool& result)
{
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, &result] {
        result = true;
        dialog->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog, &result] {
        result = false;
        dialog->reject();
    });
}

}  // namespace qel
