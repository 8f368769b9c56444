// The grid's pop-up menu: cut, copy, paste and delete on the cell editor,
// copy of a cell's text, paste special and duplicated rows, find and filter
// by the clicked cell, the form's hide/show properties and the column's
// description. Items that cannot act where the menu was opened are
// disabled. The grid is the face (GridMenu, GridMenuClick); the menu, the
// cell it was opened on and the work live here (gridmenu.cpp).
#pragma once

#include <memory>

class QLineEdit;
class QMenu;

namespace qel {
class QELBug;
class QELGrid;
}

namespace qel::grid {

class CellDialogs;

enum class MenuItem { None = 0, Cut = 30, Copy = 40, Paste = 50, PasteSpecial = 55, Delete = 60,
                      DuplicateRows = 70, Find = 100, Filter = 110, HideShow = 140, Describe = 160,
                      FieldName = 999 };

class GridPopupMenu {
public:
    // What the menu asks of the grid beyond its face (gridsides.cpp answers).
    class Grid {
    public:
        virtual ~Grid() = default;
        virtual QELBug& bug() = 0;
        // The dialogs a column's description is edited in.
        virtual CellDialogs& dialogs() = 0;
        // The copied rows on the clipboard cannot be pasted into this grid.
        virtual bool pasteRefused() const = 0;
        // The current row copied below it.
        virtual bool duplicateCurrentRow() = 0;
    };

    GridPopupMenu(QELGrid& grid, std::unique_ptr<Grid> side);
    ~GridPopupMenu();

    // The menu for a right click on a cell, its items enabled for that cell.
    QMenu* GridMenu(int row, int col);
    bool gridMenuEnabled(MenuItem item) const;
    bool GridMenuClick(MenuItem item);

private:
    // The cell's open editor when the menu was opened on the cell being edited.
    QLineEdit* menuEditor() const;

    QELGrid& m_grid;
    std::unique_ptr<Grid> m_side;
    QMenu* m_menu = nullptr;   // made on first use, a child of the grid
    int m_menuRow = -1;
    int m_menuCol = -1;
};

}  // namespace qel::grid
