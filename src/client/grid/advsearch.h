// Advanced search: what a grid hands the search subsystem's advanced search
// dialog when it looks up a record for a link cell into the article
// register, and what it takes back. The search subsystem installs the
// dialog in advancedSearchDialog(); while none is installed (or the user
// option "AdvancedSearch" of the register is off) the grid's look-up is the
// quick find.
#pragma once

#include "components/dataserver/cache/record_cache.h"
#include "platform/variant.h"

#include <QtCore/QString>

#include <functional>
#include <optional>

namespace qel::grid {

struct AdvancedSearchRequest {
    QString caption;        // the cell's field path as the user reads it, ": " and "Find"
    QString fieldName;      // the field searched first and shown first (the path's last part)
    QString fieldsList;     // the fields offered, separated by ","; "": the field alone
    QString filter;         // the base condition of the rows; "": none
    ds::CachePtr rows;      // the register searched: the link column's look-up rows
    bool detailed = false;  // the detailed mode, as the user left it the last time
    ds::CachePtr groups;    // the register's groups ("Code" and "ID"); none: no group row
    // The group the row stands in; nullopt when the row keeps none (the
    // dialog keeps the group chosen last).
    std::optional<int32_t> groupId;
    QString searchText;     // text the user already typed (the first row's text)
};

struct AdvancedSearchAnswer {
    bool canceled = true;
    Variant id;             // the chosen record's ID (0: none)
    int32_t groupId = 0;    // the group chosen in the group row (0: none)
    bool detailed = false;  // the mode the user left the dialog in
};

using AdvancedSearchDialog = std::function<AdvancedSearchAnswer(const AdvancedSearchRequest&)>;

// The installed dialog (empty: none).
inline AdvancedSearchDialog& advancedSearchDialog()
{
    static AdvancedSearchDialog dialog;
    return dialog;
}

}  // namespace qel::grid
