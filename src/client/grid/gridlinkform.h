// Link forms opened from grid cells: the linked register's form, to pick a
// record for a link cell (Shift+F4, Ctrl+Shift+F2 as a document form, the
// button of a link cell opens its list instead), and the sub-object form of
// a part of the current record (the button of a sub-object cell). What the
// grid hands the form cache is one request; the answer comes back under a
// command suffix only the opened window is told.
#pragma once

#include "client/data/sdobject.h"
#include "platform/variant.h"

#include <QtCore/QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace qel::layout {
class CellInfo;
}

namespace qel::grid {

struct CellLinkRequest {
    std::shared_ptr<layout::CellInfo> cell;
    int col = -1;
    bool subObject = false;    // a sub-object form (its answer: "cmdMLinkChanged")
    bool readOnly = false;     // opened for viewing: nothing waits for an answer
    bool asDocument = false;   // the record's document form
    int32_t chosenId = 0;      // the record the form starts on
    QString idList;            // the IDs of a list cell ("12,15")
    QString selectField;       // the field a link path shows (the form selects by it)
    SDObjectPtr data;          // the rows the form shows (null: its own)
    QString suffix;            // the answer's command suffix ("" when read-only)
    QString inputFilter;       // the cell's stored input filter for the form's rows ("" none)
};

// The record a link cell's text names: the first of a comma-separated list
// of numbers, and the list itself; 0 and "" when the text names none.
struct ChosenIds {
    int32_t id = 0;
    QString list;
};
ChosenIds chosenIdsOf(const QString& text);

}  // namespace qel::grid


namespace qel {
class QELBug;
class QELGrid;
}

namespace qel::grid {

// The link and sub-object forms a grid opens from its cells, and the answer
// it waits for under the suffix it gave the form.
class GridLinkForms {
public:
    // What the forms read of the grid beyond its face and ask of its other
    // parts; the grid's context answers (gridsides.cpp).
    class Grid {
    public:
        virtual ~Grid() = default;
        virtual QELBug& bug() = 0;
        // The current row is being edited (its row-edit cache prepared); a
        // new row was added; where the row's edits go; the row being edited.
        virtual bool rowEditActive() const = 0;
        virtual bool newRowAdded() const = 0;
        virtual ds::CachePtr rowData() const = 0;
        virtual Variant editedRowBookmark() const = 0;
        // The shown data put on a row; a script of the document.
        virtual void positionSheet(const Variant& bookmark) = 0;
        virtual Variant runScript(const QString& name) = 0;
        // The look-up: the form starts on the records the typed text finds;
        // a record was chosen for the cell (its input filter then applies).
        virtual void startFormAt(CellLinkRequest& request, const QString& typed) = 0;
        virtual bool lookupChosen() const = 0;
        virtual void setLookupChosen(bool chosen) = 0;
        // The IDs a list form chose into a CSV-list cell.
        virtual bool takeListChoice(int col, const Variant& id, const Variant& list) = 0;
        // The move right after a choice: until the cell changes a text not
        // found is refused without another look-up, and the next Ctrl+Right
        // is the grid's own; dropped when the move does not happen.
        virtual void awaitOwnMove() = 0;
        virtual void ownMoveDropped() = 0;
    };

    GridLinkForms(QELGrid& grid, std::unique_ptr<Grid> side);
    ~GridLinkForms();

    // Opens the link form of a link cell (Shift+F4; asDocument: Ctrl+Shift+F2)
    // or the sub-object form of a sub-object cell (its button). A form the
    // cell may change answers "cmdSelectRecordID" (the picked record goes into
    // the key field) or "cmdMLinkChanged" (the row is read again; the rows
    // wait for it) with the suffix it was given. Text 618 when the cell names
    // no form. A host connected to LinkFormRequested opens the form itself.
    bool OpenLinkForm(int col, bool asDocument = false, const QString& searchText = QString());
    // The request of a cell's form with its lock state (read-only with view,
    // a locked grid or document, a cell that cannot be edited); nullopt and
    // text 618 when the cell names no form.
    std::optional<CellLinkRequest> cellFormRequest(const std::shared_ptr<layout::CellInfo>& cell, int col, bool view);
    // The rows of the form when the cell names their type; false when that type gives none.
    bool formRowsOfType(CellLinkRequest& request);
    // Shows the form of a request (a suffix made unless read-only) and waits for its answer.
    bool openCellForm(CellLinkRequest& request);
    void dropLinkFormWait();
    bool linkFormAnswer(const QString& command, const Args& params);
    // The suffix the grid waits under ("" none).
    const QString& cellLinkSuffix() const { return m_cellLinkSuffix; }
    // The IDs ("," between) chosen for the link or list cell being edited:
    // those a link or list form started on or answered with, or the typed
    // names of a list cell turned into IDs.
    const QString& LinkIDList() const { return m_linkIdList; }
    void setLinkIdList(const QString& ids) { m_linkIdList = ids; }

private:
    bool showCellLinkForm(const CellLinkRequest& request);
    QString cellLinkCommand() const;
    // The record(s) a cell's form chose into the cell; false when nothing was written.
    bool takeCellChoice(int col, const Variant& chosenId, const Variant& list);
    // Moves on to the next shown column of the row once the form is gone, as
    // the Right key (sent to the view with the keyboard's modifiers). Until
    // the cell changes a text not found in a look-up list is refused without
    // another look-up, and a Ctrl held by the user does not make that key
    // the host's Ctrl+Right.
    void leaveCellToTheRight(int col);

    QELGrid& m_grid;
    std::unique_ptr<Grid> m_side;
    QString m_cellLinkSuffix;        // a link or sub-object form opened from a cell answers under it
    int m_cellLinkCol = -1;
    bool m_cellLinkSubObject = false;
    QString m_linkIdList;            // LinkIDList: the ID (or IDs) a look-up chose last
};

}  // namespace qel::grid
