// The grid's order and filters: the header's sort marks and the order a
// click on a column's header gives, the filter-by-selection condition of a
// cell (its mark on the column) and the grid's own row filter, which
// narrows the rows the data was loaded with and gives the load's filter
// back when it goes. The grid is the face (HeaderClick, FilterBySel,
// LetRowFilter, RowFilter); the state and the work live here.
#pragma once

#include "client/grid/gridcontext.h"

#include "client/grid/gridsort.h"
#include "client/grid/rowfilter.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace qel {
class QELGrid;
}

namespace qel::grid {

struct GridContext;

class GridFilterState {
public:
    explicit GridFilterState(GridContext& ctx) : m_ctx(ctx), m_grid(ctx.face) {}

    // Marks the columns from an order text (the header's sort arrows).
    bool PrepareSort(const QString& orderText);
    // A click on a column's header: the next order of the column (Shift: kept
    // beside the other columns' order). False when the rows cannot be sorted now.
    bool HeaderClick(int col, bool shift);
    GridHeader::Marks headerMarks(int col) const;
    // The filter-by-selection condition of the current cell's selection (col
    // -1) or of a column's value; "" when none can be made (a text that does
    // not fit the column gives its reason through CellError).
    QString FilterBySel(const QString& qualifier, bool rowFilter, bool exclude, int col, const QString& value);
    // Narrows the rows to the condition ("" none); the column (-1 the current) gets the mark.
    bool LetRowFilter(const QString& filter, int col);
    const QString& RowFilter() const { return m_rowFilter.text(); }
    // New data: no row filter, and the next one starts from the new data's own filter.
    void reset();

private:
    // The IDs of the selected rows of a list (none when no row is selected).
    std::vector<int32_t> listSelectionIds();

    GridContext& m_ctx;
    QELGrid& m_grid;
    grid::RowFilter m_rowFilter;   // the narrowing, with the data's own filter while it is set
};

}  // namespace qel::grid
