// Copy and paste of a grid's rows: the selected rows copied (as text and in
// the program's own form), copied rows of the same database pasted as new
// rows (only the fields of the user's paste-special choice, kept per form
// shortcut), tab-separated text of another program pasted as typed text,
// and a row duplicated with the child rows that belong to it. The grid is
// the face (CopyRows, EditPaste, PasteSpecial, DuplicateRows, ...); the
// work lives here (gridclipboard.cpp; the pure parts in gridclip.h and
// gridpaste.h). What it needs beyond the face's public members it asks
// through GridClipboard::Grid.
#pragma once

#include "client/data/sdobject.h"
#include "client/grid/gridclip.h"
#include "client/grid/gridpaste.h"

#include <QtCore/QSet>
#include <QtCore/QString>

#include <memory>
#include <optional>
#include <vector>

namespace qel {
class QELBug;
class QELGrid;
}

namespace qel::grid {

class GridClipboard {
public:
    // What copy and paste read of the grid beyond its face and ask of its
    // other parts; the grid's context answers (gridsides.cpp).
    class Grid {
    public:
        virtual ~Grid() = default;
        virtual QELBug& bug() = 0;
        // The current row is being edited (its row-edit cache prepared).
        virtual bool rowEditActive() const = 0;
        // The shown data put on a row; the status text.
        virtual void positionSheet(const Variant& bookmark) = 0;
        virtual void setStatus(const QString& text) = 0;
        // A script of the document; quiet: no error when the document has none.
        virtual Variant runScript(const QString& name) = 0;
        virtual Variant runQuietScript(const QString& name) = 0;
        // Rows changed as a whole: the event script and RowsChanged.
        virtual void rowsChanged(const QString& event) = 0;
        // What a pasted text writes into a cell, checked as a typed text is
        // (GridCellEdit::pastedValue); the current row has a change.
        virtual std::optional<paste::Value> pastedValue(int col, const QString& text, QString* error) = 0;
        virtual void cellChanged() = 0;
    };

    GridClipboard(QELGrid& grid, std::unique_ptr<Grid> side);
    ~GridClipboard();

    // Copies the selected rows to the clipboard.
    bool CopyRows();
    // Adds the copied rows of the same database as new rows.
    bool EditPaste();
    // The user chooses the fields to paste, then the rows are pasted; false
    // (the key not taken) when the grid may not paste or nothing is copied.
    bool PasteSpecial();
    // Copies the current row of the data (with its child rows where they
    // belong to it) right after it; the copy's bookmark, Empty when none.
    Variant DuplicateRows(const SDObjectPtr& data);
    // The current row duplicated and made current (full-cache mode).
    bool duplicateCurrentRow();
    bool duplicatePossible() const;
    // The grid may not take pasted rows (locked, or a list window).
    bool pasteRefused() const;

private:
    QString databaseIdentity() const;
    clip::CopiedRows copiedRows();
    // What a paste writes for the column ("" nothing).
    QString columnKeyField(int col) const;
    std::optional<QSet<QString>> pasteChoice() const;
    // The document's "*Doc_Paste" script gets the copied rows as "Clipboard"
    // first; true when it pasted them itself.
    bool pasteHandledByScript(const ds::ParamsPtr& bag);
    // The rows of a copy, each with the values of the columns it fills.
    std::vector<paste::Row> copiedRowsOf(const ds::ParamsPtr& bag, const std::optional<QSet<QString>>& choice);
    // Tab-separated text of another program pasted into the shown columns
    // from the current cell on; a line with a refused value is not written.
    bool pasteText(const QString& text);
    // Writes the rows, each value through its cell's When and Valid, the
    // list's Valid after each row; "@PastingRows" is True meanwhile and
    // "*Doc_AfterPaste" runs once after the last row.
    bool writePastedRows(const std::vector<paste::Row>& rows);

    QELGrid& m_grid;
    std::unique_ptr<Grid> m_side;
};

}  // namespace qel::grid
