// The look of the grid's rows and cells (grid::GridCellStyles): the row's
// style from its flags, the style scripts of the list and of a cell, the
// group rows that hide repeated values, alternating rows and the height of
// multiple-line records.
#pragma once

#include "client/grid/gridstyle.h"

#include <QtCore/QString>

#include <memory>
#include <optional>

class QTableView;

namespace qel {
class QELGrid;
class Variant;

namespace grid {

class GridCellStyles {
public:
    // What the styles read of the grid beyond its face; the grid's context
    // answers (gridsides.cpp).
    class Grid {
    public:
        virtual ~Grid() = default;
        // The row being edited (its row-edit cache prepared) and its view row (-1 none).
        virtual bool rowEditActive() const = 0;
        virtual int viewRowOfEdit() const = 0;
        // The shown data put on a row.
        virtual void positionSheet(const Variant& bookmark) = 0;
        // The frozen columns' view (null when none).
        virtual QTableView* frozenView() const = 0;
    };

    GridCellStyles(QELGrid& grid, std::unique_ptr<Grid> side);
    ~GridCellStyles();

    // The style of a row from its flags ("" the grid's own) and the look of a cell.
    QString rowStyleAt(int row);
    std::optional<CellLook> lookAt(int row, int col);
    // The link field whose ".ID" groups consecutive rows (the layout's GroupLink; "" none).
    const QString& GroupLink() const { return m_groupLink; }
    void setGroupLink(const QString& link) { m_groupLink = link; }
    // The row belongs to the same group record as the row above it.
    bool sameGroupAsAbove(int row) const;
    // The cell hides a value repeated in its group's rows (SkipN1): it takes no edit.
    bool groupRepeatLocked(int row, int col);
    void setAlternateRows(bool on);
    // The switch alone, before the grid's model is there.
    void noteAlternateRows(bool on) { m_alternateRows = on; }
    // "icmdViewAlternatingRowStyle": the rows alternate when the design or
    // the program-wide switch asks for it (not in a sheet's document list).
    void followProgramRowStyle();
    bool alternateRows() const { return m_alternateRows; }
    // Multiple-line records (the layout's MultiRow): every row is as high as
    // MultiRowLines lines of the grid's font and long texts wrap within it.
    void setMultiRow(bool on);
    bool multiRow() const { return m_multiRow; }
    // Gives the rows the height of their lines in the current font (also the frozen columns).
    void updateRowHeight();
    // The colours the styles paint with; the alternate rows' colour as the program's options have it now.
    void setColours(const StyleColours& colours) { m_colours = colours; }
    void followProgramAlternateColour() { m_colours.alternate = StyleColours::program().alternate; }

private:
    QELGrid& m_grid;
    std::unique_ptr<Grid> m_side;
    StyleColours m_colours = StyleColours::program();
    bool m_alternateRows = false;
    bool m_multiRow = false;
    QString m_groupLink;
};

}  // namespace grid
}  // namespace qel
