// Field-group packing of the document header. Cells whose Feature names a
// field group are hidden together when the form's run-time features hide
// the group; without help the header would show holes. The packing moves
// the blocks of cells below a hidden group up into the freed rows, column
// block by column block, as far as the shown content above them allows.
//
// The layout is cut into rectangular groups: the feature groups, the free
// rows above them (top spaces), the separator row before the user fields,
// and every other block of uncovered positions. The groups are placed top
// to bottom, left to right; each moves up by as many rows as it can without
// passing a shown position above it. The result is a map from display
// position to the layout position shown there, computed once per layout.
#pragma once

#include "components/layout/cellinfo.h"
#include "platform/variant.h"

#include <QtCore/QString>

#include <memory>
#include <vector>

namespace qel::header {

using CellPtr = std::shared_ptr<layout::CellInfo>;

// A header layout: rows x columns of cells or empty slots.
class CellGrid {
public:
    CellGrid() = default;
    CellGrid(int rows, int cols) : m_rows(rows), m_cols(cols), m_cells(std::size_t(rows * cols)) {}
    // From a two-dimensional Basic array of CellInfo objects (anything else: empty).
    static CellGrid fromVariant(const Variant& array);
    Variant toVariant() const;

    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    bool empty() const { return m_rows == 0 || m_cols == 0; }
    bool contains(int row, int col) const { return row >= 0 && col >= 0 && row < m_rows && col < m_cols; }
    CellPtr at(int row, int col) const { return contains(row, col) ? m_cells[std::size_t(row * m_cols + col)] : nullptr; }
    void set(int row, int col, CellPtr cell)
    {
        if (contains(row, col))
            m_cells[std::size_t(row * m_cols + col)] = std::move(cell);
    }

private:
    int m_rows = 0;
    int m_cols = 0;
    std::vector<CellPtr> m_cells;
};

class FieldPacking {
public:
    struct Group {
        int r1 = -1, r2 = -1, c1 = -1, c2 = -2;
        bool visible = false;
        QString name;
        int kind = 0;   // 0 feature group, 1 top space, 2 separator row or other space
        void addCell(int row, int col, bool hidden);
    };

    void setCells(const CellGrid& cells) { m_cells = cells; }
    const CellGrid& cells() const { return m_cells; }
    void setRowSplit(int row) { m_rowSplit = row; }
    // Computes the packing; never raises: a failure leaves the layout unpacked.
    void shuffle();
    void setShuffleMode(bool on) { m_shuffleMode = on; }
    bool shuffleMode() const { return m_shuffleMode; }
    // Packing is in force: on, needed and computed.
    bool inForce() const { return m_shuffleMode && m_needed && !m_failed && !m_slots.empty(); }
    bool failed() const { return m_failed; }

    // The cell shown at a display position (its Row and Col set to it); null when none.
    CellPtr cell(int row, int col) const;
    // The last display row (the layout's last row while packing is not in force); 0 without a layout.
    int rows() const;
    // The groups in placing order (for tests and the designer's view).
    const std::vector<Group>& placed() const { return m_order; }
    void clear();

private:
    struct Slot {
        int covered = 0;
        int coveredVisible = 0;
        int shift = 0;
        int source = 0;
        bool placed = false;
    };
    Slot& slot(int r, int c) { return m_slots[std::size_t(r * m_cells.cols() + c)]; }
    const Slot& slot(int r, int c) const { return m_slots[std::size_t(r * m_cells.cols() + c)]; }
    void cover(const Group& g);
    void featureGroups();
    void spaceGroups();
    void otherGroups();
    void placeGroups();
    CellPtr shownAt(int row, int col) const;

    CellGrid m_cells;
    int m_rowSplit = 0;
    bool m_shuffleMode = false;
    bool m_needed = false;
    bool m_failed = false;
    int m_packedRows = 0;
    std::vector<Slot> m_slots;
    std::vector<Group> m_groups;   // in the order made
    std::vector<Group> m_order;    // in the order placed
};

}  // namespace qel::header
