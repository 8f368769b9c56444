/*
 * Keeps rows as a forest stored twice: m_parent gives each row's parent, while m_children and
 * m_roots hold the siblings in order. build derives it from a flat list of levels, the move and
 * add methods edit it, and renumber turns it back into sort numbers and levels. Every edit must
 * change both stores together, because siblingsOf finds a row's list through its parent. The moves
 * leave the caller's levels as they are.
 */
#include "client/grid/gridtree.h"

#include <algorithm>
#include <array>

namespace qel::grid {

RowTree RowTree::build(const std::vector<int32_t>& levels)
{
    RowTree t;
    const int n = int(levels.size());
    t.m_parent.assign(std::size_t(n), -1);
    t.m_children.assign(std::size_t(n), {});
    // Each slot holds the latest row of its level on the open branch, or -1. Index 0 stays unused
    // because the loop below stops at 1.
    std::array<int, TrackedLevels + 1> slot;
    slot.fill(-1);
    for (int r = 0; r < n; ++r) {
        const int32_t level = levels[std::size_t(r)];
        int parent = -1;
        for (int l = TrackedLevels; l >= 1; --l) {
            // Clearing deeper slots closes the finished branches. Levels 1, 3, 2, 3 give the
            // parents -1, 0, 0, 2: row 1 skips the missing level 2, and row 3 goes under row 2. A
            // level above TrackedLevels finds a parent but takes no slot, so no later row goes
            // under it here.
            if (l > level) {
                slot[std::size_t(l)] = -1;
            } else if (l == level) {
                slot[std::size_t(l)] = r;
            } else if (slot[std::size_t(l)] >= 0) {
                parent = slot[std::size_t(l)];
                break;
            }
        }
        t.m_parent[std::size_t(r)] = parent;
        if (parent >= 0)
            t.m_children[std::size_t(parent)].push_back(r);
        else
            t.m_roots.push_back(r);
    }
    return t;
}

std::vector<int> RowTree::order() const
{
    std::vector<int> out;
    out.reserve(m_parent.size());
    // Depth first without recursion: a stack of sibling lists and positions.
    std::vector<std::pair<const std::vector<int>*, std::size_t>> stack{{&m_roots, 0}};
    while (!stack.empty()) {
        auto& [list, at] = stack.back();
        if (at >= list->size()) {
            stack.pop_back();
            continue;
        }
        // The position advances before the push below, which may reallocate the stack and leave
        // list and at dangling.
        const int row = (*list)[at++];
        out.push_back(row);
        if (!m_children[std::size_t(row)].empty())
            stack.push_back({&m_children[std::size_t(row)], 0});
    }
    return out;
}

// Runs from the root down to the row itself; a negative row gives an empty path.
std::vector<int> RowTree::path(int row) const
{
    std::vector<int> out;
    for (int r = row; r >= 0; r = m_parent[std::size_t(r)])
        out.push_back(r);
    std::reverse(out.begin(), out.end());
    return out;
}

std::vector<int>& RowTree::siblingsOf(int row)
{
    const int p = m_parent[std::size_t(row)];
    return p < 0 ? m_roots : m_children[std::size_t(p)];
}

// Leaves m_parent unchanged, so it must run before the parent is reassigned; the caller then
// inserts the row elsewhere. Its children move with it.
void RowTree::detach(int row)
{
    auto& list = siblingsOf(row);
    list.erase(std::find(list.begin(), list.end(), row));
}

namespace {

// The row a moved row of the level goes beside: the first of [first, last)
// not in `passed` at its level (a top row, level 0, also goes beside one of
// level 1); -1 when there is none. *crossed tells whether a row of a lower
// level stood before it.
template <typename It>
int rowBeside(It first, It last, int32_t level, const std::vector<int32_t>& levels, const std::vector<int>& passed,
              bool* crossed)
{
    *crossed = false;
    for (It it = first; it != last; ++it) {
        if (std::find(passed.begin(), passed.end(), *it) != passed.end())
            continue;
        const int32_t l = levels[std::size_t(*it)];
        if (l < level)
            *crossed = true;
        if (l == level || (l == 1 && level == 0))
            return *it;
    }
    return -1;
}

}  // namespace

bool RowTree::moveUp(int row, const std::vector<int32_t>& levels)
{
    const std::vector<int> rows = order();
    const auto here = std::find(rows.begin(), rows.end(), row);
    if (here == rows.end())
        return false;
    bool crossed = false;
    const int target =
        rowBeside(std::make_reverse_iterator(here), rows.rend(), levels[std::size_t(row)], levels, {}, &crossed);
    if (target < 0)
        return false;
    // Having crossed a lower level, the row enters another branch from below and goes after the
    // target; otherwise it goes before it. With A(1), B(2), C(1), D(2), moving D up crosses C and
    // puts D after B, under A.
    placeBeside(row, target, crossed);
    return true;
}

bool RowTree::moveDown(int row, const std::vector<int32_t>& levels)
{
    const std::vector<int> rows = order();
    const auto here = std::find(rows.begin(), rows.end(), row);
    if (here == rows.end())
        return false;
    // The rows of the moved row's own sub-tree are passed.
    RowTree own = *this;
    // With the row as its only root, the copy's order() lists just that sub-tree. A level 0 row
    // could otherwise be placed beside its own level 1 child and become its own ancestor.
    own.m_roots = {row};
    bool crossed = false;
    const int target = rowBeside(here + 1, rows.end(), levels[std::size_t(row)], levels, own.order(), &crossed);
    if (target < 0)
        return false;
    placeBeside(row, target, !crossed);
    return true;
}

void RowTree::placeBeside(int row, int target, bool after)
{
    detach(row);
    m_parent[std::size_t(row)] = m_parent[std::size_t(target)];
    auto& list = siblingsOf(target);
    // Searched only after the detach, since both rows may share this list and the erase shifts
    // positions.
    auto at = std::find(list.begin(), list.end(), target);
    list.insert(after ? at + 1 : at, row);
}

// The row becomes the next sibling of its former parent; siblings that followed it stay where they
// were. A root cannot move left.
bool RowTree::moveLeft(int row)
{
    const int p = m_parent[std::size_t(row)];
    if (p < 0)
        return false;
    detach(row);
    m_parent[std::size_t(row)] = m_parent[std::size_t(p)];
    auto& list = siblingsOf(p);
    list.insert(std::find(list.begin(), list.end(), p) + 1, row);
    return true;
}

bool RowTree::moveRight(int row)
{
    auto& list = siblingsOf(row);
    const auto at = std::find(list.begin(), list.end(), row);
    if (at == list.begin())
        return false;
    // Read before the erase, which invalidates the iterator. The row becomes the last child of
    // this sibling.
    const int previous = *(at - 1);
    list.erase(at);
    m_parent[std::size_t(row)] = previous;
    m_children[std::size_t(previous)].push_back(row);
    return true;
}

// New rows take the next free index, so existing row numbers stay valid. The parent must be an
// existing row.
int RowTree::addChild(int parent)
{
    const int row = size();
    m_parent.push_back(parent);
    m_children.emplace_back();
    m_children.at(std::size_t(parent)).push_back(row);
    return row;
}

int RowTree::addAfter(int row)
{
    const int added = size();
    const int parent = row >= 0 ? m_parent.at(std::size_t(row)) : -1;
    m_parent.push_back(parent);
    m_children.emplace_back();
    // Taken after m_children has grown, because growth can move the lists. For row -1 the search
    // finds nothing and the new row goes last among the roots.
    auto& list = parent < 0 ? m_roots : m_children[std::size_t(parent)];
    const auto at = std::find(list.begin(), list.end(), row);
    list.insert(at == list.end() ? at : at + 1, added);
    return added;
}

RowTree::Numbering RowTree::renumber(const std::vector<int32_t>& levels) const
{
    Numbering n;
    n.sortNo.assign(m_parent.size(), 0);
    n.level = levels;
    n.level.resize(m_parent.size(), 0);
    int32_t counter = 1;
    // Parents come before their children in this order, so a parent's level is already final when
    // read. Roots keep their given level: a child under a level 1 root becomes 2, even if it was
    // 3.
    for (int row : order()) {
        n.sortNo[std::size_t(row)] = counter++;
        const int p = m_parent[std::size_t(row)];
        if (p >= 0)
            n.level[std::size_t(row)] = n.level[std::size_t(p)] + 1;
    }
    return n;
}

std::vector<bool> RowTree::toggleGroup(int row, std::vector<bool> deleted) const
{
    deleted.resize(m_parent.size(), false);
    const bool restoring = deleted[std::size_t(row)];
    // Restoring also revives the unbroken run of deleted ancestors, so the row does not come back
    // under a deleted parent. Deleting leaves the ancestors alone.
    if (restoring)
        for (int p = m_parent[std::size_t(row)]; p >= 0 && deleted[std::size_t(p)]; p = m_parent[std::size_t(p)])
            deleted[std::size_t(p)] = false;
    std::vector<int> stack{row};
    while (!stack.empty()) {
        const int r = stack.back();
        stack.pop_back();
        // A row already in the new state keeps it, with its sub-tree.
        if (r != row && deleted[std::size_t(r)] != restoring)
            continue;
        deleted[std::size_t(r)] = !restoring;
        for (int c : m_children[std::size_t(r)])
            stack.push_back(c);
    }
    return deleted;
}

}  // namespace qel::grid
