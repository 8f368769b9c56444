#include "closekey.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QDialog>

namespace qel {

namespace {

// Watches the keys that reach the dialog itself: those of the focused widget
// come here only when that widget left them, as they come to keyPressEvent.
class CloseKey : public QObject {
public:
    CloseKey(QDialog* dialog, std::function<void()> close)
        : QObject(dialog), m_dialog(dialog), m_close(std::move(close))
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_dialog || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F4 || !(key->modifiers() & Qt::ControlModifier))
            return false;
        if (m_close)
            m_close();
        else
            m_dialog->reject();
        return true;
    }

private:
    QDialog* m_dialog;
    std::function<void()> m_close;
};

}  // namespace

void installCloseKey(QDialog* dialog, std::function<void()> close)
{
    dialog->installEventFilter(new CloseKey(dialog, std::move(close)));
}

}  // namespace qel
