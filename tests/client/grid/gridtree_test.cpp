// The tree of rows as pure functions: building it from levels, renumbering
// (SortNo and levels, beyond 16 bits), moves up, down, left and right, and
// deleting or restoring a group.
#include "client/grid/gridtree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qel::grid::RowTree;

// The tree as text: "0(1,2) 3(4)".
std::string shape(const RowTree& t)
{
    std::string out;
    const auto node = [&](auto&& self, int row) -> void {
        out += std::to_string(row);
        if (!t.children(row).empty()) {
            out += '(';
            for (std::size_t i = 0; i < t.children(row).size(); ++i) {
                if (i)
                    out += ',';
                self(self, t.children(row)[i]);
            }
            out += ')';
        }
    };
    for (std::size_t i = 0; i < t.roots().size(); ++i) {
        if (i)
            out += ' ';
        node(node, t.roots()[i]);
    }
    return out;
}

TEST(GridTree, BuildFromLevels)
{
    struct Case {
        std::vector<int32_t> levels;
        const char* expected;
    } cases[] = {
        {{1, 2, 2, 1, 3}, "0(1,2) 3(4)"},                 // a level 3 hangs under the level 1 row
        {{1, 2, 0, 2}, "0(1) 2 3"},                        // level 0 ends every open group
        {{1, 2, 3, 4, 5, 6, 8, 9}, "0(1(2(3(4(5(6,7))))))"},   // deeper than six: under the level 6 row
        {{2, 3, 1}, "0(1) 2"},                              // no ancestor: top level
        {{-1, 1, 2}, "0 1(2)"},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shape(RowTree::build(c.levels)), c.expected);
}

TEST(GridTree, RenumberGivesTreeOrderAndLevels)
{
    const std::vector<int32_t> levels{1, 2, 2, 1, 3, 0};
    RowTree t = RowTree::build(levels);
    ASSERT_TRUE(t.moveUp(3, levels));   // the second group before the first
    EXPECT_EQ(shape(t), "3(4) 0(1,2) 5");
    const RowTree::Numbering n = t.renumber(levels);
    EXPECT_EQ(n.sortNo, (std::vector<int32_t>{3, 4, 5, 1, 2, 6}));
    EXPECT_EQ(n.level, (std::vector<int32_t>{1, 2, 2, 1, 2, 0}));   // nested: the parent's level + 1

    // Places beyond 16 bits.
    std::vector<int32_t> flat(70000, 1);
    flat[1] = 2;
    const RowTree::Numbering big = RowTree::build(flat).renumber(flat);
    EXPECT_EQ(big.sortNo.back(), 70000);
    EXPECT_EQ(big.sortNo[40000], 40001);
}

TEST(GridTree, MovesTable)
{
    // 0 level 1 (1, 2 level 2 (3 level 3)), 4 level 1 (5 level 2), 6 level 1
    const std::vector<int32_t> levels{1, 2, 2, 3, 1, 2, 1};
    enum Op { Up, Down, Left, Right };
    struct Case {
        Op op;
        int row;
        bool moved;
        const char* expected;
    } cases[] = {
        {Up, 4, true, "4(5) 0(1,2(3)) 6"},        // before the previous sibling, with its sub-tree
        {Up, 5, true, "0(1,2(3),5) 4 6"},         // the first child of a group: the end of the previous group
        {Up, 0, false, "0(1,2(3)) 4(5) 6"},       // the first of its level
        {Up, 1, false, "0(1,2(3)) 4(5) 6"},
        {Down, 0, true, "4(5) 0(1,2(3)) 6"},
        {Down, 2, true, "0(1) 4(2(3),5) 6"},      // past the group's end: the next group's first child
        {Down, 6, false, "0(1,2(3)) 4(5) 6"},
        {Left, 2, true, "0(1) 2(3) 4(5) 6"},
        {Left, 0, false, "0(1,2(3)) 4(5) 6"},
        {Right, 4, true, "0(1,2(3),4(5)) 6"},     // the last child of the previous sibling
        {Right, 1, false, "0(1,2(3)) 4(5) 6"},    // the first child has no previous sibling
        {Right, 2, true, "0(1(2(3))) 4(5) 6"},
    };
    for (const Case& c : cases) {
        RowTree t = RowTree::build(levels);
        bool moved = false;
        switch (c.op) {
        case Up: moved = t.moveUp(c.row, levels); break;
        case Down: moved = t.moveDown(c.row, levels); break;
        case Left: moved = t.moveLeft(c.row); break;
        case Right: moved = t.moveRight(c.row); break;
        }
        EXPECT_EQ(moved, c.moved) << int(c.op) << " " << c.row;
        EXPECT_EQ(shape(t), c.expected) << int(c.op) << " " << c.row;
        EXPECT_EQ(t.order().size(), levels.size());
    }
}

TEST(GridTree, AddsTable)
{
    // 0 level 1 (1, 2 level 2 (3 level 3)), 4 level 1 (5 level 2), 6 level 0
    const std::vector<int32_t> levels{1, 2, 2, 3, 1, 2, 0};
    enum Op { Child, After };
    struct Case {
        Op op;
        int row;
        const char* expected;
        int32_t sortNo;   // the new row's place
        int32_t level;    // and its level after the renumbering
    } cases[] = {
        {Child, 0, "0(1,2(3),7) 4(5) 6", 5, 2},     // after the parent's last child and its sub-tree
        {Child, 3, "0(1,2(3(7))) 4(5) 6", 5, 4},
        {Child, 6, "0(1,2(3)) 4(5) 6(7)", 8, 1},     // under a level-0 row: its level + 1
        {After, 1, "0(1,7,2(3)) 4(5) 6", 3, 2},      // a sibling right after the row
        {After, 2, "0(1,2(3),7) 4(5) 6", 5, 2},      // after the row's sub-tree
        {After, 4, "0(1,2(3)) 4(5) 7 6", 7, 1},      // top level: the level given
        {After, -1, "0(1,2(3)) 4(5) 6 7", 8, 1},     // no row: the end
    };
    for (const Case& c : cases) {
        RowTree t = RowTree::build(levels);
        const int added = c.op == Child ? t.addChild(c.row) : t.addAfter(c.row);
        EXPECT_EQ(added, int(levels.size()));
        EXPECT_EQ(shape(t), c.expected) << int(c.op) << " " << c.row;
        std::vector<int32_t> withNew = levels;
        withNew.push_back(1);
        const RowTree::Numbering n = t.renumber(withNew);
        EXPECT_EQ(n.sortNo.back(), c.sortNo) << int(c.op) << " " << c.row;
        EXPECT_EQ(n.level.back(), c.level) << int(c.op) << " " << c.row;
        // The new row moves like any other.
        EXPECT_EQ(int(t.order().size()), t.size());
    }
}

TEST(GridTree, DeleteAndRestoreGroups)
{
    // 0(1,2(3)) 4
    const RowTree t = RowTree::build({1, 2, 2, 3, 1});
    using Flags = std::vector<bool>;
    // Deleting a group whose child is already deleted leaves that child as it is.
    EXPECT_EQ(t.toggleGroup(0, Flags{false, false, true, false, false}), (Flags{true, true, true, false, false}));
    // Restoring a row inside a deleted group restores its deleted ancestors, not its siblings.
    EXPECT_EQ(t.toggleGroup(3, Flags{true, true, true, true, false}), (Flags{false, true, false, false, false}));
    // Restoring a group: rows not deleted stay so, with their sub-trees.
    EXPECT_EQ(t.toggleGroup(0, Flags{true, true, false, true, false}), (Flags{false, false, false, true, false}));
    EXPECT_EQ(t.toggleGroup(4, Flags(5, false)), (Flags{false, false, false, false, true}));
}

}  // namespace
