// The navigator-rights page (tab 3): for one user at a time, the navigator
// as a tree (the root, the folders and, when asked, the shortcuts), each
// node's icon telling whether the user sees it, and eight boxes: the whole
// tree or only the user's folders, shortcuts shown, the user's access to the
// chosen folder and his five folder rights there. A click on Access gives or
// takes the folder with its whole sub-tree (giving also its ancestors), a
// click on a right sets it; each is written at once, in one transaction.
#pragma once

#include "admin/navrights/nav_model.h"
#include "admin/navrights/nav_store.h"
#include "admin/shell/admin_page.h"

#include <QtCore/QHash>

#include <array>
#include <optional>

class QCheckBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace qel {
class Error;
}

namespace qel::admin {

class AdminDatabase;

class NavRightsPage : public AdminPage {
    Q_OBJECT
public:
    explicit NavRightsPage(AdminDatabase& db, QWidget* parent = nullptr);
    ~NavRightsPage() override;

    void setLanguage() override;

    QTreeWidget* users() const { return m_users; }
    QTreeWidget* tree() const { return m_tree; }
    QCheckBox* showTreeBox() const { return m_showTree; }
    QCheckBox* showShortcutsBox() const { return m_showShortcuts; }
    QCheckBox* accessBox() const { return m_access; }
    QCheckBox* rightBox(nav::Right right) const { return m_rights[std::size_t(right)]; }
    // The tree's node of a key (null when the tree has none).
    QTreeWidgetItem* node(const QString& key) const;
    static QString keyOf(const QTreeWidgetItem* node);
    // The user whose rights are shown.
    std::optional<int32_t> currentUser() const { return m_currentUser; }
    // The state of a node for the current user (null before it was read).
    const nav::NodeInfo* state(const QString& key) const;

protected:
    void load() override;
    void release() override;
    void userAdded(const QString& name, int32_t id) override;
    void userDeleted(const QString& name) override;

private:
    void buildTree();
    void userChosen();
    nav::NodeInfos& currentInfos();
    // Reads a node's state into its record and sets its icons; a node inside
    // a collapsed folder only when forced.
    void showState(QTreeWidgetItem* node, bool force);
    void showState(QTreeWidgetItem* node, bool force, const nav::UserRows& rows);
    void showAllStates();
    void showBoxes();
    void accessClicked(bool granted);
    void rightClicked(nav::Right right, bool on);
    void tell(int text, const Error& e);

    AdminDatabase& m_db;
    nav::NavRightsStore m_store;
    QHash<int32_t, nav::NodeInfos> m_infos;
    std::optional<int32_t> m_currentUser;
    bool m_loading = false;

    QTreeWidget* m_users = nullptr;
    QTreeWidget* m_tree = nullptr;
    QCheckBox* m_showTree = nullptr;
    QCheckBox* m_showShortcuts = nullptr;
    QCheckBox* m_access = nullptr;
    std::array<QCheckBox*, std::size(nav::kRights)> m_rights{};
};

}  // namespace qel::admin
