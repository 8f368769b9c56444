// The advanced search as a link cell's look-up (F4): for a link into the
// article register whose user option "AdvancedSearch" is on, the search
// subsystem's advanced search dialog (grid::advancedSearchDialog) takes the
// place of the quick find. The dialog may restrict the search to a group of
// the register; the row's group field gets the group chosen.
#pragma once

#include "client/grid/gridquickfind.h"

#include <QtCore/QString>

#include <optional>

namespace qel {
class QELGrid;
}

namespace qel::grid {

// The register whose links are looked up by the advanced search when the
// user asks for it, and the option that asks.
inline constexpr const char* AdvancedSearchType = "GRArticle";
inline constexpr const char* AdvancedSearchOption = "AdvancedSearch";

// The advanced look-up of a link column: nullopt when it does not apply (no
// dialog installed, a link into another register, the option off);
// otherwise whether the look-up ran. `open` is the grid's flag of an open
// look-up dialog, set while the dialog is shown.
std::optional<bool> advancedLookup(QELGrid& grid, GridQuickFind::Grid& side, int col, const QString& searchText,
                                   bool& open);

}  // namespace qel::grid
