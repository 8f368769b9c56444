// The grid's columns (grid::GridColumns): loading them from their cells
// (kinds, data types and sizes from the data's fields), widths in twips
// never narrower than the caption, widths the user sets written back into
// the cells (the layout keeps them), cell tips, translated fields (the field
// suffix of the user's language and translated identifiers and list texts),
// the layout shown again, and columns frozen at the left.
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>

#include <cstdint>
#include <memory>

class QTableView;

namespace qel {
class QELDataGlobals;
class QELGrid;

namespace layout {
class CellInfo;
}

namespace grid {

class GridColumns {
public:
    // What the columns read of the grid beyond its face and ask of the other
    // parts; the grid's context answers (gridsides.cpp).
    class Grid {
    public:
        virtual ~Grid() = default;
        // The logged-on database of the rows, its server, and a user option of it that is on.
        virtual std::shared_ptr<QELDataGlobals> session() const = 0;
        virtual int16_t serverID() const = 0;
        virtual bool userOptionOn(const QString& category, const QString& name) const = 0;
        // A row edit is under way (a change, or a new row).
        virtual bool rowEdited() const = 0;
        // A cell added after the designed ones (the stand-in column of a grid without cells).
        virtual void addCell(std::shared_ptr<layout::CellInfo> cell) = 0;
        // The look-up lists, kept by column index, are read again when next needed.
        virtual void forgetLookupLists() = 0;
    };

    GridColumns(QELGrid& grid, std::unique_ptr<Grid> side);
    ~GridColumns();

    // Watches the view's sections and gives the model its translation and caption hooks.
    void initColumnTracking();

    // The columns from the cells: a stand-in column when there are none, then each loaded and applied.
    void gridLoad();
    // The columns were built from designed cells (not yet, or only a stand-in: false).
    bool built() const { return m_built; }
    // A cell's kind in effect, data type and size learned from the data's fields.
    void columnLoad(layout::CellInfo& cell);
    // The model's columns and the view's widths and hidden columns from the cells.
    void applyColumns();
    // The column's designed width, when it has one, at least its least width.
    void applyColumnWidth(int col);
    // Widens the columns narrower than their least width in the current font
    // (on a font change); the cells keep their designed widths.
    void widenColumnsToCaptions();
    // "cmdRefreshLayout": every column loaded again from its cell, shown as
    // the design and all-fields modes say; a row being edited keeps its edits
    // (only the columns' visibility follows).
    bool RefreshLayout();

    double ColWidth(int col) const;
    QString columnCaption(int col) const;
    QString CellTip(int row, int col, bool fullyShown);

    // "_" and the user's language code when the user works with translated
    // fields (the user option "FieldTranslation" of "GDocument"), else "".
    QString fieldTranslationSuffix() const;
    // Every translated cell not yet resolved (the user's option read once); true when a field changed.
    bool resolveTranslations();
    // The cells took a new language: translated fields learnt (a changed one
    // read again), columns widened to captions that grew.
    void followLanguage();
    // A text typed into an identifier or list cell in the form it is shown, as the cell stores it.
    QString storedTextOf(int col, const QString& typed) const;

    int FixedCols() const { return m_fixedCols; }
    void setFixedCols(int count);
    // The frozen columns' view over the same rows; null without frozen columns.
    QTableView* frozenView() const { return m_frozen; }

private:
    void columnResized(int col, int pixels);
    // A translated cell learns its field's suffix once ("*" until then); true when it changed.
    bool resolveTranslation(layout::CellInfo& cell, const QString& suffix);
    Variant translatedValue(int col, const Variant& stored);
    void syncFrozen();
    int captionWidth(int col) const;
    // The least width of a shown column: its caption's in the header's font;
    // for a date column with the cell button, also its date beside the button.
    int leastWidth(int col) const;

    QELGrid& m_grid;
    std::unique_ptr<Grid> m_side;
    bool m_built = false;
    bool m_applyingWidths = false;   // the grid itself sets the widths: nothing is written back
    int m_fixedCols = 0;
    QTableView* m_frozen = nullptr;  // the frozen columns' view over the same rows
};

}  // namespace grid
}  // namespace qel
