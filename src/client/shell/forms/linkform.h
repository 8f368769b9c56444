// Which window a link opens (the main window's CreateLinkForm).
//
// A cell's link, a form cache or a script asks for the form of a linked
// record: by form id or index, or by a link description of the layout
// (its shortcut, form, index or code, its own filter and window kind). The
// resolution picks the forms row (through the link's shortcut unless the
// record's document form is wanted), joins the link's filter to the
// caller's, opens a record of the register of all documents in its own
// document form, chooses the window kind and checks the user's read right.
// A link to no form shows text 615, a form the user may not read text 628;
// nothing opens then. Every value in the look-ups is a number or a literal
// the translator binds.
#pragma once

#include "client/document/dochooks.h"
#include "client/shell/forms/formopen.h"

#include <optional>

namespace qel {

// The form to open for the link; nullopt (the reason shown) when none.
// link.formIdChanged is set when another form than the link's was chosen
// (a pending form of the link, the record's document form).
std::optional<FormRequest> resolveLinkForm(LinkFormRequest& link, const FormOpener::Host& host);

}  // namespace qel
