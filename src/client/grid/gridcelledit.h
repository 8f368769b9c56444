// The grid's cell edit chain (grid::GridCellEdit): may the cell be edited
// (BeforeColEdit, the row's and the cell's When, locks), the typed text
// checked and converted, written into the row data (BeforeColUpdate), the
// cell's Valid script and the required cells.
#pragma once

#include "client/grid/gridpaste.h"
#include "platform/variant.h"

#include <QtCore/QString>

#include <optional>

namespace qel {
class QELGrid;

namespace grid {

struct GridContext;

class GridCellEdit {
public:
    explicit GridCellEdit(GridContext& ctx);

    // May the cell be edited (BeforeColEdit); prepares the row edit. keyAscii 0: no key.
    bool beginCellEdit(int col, int keyAscii = 0);
    // A typed text for a cell: checked, converted, written, validated. False
    // when refused (cellError() says why; nothing is written).
    bool commitCellText(int col, const QString& text);
    // A value for a cell (a check box, a choice).
    bool commitCellValue(int col, const Variant& value);
    // The check of a typed text alone (the editor keeps a refused text).
    bool acceptsText(int col, const QString& text, QString* error = nullptr) const;
    // Text is being typed into a cell's editor: the document has a change
    // (a save then meets the editor's text, and refuses a text that does not fit).
    void noteTyping();
    // Esc in a cell's editor: a document only that typing had changed is unchanged again.
    void editCancelled();
    // The cell is no longer edited (Esc in the editor).
    void endCellEdit(int col);
    // Any required cell of the current row (allRows: of every row) empty.
    bool CheckRequiredFields(bool allRows);
    // Runs every cell's and the list's Valid scripts over all rows.
    void EvaluateAllValidScripts();
    // What a text pasted into a cell writes, checked as a typed text is (a
    // link's text found in its list, value lists by their texts, numbers and
    // dates in the user's format): nullopt and the reason when refused; a
    // value with no field when the cell takes none.
    std::optional<paste::Value> pastedValue(int col, const QString& text, QString* error);
    // A value into the row data (the field: the cell's own when empty); false when refused.
    bool writeCell(int col, const Variant& value, const QString& field = QString());
    // The current row has a change: DataChanged once, the document marked.
    void cellChanged();
    // BeforeColEdit is being raised: the row may not be left meanwhile.
    bool inBeforeColEdit() const { return m_inBeforeColEdit; }
    // The list's When script allows editing the current row (asked as the row is entered).
    bool rowWhen() const { return m_rowWhen; }
    void setRowWhen(bool allowed) { m_rowWhen = allowed; }
    // The bookmark of the row being added, once the row data has it.
    const Variant& newRowBookmark() const { return m_newRowBookmark; }

private:
    bool prepareRowEdit(int col);
    void validateCell(int col);

    GridContext& m_ctx;
    QELGrid& m_grid;
    bool m_changedByOpenEdit = false;   // the document was changed by an open editor's typing alone
    bool m_inBeforeColEdit = false;
    bool m_rowWhen = true;   // the list's When script allows editing the current row
    Variant m_newRowBookmark;
};

}  // namespace grid
}  // namespace qel
