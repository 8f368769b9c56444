// The pictures of the toolbar and link-bar buttons: small vector drawings of
// our own, keyed by command name or form kind ("form_list", "form_doc",
// "form_docs", "form_rpt"). They are drawn at the size asked for, so they
// stay sharp at any screen scale; the disabled look is the same drawing in
// grey.
#pragma once

#include <QtCore/QString>
#include <QtGui/QIcon>

namespace qel {

namespace toolicons {

// Whether a drawing exists for the key.
bool has(const QString& key);
// The picture of the key; a key without a drawing gets the picture of
// "cmdHelpProblem", as a missing link-bar picture does.
QIcon icon(const QString& key);

}  // namespace toolicons

}  // namespace qel
