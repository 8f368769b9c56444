// The buttons of the grid's cells (grid::GridCellButtons): dates, memos,
// files, folders, addresses, and the link, list and path pickers. The
// cells and rows come through the grid's face; GridCellButtons::Grid is the rest.
#pragma once

#include <QtCore/QString>

#include <memory>

namespace qel {
class QELBug;
class QELGrid;

namespace grid {

class CellDialogs;

class GridCellButtons {
public:
    // What the buttons ask of the grid beyond its face (gridsides.cpp answers).
    class Grid {
    public:
        virtual ~Grid() = default;
        virtual QELBug& bug() = 0;
        // The dialogs the buttons open (a test installs its own).
        virtual CellDialogs& dialogs() = 0;
        virtual void setStatus(const QString& text) = 0;
        // The pickers of a value-list cell and of a field-path cell.
        virtual bool openListPicker(int col, bool view) = 0;
        virtual bool openPathPicker(int col) = 0;
    };

    GridCellButtons(QELGrid& grid, std::unique_ptr<Grid> side);

    // Whether the column's cells carry a button (dates, memos, files, folders, addresses, links).
    bool hasCellButton(int col) const;
    // The button of a cell (F4; Shift+F4 with view: open the address or document).
    bool ButtonClick(int col, bool view = false);
    // Opens the cell's address or document through the desktop (never a program).
    bool OpenCellAddress(int col);

private:
    QELGrid& m_grid;
    std::unique_ptr<Grid> m_side;
};

}  // namespace grid
}  // namespace qel
