/*
 * Closes the gaps that wholly hidden features leave in a grid of cells by moving what lies below
 * them up. shuffle divides the grid into rectangular groups: features first, then the separator
 * row and the free space above groups, then the remaining blocks. The steps share the slots, whose
 * cover counts tell the later steps what is still free, so their order matters. placeGroups then
 * gives each group an upward shift, and cell and rows answer from the result while the packing is
 * in force, otherwise from the designed grid.
 */
#include "client/header/fieldpacking.h"

#include "components/layout/layoutobject.h"
#include "platform/error.h"

#include <algorithm>
#include <map>

namespace qel::header {

using layout::CellInfo;

CellGrid CellGrid::fromVariant(const Variant& array)
{
    if (!array.isArray() || array.kind() != Variant::Kind::Array)
        return {};
    const VariantArray& a = array.array();
    if (a.dimensions() != 2)
        return {};
    const int r0 = a.lbound(1), c0 = a.lbound(2);
    // The grid keeps the array's own indexes and starts at 0: bounds 1 to 3 give four rows, with
    // row 0 left unset. Negative indexes are skipped, and an element that is no CellInfo becomes a
    // null cell.
    CellGrid g(a.ubound(1) + 1, a.ubound(2) + 1);
    for (int r = std::max(0, r0); r <= a.ubound(1); ++r)
        for (int c = std::max(0, c0); c <= a.ubound(2); ++c)
            g.set(r, c, std::dynamic_pointer_cast<CellInfo>(layout::arrayObject(array, r, c)));
    return g;
}

Variant CellGrid::toVariant() const
{
    if (empty())
        return Variant();
    VariantArray a({{0, m_rows}, {0, m_cols}});
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_cols; ++c)
            a.at({r, c}) = at(r, c) ? Variant(ObjectPtr(at(r, c))) : Variant::nothing();
    return Variant(a);
}

// Widens the group's rectangle to take in the cell; -1 marks a bound not set yet. Cells (2,3) and
// (4,1) give rows 2 to 4 and columns 1 to 3. Hidden cells widen it too, but one visible cell is
// enough to make the whole group visible.
void FieldPacking::Group::addCell(int row, int col, bool hidden)
{
    if (r1 == -1 || row < r1)
        r1 = row;
    if (r2 == -1 || r2 < row)
        r2 = row;
    if (c1 == -1 || col < c1)
        c1 = col;
    if (c2 == -1 || c2 < col)
        c2 = col;
    if (!hidden)
        visible = true;
}

void FieldPacking::clear()
{
    m_groups.clear();
    m_order.clear();
    m_slots.clear();
    m_cells = CellGrid();
    m_needed = false;
    m_failed = false;
    m_packedRows = 0;
}

// Groups may overlap, so slots are counted, not flagged. A hidden group raises only covered: its
// slots are taken, yet they do not hold up groups moving up from below.
void FieldPacking::cover(const Group& g)
{
    for (int r = g.r1; r <= g.r2; ++r)
        for (int c = g.c1; c <= g.c2; ++c) {
            Slot& s = slot(r, c);
            ++s.covered;
            if (g.visible)
                ++s.coveredVisible;
        }
}

void FieldPacking::shuffle()
{
    m_groups.clear();
    m_order.clear();
    m_needed = false;
    m_failed = false;
    m_packedRows = 0;
    m_slots.assign(std::size_t(m_cells.rows() * m_cells.cols()), Slot{});
    if (m_cells.empty())
        return;
    try {
        featureGroups();
        // Without a wholly hidden feature there is no gap to close, so the remaining steps are
        // left out.
        if (!m_needed)
            return;
        spaceGroups();
        otherGroups();
        placeGroups();
    } catch (const Error&) {
        m_failed = true;   // marked failed: the caller keeps the cells where they were designed
    }
}

void FieldPacking::featureGroups()
{
    std::map<QString, std::size_t> byName;
    for (int r = 0; r < m_cells.rows(); ++r)
        for (int c = 0; c < m_cells.cols(); ++c) {
            const CellPtr cell = m_cells.at(r, c);
            if (!cell || cell->feature().isEmpty())
                continue;
            const QString name = cell->feature();
            // Feature names match regardless of case; the group keeps the first spelling met.
            // Cells without a feature are left to otherGroups.
            auto it = byName.find(name.toLower());
            if (it == byName.end()) {
                Group g;
                g.name = name;
                m_groups.push_back(g);
                it = byName.emplace(name.toLower(), m_groups.size() - 1).first;
            }
            m_groups[it->second].addCell(r, c, !cell->visible());
        }
    // Covering waits until the scan is over, because a rectangle can grow up to the last cell.
    for (const Group& g : m_groups) {
        cover(g);
        if (!g.visible)
            m_needed = true;
    }
}

void FieldPacking::spaceGroups()
{
    const int lastRow = m_cells.rows() - 1;
    if (m_rowSplit > lastRow)
        qel::raise(9);   // a separator row outside the layout: shown unpacked
    if (m_rowSplit > 0) {
        Group g;
        g.name = QStringLiteral("U_Splitter (space)");
        g.r1 = g.r2 = m_rowSplit;
        g.c1 = 0;
        g.c2 = m_cells.cols() - 1;
        g.visible = true;
        g.kind = 2;
        cover(g);
        m_groups.push_back(g);
    }
    // New groups are collected apart: adding to m_groups inside the loop could invalidate its
    // iterator, and covering them at once would change the free space seen by later groups.
    std::vector<Group> tops;
    for (const Group& g : m_groups) {
        int t = g.r1;
        // Climbs while the row is free over the group's full width. For a group starting at row 5
        // with rows 3 and 4 free and row 2 taken, the space is rows 3 to 4. It counts as visible
        // even above a hidden group, so designed spacing is kept.
        for (int r = g.r1 - 1; r >= 0; --r) {
            bool free = true;
            for (int c = g.c1; c <= g.c2 && free; ++c)
                free = slot(r, c).covered < 1;
            if (!free)
                break;
            t = r;
        }
        if (t < g.r1) {
            Group top;
            top.r1 = t;
            top.r2 = g.r1 - 1;
            top.c1 = g.c1;
            top.c2 = g.c2;
            top.visible = true;
            top.kind = 1;
            top.name = g.name + QStringLiteral(" (top space)");
            tops.push_back(top);
        }
    }
    for (const Group& g : tops) {
        m_groups.push_back(g);
        cover(g);
    }
}

void FieldPacking::otherGroups()
{
    const int rows = m_cells.rows(), cols = m_cells.cols();
    for (int r = 0; r < rows; ++r) {
        int c = 0;
        while (c < cols) {
            if (slot(r, c).covered != 0) {
                ++c;
                continue;
            }
            const int c1 = c;
            while (c < cols && slot(r, c).covered == 0)
                ++c;
            const int c2 = c - 1;
            int r2 = r;
            // The block grows down only at the width of its first row. If columns 2 to 4 are free
            // in row 0 and columns 0 to 4 in row 1, it takes 2 to 4 in both, and columns 0 to 1
            // become a block of their own.
            while (r2 + 1 < rows) {
                bool free = true;
                for (int x = c1; x <= c2 && free; ++x)
                    free = slot(r2 + 1, x).covered == 0;
                if (!free)
                    break;
                ++r2;
            }
            Group g;
            g.r1 = r;
            g.r2 = r2;
            g.c1 = c1;
            g.c2 = c2;
            g.kind = 2;
            g.name = QStringLiteral("Other (%1-%2,%3-%4)").arg(r).arg(r2).arg(c1).arg(c2);
            // A block right above the separator row gives way to it.
            g.visible = m_rowSplit != r2 + 1;
            // Covered at once, so the scan of the following rows does not take these slots again.
            cover(g);
            m_groups.push_back(g);
        }
    }
}

void FieldPacking::placeGroups()
{
    const int rows = m_cells.rows(), cols = m_cells.cols();
    // Top to bottom, left to right, then in the order made.
    std::vector<std::size_t> order(m_groups.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // A slot above a group belongs only to groups that start higher, so this order ensures their
    // shifts are known when the group is placed.
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        const Group &x = m_groups[a], &y = m_groups[b];
        if (x.r1 != y.r1)
            return x.r1 < y.r1;
        return x.c1 < y.c1;
    });
    m_packedRows = 0;
    for (std::size_t i : order) {
        const Group& g = m_groups[i];
        if (g.r1 < 0 || g.c1 < 0 || g.r2 >= rows || g.c2 >= cols)
            qel::raise(9);   // a group outside the layout: shown unpacked
        // Starts from the largest shift, up to row 0, and lowers it. Slots shared with a group
        // already placed allow no more than their own shift.
        int s = g.r1;
        for (int r = g.r1; r <= g.r2; ++r)
            for (int c = g.c1; c <= g.c2; ++c)
                if (slot(r, c).placed)
                    s = std::min(s, slot(r, c).shift);
        for (int c = g.c1; c <= g.c2; ++c) {
            // Rows above this bound cannot limit the shift, since the group would land below them
            // anyway.
            const int bound = g.r1 - s;
            for (int r = g.r1 - 1; r >= bound && r >= 0; --r)
                if (slot(r, c).coveredVisible >= 1)
                    s = std::min(s, g.r1 + slot(r, c).shift - r - 1);
        }
        for (int r = g.r1; r <= g.r2; ++r)
            for (int c = g.c1; c <= g.c2; ++c) {
                slot(r, c).shift = s;
                slot(r, c).placed = true;
            }
        m_packedRows = std::max(m_packedRows, g.r2 - s);
        m_order.push_back(g);
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const CellPtr cell = m_cells.at(r, c);
            // Noted at the target: a cell moved from row 4 by 2 writes source 2 into row 2, where
            // shownAt finds its way back.
            if (cell && cell->visible())
                slot(r - slot(r, c).shift, c).source = slot(r, c).shift;
        }
    // Hidden groups and empty space counted above too, so the last row is drawn back to the lowest
    // one showing a visible cell; if none does, it stays.
    for (int d = m_packedRows; d >= 0; --d) {
        bool shows = false;
        for (int c = 0; c < cols && !shows; ++c) {
            const CellPtr cell = shownAt(d, c);
            shows = cell && cell->visible();
        }
        if (shows) {
            m_packedRows = d;
            break;
        }
    }
}

CellPtr FieldPacking::shownAt(int row, int col) const
{
    if (!m_cells.contains(row, col))
        return nullptr;
    const int m = slot(row, col).source;
    // The cell found must itself have moved by this distance, otherwise it is shown elsewhere or
    // not at all.
    if (!m_cells.contains(row + m, col) || slot(row + m, col).shift != m)
        return nullptr;
    return m_cells.at(row + m, col);
}

CellPtr FieldPacking::cell(int row, int col) const
{
    const CellPtr c = inForce() ? shownAt(row, col) : m_cells.at(row, col);
    if (c) {
        // Writes the asked position into the shared cell object itself, so the cell carries its
        // packed place. shownAt leaves the cell unchanged.
        c->setSlot(CellInfo::Row, Variant(row));
        c->setSlot(CellInfo::Col, Variant(col));
    }
    return c;
}

// Returns the index of the last row, not a count; 0 stands for an empty grid as well as for a
// single row.
int FieldPacking::rows() const
{
    if (m_cells.empty())
        return 0;
    return inForce() ? m_packedRows : m_cells.rows() - 1;
}

}  // namespace qel::header
