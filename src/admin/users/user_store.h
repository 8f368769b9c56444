// What the users page reads and writes, through the data server of the open
// database: the users with their links, the employees and partners to link,
// the user administration's checks, and the changes of users, each one
// transaction (the user, the rows copied from like users, the audit entry),
// after which the server reads rights and auditing anew.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace qel::admin {

class AdminDatabase;

class UserStore {
public:
    struct User {
        int32_t id = 0;
        QString name;
        int32_t employee = 0;
        int32_t partner = 0;
        bool webUser = false;
    };
    // An entry of a choice list: the row's ID and its text.
    struct Entry {
        int32_t id = 0;
        QString text;
    };
    // A new user and whose rows he gets (0: the defaults for all users, no
    // shortcuts but the navigator root, no options).
    struct NewUser {
        QString name;
        QString password;
        bool admin = false;
        std::optional<bool> sysAdmin;   // set when the database keeps the flag
        int32_t rightsLike = 0;
        int32_t shortcutsLike = 0;
        int32_t optionsLike = 0;
    };
    // A change of a user: a new password when given, the flags.
    struct Change {
        QString name;
        std::optional<QString> password;
        bool admin = false;
        std::optional<bool> sysAdmin;
    };

    explicit UserStore(AdminDatabase& db) : m_db(db) {}

    std::vector<User> users() const;
    std::vector<Entry> employees() const;
    std::vector<Entry> partners() const;
    int32_t currentUserId() const;

    bool isAdmin(const QString& name) const;
    bool isSysAdmin(const QString& name) const;
    bool isEnabled(const QString& name) const;

    // The links written at once: "IsWebUser", "IDPartner" or "IDEREmployee".
    void setLink(int32_t userId, const QString& column, const QVariant& value);

    // Each raises qel::Error with the server's reason and leaves nothing
    // written when a step fails.
    int32_t addUser(const NewUser& user);
    void changeUser(const Change& change);
    void deleteUser(const QString& name);
    void setEnabled(const QString& name, bool enabled);

private:
    bool userCheck(const QString& operation, const QString& name) const;
    void userOperation(const QString& operation, const QString& name, std::optional<bool> flag = std::nullopt);
    void resetAuditInfo();

    AdminDatabase& m_db;
};

}  // namespace qel::admin
