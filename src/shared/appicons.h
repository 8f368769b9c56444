// The programs' own pictures: one for each program, each kind of window and
// each kind of navigator item, drawn for the suite as SVG (data/icons,
// carried as the resources ":/icons/<name>.svg") and rendered sharp at the
// sizes a window manager, a title bar or a list asks for.
#pragma once

#include <QtCore/QString>
#include <QtGui/QIcon>

namespace qel::appicons {

enum class Program { Client, Admin };
enum class Window { List, Document, MultiSheet, Report, Navigator, ScriptEditor, Trace };
enum class NavItem { Folder, List, Document, Report, Script };

QIcon program(Program which);
QIcon window(Window which);
QIcon navItem(NavItem which);

// The resource of a picture ("client", "window-list", ...); tests and the
// look of the pictures use it.
QString resourcePath(const QString& name);
// Every picture's name, in the order above: programs, windows, navigator items.
QStringList names();

}  // namespace qel::appicons
