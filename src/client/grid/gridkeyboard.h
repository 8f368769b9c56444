// The grid's keyboard and cell navigation: what the grid does with a key
// before its view (a table of key handlers, the first that takes the key
// wins), the next and previous cell the user may enter, and what follows a
// move of the current cell.
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>

#include <memory>
#include <optional>
#include <vector>

class QLineEdit;

namespace qel {
class QELGrid;
namespace layout {
class CellInfo;
}

namespace grid {

struct GridContext;

class GridKeyboard {
public:
    explicit GridKeyboard(GridContext& ctx);

    // A key before the view handles it; true when consumed.
    bool handleKeyDown(int keyCode, int shiftState);
    // Ctrl+D in the code column of a register's list: the next free code
    // after the cell's text goes into the cell's editor (opened when
    // needed), selected. False when it is no code cell or no code can be proposed.
    bool proposeNextCode(QLineEdit* editor);
    // The next (previous) cell after (before) col that may be entered; null when none.
    std::shared_ptr<layout::CellInfo> NextCell(int col);
    std::shared_ptr<layout::CellInfo> PrevCell(int col);
    // After the current cell moved.
    void rowColChanged(int lastRow, int lastCol);

    // The next Ctrl+Left/Right is the grid's own move (after a choice): no KeyDown.
    void skipNextCtrlArrow() { m_skipCtrlArrowEvent = true; }
    void keepCtrlArrow() { m_skipCtrlArrowEvent = false; }
    // The move Tab or Enter asks for while it is under way (grid::move).
    int cellMoveDirection() const { return m_cellMoveDirection; }
    void setCellMoveDirection(int direction) { m_cellMoveDirection = direction; }

private:
    // What the handlers of the key table see of one key press.
    struct Key {
        int code = 0;
        int shiftState = 0;
        bool ctrl = false;
        bool shifted = false;
        bool alt = false;
        int row = -1;
        int col = -1;
        bool docLocked = false;
    };
    // A handler of the table: nullopt when the key is not its own, else
    // whether the grid consumed it.
    using Handler = std::optional<bool> (GridKeyboard::*)(const Key& key);

    std::shared_ptr<layout::CellInfo> stepCell(int col, bool forward, const QString& source);
    std::optional<bool> ctrlPageKeys(const Key& key);
    std::optional<bool> ctrlArrows(const Key& key);
    std::optional<bool> copyKeys(const Key& key);
    std::optional<bool> nextCodeKey(const Key& key);
    std::optional<bool> footerKey(const Key& key);
    std::optional<bool> pasteKeys(const Key& key);
    std::optional<bool> lookupKeys(const Key& key);
    std::optional<bool> moveKeys(const Key& key);
    std::optional<bool> escapeKey(const Key& key);
    std::optional<bool> rowKeys(const Key& key);
    std::optional<bool> deleteKey(const Key& key);
    std::optional<bool> insertKey(const Key& key);
    void moveForward(int row, int col);
    void moveBack(int row, int col);
    void deleteRowKey();

    GridContext& m_ctx;
    QELGrid& m_grid;
    bool m_skipCtrlArrowEvent = false;   // the next Ctrl+Left/Right is the grid's own move: no KeyDown
    int m_cellMoveDirection = 0;
    Variant m_lastRowBookmark;   // the row of the last move (a row change is a move to another)
    int m_lastAddNewMode = 0;
};

}  // namespace grid
}  // namespace qel
