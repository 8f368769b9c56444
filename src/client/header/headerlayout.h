// HeaderLayout: how the header lays its cells out. The packing of the cell
// array into display positions (hidden feature groups leave no holes), the
// column widths (the layout's widths, label columns as wide as their
// labels), the default layout of a record without one (its first value
// field), and the display of the layout: labels, the cells' data types from
// the record's fields, their display styles.
#pragma once

#include "client/header/fieldpacking.h"
#include "components/dataserver/cache/record_cache.h"

#include <QtCore/QString>

#include <memory>

namespace qel {

class QELHeader;

namespace layout {
class DisplayArray;
}

namespace header {

class HeaderLayout {
public:
    // What the layout works on beyond the header's face: the cells and their
    // packing, the display array, the record's fields (headercontext.cpp answers).
    class Header {
    public:
        virtual ~Header() = default;
        // The layout's cell array and its packing into display positions.
        virtual CellGrid& cells() = 0;
        virtual FieldPacking& packing() = 0;
        // The packing is made: cells are reached through it from now on.
        virtual void notePacked() = 0;
        virtual layout::DisplayArray& display() = 0;
        // The layout's split row (0 without a layout).
        virtual int rowSplit() const = 0;
        // The head record's cache; null when unbound.
        virtual ds::CachePtr headCache() const = 0;
        virtual bool designOrViewAll() const = 0;
        // The look-up rows are kept by display position: a new packing drops them.
        virtual void dropLookupRows() = 0;
    };

    HeaderLayout(QELHeader& header, std::unique_ptr<Header> side);
    ~HeaderLayout();

    // Packs the cells again (the display array and the view follow).
    void startPacking();
    void applyColumnWidths();
    // A label and a value cell for the record's first value field; rows links load their sheets.
    void makeDefaultLayout();
    // The layout's texts on labels, the cells' field types and display styles.
    void refreshLayoutDisplay();
    // The fields the shown cells name, without repeats, joined by commas.
    QString shownFieldsList() const;
    // Packing, layout display and values again (another packing mode).
    void refreshAll();
    // A label's shown text (its expression's text filled in).
    QString labelOf(const CellPtr& cell) const;

private:
    // Makes the cell current at its display position (none: nothing).
    void reselect(const CellPtr& cell);

    QELHeader& m_h;
    std::unique_ptr<Header> m_side;
};

}  // namespace header
}  // namespace qel
