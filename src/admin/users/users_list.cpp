/*
 * Keeps the users as rows of a tree whose first column also carries the ID and the enabled state
 * as item data. The status text is derived from that state, so setLanguage can write it anew
 * without asking the server.
 */
#include "admin/users/users_list.h"

#include "admin/shell/admin_texts.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeWidget>

namespace qel::admin {

namespace {

constexpr int kIdRole = Qt::UserRole;
constexpr int kEnabledRole = Qt::UserRole + 1;

QString statusText(bool enabled)
{
    return adminText(enabled ? admintext::Active : admintext::Disabled);
}

}  // namespace

UsersList::UsersList(QWidget* owner) : m_tree(new QTreeWidget(owner))
{
    m_tree->setObjectName(QStringLiteral("UsersListView"));
    m_tree->setRootIsDecorated(false);
    m_tree->setColumnCount(2);
    // With sorting off, rows stay as added until a header is clicked; the click sorts once,
    // ascending, and later rows go to the end.
    m_tree->setSortingEnabled(false);
    m_tree->header()->setSectionsClickable(true);
    m_tree->header()->setStretchLastSection(true);
    QTreeWidget* tree = m_tree;
    QObject::connect(m_tree->header(), &QHeaderView::sectionClicked, m_tree,
                     [tree](int column) { tree->sortItems(column, Qt::AscendingOrder); });
}

void UsersList::setLanguage()
{
    m_tree->setHeaderLabels({adminText(admintext::TabUsers), adminText(admintext::Status)});
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_tree->topLevelItem(i);
        item->setText(1, statusText(isEnabled(item)));
    }
}

void UsersList::addRow(const UserStore::User& user, bool enabled)
{
    // The tree as parent appends the row and owns it.
    auto* item = new QTreeWidgetItem(m_tree, {user.name, statusText(enabled)});
    item->setData(0, kIdRole, user.id);
    item->setData(0, kEnabledRole, enabled);
}

int32_t UsersList::selectedId() const
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    return item ? idOf(item) : 0;
}

// An unknown ID leaves the current row as it is. A match makes the tree signal the change, which
// the page mutes with its m_loading.
void UsersList::select(int32_t id)
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        if (idOf(m_tree->topLevelItem(i)) == id)
            m_tree->setCurrentItem(m_tree->topLevelItem(i));
}

int32_t UsersList::idOf(const QTreeWidgetItem* row)
{
    return row->data(0, kIdRole).toInt();
}

bool UsersList::isEnabled(const QTreeWidgetItem* row)
{
    return row->data(0, kEnabledRole).toBool();
}

void UsersList::showEnabled(QTreeWidgetItem* row, bool enabled)
{
    row->setData(0, kEnabledRole, enabled);
    row->setText(1, statusText(enabled));
}

}  // namespace qel::admin
