// What the object-rights page reads and writes through the data server of the
// open database: the rights rows (QELUrights) and the users with their
// privileges, read once per load and kept here; each write changes the one
// row a click is about (stored AND NOT mask) OR (shown AND mask), so bits of
// other controls stay, through the server's row access: the server refuses it
// to anyone but an administrator, writes the audit entry and brings the
// database server's own copy of the rights in step in the same transaction.
// The memory follows only a write that succeeded.
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace qel::admin {

class AdminDatabase;

class RightsStore {
public:
    struct Row {
        int32_t id = 0;
        int32_t user = 0;   // 0: all users
        QString category;
        QString object;
        uint32_t granted = 0;
        uint32_t denied = 0;
        uint32_t auditing = 0;
        QString condition;
        bool filterActive = false;
    };
    struct User {
        int32_t id = 0;
        QString name;
        uint32_t granted = 0;   // privileges
    };
    // The object a write is about: a user (0 for all users), a category and
    // an object name ("" for the category as a whole).
    struct Target {
        int32_t user = 0;
        QString category;
        QString object;
    };

    explicit RightsStore(AdminDatabase& db) : m_db(db) {}

    // Reads the rights rows and the users, both or neither; a failed read
    // raises qel::Error and leaves the store empty.
    void load();
    void clear();
    const std::vector<User>& users() const { return m_users; }
    const Row* row(const Target& t) const;
    const User* user(int32_t id) const;

    // The writes raise qel::Error with the server's reason and change nothing
    // then. Rights: a user's row gets Granted and Denied, the all-users row
    // Granted only.
    void writeRights(const Target& t, uint32_t mask, uint32_t granted, uint32_t denied);
    // Privileges: a user's QELUser.Granted, or the all-users "Privileges" row;
    // false when the user is not known (nothing written).
    bool writePrivileges(int32_t user, uint32_t mask, uint32_t granted);
    // Auditing: on the all-users row of the object.
    void writeAuditing(const QString& category, const QString& object, uint32_t mask, uint32_t audited);
    // The row filter of a user (the all-users row for 0): the text stored,
    // in force when the filter before it was (an empty text never is);
    // answers whether it is.
    bool saveFilter(const Target& t, const QString& condition);
    // Sets whether the stored filter is in force; false when the row is not there.
    bool setFilterActive(const Target& t, bool active);
    // The server checks a filter for an object type as it will apply it;
    // raises when it cannot be used.
    void checkFilter(const QString& objectType, const QString& condition, int32_t user) const;

    // The server reads rights and auditing anew.
    void resetAuditInfo() const;
    uint32_t rightsInForce(const Target& t, uint32_t mask) const;
    uint32_t auditingInForce(const QString& category, const QString& object, uint32_t mask) const;
    uint32_t privilegesInForce(int32_t user, uint32_t mask) const;

private:
    Row* findRow(const Target& t);
    // The row of the target, added with zeros when there is none yet; the
    // columns given are written.
    void writeRow(const Target& t, const QStringList& fields, const std::vector<Variant>& values,
                  const std::function<void(Row&)>& stored);

    AdminDatabase& m_db;
    std::vector<Row> m_rows;
    std::vector<User> m_users;
};

}  // namespace qel::admin
