// The scroll bar beside the tab strip of the rows browser: in the tab mode it
// moves the shown grid column by column (its range the sheet's columns, its
// page the columns in view) and follows the grid's first visible column.
#pragma once

#include "components/layout/sheetinfo.h"
#include "shared/qelbug.h"

class QScrollBar;
class QWidget;

namespace qel {

class QELGrid;

namespace browser {

class ColumnScroll {
public:
    explicit ColumnScroll(QELBug& bug) : m_bug(bug) {}
    // Makes the scroll bar (hidden) in the parent given.
    QScrollBar* make(QWidget* parent);
    QScrollBar* bar() const { return m_bar; }
    // Set to the sheet's grid (hidden without one, or for a sheet of several lines per row).
    void init(const layout::BrowInfo* sheet, QELGrid* grid);
    // The bar follows the grid's first visible column.
    void follow(QELGrid* grid);
    // The grid shows the column at its left edge (the bar was moved).
    void scrollTo(QELGrid* grid, int column);

private:
    static int firstVisibleColumn(QELGrid& grid);
    static int visibleColumns(QELGrid& grid);

    QELBug& m_bug;
    QScrollBar* m_bar = nullptr;
};

}  // namespace browser
}  // namespace qel
