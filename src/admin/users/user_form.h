// The edits of one user on the users page: name, password and its
// confirmation, the employee, the web user and his partner, the
// administrator flags, and for a new user the three groups (rights,
// shortcuts, options) he gets like another user or at their least choice.
// It makes and lays out its controls and sets what they show and what may
// be edited; the page decides when.
#pragma once

#include <QtCore/QString>

#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;
class QWidget;

namespace qel::admin {

class UserForm {
public:
    // The like-user groups.
    enum Group { Rights, Shortcuts, Options, GroupCount };
    struct LikeGroup {
        QGroupBox* frame = nullptr;
        QRadioButton* like = nullptr;
        QRadioButton* none = nullptr;
        QComboBox* users = nullptr;
    };

    // Makes the controls as children of the owner.
    explicit UserForm(QWidget* owner);

    // Puts the edits and the groups' frame into a column of the page.
    void addTo(QVBoxLayout* column) const;
    // The texts; the password's label reads "new password" in a change.
    void setLanguage(bool change);
    void showPasswordAsNew(bool change);

    // The view (nothing editable) or an entry: the groups each like a user,
    // the note hidden; the system administrator's flag editable where the
    // database keeps it.
    void setEditable(bool edit, bool sysAdminEditable);
    // The employee, partner and web-user links, locked during an entry.
    void setLinksEnabled(bool enabled);
    // A change keeps whose rights the user got: the groups are locked.
    void lockGroups();
    // A Windows login has no password of its own on a database server.
    void setPasswordEnabled(bool enabled);
    // A new user's groups each like the chosen user, or at their least
    // choice with the note that says why.
    void startGroups(bool leastChoice);
    void clearEntry();

    // The users the groups offer.
    void clearChoices();
    void addChoice(const QString& name, int32_t id);
    void removeChoice(int32_t id);
    void resetChoices();
    void chooseInGroups(const QString& name);
    // The user a group copies, 0 at its least choice.
    int32_t likeOf(Group group) const;

    // The links of a user shown (0: none).
    void showLinks(int32_t employee, int32_t partner, bool webUser);

    // The controls the page reads, connects and shows by name.
    QLineEdit* name() const { return m_name; }
    QLineEdit* password() const { return m_password; }
    QLineEdit* confirm() const { return m_confirm; }
    QComboBox* worker() const { return m_worker; }
    QComboBox* partner() const { return m_partner; }
    QCheckBox* webUser() const { return m_webUser; }
    QCheckBox* admin() const { return m_admin; }
    QCheckBox* sysAdmin() const { return m_sysAdmin; }
    QLabel* adminNote() const { return m_adminNote; }
    const LikeGroup& group(int g) const { return m_groups[g]; }

private:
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
    std::array<LikeGroup, GroupCount> m_groups{};
    QLabel* m_adminNote = nullptr;
};

}  // namespace qel::admin
