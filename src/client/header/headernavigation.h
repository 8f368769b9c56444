// HeaderNavigation: moving between the header's cells and the cell menu.
// The next and previous enterable cell in display order (shown, editable
// when the header is, not skipped going forwards, its When script agreeing),
// the current position, where a cell is shown and what it is called, and
// the context menu of a cell with its items (cut, copy, paste, delete, find,
// filter, hide/show, the field's description).
#pragma once

#include "client/header/fieldpacking.h"

#include <QtCore/QRect>
#include <QtCore/QString>

#include <optional>
#include <utility>

class QPoint;

namespace qel {

class QELHeader;

namespace header {

class HeaderScripting;

class HeaderNavigation {
public:
    // The cells, view and document come through the header's face; a cell's
    // When script runs through its scripting.
    HeaderNavigation(QELHeader& header, HeaderScripting& scripting);

    // The enterable cell after (before) a display position; nullptr when none.
    CellPtr next(int row, int col);
    CellPtr prev(int row, int col);
    void select(int row, int col);
    // Selects the next (back: previous) enterable cell after the position; nullptr when none.
    CellPtr moveOn(int row, int col, bool back);
    int currentRow() const;
    int currentCol() const;
    // The display position of a cell; nullopt when the header does not show it.
    std::optional<std::pair<int, int>> positionOf(const CellPtr& cell) const;
    // A cell's place on the screen (global coordinates).
    QRect cellOnScreen(int row, int col) const;
    // The label before a value cell on its display row, else the field's name.
    QString fieldCaption(int row, int col) const;

    // The context menu of a display position (none on labels and empty positions); runs the chosen item.
    void cellMenu(int row, int col, const QPoint& globalPos);
    // Runs a menu item on a cell (menuitem numbers).
    void runMenuItem(int item, const CellPtr& cell, const QString& cellText, bool editedCell);
    // Edits a cell's field description in the memo editor; true unless it failed.
    bool editFieldDescription(const CellPtr& cell);

private:
    bool enterable(const CellPtr& cell, bool forward);

    QELHeader& m_h;
    HeaderScripting& m_scripting;
};

}  // namespace header
}  // namespace qel
