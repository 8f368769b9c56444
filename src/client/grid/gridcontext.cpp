/*
 * Builds the collaborators of one grid, takes them down again, and answers the small questions
 * they share. Most collaborators get a side object made from this context, while the cell edit and
 * the row save get the context itself. Two sources of rows meet here: the shown data (`sheet`) and
 * the row-edit cache (`rowEdit`), and `rowData` picks the one that takes the edits. Scripts,
 * status text and user options also pass through here, so callers need no document or session of
 * their own.
 */
#include "client/grid/gridcontext.h"

#include "client/data/sessions.h"
#include "client/document/dochooks.h"
#include "client/grid/gridbinding.h"
#include "client/grid/gridbutton.h"
#include "client/grid/gridcelledit.h"
#include "client/grid/gridcolumns.h"
#include "client/grid/griddocrequests.h"
#include "client/grid/gridfootertotals.h"
#include "client/grid/gridmodel.h"
#include "client/grid/gridsides.h"
#include "client/grid/qelgrid.h"
#include "client/scripting/scriptman.h"
#include "components/dataserver/server/connection.h"
#include "platform/error.h"

namespace qel::grid {

// While this list runs, the collaborators further down are still null pointers, so a constructor
// or side made early must not use a later one yet.
GridContext::GridContext(QELGrid& grid) : face(grid), doc(QELDocObject::create()), dialogs(&standardCellDialogs())
{
    binding = std::make_unique<GridBinding>(grid, bindingSide(*this));
    columns = std::make_unique<GridColumns>(grid, columnsSide(*this));
    footer = std::make_unique<GridFooterTotals>(grid, footerSide(*this));
    docRequests = std::make_unique<GridDocRequests>(grid, docRequestsSide(*this));
    requests = std::make_unique<GridRequests>(grid, requestsSide(*this));
    treeMode = std::make_unique<GridTreeMode>(grid, treeModeSide(*this));
    designer = std::make_unique<GridDesigner>(grid, designerSide(*this));
    filters = std::make_unique<GridFilterState>(grid, filterSide(*this));
    clipboard = std::make_unique<GridClipboard>(grid, clipboardSide(*this));
    rowDocument = std::make_unique<GridRowDocument>(grid, rowDocumentSide(*this));
    popupMenu = std::make_unique<GridPopupMenu>(grid, popupMenuSide(*this));
    cellEdit = std::make_unique<GridCellEdit>(*this);
    rowSave = std::make_unique<GridRowSave>(*this);
    keyboard = std::make_unique<GridKeyboard>(grid, keyboardSide(*this));
    dropDowns = std::make_unique<GridDropDowns>(grid, dropDownsSide(*this));
    quickFind = std::make_unique<GridQuickFind>(grid, quickFindSide(*this));
    cellButtons = std::make_unique<GridCellButtons>(grid, cellButtonsSide(*this));
    linkForms = std::make_unique<GridLinkForms>(grid, linkFormsSide(*this));
    listPicker = std::make_unique<GridListPicker>(grid, listPickerSide(*this));
    cellStyles = std::make_unique<GridCellStyles>(grid, cellStylesSide(*this));
}

// A collaborator being destroyed can still reach those made before it; those made after it are
// already null.
GridContext::~GridContext()
{
    // The collaborators go in the reverse order of their making.
    cellStyles.reset();
    listPicker.reset();
    linkForms.reset();
    cellButtons.reset();
    quickFind.reset();
    dropDowns.reset();
    keyboard.reset();
    rowSave.reset();
    cellEdit.reset();
    popupMenu.reset();
    rowDocument.reset();
    clipboard.reset();
    filters.reset();
    designer.reset();
    treeMode.reset();
    requests.reset();
    docRequests.reset();
    footer.reset();
    columns.reset();
    binding.reset();
}

std::shared_ptr<layout::CellInfo> GridContext::cellAt(int col) const
{
    // The range is checked before the cast, since -1 as an unsigned index would be huge. With 3
    // cells, columns -1 and 3 both give null.
    return col >= 0 && col < cellCount() ? cells[std::size_t(col)] : nullptr;
}

ds::CachePtr GridContext::rowData() const
{
    // Both the switch and the cache must be there; with the switch on but no cache made, edits go
    // to the shown data.
    if (face.rowCache && rowEdit)
        return rowEdit->Data();
    return sheet ? sheet->Data() : nullptr;
}

void GridContext::positionSheet(const Variant& bookmark) const
{
    // An Empty or Null bookmark names no row, as for a row that is still new.
    if (!sheet || bookmark.isEmpty() || bookmark.isNull())
        return;
    try {
        sheet->Data()->setBookmark(bookmark);
    } catch (const Error&) {
        qel::reportIgnoredError();
        // A row the cache no longer holds leaves the sheet where it is.
    }
}

Variant GridContext::editedRowBookmark() const
{
    return newRowAdded ? cellEdit->newRowBookmark() : face.Bookmark();
}

int GridContext::viewRowOfEdit() const
{
    if (!rowEditActive)
        return -1;
    // A new row has no bookmark and stands after the cached rows: with 10 cached rows (0 to 9) it
    // is view row 10.
    return editRowBookmark.isNull() ? model->cacheRows() : model->rowOf(editRowBookmark);
}

void GridContext::setStatus(const QString& text)
{
    status = text;
    docStatusMessage(text);
}

bool GridContext::scriptRunning() const
{
    // The owning document's script counter is used when there is an owner, else the one of the
    // grid's own document.
    const DocObjectPtr owner = doc->ScriptOB();
    return (owner ? owner->inScript : doc->inScript) > 0;
}

Variant GridContext::runScript(const QString& name, bool showError, bool noError)
{
    ScriptCall call;
    call.name = name;
    call.showError = showError;
    call.noError = noError;
    return docEvaluateScript(*doc, call);
}

void GridContext::rowsChanged(const QString& event)
{
    // The script runs before the signal, so listeners hear of the rows after the script has
    // finished with them.
    runScript(event, false, true);
    Q_EMIT face.RowsChanged();
}

Variant GridContext::runCellScript(const ScriptCall& call)
{
    return scripting::ScriptMan::runCellScript(*doc, call);
}

DataGlobalsPtr GridContext::session() const
{
    // Without shown data the session of server 1 is taken.
    return Sessions::item(sheet ? sheet->serverID() : int16_t(1));
}

bool GridContext::userOptionOn(const QString& category, const QString& name) const
{
    const DataGlobalsPtr db = session();
    const auto connection = db ? db->QELConnect() : nullptr;
    if (!connection)
        return false;
    try {
        return connection->ReadOption(db->UserID(), category, name, Variant(false)).isTrue();
    } catch (const Error&) {
        return false;   // no option, or a text that is no truth value: off
    }
}

}  // namespace qel::grid
