// The grid's tree of rows: each row is a node, its parent the nearest
// preceding row of a smaller level (six levels are tracked: deeper rows hang
// under the nearest ancestor of level six or less; a level of 0 or less
// starts a new top-level group). The operations here work on the tree alone
// (moves, indent, outdent, deleting or restoring a group); renumbering gives
// every row its place in tree order (SortNo) and its level from the tree.
// Places and levels are 32-bit, so lists of any length renumber.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace qel::grid {

class RowTree {
public:
    static constexpr int TrackedLevels = 6;

    // The tree of rows given by their levels, in the rows' order.
    static RowTree build(const std::vector<int32_t>& levels);

    int size() const { return int(m_parent.size()); }
    int parent(int row) const { return m_parent.at(std::size_t(row)); }
    const std::vector<int>& children(int row) const { return m_children.at(std::size_t(row)); }
    const std::vector<int>& roots() const { return m_roots; }
    // The rows in tree order (depth first).
    std::vector<int> order() const;
    // The caption path of a row: its ancestors' keys and its own, joined by "#".
    std::vector<int> path(int row) const;

    // Moves a row (with its sub-tree) before the previous row of its level,
    // or after the next one (up: after it when a row of a smaller level lies
    // between, down: before it). levels are the rows' levels. False: nothing moved.
    bool moveUp(int row, const std::vector<int32_t>& levels);
    bool moveDown(int row, const std::vector<int32_t>& levels);
    // Outdent: the row becomes the next sibling of its parent.
    bool moveLeft(int row);
    // Indent: the row becomes the last child of its previous sibling.
    bool moveRight(int row);

    // A new row (numbered size() before the call, returned) as the last
    // child of parent, or as the next sibling of row (-1: the last top-level
    // row). The new row's level is the caller's to give.
    int addChild(int parent);
    int addAfter(int row);

    // SortNo (1, 2, 3, ...) and the level of every row: top-level rows keep
    // their own level, nested rows get their parent's level plus one.
    struct Numbering {
        std::vector<int32_t> sortNo;
        std::vector<int32_t> level;
    };
    Numbering renumber(const std::vector<int32_t>& levels) const;

    // Deleting or restoring the group of a row: the row's own deleted state
    // decides the direction; rows of the group already in the new state keep
    // it together with their sub-trees; restoring restores deleted ancestors
    // too. Returns the new deleted flags.
    std::vector<bool> toggleGroup(int row, std::vector<bool> deleted) const;

private:
    std::vector<int>& siblingsOf(int row);
    void detach(int row);
    // Makes row a sibling of target, right after or before it.
    void placeBeside(int row, int target, bool after);
    std::vector<int> m_parent;
    std::vector<std::vector<int>> m_children;
    std::vector<int> m_roots;
};

}  // namespace qel::grid
