// The grid in the form designer: the work behind its layout-property face
// (the grid's ILayoutProps members forward here). Group 2 is the grid's
// columns, the selected column the current one (or, in a grid without rows,
// the one the designer selected last); other groups go to the host's layout
// properties (browseILP). Adding, removing and moving columns write the
// whole cell array back to its owner (a DSInfo or BrowInfo, else the grid's
// cellArrayWriter), which grows in steps of 20 cells.
#pragma once

#include "client/document/docinterfaces.h"
#include "platform/variant.h"

#include <QtCore/QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace qel {
class QELBug;
class QELGrid;
namespace layout {
class CellInfo;
}
}  // namespace qel

namespace qel::grid {

class GridDesigner {
public:
    // What the designer changes of the grid beyond its face; the grid's
    // context answers (gridsides.cpp).
    class Grid {
    public:
        virtual ~Grid() = default;
        virtual QELBug& bug() = 0;
        // The grid's cells, which the designer adds, removes and moves.
        virtual std::vector<std::shared_ptr<layout::CellInfo>>& cells() = 0;
        // The columns made again from the cells: a cell's column read from
        // its description, one column's width, all of them.
        virtual void loadColumn(layout::CellInfo& cell) = 0;
        virtual void applyColumnWidth(int col) = 0;
        virtual void applyColumns() = 0;
    };

    GridDesigner(QELGrid& grid, std::unique_ptr<Grid> side);
    ~GridDesigner();

    void setBrowseILP(ILayoutProps* host);
    ILayoutProps* browseILP() const;
    // Binds the form designer's property handler to the grid.
    void InitPropH();
    Variant ReadProp(int32_t group, const QString& name);
    bool ChangeProp(int32_t group, const QString& name, const Variant& value);
    bool AddPropOB(int32_t group, int32_t& layoutId);
    bool RemovePropOB(int32_t group);
    bool ShiftPropOB(int32_t group, int32_t direction);
    int32_t GetLayoutID(int32_t group);
    QString GetPropOBName(int32_t group, int16_t position);
    bool SelectProbOB(int32_t group, int16_t position);
    int16_t GetSelectedPropOB(int32_t group);
    SDObjectPtr GetMasterSDO(int32_t group);
    int32_t lastShiftedLoid() const { return m_lastShiftedLoid; }
    // InitLayout: who owns the cell array (a DSInfo or BrowInfo) and its size.
    void noteLayoutOwner(const ObjectPtr& owner, const Variant& cells);

private:
    std::shared_ptr<layout::CellInfo> selectedCell() const;
    int designColumn() const;
    bool showsStandIn() const;
    void designSelect(int col);
    void layoutChanged();
    void writeCellArray();
    QString designTranslated(const QString& text, bool toStored) const;
    QString linkedFormName(const QString& index) const;

    QELGrid& m_grid;
    std::unique_ptr<Grid> m_side;
    std::weak_ptr<ILayoutProps> m_browseILP;
    std::weak_ptr<Object> m_layoutOwner;
    int m_cellCapacity = 0;         // elements of the owner's cell array
    int m_designColumn = -1;        // the designer's column while the grid has no current cell
    bool m_removingColumn = false;
    int32_t m_lastShiftedLoid = 0;  // the layout id of the column the last move changed places with
};

}  // namespace qel::grid
