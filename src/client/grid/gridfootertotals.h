// The grid's footer totals (grid::GridFooterTotals): the footer row under
// the columns (F9 shows and hides it) with the sum of each summable column
// over the selected rows, else the current row's value.
#pragma once

#include <vector>

namespace qel {
class QELGrid;

namespace grid {

struct GridContext;
class GridFooter;

class GridFooterTotals {
public:
    explicit GridFooterTotals(GridContext& ctx);

    // Makes the footer row (hidden) under the grid's view.
    GridFooter* create();
    bool ToggleFooter();
    bool FooterShown() const;
    // The totals again (force: which columns sum is decided again); false when the footer is hidden.
    bool FooterRefresh(bool force);
    GridFooter* footer() const { return m_footer; }

private:
    GridContext& m_ctx;
    QELGrid& m_grid;
    GridFooter* m_footer = nullptr;
    std::vector<bool> m_summable;   // per column: the footer sums it
};

}  // namespace grid
}  // namespace qel
