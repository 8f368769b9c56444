// The grid context's side of each collaborator's interface: what a
// collaborator reads of the grid and asks of the other collaborators,
// answered over the one context the face owns.
#pragma once

#include "client/grid/gridbinding.h"
#include "client/grid/gridcellbuttons.h"
#include "client/grid/gridcellstyles.h"
#include "client/grid/gridclipboard.h"
#include "client/grid/gridcolumns.h"
#include "client/grid/griddesigner.h"
#include "client/grid/griddocrequests.h"
#include "client/grid/griddropdowns.h"
#include "client/grid/gridfilterstate.h"
#include "client/grid/gridfootertotals.h"
#include "client/grid/gridkeyboard.h"
#include "client/grid/gridlinkform.h"
#include "client/grid/gridlistpicker.h"
#include "client/grid/gridpopupmenu.h"
#include "client/grid/gridquickfind.h"
#include "client/grid/gridrequests.h"
#include "client/grid/gridrowdocument.h"
#include "client/grid/gridtreemode.h"
#include "client/grid/gridview.h"

#include <memory>

namespace qel::grid {

// Each function here hands its caller sole ownership of one collaborator's nested Grid interface,
// made over the context passed in. The context comes as a non-const reference, so a forward
// declaration is enough here, and it has to stay alive for as long as any side that answers over
// it. The collaborator headers are included whole because a nested class such as
// GridKeyboard::Grid cannot be named through a forward declaration of its outer class.
struct GridContext;

// The returned pointer deletes through the interface type, so a concrete side derived from Grid
// relies on Grid having a virtual destructor. The same holds for the other functions below.
std::unique_ptr<GridKeyboard::Grid> keyboardSide(GridContext& ctx);
std::unique_ptr<GridFooterTotals::Grid> footerSide(GridContext& ctx);
std::unique_ptr<GridCellButtons::Grid> cellButtonsSide(GridContext& ctx);
std::unique_ptr<GridPopupMenu::Grid> popupMenuSide(GridContext& ctx);
std::unique_ptr<GridRowDocument::Grid> rowDocumentSide(GridContext& ctx);
std::unique_ptr<GridFilterState::Grid> filterSide(GridContext& ctx);
std::unique_ptr<GridClipboard::Grid> clipboardSide(GridContext& ctx);
std::unique_ptr<GridDocRequests::Grid> docRequestsSide(GridContext& ctx);
std::unique_ptr<GridQuickFind::Grid> quickFindSide(GridContext& ctx);
std::unique_ptr<GridCellStyles::Grid> cellStylesSide(GridContext& ctx);
std::unique_ptr<GridListPicker::Grid> listPickerSide(GridContext& ctx);
std::unique_ptr<GridLinkForms::Grid> linkFormsSide(GridContext& ctx);
std::unique_ptr<GridDesigner::Grid> designerSide(GridContext& ctx);
std::unique_ptr<GridTreeMode::Grid> treeModeSide(GridContext& ctx);
std::unique_ptr<GridView::Grid> viewSide(GridContext& ctx);
std::unique_ptr<GridBinding::Grid> bindingSide(GridContext& ctx);
std::unique_ptr<GridColumns::Grid> columnsSide(GridContext& ctx);
std::unique_ptr<GridRequests::Grid> requestsSide(GridContext& ctx);
std::unique_ptr<GridDropDowns::Grid> dropDownsSide(GridContext& ctx);

}  // namespace qel::grid
