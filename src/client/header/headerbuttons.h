// CellButtons: the buttons of the header's cells: the date picker, the memo
// editor, the file and folder choosers, addresses through the program's
// browser hook, link forms and a link combo's drop-down; Shift+F4 opening
// what a file or folder cell names (never a program). Keys wait while a
// button's dialog or form opens (busy).
#pragma once

#include "client/header/fieldpacking.h"

#include <QtCore/QString>

namespace qel {

class QELHeader;

namespace grid {
class CellDialogs;
}

namespace header {

struct HeaderContext;

class CellButtons {
public:
    explicit CellButtons(HeaderContext& context);

    bool hasButton(int row, int col) const;
    // keyOpen: opened by Shift+F4, which opens a link combo's link form instead of its list.
    void click(int row, int col, bool keyOpen);
    bool openCellFile(int row, int col);
    bool busy() const { return m_busy; }
    // The dialogs of opening a file (the grid's; tests give their own).
    void setDialogs(grid::CellDialogs* dialogs) { m_dialogs = dialogs; }

private:
    void pickDate(int row, int col, const CellPtr& cell, const QString& current, bool usable);
    void editMemo(int row, int col, const CellPtr& cell, const QString& current, bool usable);
    void chooseFile(int row, int col, const CellPtr& cell, const QString& current, bool usable);
    void openLookup(int row, int col, const CellPtr& cell, bool keyOpen, bool usable);

    HeaderContext& m_c;
    QELHeader& m_h;
    bool m_busy = false;
    grid::CellDialogs* m_dialogs = nullptr;
};

}  // namespace header
}  // namespace qel
