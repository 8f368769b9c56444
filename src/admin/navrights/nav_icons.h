// The pictures of the navigator-rights tree: a closed and an open folder and
// the four kinds of shortcut (list, single document, multi-sheet document,
// report), each also greyed with a red prohibition sign ("Prohib" before
// the name) for a node the user may not see.
#pragma once

#include <QtGui/QIcon>
#include <QtCore/QString>

namespace qel::admin::nav {

// The icon of a name of nav_model.h's iconName (null for another name).
QIcon navIcon(const QString& name);

}  // namespace qel::admin::nav
