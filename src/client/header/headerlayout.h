// HeaderLayout: how the header lays its cells out. The packing of the cell
// array into display positions (hidden feature groups leave no holes), the
// column widths (the layout's widths, label columns as wide as their
// labels), the default layout of a record without one (its first value
// field), and the display of the layout: labels, the cells' data types from
// the record's fields, their display styles.
#pragma once

#include "client/header/fieldpacking.h"

#include <QtCore/QString>

namespace qel {

class QELHeader;

namespace header {

struct HeaderContext;

class HeaderLayout {
public:
    explicit HeaderLayout(HeaderContext& context);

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

    HeaderContext& m_c;
    QELHeader& m_h;
};

}  // namespace header
}  // namespace qel
