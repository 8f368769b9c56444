// The object-rights page (tab 4): for the chosen user, or all users, and the
// chosen object of the tree (categories and their objects), the rights
// stored (Grant, and Deny for a user) beside those in force, the auditing of
// the object (stored on the all-users rows) and the user's row filter. The
// rights table is read once per load; per choice only what is in force is
// asked of the server.
#pragma once

#include "admin/shell/admin_page.h"

#include <QtCore/QString>

#include <vector>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qel::admin {

class AdminDatabase;
class PermissionList;
struct RightsCategory;

class RightsPage : public AdminPage {
    Q_OBJECT
public:
    explicit RightsPage(AdminDatabase& db, QWidget* parent = nullptr);

    void setLanguage() override;

    QTreeWidget* users() const { return m_users; }
    QTreeWidget* objects() const { return m_tree; }
    PermissionList* rights() const { return m_rights; }
    PermissionList* auditing() const { return m_audit; }
    QLineEdit* filterBox() const { return m_filter; }
    QCheckBox* filterActiveBox() const { return m_filterActive; }
    QString category() const { return m_category; }
    QString objectName() const { return m_object; }
    int32_t userId() const { return m_userId; }

protected:
    void load() override;
    void release() override;
    void userAdded(const QString& name, int32_t id) override;
    void userDeleted(const QString& name) override;

private:
    struct StoredRow {
        int32_t user = 0;   // 0: all users
        QString category;
        QString object;
        uint32_t granted = 0;
        uint32_t denied = 0;
        uint32_t auditing = 0;
        QString condition;
        bool filterActive = false;
    };
    struct UserRow {
        int32_t id = 0;
        QString name;
        uint32_t granted = 0;
    };

    void loadTree();
    void nodeChosen(QTreeWidgetItem* node);
    void userChosen();
    void setCategory(const RightsCategory& category);
    void showRights();
    void showPrivileges();
    void showAuditing();
    void showUserFilter();
    const StoredRow* stored(int32_t user) const;
    bool privileges() const;

    AdminDatabase& m_db;
    std::vector<StoredRow> m_rows;
    std::vector<UserRow> m_userRows;
    QString m_category;
    QString m_object;
    int32_t m_userId = 0;

    QTreeWidget* m_users = nullptr;
    QTreeWidget* m_tree = nullptr;
    QGroupBox* m_rightsFrame = nullptr;
    QGroupBox* m_auditFrame = nullptr;
    QGroupBox* m_filterFrame = nullptr;
    PermissionList* m_rights = nullptr;
    PermissionList* m_audit = nullptr;
    QLineEdit* m_filter = nullptr;
    QCheckBox* m_filterActive = nullptr;
    QPushButton* m_check = nullptr;
};

}  // namespace qel::admin
