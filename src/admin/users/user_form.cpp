/*
 * Builds the widgets of a user entry and switches their texts, contents and enabled states; it
 * touches no database. The caller fills the choices, picks a mode with setEditable() and then
 * refines it, for setEditable() resets the groups, the password label and the note. In each of the
 * three groups a radio button chooses between "like" a user from a combo and a fixed default, and
 * likeOf() turns that into an ID. The item data of the combos carries the IDs throughout.
 */
#include "admin/users/user_form.h"

#include "admin/shell/admin_page.h"
#include "admin/shell/admin_texts.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace qel::admin {

namespace {

// Two columns of widgets, a row each; a row of one widget spans both.
QGridLayout* gridOf(std::initializer_list<std::initializer_list<QWidget*>> rows)
{
    auto* grid = new QGridLayout;
    int row = 0;
    for (const auto& widgets : rows) {
        int column = 0;
        for (QWidget* w : widgets)
            grid->addWidget(w, row, column++, 1, widgets.size() == 1 ? 2 : 1);
        ++row;
    }
    return grid;
}

// Selects the entry of a combo whose item data is the ID (the first, empty
// entry for 0 or an ID the list does not hold).
void selectById(QComboBox* box, int32_t id)
{
    // ID 0 skips the search. With entries for 0, 4 and 9, ID 9 selects index 2, while ID 5 is not
    // found and falls back to index 0.
    const int i = id == 0 ? -1 : box->findData(id);
    box->setCurrentIndex(i < 0 ? 0 : i);
}

}  // namespace

UserForm::UserForm(QWidget* owner)
{
    m_labels[NameLabel] = named(new QLabel(owner), "lblName");
    m_labels[PasswordLabel] = named(new QLabel(owner), "lblPassword");
    m_labels[ConfirmLabel] = named(new QLabel(owner), "lblConfirm");
    m_labels[WorkerLabel] = named(new QLabel(owner), "lblWorker");
    m_name = named(new QLineEdit(owner), "txtName");
    m_password = named(new QLineEdit(owner), "txtPassword");
    m_confirm = named(new QLineEdit(owner), "txtConfirm");
    m_password->setEchoMode(QLineEdit::Password);
    m_confirm->setEchoMode(QLineEdit::Password);
    m_worker = named(new QComboBox(owner), "cmbWorker");
    m_partner = named(new QComboBox(owner), "cmbPartner");
    m_webUser = named(new QCheckBox(owner), "chkWebUser");
    m_admin = named(new QCheckBox(owner), "chkAdministrator");
    m_sysAdmin = named(new QCheckBox(owner), "chkSysAdmin");
    // Allows a partially checked state besides on and off; a reader of this box has to expect
    // three values.
    m_sysAdmin->setTristate(true);
    m_labels[NameLabel]->setBuddy(m_name);
    m_labels[PasswordLabel]->setBuddy(m_password);
    m_labels[ConfirmLabel]->setBuddy(m_confirm);
    m_labels[WorkerLabel]->setBuddy(m_worker);

    m_rights = named(new QGroupBox(owner), "frameUserRights");
    auto* rightsColumn = new QVBoxLayout(m_rights);
    auto* rightsLayout = new QHBoxLayout;
    rightsColumn->addLayout(rightsLayout);
    m_adminNote = named(new QLabel(m_rights), "lblAdminNote");
    m_adminNote->setWordWrap(true);
    m_adminNote->hide();
    rightsColumn->addWidget(m_adminNote);
    // These four arrays are read with the same index as m_groups, so their order has to follow the
    // Group enumerators by which setLanguage() and likeOf() reach the groups.
    const char* frames[GroupCount] = {"frameDatabase", "frameShortCut", "frameOptions"};
    const char* likes[GroupCount] = {"OptDBLikeUser", "OptShCLikeUser", "OptOptLikeUser"};
    const char* nones[GroupCount] = {"OptDBAll", "OptShCNothing", "OptOptNothing"};
    const char* lists[GroupCount] = {"cmbBoxDBLikeUser", "cmbBoxShCLikeUser", "cmbBoxOptLikeUser"};
    for (int g = 0; g < GroupCount; ++g) {
        LikeGroup& group = m_groups[g];
        group.frame = named(new QGroupBox(m_rights), frames[g]);
        // Both radio buttons have the group's frame as parent, which makes them exclude each other
        // within it and leaves the other groups alone.
        group.like = named(new QRadioButton(group.frame), likes[g]);
        group.none = named(new QRadioButton(group.frame), nones[g]);
        group.users = named(new QComboBox(group.frame), lists[g]);
        auto* l = new QVBoxLayout(group.frame);
        l->addWidget(group.like);
        l->addWidget(group.users);
        l->addWidget(group.none);
        l->addStretch(1);
        rightsLayout->addWidget(group.frame);
        // The combo follows its "like" button. The signal comes only when the state changes, so
        // code that needs a certain enabled state has to set it itself.
        QObject::connect(group.like, &QRadioButton::toggled, group.users, &QWidget::setEnabled);
    }
}

// Only places widgets that the constructor made: the grid goes into the given column first, the
// rights box below it. The web user check box stands in the label column, beside the partner
// combo.
void UserForm::addTo(QVBoxLayout* column) const
{
    auto* form = gridOf({{m_labels[NameLabel], m_name},
                         {m_labels[PasswordLabel], m_password},
                         {m_labels[ConfirmLabel], m_confirm},
                         {m_labels[WorkerLabel], m_worker},
                         {m_webUser, m_partner},
                         {m_admin},
                         {m_sysAdmin}});
    form->setColumnStretch(1, 1);
    column->addLayout(form);
    column->addWidget(m_rights);
}

// The change flag affects only the password label; pass the current mode, or a language change
// would show the wrong one.
void UserForm::setLanguage(bool change)
{
    m_admin->setText(adminText(admintext::QelAdministrator));
    m_sysAdmin->setText(adminText(admintext::SqlAdministrator));
    m_labels[NameLabel]->setText(adminText(admintext::Name));
    showPasswordAsNew(change);
    m_labels[ConfirmLabel]->setText(adminText(admintext::ConfirmPassword));
    m_labels[WorkerLabel]->setText(adminText(admintext::Employee));
    m_webUser->setText(adminText(admintext::WebUser));
    m_groups[Rights].none->setText(adminText(admintext::DefaultAllUsers));
    m_groups[Shortcuts].none->setText(adminText(admintext::NoShortcuts));
    m_groups[Options].none->setText(adminText(admintext::NoOptions));
    for (LikeGroup& g : m_groups)
        g.like->setText(adminText(admintext::LikeUser));
    m_groups[Rights].frame->setTitle(adminText(admintext::DatabaseAccess));
    m_groups[Shortcuts].frame->setTitle(adminText(admintext::Shortcuts));
    m_groups[Options].frame->setTitle(adminText(admintext::Options));
    m_rights->setTitle(adminText(admintext::CreateUserRights));
    m_adminNote->setText(adminText(admintext::AdminRightsNotByDefault));
}

void UserForm::showPasswordAsNew(bool change)
{
    m_labels[PasswordLabel]->setText(adminText(change ? admintext::NewPassword : admintext::Password));
}

// Starts a mode afresh: every group goes back to "like", the note is hidden and the label reads
// "Password" again. Calls that refine the mode, such as startGroups(), setPasswordEnabled() or
// showPasswordAsNew(true), therefore belong after it. The worker, partner and web user widgets are
// left to setLinksEnabled().
void UserForm::setEditable(bool edit, bool sysAdminEditable)
{
    m_labels[NameLabel]->setText(adminText(admintext::Name));
    showPasswordAsNew(false);
    m_admin->setEnabled(edit);
    m_sysAdmin->setEnabled(edit && sysAdminEditable);
    for (QWidget* w : std::initializer_list<QWidget*>{m_labels[NameLabel], m_labels[PasswordLabel],
                                                      m_labels[ConfirmLabel], m_name, m_password, m_confirm, m_rights})
        w->setEnabled(edit);
    for (LikeGroup& g : m_groups) {
        g.frame->setEnabled(edit);
        g.like->setEnabled(edit);
        g.none->setEnabled(edit);
        g.like->setChecked(true);
        // Has to follow setChecked(): if "none" was chosen before, checking "like" emits
        // toggled(true), which enables the combo even when edit is false.
        g.users->setEnabled(edit);
    }
    m_adminNote->setVisible(false);
}

void UserForm::setLinksEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_worker, m_labels[WorkerLabel], m_partner, m_webUser})
        w->setEnabled(enabled);
}

// Leaves the radio buttons and selections as they are, and likeOf() does not look at the enabled
// state, so it still returns the choice of a locked group.
void UserForm::lockGroups()
{
    for (LikeGroup& g : m_groups) {
        g.frame->setEnabled(false);
        g.like->setEnabled(false);
        g.none->setEnabled(false);
        g.users->setEnabled(false);
    }
    m_rights->setEnabled(false);
}

void UserForm::setPasswordEnabled(bool enabled)
{
    m_password->setEnabled(enabled);
    m_confirm->setEnabled(enabled);
    m_labels[ConfirmLabel]->setEnabled(enabled);
}

// Checking "none" unchecks "like", and the connected signal then disables that group's combo. The
// note is shown only with the least choice.
void UserForm::startGroups(bool leastChoice)
{
    for (LikeGroup& g : m_groups)
        (leastChoice ? g.none : g.like)->setChecked(true);
    m_adminNote->setVisible(leastChoice);
}

void UserForm::clearEntry()
{
    m_name->clear();
    m_password->clear();
    m_confirm->clear();
}

// Removes the first entries as well. addChoice() refills only the group combos, so worker and
// partner need their entries again before showLinks() can select one.
void UserForm::clearChoices()
{
    m_worker->clear();
    m_partner->clear();
    for (LikeGroup& g : m_groups)
        g.users->clear();
}

// The entry added first gets index 0, the one removeChoice() and resetChoices() go back to.
void UserForm::addChoice(const QString& name, int32_t id)
{
    for (LikeGroup& g : m_groups)
        g.users->addItem(name, id);
}

void UserForm::removeChoice(int32_t id)
{
    for (LikeGroup& g : m_groups) {
        const int i = g.users->findData(id);
        if (i >= 0)
            g.users->removeItem(i);
        // Resets the selection even in a combo that did not hold the ID.
        g.users->setCurrentIndex(0);
    }
}

void UserForm::resetChoices()
{
    for (LikeGroup& g : m_groups)
        g.users->setCurrentIndex(0);
}

void UserForm::chooseInGroups(const QString& name)
{
    for (LikeGroup& g : m_groups) {
        // findText() by default wants the whole text in the same case. A name that is not listed
        // leaves the selection alone, and the radio buttons are not changed in either case.
        const int i = g.users->findText(name);
        if (i >= 0)
            g.users->setCurrentIndex(i);
    }
}

// With "like" checked and the user of ID 7 selected it returns 7; with "none" checked it returns
// 0, though 7 stays selected. An empty combo also gives 0, since its current data is invalid.
int32_t UserForm::likeOf(Group group) const
{
    const LikeGroup& g = m_groups[group];
    return g.like->isChecked() ? g.users->currentData().toInt() : 0;
}

// Needs filled combos. An ID that is not in the list looks the same as no link, because both
// select the first entry.
void UserForm::showLinks(int32_t employee, int32_t partner, bool webUser)
{
    selectById(m_worker, employee);
    selectById(m_partner, partner);
    m_webUser->setChecked(webUser);
}

}  // namespace qel::admin
