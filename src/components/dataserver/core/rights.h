// What a user may do, from the rows of QELUrights (one per user or "all
// users", category and object) and the privilege bits of QELUser.
//
// Rights in force for a user on an object, bit by bit, from the most specific
// row that says something about the bit:
//   1. the user's row of the object: a Denied bit denies, a Granted bit grants;
//   2. the user's row of the category (object name ""): the same;
//   3. the all-users row of the object, then of the category: a Granted bit
//      grants (all-users rows carry no Denied bits).
// A bit no row mentions is not granted. Administrators have every right.
// Auditing in force is the Auditing bits of the all-users rows of the object
// and of its category. Privileges in force are the user's QELUser.Granted
// bits and those of the all-users Privileges row. The user's row filter is
// FCondition of the user's active row of the object, else of the all-users
// active row.
//
// The rows are read once and kept until reset() (named operation
// ResetAuditInfo and the rights writes of the server itself). A failure to
// read them denies: every answer is then 0 and reads fail.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace qel::ds {

class Session;

namespace right {
constexpr int32_t Read = 2;
constexpr int32_t Change = 4;
constexpr int32_t Add = 8;
constexpr int32_t Delete = 16;
constexpr int32_t Print = 128;
constexpr int32_t Certify = 256;
constexpr int32_t DealState = 512;
constexpr int32_t Book = 1024;
// Privileges (common actions)
constexpr int32_t ScreenDesign = 1;
constexpr int32_t ReportDesign = 2;
constexpr int32_t ChangeOptions = 4;
constexpr int32_t ChangeFilters = 8;   // writes every saved filter, not only his own
constexpr int32_t ReadLog = 16;        // reads every entry of the audit log, not only his own
}  // namespace right

// The part of the rights a write changed: whose (every user, or some) and
// on what (every object, or some: a category in upper case with an object
// name, case-folded, "" for the category as a whole). A database that keeps
// its own copy of the rights brings only that part in step.
struct RightsScope {
    bool allUsers = false;
    std::set<int32_t> users;
    bool allObjects = false;
    std::set<std::pair<QString, QString>> objects;

    static RightsScope everything()
    {
        RightsScope s;
        s.allUsers = s.allObjects = true;
        return s;
    }
    bool whole() const { return allUsers && allObjects; }
    void add(const RightsScope& other)
    {
        allUsers = allUsers || other.allUsers;
        allObjects = allObjects || other.allObjects;
        users.insert(other.users.begin(), other.users.end());
        objects.insert(other.objects.begin(), other.objects.end());
    }
    // Whether an object (its rights category and name) is in the scope.
    bool covers(const QString& category, const QString& object) const
    {
        if (allObjects)
            return true;
        const QString c = category.toUpper(), o = object.toCaseFolded();
        for (const auto& [sc, so] : objects)
            if (sc == c && (so.isEmpty() || so == o))
                return true;
        return false;
    }
};

struct RightsRow {
    std::optional<int32_t> user;   // empty: all users
    QString category;              // upper case
    QString object;                // case-folded; "" for the category
    int32_t granted = 0;
    int32_t denied = 0;
    int32_t auditing = 0;
    QString condition;
    bool active = false;
};

class Rights {
public:
    void reset();
    // Counts the resets: what was worked out from the rights (translations)
    // holds while it stays the same.
    uint64_t generation() const noexcept { return m_generation; }
    // Rows are loaded on first use through the loader; a user's privilege
    // bits (QELUser.Granted) through the reader, once per user.
    void setLoader(std::function<void(std::vector<RightsRow>&)> loader);
    void setPrivilegeReader(std::function<int32_t(int32_t user)> reader);

    int32_t rightsInForce(int32_t user, bool admin, const QString& category, const QString& object, int32_t mask);
    int32_t auditingInForce(const QString& category, const QString& object, int32_t mask);
    int32_t privilegesInForce(int32_t user, bool admin, int32_t mask);
    // The active row filter of the user on the object ("" for none); throws
    // PermissionDenied when the rights could not be read.
    QString rowFilter(int32_t user, const QString& category, const QString& object);

    bool loadFailed();

private:
    void ensure();
    const RightsRow* find(std::optional<int32_t> user, const QString& category, const QString& object) const;

    std::function<void(std::vector<RightsRow>&)> m_loader;
    std::function<int32_t(int32_t)> m_privilegeReader;
    bool m_loaded = false;
    bool m_failed = false;
    uint64_t m_generation = 0;
    std::vector<RightsRow> m_rows;
    QHash<QString, int> m_index;            // key -> position
    QHash<int32_t, int32_t> m_privileges;   // QELUser.Granted by user, as read
};

}  // namespace qel::ds
