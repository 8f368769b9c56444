/*
 * Passes command state on to a Qt action, and does nothing once that action has been destroyed.
 */
#include "shared/commandaction.h"

namespace qel {

void CommandAction::setEnabled(bool on)
{
    if (m_action)
        m_action->setEnabled(on);
}

void CommandAction::setChecked(bool on)
{
    if (!m_action)
        return;
    // Qt ignores setChecked on an action that is not checkable, so this must come first.
    m_action->setCheckable(true);
    m_action->setChecked(on);
}

void CommandAction::setCaption(const QString& caption)
{
    if (m_action)
        m_action->setText(QString(caption).replace(QChar(8), QLatin1Char('\t')));
}

void CommandAction::setToolTipText(const QString& text)
{
    if (m_action)
        m_action->setToolTip(text);
}

}  // namespace qel
