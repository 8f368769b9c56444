// Copy and paste of a grid's rows: the selected rows copied (as text and in
// the program's own form), copied rows of the same database pasted as new
// rows (only the fields of the user's paste-special choice, kept per form
// shortcut), tab-separated text of another program pasted as typed text,
// and a row duplicated with the child rows that belong to it. The grid is
// the face (CopyRows, EditPaste, PasteSpecial, DuplicateRows, ...); the
// work lives here (gridclipboard.cpp; the pure parts in gridclip.h and
// gridpaste.h).
#pragma once

#include "client/grid/gridcontext.h"

#include "client/data/sdobject.h"
#include "client/grid/gridclip.h"
#include "client/grid/gridpaste.h"

#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace qel {
class QELGrid;
}

namespace qel::grid {

struct GridContext;

class GridClipboard {
public:
    explicit GridClipboard(GridContext& ctx) : m_ctx(ctx), m_grid(ctx.face) {}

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

    GridContext& m_ctx;
    QELGrid& m_grid;
};

}  // namespace qel::grid
