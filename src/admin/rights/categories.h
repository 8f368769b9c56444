// The ten categories of rights as the object-rights page shows them: the
// key the rights table keeps, the tree caption, the rights bits with their
// captions, whether auditing and a row filter apply, and where the objects of
// the booking and wages categories come from.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qel::admin {

struct RightCaption {
    uint32_t bit = 0;
    int text = 0;   // admintext id
};

struct RightsCategory {
    std::string_view key;
    int caption = 0;
    uint32_t mask = 0;
    std::array<RightCaption, 7> rights{};
    bool audited = false;
    bool filtered = false;
    std::string_view rowsTable;   // the table whose rows are the objects ("" for object types)
    std::string_view keySuffix;   // appended to a row's ID to make its object key
};

namespace rightcat {

inline constexpr RightCaption kRead{2, 348};
inline constexpr RightCaption kChange{4, 349};
inline constexpr RightCaption kAdd{8, 350};
inline constexpr RightCaption kDelete{16, 351};

inline constexpr std::array<RightsCategory, 10> kCategories{{
    {"DOCUMENT", 332, 1822, {kRead, kChange, kAdd, kDelete, {256, 352}, {512, 355}, {1024, 356}}, true, true, "", ""},
    {"REGISTER", 334, 30, {kRead, kChange, kAdd, kDelete}, true, true, "", ""},
    {"REPORT", 333, 30, {kRead, kChange, kAdd, kDelete}, true, true, "", ""},
    {"XTABLES", 335, 30, {kRead, kChange, kAdd, kDelete}, true, true, "", ""},
    {"BREPORTS", 336, 2, {kRead}, false, false, "BQSTATEMENT", "_R"},
    {"BQUERIES", 337, 2, {kRead}, false, false, "BQLIST", "_Q"},
    {"WREPORTS", 338, 2, {kRead}, false, false, "WQSTATEMENT", "_WR"},
    {"WQUERIES", 339, 2, {kRead}, false, false, "WQLIST", "_WQ"},
    {"BBUDGETS", 340, 2, {kRead}, false, false, "BQBUDGET", "_BB"},
    {"PRIVILEGES", 341, 7, {{{1, 357}, {2, 358}, {4, 359}}}, false, false, "", ""},
}};

inline constexpr std::string_view kPrivileges = "PRIVILEGES";

// Auditing: the same four actions for every audited category.
inline constexpr uint32_t kAuditMask = 156;
inline constexpr std::array<RightCaption, 4> kAuditRights{{kChange, kAdd, {128, 354}, kDelete}};

}  // namespace rightcat

// The category of a key (without regard to case), nullptr when none.
const RightsCategory* categoryOf(std::string_view key);

// Where an object type goes in the tree: its category key, or "" when it is
// not offered. Flags are those of the server's ObjectTypes (a missing one is
// False).
struct TypeFlags {
    bool system = false;
    bool canAdminister = false;
    bool document = false;
    bool report = false;
    bool registerTable = false;
};
std::string_view categoryOfType(std::string_view name, const TypeFlags& flags);

}  // namespace qel::admin
