// The list of the users page: a row per user, his name and status (active
// or disabled), sorted by the column whose header is clicked. Each row
// keeps the user's ID and whether he is enabled.
#pragma once

#include "admin/users/user_store.h"

#include <cstdint>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace qel::admin {

class UsersList {
public:
    // Makes the list as a child of the owner.
    explicit UsersList(QWidget* owner);

    QTreeWidget* tree() const { return m_tree; }
    // The column titles and every row's status.
    void setLanguage();
    void addRow(const UserStore::User& user, bool enabled);
    // The ID of the current row, 0 without one.
    int32_t selectedId() const;
    // Makes the row of the ID the current one.
    void select(int32_t id);

    static int32_t idOf(const QTreeWidgetItem* row);
    static bool isEnabled(const QTreeWidgetItem* row);
    static void showEnabled(QTreeWidgetItem* row, bool enabled);

private:
    QTreeWidget* m_tree = nullptr;
};

}  // namespace qel::admin
