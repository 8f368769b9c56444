// The list window's user fields: one column for each user field of the
// list's type ("U_" and "I_" columns of its table, in the "UF_Order" order, then by
// name) and, where the user may design (the server's property 20), for each
// calculated and link field defined for the type. They come after the
// columns the form's layout script made (from its first empty element on),
// are marked generated, locked (calculated and "Link_" fields aside) and, on
// a list of documents, hidden until a run-time feature shows them. The
// definitions are read by the sheet's reader (client/sheet/userfields.h).
#pragma once

#include "client/data/sdobject.h"
#include "components/layout/sheetinfo.h"

namespace qel::window {

// Adds the user-field columns of the source's type to the list's layout;
// nothing without a source.
void addListUserFields(layout::DSInfo& layout, const SDObjectPtr& source);

}  // namespace qel::window
