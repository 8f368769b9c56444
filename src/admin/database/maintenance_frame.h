// The maintenance frame of the database page: Backup, Restore, Repair and
// Lock, each serving the open database. Backup and Restore open their
// dialogs, Repair runs the repair (its upgrade left out with -l u), Lock
// runs "Lock" or "Unlock" and its caption shows what a click does. The page
// tells the frame whether it is busy and how the restore opens the database
// again, and hears when the frame changed the database's state.
#pragma once

#include <QtWidgets/QGroupBox>

#include <functional>

class QPushButton;

namespace qel::admin {

class AdminDatabase;

class MaintenanceFrame : public QGroupBox {
    Q_OBJECT
public:
    // What the frame asks of its page.
    struct PageHooks {
        std::function<bool()> busy;  // an open, a new database or an import runs
        std::function<bool(const QString& entry)> reopen;  // opens the entry again, quietly
        std::function<void()> changed;  // the page shows the state anew
    };

    MaintenanceFrame(AdminDatabase& db, PageHooks hooks, QWidget* parent);

    void setLanguage();
    // Enabled with a database open; Restore and Repair not with limited access.
    void showState();
    // -l u: the repair does not upgrade.
    void setWithoutUpdates(bool without) { m_withoutUpdates = without; }

    QPushButton* backupButton() const { return m_backup; }
    QPushButton* restoreButton() const { return m_restore; }
    QPushButton* repairButton() const { return m_repair; }
    QPushButton* lockButton() const { return m_lock; }

private:
    void backup();
    void restore();
    void toggleLock();

    AdminDatabase& m_db;
    PageHooks m_hooks;
    bool m_withoutUpdates = false;
    QPushButton* m_backup = nullptr;
    QPushButton* m_restore = nullptr;
    QPushButton* m_repair = nullptr;
    QPushButton* m_lock = nullptr;
};

}  // namespace qel::admin
