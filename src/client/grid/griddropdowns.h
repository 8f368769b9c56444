// The grid's look-up lists (grid::GridDropDowns): which list a column offers
// (a value list, Yes/No, the rows of a linked register or link table), the
// drop-down under the current cell, what a choice writes, and the script
// context a cell script sees.
#pragma once

#include "client/grid/gridlookup.h"
#include "platform/variant.h"

#include <QtCore/QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace qel {
class QELBug;
class QELGrid;

namespace grid {

class DropDown;
struct CellLinkRequest;

class GridDropDowns {
public:
    // What the look-ups read of the grid beyond its face and ask of the other
    // parts; the grid's context answers (gridsides.cpp).
    class Grid {
    public:
        virtual ~Grid() = default;
        virtual QELBug& bug() = 0;
        // A script of the document (a cell's list script).
        virtual Variant runScript(const QString& name) = 0;
        // The row being edited (the new row while it is added) and whether its row-edit cache is prepared.
        virtual Variant editedRowBookmark() const = 0;
        virtual bool rowEditActive() const = 0;
        // Where the current row's edits go.
        virtual ds::CachePtr rowData() const = 0;
        // The shown data put on a row.
        virtual void positionSheet(const Variant& bookmark) = 0;
        virtual void setStatus(const QString& text) = 0;
        // A refused value: the reason is the grid's cell error.
        virtual void refuseCell(const QString& reason) = 0;
        // The Tab or Enter that opened the list moves nothing.
        virtual void dropPendingMove() = 0;
        // A chosen value written into the row (the field: the column's own when empty); false when refused.
        virtual bool writeCell(int col, const Variant& value, const QString& field = QString()) = 0;
        // The IDs chosen last (the grid's LinkIDList).
        virtual void setLinkIdList(const QString& ids) = 0;
        // A text typed in the form an identifier or list cell shows, as the cell stores it.
        virtual QString storedTextOf(int col, const QString& typed) const = 0;
    };

    GridDropDowns(QELGrid& grid, std::unique_ptr<Grid> side);
    ~GridDropDowns();

    // Opens the look-up list of a column (-1: the current one) under its
    // cell: a value list, Yes/No or the rows of the linked register; typed
    // text starts its search. False when the cell has none or may not be edited.
    bool OpenDropDown(int col = -1, const QString& typed = QString());
    bool DropOpen() const;
    // Whether the column offers a look-up list (Yes/No, a value list, a linked register).
    bool hasDropDown(int col) const;
    // The value list of a column (a fixed list, Yes/No, a script's list);
    // nullopt for a column without one.
    std::optional<ValueList> valueListOf(int col);
    // The register a link column chooses from (valid false: none).
    LinkSource linkSourceOf(int col) const;
    // The register a link-table column (an N-N link, "Rows.Link.Shown")
    // chooses from; its key field is the row's LinkIDField.
    LinkSource linkTableSourceOf(int col) const;
    // Either of the two.
    LinkSource lookupSourceOf(int col) const;
    // The rows of a link column's register, kept per column between
    // openings (read again when stale: the register saved elsewhere, the
    // archive options changed, the cell marked Stale or Refresh). Archived
    // rows are left out as the archive filter says (not for link-table
    // columns). nullptr when the column has no register.
    std::unique_ptr<LinkList> linkListOf(int col);
    const LinkListStore& lookupLists() const { return m_lookupLists; }
    // The kept rows of a column (all columns) are read afresh next time.
    void forgetList(int col) { m_lookupLists.remove(col); }
    void forgetLists() { m_lookupLists.clear(); }
    // Whether typed text in the column searches its look-up list (link columns).
    bool typesIntoLookup(int col) const;
    // Typed text that no row of the column's list begins with: a quick-search
    // cell (type 7) opens the quick find with it, a link cell with a link
    // form opens the form; otherwise the list stays open and the reason is
    // given. True when the quick find or the form was opened.
    bool unmatchedLookupText(int col, const QString& typed);
    // A link form opened by typed text starts on the first record of the
    // column's list whose shown value is not below the text (none: on no
    // record); the text is only ever a literal of the search.
    void startLinkFormAt(CellLinkRequest& request, const QString& typed);
    // The current row's "ID" (0 for a new or missing row).
    int32_t currentRowId();
    // The drop-down was hidden: no Tab/Enter move pends; without a choice
    // the cell's edit ends with nothing written.
    void dropDownClosed();
    // A link-table row chosen: the row gets its ID and text as pseudo-fields
    // for the row save, and the column shows the text.
    bool chooseLinkTableRow(int col, const Variant& id, const QString& text);
    // The script context of a cell before a cell script runs (the window's
    // ScriptCellContext, which "Doc" shows): the cell of the column (-1 the
    // current), its kind, text, the IDs chosen last and its value (a link's
    // ID, a list's stored value, an identifier, Yes/No as a Boolean).
    // asButton: only the button cell is set.
    void initProxies(int col = -1, bool asButton = false);
    // Takes the drop-down's row as the column's value: a list entry's value,
    // or a linked row's ID into the row's key field.
    bool chooseDropRow(int col, int row);
    // A linked record's ID into the row's key field of a link column.
    bool chooseLinkId(int col, const Variant& id);
    // A new record asked for with a text (the quick find's "New" in a
    // quick-search cell): the row links to nothing (key field 0), the cell
    // shows the text, and its Valid script runs seeing the text as the cell's.
    bool takeNewLinkText(int col, const QString& text);
    // May the cell take a look-up's value (paths through links may then be written).
    bool beginLookupEdit(int col);
    bool lookupChoosing() const { return m_lookupChoosing; }
    // The ID the current row links to through the column's key field (Null none).
    Variant linkedIdOf(int col);
    Variant cellScriptValue(int col, const QString& text);

    // The cell's value came from a look-up (until the cell changes).
    bool lookupChosen() const { return m_lookupChosen; }
    void setLookupChosen(bool on) { m_lookupChosen = on; }
    // A choice was just taken: no look-up until the cell changes.
    void suppressLookup(bool on) { m_suppressLookup = on; }
    // The drop-down list under the current cell (made on first opening; null until then).
    DropDown* dropDown() const { return m_drop; }

private:
    QELGrid& m_grid;
    std::unique_ptr<Grid> m_side;
    DropDown* m_drop = nullptr;  // a child of the grid
    int m_dropColumn = -1;
    LinkListStore m_lookupLists;   // the link columns' rows, by column
    bool m_lookupChoosing = false;   // a look-up writes the cell: paths through links may be written
    bool m_lookupChosen = false;
    bool m_suppressLookup = false;
    bool m_dropHandedOn = false;
    QString m_newLinkText;   // the text a cell script sees while a new record's text is taken   // the drop-down closes for a choice (or the quick find, a link form)
};

}  // namespace grid
}  // namespace qel
