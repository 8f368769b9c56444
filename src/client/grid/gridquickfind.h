// Quick find from a grid cell (grid::GridQuickFind): F4 on a link cell looks
// up a record for the cell, on a plain cell of a register's list a record of
// the list, through the search subsystem's dialog (grid::quickFindDialog).
#pragma once

#include <QtCore/QString>

namespace qel {
class QELGrid;

namespace grid {

struct GridContext;

class GridQuickFind {
public:
    explicit GridQuickFind(GridContext& ctx);

    // False when no dialog is installed or the cell offers none.
    bool quickFindPossible(int col) const;
    bool InvokeQFind(bool fromRegister, const QString& searchText = QString());
    // The quick find is open: no cell of the grid takes a value meanwhile.
    bool QuickFindOpen() const { return m_quickFindOpen; }

private:
    GridContext& m_ctx;
    QELGrid& m_grid;
    bool m_quickFindOpen = false;
};

}  // namespace grid
}  // namespace qel
