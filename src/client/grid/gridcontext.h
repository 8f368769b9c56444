// GridContext: what the grid's collaborators share. The face (QELGrid) owns
// one and hands it to each collaborator: the document object, the data, the
// shown data and the row-edit cache, the cells, the view and its model, the
// switches the host sets through the face, the state of the row being
// edited, and the collaborators themselves, so that one can ask another
// (the keys the drop-downs, the cell edit the row save). Public members of
// the face are reached through `face`; nothing reads the face's private
// fields.
#pragma once

#include "client/document/docinterfaces.h"
#include "client/document/docobject.h"
#include "client/grid/gridstyle.h"
#include "components/layout/cellinfo.h"
#include "shared/qelbug.h"

#include <memory>
#include <vector>

class QTableView;

namespace qel {

class QELDataGlobals;
class QELGrid;
struct ScriptCall;

namespace layout {
class BrowInfo;
}

namespace grid {

class CellDialogs;
class GridBinding;
class GridCellButtons;
class GridCellEdit;
class GridCellStyles;
class GridClipboard;
class GridColumns;
class GridDesigner;
class GridDocRequests;
class GridDropDowns;
class GridFilterState;
class GridFooterTotals;
class GridKeyboard;
class GridLinkForms;
class GridListPicker;
class GridModel;
class GridPopupMenu;
class GridQuickFind;
class GridRequests;
class GridRowDocument;
class GridRowSave;
class GridTreeMode;
class GridView;

struct GridContext {
    explicit GridContext(QELGrid& grid);
    ~GridContext();
    GridContext(const GridContext&) = delete;
    GridContext& operator=(const GridContext&) = delete;

    // The cell description of a column; null outside the columns.
    std::shared_ptr<layout::CellInfo> cellAt(int col) const;
    int cellCount() const { return int(cells.size()); }
    // Where the current row's edits go: the row-edit cache, else the shown data.
    ds::CachePtr rowData() const;
    // Puts the shown data on the row (a row the cache no longer holds leaves it where it is).
    void positionSheet(const Variant& bookmark) const;
    // The row being edited: the new row while it is being added, else the current one.
    Variant editedRowBookmark() const;
    // The view row of the row being edited; -1 when none is.
    int viewRowOfEdit() const;
    // The grid's status text, also shown in the program's status line.
    void setStatus(const QString& text);
    // A script of the document runs now (the grid's own refreshes wait for it).
    bool scriptRunning() const;
    Variant runScript(const QString& name, bool showError = false, bool noError = false);
    // Rows changed as a whole (deleted, undeleted, pasted): the document's
    // event script runs once (quiet when the script has none) and the host
    // hears RowsChanged, as it hears a typed value, so totals follow.
    void rowsChanged(const QString& event);
    // A cell's script or display script, run by the script manager (which
    // counts the engine as busy meanwhile).
    Variant runCellScript(const ScriptCall& call);
    // The logged-on database the grid's rows come from.
    std::shared_ptr<QELDataGlobals> session() const;
    // A user option of the grid's database that is on ("True", "1", "-1"); off when missing.
    bool userOptionOn(const QString& category, const QString& name) const;

    QELGrid& face;
    QELBug bug;
    DocObjectPtr doc;
    GridView* view = nullptr;
    GridModel* model = nullptr;
    SDObjectPtr data;      // the host's data object
    SDObjectPtr sheet;     // the data shown (SheetOB)
    SDObjectPtr rowEdit;   // the row-edit cache (rowCache mode)
    std::vector<std::shared_ptr<layout::CellInfo>> cells;
    CellDialogs* dialogs = nullptr;
    std::vector<QString> selectionOrder;   // bookmarks (as text) of the selected rows, as they were selected

    // The switches the host sets through the face.
    bool fullCache = false;
    bool locked = false;
    bool allowUpdate = true;
    bool allowRowSelect = true;
    bool requiredFieldsExist = true;

    // Binding and the row being edited.
    bool rowEditActive = false;
    bool newRowAdded = false;
    bool onAddNewRan = false;
    bool dataChanged = false;    // the view's DataChanged: the current row has cell changes
    Variant editRowBookmark;  // Null while the edited row is new
    QString cellError;
    QString status;

    // The collaborators, one job each.
    std::unique_ptr<GridBinding> binding;
    std::unique_ptr<GridColumns> columns;
    std::unique_ptr<GridFooterTotals> footer;
    std::unique_ptr<GridDocRequests> docRequests;
    std::unique_ptr<GridRequests> requests;
    std::unique_ptr<GridTreeMode> treeMode;
    std::unique_ptr<GridDesigner> designer;
    std::unique_ptr<GridFilterState> filters;
    std::unique_ptr<GridClipboard> clipboard;
    std::unique_ptr<GridRowDocument> rowDocument;
    std::unique_ptr<GridPopupMenu> popupMenu;
    std::unique_ptr<GridCellEdit> cellEdit;
    std::unique_ptr<GridRowSave> rowSave;
    std::unique_ptr<GridKeyboard> keyboard;
    std::unique_ptr<GridDropDowns> dropDowns;
    std::unique_ptr<GridQuickFind> quickFind;
    std::unique_ptr<GridCellButtons> cellButtons;
    std::unique_ptr<GridLinkForms> linkForms;
    std::unique_ptr<GridListPicker> listPicker;
    std::unique_ptr<GridCellStyles> cellStyles;
};

}  // namespace grid
}  // namespace qel
