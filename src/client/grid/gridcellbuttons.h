// The buttons of the grid's cells (grid::GridCellButtons): dates, memos,
// files, folders, addresses, and the link, list and path pickers.
#pragma once

namespace qel {
class QELGrid;

namespace grid {

struct GridContext;

class GridCellButtons {
public:
    explicit GridCellButtons(GridContext& ctx);

    // Whether the column's cells carry a button (dates, memos, files, folders, addresses, links).
    bool hasCellButton(int col) const;
    // The button of a cell (F4; Shift+F4 with view: open the address or document).
    bool ButtonClick(int col, bool view = false);
    // Opens the cell's address or document through the desktop (never a program).
    bool OpenCellAddress(int col);

private:
    GridContext& m_ctx;
    QELGrid& m_grid;
};

}  // namespace grid
}  // namespace qel
