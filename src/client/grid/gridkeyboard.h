// The grid's keyboard and cell navigation: what the grid does with a key
// before its view (a table of key handlers, the first that takes the key
// wins), the next and previous cell the user may enter, and what follows a
// move of the current cell. The keys reach the rest of the grid through
// its public face and through GridKeyboard::Grid, what they read and start;
// they change no state but their own.
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>

#include <memory>
#include <optional>
#include <vector>

class QLineEdit;

namespace qel {
class QELBug;
class QELGrid;
namespace layout {
class CellInfo;
}

namespace grid {

class GridKeyboard {
public:
    // What the keys read of the grid beyond its face and ask of its other
    // parts; the grid's context answers (gridsides.cpp).
    class Grid {
    public:
        virtual ~Grid() = default;
        virtual QELBug& bug() = 0;
        // The row state: Insert may select rows; the current row has cell
        // changes; a row edit is under way (a change, or a new row); the
        // last typed text was refused; the grid was closed; the row being
        // edited (the new row while it is added, else the current one).
        virtual bool allowRowSelect() const = 0;
        virtual bool dataChanged() const = 0;
        virtual bool rowEdited() const = 0;
        virtual bool cellRefused() const = 0;
        virtual bool closed() const = 0;
        virtual Variant editedRowBookmark() const = 0;
        // A script of the document; the shown data put on a row; the status text.
        virtual Variant runScript(const QString& name) = 0;
        virtual void positionSheet(const Variant& bookmark) = 0;
        virtual void setStatus(const QString& text) = 0;
        // What the keys start beyond the face's members: Ctrl+Shift+F2 opens
        // a link cell's record; Ctrl+Enter duplicates the row; deleting rows.
        virtual bool isLinkCell(int col) = 0;
        virtual bool duplicateCurrentRow() = 0;
        virtual bool mayDelete() = 0;
        virtual void deleteSelectedRows() = 0;
        // What follows a move of the current cell: the look-up starts afresh;
        // a record chosen later in a window opened for the old place is not
        // taken (the field-path picker's, dropTreeTarget, only on a row
        // change or in another kind of cell); the row left was checked as
        // it was left; the row's When answer; RowChange for the new row.
        virtual void lookupAfresh() = 0;
        virtual void dropWaits() = 0;
        virtual void dropTreeTarget() = 0;
        virtual void rowLeft() = 0;
        virtual bool rowWhen() const = 0;
        virtual void setRowWhen(bool allowed) = 0;
        virtual void noteRowChange(const Variant& bookmark) = 0;
    };

    GridKeyboard(QELGrid& grid, std::unique_ptr<Grid> side);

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
    // The rows were read again: the next move of the current cell is a row change.
    void rowsReloaded() { m_rowsReloaded = true; }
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

    QELGrid& m_grid;
    std::unique_ptr<Grid> m_side;
    bool m_rowsReloaded = false;         // the rows were read again since the last move
    bool m_skipCtrlArrowEvent = false;   // the next Ctrl+Left/Right is the grid's own move: no KeyDown
    int m_cellMoveDirection = 0;
    Variant m_lastRowBookmark;   // the row of the last move (a row change is a move to another)
    int m_lastAddNewMode = 0;
};

}  // namespace grid
}  // namespace qel
