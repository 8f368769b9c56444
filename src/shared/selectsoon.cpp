#include "selectsoon.h"

#include <QtCore/QTimer>
#include <QtWidgets/QLineEdit>

#include <memory>

namespace qel {

void selectAllSoon(QLineEdit* box)
{
    if (!box)
        return;
    // textEdited comes from the user's keys only, not from the program's setText.
    auto typed = std::make_shared<bool>(false);
    auto watch = std::make_shared<QMetaObject::Connection>();
    *watch = QObject::connect(box, &QLineEdit::textEdited, box, [typed] { *typed = true; });
    QTimer::singleShot(0, box, [box, typed, watch] {
        QObject::disconnect(*watch);
        if (!*typed)
            box->selectAll();
    });
}

}  // namespace qel
