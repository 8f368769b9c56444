/*
 * Creates the six buttons as children of the owner widget, sets their texts and arranges them in
 * two layouts. The object keeps only pointers, so the buttons live as long as the owner does.
 */
#include "admin/users/user_buttons.h"

#include "admin/shell/admin_page.h"
#include "admin/shell/admin_texts.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>

namespace qel::admin {

UserButtons::UserButtons(QWidget* owner)
    : m_add(named(new QPushButton(owner), "CmdAddUser")), m_delete(named(new QPushButton(owner), "CmdDelUser")),
      m_change(named(new QPushButton(owner), "cmdPassword")), m_disable(named(new QPushButton(owner), "cmdDisable")),
      m_ok(named(new QPushButton(owner), "cmdOK")), m_cancel(named(new QPushButton(owner), "cmdCancel"))
{
}

void UserButtons::setLanguage(bool userEnabled)
{
    m_add->setText(adminText(admintext::AddUser));
    m_delete->setText(adminText(admintext::DeleteUser));
    m_ok->setText(adminText(admintext::OK));
    m_cancel->setText(adminText(admintext::Cancel));
    m_change->setText(adminText(admintext::Change));
    // The disable button's text depends on the chosen user, so the caller passes that state along
    // when the language changes.
    showUserEnabled(userEnabled);
}

void UserButtons::showUserEnabled(bool enabled)
{
    m_disable->setText(adminText(enabled ? admintext::Disable : admintext::Enable));
}

// The layout is returned without a parent; the caller has to add it to one of its own.
QGridLayout* UserButtons::listRow() const
{
    auto* grid = new QGridLayout;
    grid->addWidget(m_add, 0, 0);
    grid->addWidget(m_delete, 0, 1);
    grid->addWidget(m_change, 1, 0);
    grid->addWidget(m_disable, 1, 1);
    return grid;
}

QHBoxLayout* UserButtons::entryRow() const
{
    auto* row = new QHBoxLayout;
    // The leading stretch pushes OK and Cancel to the far end of the row.
    row->addStretch(1);
    row->addWidget(m_ok);
    row->addWidget(m_cancel);
    return row;
}

}  // namespace qel::admin
