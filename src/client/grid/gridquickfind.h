// Quick find from a grid cell (grid::GridQuickFind): F4 on a link cell looks
// up a record for the cell, on a plain cell of a register's list a record of
// the list, through the search subsystem's dialog (grid::quickFindDialog).
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>

#include <memory>

namespace qel {
class QELBug;
class QELDataGlobals;
class QELGrid;

namespace ds {
class QELObjCache;
}

namespace grid {

class GridQuickFind {
public:
    // What the quick find and the advanced look-up (gridadvsearch.h) read of
    // the grid beyond its face and ask of its other parts; the grid's
    // context answers (gridsides.cpp).
    class Grid {
    public:
        virtual ~Grid() = default;
        virtual QELBug& bug() = 0;
        // The logged-on database of the rows; a user option of it that is on.
        virtual std::shared_ptr<QELDataGlobals> session() const = 0;
        virtual bool userOptionOn(const QString& category, const QString& name) const = 0;
        // Where the current row's edits go; the row being edited; the shown data put on a row.
        virtual std::shared_ptr<ds::QELObjCache> rowData() const = 0;
        virtual Variant editedRowBookmark() const = 0;
        virtual void positionSheet(const Variant& bookmark) = 0;
        // The link cell's look-up: may it be edited now (the row edit
        // prepared); the ID it links now; a typed text taken as a new
        // record; its kept rows read afresh next time.
        virtual bool beginLookupEdit(int col) = 0;
        virtual Variant linkedIdOf(int col) = 0;
        virtual bool takeNewLinkText(int col, const QString& text) = 0;
        virtual void readListAfresh(int col) = 0;
    };

    GridQuickFind(QELGrid& grid, std::unique_ptr<Grid> side);
    ~GridQuickFind();

    // False when no dialog is installed or the cell offers none.
    bool quickFindPossible(int col) const;
    bool InvokeQFind(bool fromRegister, const QString& searchText = QString());
    // The quick find is open: no cell of the grid takes a value meanwhile.
    bool QuickFindOpen() const { return m_quickFindOpen; }

private:
    QELGrid& m_grid;
    std::unique_ptr<Grid> m_side;
    bool m_quickFindOpen = false;
};

}  // namespace grid
}  // namespace qel
