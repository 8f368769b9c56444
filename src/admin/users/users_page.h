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
#include "admin/users/user_store.h"

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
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
    QTreeWidget* list() const { return m_list; }
    QLineEdit* nameBox() const { return m_name; }
    QLineEdit* passwordBox() const { return m_password; }
    QLineEdit* confirmBox() const { return m_confirm; }
    QComboBox* employeeBox() const { return m_worker; }
    QComboBox* partnerBox() const { return m_partner; }
    QCheckBox* webUserBox() const { return m_webUser; }
    QCheckBox* adminBox() const { return m_admin; }
    QCheckBox* sysAdminBox() const { return m_sysAdmin; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* changeButton() const { return m_change; }
    QPushButton* disableButton() const { return m_disable; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The like-user choices: 0 database access, 1 shortcuts, 2 options.
    QRadioButton* likeOption(int group) const;
    QRadioButton* noneOption(int group) const;
    QComboBox* likeList(int group) const;
    // The note shown while a new user's groups start at their least choice.
    QLabel* adminNote() const { return m_adminNote; }

protected:
    void load() override;
    void release() override;
    void showEvent(QShowEvent* event) override;

private:
    struct LikeGroup {
        QGroupBox* frame = nullptr;
        QRadioButton* like = nullptr;
        QRadioButton* none = nullptr;
        QComboBox* users = nullptr;
    };

    void build();
    void display(QTreeWidgetItem* item);
    void setEditMode(bool edit);
    void startNewUser();
    void startChange();
    void saveEntry();
    // Each saves the entry: nothing when saved, else the field at fault
    // (the refusal told).
    QWidget* saveNewUser(const QString& name);
    QWidget* saveChange(const QString& name);
    void closeEntry();
    void cancelEntry();
    void deleteUser();
    void toggleEnabled();
    void writeLink(const QString& column, const QVariant& value);
    void addListRow(const UserStore::User& user, bool enabled);
    QString statusText(bool enabled) const;
    bool canDisable(const QString& name) const;
    bool logonUser(const QString& name) const;
    int32_t selectedId() const;
    void tell(const QString& text, int32_t style);

    AdminDatabase& m_db;
    UserStore m_store;
    std::vector<UserStore::User> m_users;
    Mode m_mode = Mode::View;
    bool m_loading = false;
    bool m_wasSysAdmin = false;
    QString m_placeholder;

    QTreeWidget* m_list = nullptr;
    // The labels of the name, password, confirmation and employee boxes.
    enum Label { NameLabel, PasswordLabel, ConfirmLabel, WorkerLabel, LabelCount };
    std::array<QLabel*, LabelCount> m_labels{};
    QLineEdit* m_name = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirm = nullptr;
    QComboBox* m_worker = nullptr;
    QComboBox* m_partner = nullptr;
    QCheckBox* m_webUser = nullptr;
    QCheckBox* m_admin = nullptr;
    QCheckBox* m_sysAdmin = nullptr;
    QGroupBox* m_rights = nullptr;
    LikeGroup m_groups[3];
    QLabel* m_adminNote = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_change = nullptr;
    QPushButton* m_disable = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace qel::admin
