// The object-rights page (tab 4): for the chosen user, or all users, and the
// chosen object of the tree (categories and their objects), the rights
// stored (Grant, and Deny for a user) beside those in force, the auditing of
// the object (stored on the all-users rows) and the user's row filter. The
// rights table is read once per load; per choice only what is in force is
// asked of the server. A click in a box is stored at once (RightsStore);
// when the server refuses it the boxes show again what is stored. The row
// filter is stored by its button after the server checked it and stays in
// force or not as the filter before it; its active box puts it in force.
#pragma once

#include "admin/rights/rights_store.h"
#include "admin/shell/admin_page.h"

#include <QtCore/QString>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qel {
class Error;
}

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
    QGroupBox* auditFrame() const { return m_auditFrame; }
    QLineEdit* filterBox() const { return m_filter; }
    QCheckBox* filterActiveBox() const { return m_filterActive; }
    QPushButton* filterButton() const { return m_check; }
    QString category() const { return m_category; }
    QString objectName() const { return m_object; }
    int32_t userId() const { return m_userId; }

protected:
    void load() override;
    void release() override;
    void userAdded(const QString& name, int32_t id) override;
    void userDeleted(const QString& name) override;

private:
    void loadTree();
    void addUserItem(const QString& name, int32_t id);
    void nodeChosen(QTreeWidgetItem* node);
    void userChosen();
    void setCategory(const RightsCategory& category);
    void showRights();
    void showPrivileges();
    void showAuditing();
    void showUserFilter();
    // The writes of the boxes and the filter controls.
    void rightsClicked();
    void savePrivileges();
    void auditingClicked();
    void filterEdited();
    void filterSaveClicked();
    void filterActiveClicked();
    // Runs a write of the boxes (false: the server declined it) and makes the
    // server's note of what is audited again. A refused or declined write
    // shows what is stored again (showStored), a refused one after telling why.
    bool stored(const std::function<bool()>& write, void (RightsPage::*showStored)());
    void showFilterControls(const struct FilterControls& controls);
    // A refused filter or write of the filter: a beep and the reason.
    void tellRefused(const QString& reason);
    void resetAuditInfo();
    // A read of the rights failed: the user is told why.
    void tellUnread(const Error& e);
    RightsStore::Target target() const { return {m_userId, m_category, m_object}; }
    bool privileges() const;

    AdminDatabase& m_db;
    RightsStore m_store;
    QString m_category;
    QString m_object;
    int32_t m_userId = 0;
    // The filter as stored, and whether the filter controls are being
    // filled from it (their handlers do nothing then).
    QString m_savedFilter;
    bool m_savedFilterActive = false;
    bool m_filterLoading = false;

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
