// The grid's footer totals (grid::GridFooterTotals): the footer row under
// the columns (F9 shows and hides it) with the sum of each summable column
// over the selected rows, else the current row's value. The rows and cells
// come through the grid's face; GridFooterTotals::Grid is the rest.
#pragma once

#include <memory>
#include <vector>

namespace qel {
class QELBug;
class QELGrid;

namespace grid {

class GridFooter;

class GridFooterTotals {
public:
    // What the totals read of the grid beyond its face (gridsides.cpp answers).
    class Grid {
    public:
        virtual ~Grid() = default;
        virtual QELBug& bug() = 0;
        // The grid was closed ("Close"): the footer shows no totals.
        virtual bool closed() const = 0;
    };

    GridFooterTotals(QELGrid& grid, std::unique_ptr<Grid> side);

    // Makes the footer row (hidden) under the grid's view.
    GridFooter* create();
    bool ToggleFooter();
    bool FooterShown() const;
    // The totals again (force: which columns sum is decided again); false when the footer is hidden.
    bool FooterRefresh(bool force);
    GridFooter* footer() const { return m_footer; }

private:
    QELGrid& m_grid;
    std::unique_ptr<Grid> m_side;
    GridFooter* m_footer = nullptr;
    std::vector<bool> m_summable;   // per column: the footer sums it
};

}  // namespace grid
}  // namespace qel
