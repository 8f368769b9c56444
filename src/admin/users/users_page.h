// The users page (tab 2): the users of the open database with their status;
// for the chosen one the linked employee, the web user's partner and the
// administrator flags. The employee, partner and web-user links are written
// the moment they change. "Add User" and "Change..." open an entry (name,
// password twice, flags, and for a new user whose rights, shortcuts and
// options he gets) that OK saves and Cancel leaves; while it is open the
// tab strip and the list are locked. A new user copies the rights,
// shortcuts and options of the user chosen in the list, unless that one is
// an administrator: then each group starts at its least choice, and a note
// says why (an administrator's rights are never given by default).
// Refusals are told, change nothing and keep the entry open with what was
// typed, the focus on the field at fault; the list follows only what was
// saved.
#pragma once

#include "admin/shell/admin_page.h"
#include "admin/users/user_buttons.h"
#include "admin/users/user_form.h"
#include "admin/users/user_store.h"
#include "admin/users/users_list.h"

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qel::admin {

class AdminDatabase;

class UsersPage : public AdminPage {
    Q_OBJECT
public:
    explicit UsersPage(AdminDatabase& db, QWidget* parent = nullptr);
    ~UsersPage() override;

    void setLanguage() override;

    // The entry modes.
    enum class Mode { View, NewUser, Change };
    Mode mode() const { return m_mode; }

    // The controls, by the names the page gives them (tests reach them by name too).
    QTreeWidget* list() const { return m_list.tree(); }
    QLineEdit* nameBox() const { return m_form.name(); }
    QLineEdit* passwordBox() const { return m_form.password(); }
    QLineEdit* confirmBox() const { return m_form.confirm(); }
    QComboBox* employeeBox() const { return m_form.worker(); }
    QComboBox* partnerBox() const { return m_form.partner(); }
    QCheckBox* webUserBox() const { return m_form.webUser(); }
    QCheckBox* adminBox() const { return m_form.admin(); }
    QCheckBox* sysAdminBox() const { return m_form.sysAdmin(); }
    QPushButton* addButton() const { return m_buttons.add(); }
    QPushButton* deleteButton() const { return m_buttons.remove(); }
    QPushButton* changeButton() const { return m_buttons.change(); }
    QPushButton* disableButton() const { return m_buttons.disable(); }
    QPushButton* okButton() const { return m_buttons.ok(); }
    QPushButton* cancelButton() const { return m_buttons.cancel(); }
    // The like-user choices: 0 database access, 1 shortcuts, 2 options.
    QRadioButton* likeOption(int group) const { return m_form.group(group).like; }
    QRadioButton* noneOption(int group) const { return m_form.group(group).none; }
    QComboBox* likeList(int group) const { return m_form.group(group).users; }
    // The note shown while a new user's groups start at their least choice.
    QLabel* adminNote() const { return m_form.adminNote(); }

protected:
    void load() override;
    void release() override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void display(QTreeWidgetItem* item);
    void setEditMode(bool edit);
    // The buttons and the list while an entry is open (locked) or not.
    void lockForEntry(bool locked);
    void startNewUser();
    void startChange();
    void saveEntry();
    // Each saves the entry: nothing when saved, else the field at fault
    // (the refusal told).
    QWidget* saveNewUser(const QString& name);
    QWidget* saveChange(const QString& name);
    void closeEntry();
    void deleteUser();
    void toggleEnabled();
    void writeLink(const QString& column, const QVariant& value);
    bool canDisable(const QString& name) const;
    bool logonUser(const QString& name) const;
    bool fileAdmin() const;
    void tell(const QString& text, int32_t style);

    AdminDatabase& m_db;
    UserStore m_store;
    std::vector<UserStore::User> m_users;
    Mode m_mode = Mode::View;
    bool m_loading = false;
    bool m_wasSysAdmin = false;
    QString m_placeholder;
    UsersList m_list;
    UserForm m_form;
    UserButtons m_buttons;
};

}  // namespace qel::admin
