// The connected-users page (tab 8): the users whose session mark is set and,
// on a database server, the server's sessions on this database (marked
// " (SQL)"). Deactivate asks, then clears the chosen user's mark; server
// sessions are only shown. Refresh reads the list again.
#pragma once

#include "admin/shell/admin_page.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qel::admin {

class AdminDatabase;

class ActiveUsersPage : public AdminPage {
    Q_OBJECT
public:
    explicit ActiveUsersPage(AdminDatabase& db, QWidget* parent = nullptr);

    void setLanguage() override;
    QTreeWidget* list() const { return m_list; }
    QPushButton* deactivateButton() const { return m_deactivate; }
    QPushButton* refreshButton() const { return m_refresh; }

    // Reads the list anew.
    void fill();

protected:
    void load() override { fill(); }

private:
    void chosen(QTreeWidgetItem* item);
    void deactivate();

    AdminDatabase& m_db;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_deactivate = nullptr;
    QPushButton* m_refresh = nullptr;
};

}  // namespace qel::admin
