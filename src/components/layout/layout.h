// The layout library: the objects that hold every form's layout and the
// layout-script dialect that stores them (docs/architecture.md, "Layout
// objects and the layout-script dialect").
#pragma once

#include "components/layout/cellinfo.h"
#include "components/layout/displayarray.h"
#include "components/layout/layoutobject.h"
#include "components/layout/layoutstrings.h"
#include "components/layout/layouttext.h"
#include "components/layout/linkinfo.h"
#include "components/layout/scriptwriter.h"
#include "components/layout/sheetinfo.h"

namespace qel::layout {

// Registers the layout classes for creation by name: scripts write
// "New CellInfo", CreateObject("QELLayout.CellInfo") works too. Classes:
// CellInfo, DSInfo, BrowInfo, MDInfo, SheetInfo, LinkInfo, ValueItems,
// DisplayArray. Safe to call more than once.
void registerLayoutClasses();

}  // namespace qel::layout
