// The grid's sub-command table: every name the hosts and scripts send is a
// row of it, found without regard to letter case; other names are none.
#include "client/grid/gridrequests.h"

#include <gtest/gtest.h>

namespace qel::grid {
namespace {

TEST(GridRequestsTest, EverySubCommandIsFoundInAnyLetterCase)
{
    const char* names[] = {
        "UnloadLinkForm", "ShowAsDocument", "cmdSelectRecordID", "cmdRefreshLayout", "getActiveCell", "setFilter",
        "setOrder", "listSetID", "SelectAllRecords", "listSelectRecords", "GetSelBookmarks", "setBookmark",
        "getBookmark", "cmdCloseGrid", "cmdReOpenGrid", "getFilterBySel", "getRowFilter", "getExRowFilter",
        "clearFilterBySel", "clearLastFilterBySel", "cmdClearSelection", "cmdCellUpdate", "cmdViewRefresh",
        "cmdViewRefreshAll", "setValueTexts", "SetBrowInfo", "setLanguage", "cmdGridDisable", "cmdGridEnable",
        "cmdSwapCache", "GetIQELUIObject",
    };
    for (const char* name : names) {
        const QString n = QString::fromLatin1(name);
        EXPECT_TRUE(GridRequests::knows(n)) << name;
        EXPECT_TRUE(GridRequests::knows(n.toUpper())) << name;
        EXPECT_TRUE(GridRequests::knows(n.toLower())) << name;
    }
}

TEST(GridRequestsTest, OtherNamesAreNoSubCommands)
{
    // Near names, the script properties and the grid's own commands are not sub-commands.
    for (const char* name : {"", "setFilte", "setFilter ", " setFilter", "cmdSelectRecordID_1", "Cells", "EditOnly",
                             "cmdViewTree", "icmdEditCopy", "noSuchCommand"})
        EXPECT_FALSE(GridRequests::knows(QString::fromLatin1(name))) << name;
}

}  // namespace
}  // namespace qel::grid
