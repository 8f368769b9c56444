// Numbering and placing of the folder records over rows in memory: the
// user's order, new folders, hidden kinds, hidden parents, the default root.
#include "client/navigator/folderdata.h"

#include "support/qstring_print.h"

#include <gtest/gtest.h>

using namespace qel::nav;

namespace {

// The static counter gives each row an id of its own, from 101 upward and running on across tests,
// so expected values should use folder ids and not row ids.
RightsRow rights(int32_t folder, std::optional<int> sortNo, FolderRights r = FolderRights::all())
{
    static int32_t rowId = 100;
    return RightsRow{++rowId, folder, r, sortNo};
}

// The same name goes in as English and Estonian, with no other language filled. It passes through
// QLatin1String, so names given here should be plain ASCII.
FolderRow folder(int32_t id, int32_t parent, const char* name, std::optional<int> type = 0,
                 const char* index = "")
{
    FolderRow row;
    row.id = id;
    row.parentId = parent;
    row.type = type;
    row.qelIndex = QLatin1String(index);
    row.names[lang::English] = QLatin1String(name);
    row.names[lang::Estonian] = QLatin1String(name);
    return row;
}

// The result lists only the rows that get a number, as pairs of zero-based position and number.
// With 0, 0, 3, 5 the last number is 5, so positions 0 and 1 get 6 and 7; with nothing placed,
// counting starts at 1. An empty first number stops the numbering altogether, even for a zero
// after it.
TEST(NavNumbering, UnplacedRowsGetNumbersAfterTheLast)
{
    struct Case {
        const char* what;
        std::vector<std::optional<int>> sortNos;
        std::vector<std::pair<size_t, int>> numbers;
    };
    const Case cases[] = {
        {"two new rows before 3 and 5", {0, 0, 3, 5}, {{0, 6}, {1, 7}}},
        {"all new", {0, 0}, {{0, 1}, {1, 2}}},
        {"none new", {1, 2}, {}},
        {"an empty first number starts none", {std::nullopt, 0, 4}, {}},
        {"no rows", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<RightsRow> rows;
        for (size_t i = 0; i < c.sortNos.size(); ++i)
            rows.push_back(rights(int32_t(i + 1), c.sortNos[i]));
        EXPECT_EQ(numberRightsRows(rows), c.numbers) << c.what;
    }
}

// The tree as "parent>key" lines in the order the nodes are added.
QStringList nodesOf(const ServerTree& t)
{
    // The parent key is part of each line, so a node under the wrong parent fails the comparison
    // as surely as one out of order.
    QStringList out;
    for (const PlacedNode& n : t.nodes)
        out << n.parentKey + QLatin1Char('>') + n.record->Key;
    return out;
}

// Shows the order of the records themselves, which can differ from that of the nodes and includes
// records that have no node.
QStringList orderOf(const TreeObjects& folders)
{
    QStringList out;
    for (const auto& [key, record] : folders.items())
        out << key;
    return out;
}

TEST(NavPlacing, SiblingsFollowTheUsersOrderAndHiddenFoldersHideTheirSubFolders)
{
    // Keys are built as _folder_server, so _3_1 is folder 3 on server 1, and the top level hangs
    // under "root" plus the server number.
    const std::vector<FolderRow> table = {
        folder(1, 0, "Sales"), folder(2, 0, "Stock"), folder(3, 1, "Orders"),
        folder(4, 0, "Hidden", 1), folder(5, 4, "Below hidden"), folder(6, 0, "No kind", std::nullopt),
        folder(7, 0, "Not his")};
    // No right on 7; 4 and 6 hidden by their kind; 5 under a hidden folder.
    const std::vector<RightsRow> rows = {rights(0, 1), rights(2, 2), rights(3, 3), rights(1, 4),
                                         rights(4, 5), rights(5, 6), rights(6, 7)};
    TreeObjects folders;
    const ServerTree t = placeFolders(folders, 1, rows, table, QStringLiteral("QEL (demo)"));
    EXPECT_FALSE(t.defaultRoot);
    // The row of folder 3 comes before that of its parent 1, yet its node follows the parent's: a
    // node is added only once its parent is there.
    EXPECT_EQ(nodesOf(t), (QStringList{"root1>_2_1", "root1>_1_1", "_1_1>_3_1"}));
    // Records exist for every row of his, shown or not.
    EXPECT_EQ(orderOf(folders), (QStringList{"_0_1", "_2_1", "_3_1", "_1_1", "_4_1", "_5_1", "_6_1"}));
    EXPECT_EQ(t.root, folders.Item(QStringLiteral("_0_1")));
    EXPECT_EQ(t.root->LanguageText(lang::Latvian), QStringLiteral("QEL (demo)"));
}

TEST(NavPlacing, NewFoldersLandAfterTheLastPlacedFolderBeforeThem)
{
    // Depth first: 1, 3 (in 1), 4 (in 1), 2. Placed: root, 2, 3. New: 4, 1.
    const std::vector<FolderRow> table = {folder(1, 0, "A"), folder(2, 0, "B"), folder(3, 1, "A1"),
                                          folder(4, 1, "A2")};
    // Folder 4 has an empty number and folder 1 a zero; both count as new. They stand first in the
    // rows, so the expected order cannot come from simply keeping the rows as given.
    const std::vector<RightsRow> rows = {rights(4, std::nullopt), rights(1, 0), rights(0, 1), rights(2, 2),
                                         rights(3, 3)};
    TreeObjects folders;
    const ServerTree t = placeFolders(folders, 1, rows, table, QStringLiteral("QEL (x)"));
    // 1 comes after 2, the last placed top-level folder; 4 after 3.
    EXPECT_EQ(orderOf(folders), (QStringList{"_0_1", "_2_1", "_1_1", "_3_1", "_4_1"}));
    EXPECT_EQ(nodesOf(t), (QStringList{"root1>_2_1", "root1>_1_1", "_1_1>_3_1", "_1_1>_4_1"}));
}

TEST(NavPlacing, AUserWithoutATopLevelRowGetsADefaultRootWithoutRights)
{
    const std::vector<FolderRow> table = {folder(1, 0, "Registers", 0, "QELRegisters"), folder(2, 0, "Sales")};
    // There is no row for folder 0, the top level, which is what calls for the default root.
    // Folder 2 is still unplaced.
    const std::vector<RightsRow> rows = {rights(2, 0), rights(1, 1)};
    TreeObjects folders;
    const ServerTree t = placeFolders(folders, 3, rows, table, QStringLiteral("QEL (demo)"));
    // Fatal on failure, since the root is dereferenced below.
    ASSERT_TRUE(t.root);
    EXPECT_TRUE(t.defaultRoot);
    EXPECT_EQ(t.root->Key, QStringLiteral("_0_3"));
    EXPECT_EQ(t.root->rights, FolderRights{});
    // The unplaced folder still finds its place after the placed ones.
    EXPECT_EQ(nodesOf(t), (QStringList{"root3>_1_3", "root3>_2_3"}));
    // The index makes the difference: folder 1 has "QELRegisters", folder 2 has none. The name
    // without an index is also upper-cased, "Sales" to "SALES".
    EXPECT_FALSE(folders.Item(QStringLiteral("_1_3"))->NotQELNode);
    EXPECT_TRUE(folders.Item(QStringLiteral("_2_3"))->NotQELNode);
    EXPECT_EQ(folders.Item(QStringLiteral("_2_3"))->LanguageText(lang::English), QStringLiteral("SALES"));
}

TEST(NavPlacing, TwoServersWithTheSameFolderIdsKeepTheirOwnRecords)
{
    const std::vector<FolderRow> first = {folder(1, 0, "First")};
    const std::vector<FolderRow> second = {folder(1, 0, "Second")};
    // Both servers fill this one collection. The server number in the key keeps folder 1 of each
    // apart, as _1_1 and _1_2.
    TreeObjects folders;
    placeFolders(folders, 1, {rights(0, 1), rights(1, 2, FolderRights{})}, first, QStringLiteral("QEL (one)"));
    const ServerTree t = placeFolders(folders, 2, {rights(0, 1), rights(1, 2)}, second, QStringLiteral("QEL (two)"));
    // The returned tree holds just the nodes of its own call, though the collection now has the
    // records of both servers.
    EXPECT_EQ(nodesOf(t), (QStringList{"root2>_1_2"}));
    EXPECT_EQ(folders.Item(QStringLiteral("_1_1"))->LanguageText(lang::English), QStringLiteral("FIRST"));
    EXPECT_EQ(folders.Item(QStringLiteral("_1_2"))->LanguageText(lang::English), QStringLiteral("SECOND"));
    // The first server gave empty rights and the second the full default, so a record shared or
    // overwritten by the second call would show here.
    EXPECT_FALSE(folders.Item(QStringLiteral("_1_1"))->rights.createFolder);
    EXPECT_TRUE(folders.Item(QStringLiteral("_1_2"))->rights.createFolder);
}

TEST(NavPlacing, FinnishNamesFallBackToEstonianWhenTheTableHasNone)
{
    FolderRow row = folder(1, 0, "x", 0, "QELSales");
    // Replaces the whole map, dropping the "x" that folder() put in, so that Finnish is truly
    // absent.
    row.names = {{lang::English, QStringLiteral("Sales")}, {lang::Estonian, QStringLiteral("Müük")}};
    TreeObject r;
    fillRecord(r, row);
    EXPECT_EQ(r.LanguageText(lang::Finnish), QStringLiteral("Müük"));
    row.names[lang::Finnish] = QStringLiteral("Myynti");
    // The same record is filled again, so the Estonian text taken as a substitute must give way to
    // the real Finnish name.
    fillRecord(r, row);
    EXPECT_EQ(r.LanguageText(lang::Finnish), QStringLiteral("Myynti"));
}

}  // namespace
