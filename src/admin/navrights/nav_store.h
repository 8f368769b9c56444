// What the navigator-rights page reads and writes through the data server of
// the open database: the users, the folders, the shortcuts and the rights
// rows of every user (QELUTrees, one record cache). Each change is one
// transaction with its audit entries (one per row written): a folder given
// to a user with every folder below it and the ancestors he lacks, a folder
// taken with every folder below it, one right of one row. A change that
// fails leaves every row as it was and raises the server's reason.
#pragma once

#include "admin/navrights/nav_model.h"

#include <QtCore/QString>

#include <functional>
#include <memory>
#include <vector>

namespace qel::ds {
class QELObjCache;
}

namespace qel::admin {

class AdminDatabase;

namespace nav {

class NavRightsStore {
public:
    struct User {
        int32_t id = 0;
        QString name;
    };

    explicit NavRightsStore(AdminDatabase& db);
    ~NavRightsStore();

    // Reads the users, the folders, the shortcuts and the rights rows.
    void load();
    // Reads the users and the rights rows again (a user was added or deleted).
    void reloadUsers();
    // Lets go of the record cache.
    void release();

    const std::vector<User>& users() const { return m_users; }
    const FolderTree& folders() const { return m_folders; }
    const std::vector<ShortcutRow>& shortcuts() const { return m_shortcuts; }
    const QHash<int32_t, ShortcutRow>& shortcutsById() const { return m_shortcutsById; }
    const std::vector<RightsRow>& rights() const { return m_rights; }
    UserRows rowsOf(int32_t user) const { return UserRows(m_rights, user); }

    // Gives the user the folder, every folder below it and every ancestor:
    // a row for each that has none, with the table's default rights; rows
    // there keep theirs. The top-level row is not touched.
    void grant(int32_t user, int32_t folder);
    // Takes the folder and every folder below it from the user.
    void revoke(int32_t user, int32_t folder);
    // One right of the user's row of the folder (0: the top level); false,
    // and nothing written, when he has no row there.
    bool setRight(int32_t user, int32_t folder, Right right, bool on);

private:
    void readRights();
    // Runs the writes in one transaction with the audit entries of the rows
    // written, described by the user's name; the rows read again on failure.
    void change(int32_t user, const std::function<void(ds::QELObjCache&)>& writes);
    void moveTo(ds::QELObjCache& cache, int32_t rowId);
    QString userName(int32_t user) const;

    AdminDatabase& m_db;
    std::shared_ptr<ds::QELObjCache> m_cache;
    std::vector<User> m_users;
    FolderTree m_folders;
    std::vector<ShortcutRow> m_shortcuts;
    QHash<int32_t, ShortcutRow> m_shortcutsById;
    std::vector<RightsRow> m_rights;
};

}  // namespace nav
}  // namespace qel::admin
