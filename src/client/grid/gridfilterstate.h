// The grid's order and filters: the header's sort marks and the order a
// click on a column's header gives, the filter-by-selection condition of a
// cell (its mark on the column) and the grid's own row filter, which
// narrows the rows the data was loaded with and gives the load's filter
// back when it goes. The grid is the face (HeaderClick, FilterBySel,
// LetRowFilter, RowFilter); the state and the work live here. What it
// needs beyond the face's public members it asks through
// GridFilterState::Grid.
#pragma once

#include "client/grid/gridsort.h"
#include "client/grid/rowfilter.h"

#include <QtCore/QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace qel {
class QELBug;
class QELGrid;
class Variant;
}

namespace qel::grid {

class GridFilterState {
public:
    // What the order and the filters read of the grid beyond its face and
    // ask of its other parts; the grid's context answers (gridsides.cpp).
    class Grid {
    public:
        virtual ~Grid() = default;
        virtual QELBug& bug() = 0;
        // The grid was closed; a row edit is under way (a change, or a new row).
        virtual bool closed() const = 0;
        virtual bool rowEdited() const = 0;
        // The shown data put on a row; the status text; a typed value refused
        // (the reason the grid's cell error until the next edit).
        virtual void positionSheet(const Variant& bookmark) = 0;
        virtual void setStatus(const QString& text) = 0;
        virtual void refuseCell(const QString& reason) = 0;
        // The rows read again under the new order or filter.
        virtual void rebind() = 0;
    };

    GridFilterState(QELGrid& grid, std::unique_ptr<Grid> side);
    ~GridFilterState();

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

    QELGrid& m_grid;
    std::unique_ptr<Grid> m_side;
    grid::RowFilter m_rowFilter;   // the narrowing, with the data's own filter while it is set
};

}  // namespace qel::grid
