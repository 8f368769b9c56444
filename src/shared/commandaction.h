// A Qt action (a menu item or a toolbar button) bound to a command of the
// registry: the registry's state changes reach the action. The binding ends
// when either side goes.
#pragma once

#include "shared/commands.h"

#include <QtCore/QPointer>
#include <QtGui/QAction>

namespace qel {

class CommandAction : public CommandUIObject {
public:
    enum class Kind { MenuItem, Button };
    CommandAction(QAction* action, Kind kind) : m_action(action), m_kind(kind) {}

    QAction* action() const { return m_action; }
    bool isButton() const override { return m_kind == Kind::Button; }
    QString tag() const override { return m_tag; }
    void setTag(const QString& tag) override { m_tag = tag; }
    bool isEnabled() const override { return m_action && m_action->isEnabled(); }
    void setEnabled(bool on) override;
    void setChecked(bool on) override;
    // The character 8 before a menu item's key text becomes the tab that
    // right-aligns it in Qt menus.
    void setCaption(const QString& caption) override;
    void setToolTipText(const QString& text) override;

private:
    QPointer<QAction> m_action;
    Kind m_kind;
    QString m_tag;
};

}  // namespace qel
