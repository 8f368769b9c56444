// The stored form of a text typed to find in a field: what the field
// holds where the window shows something else. A value list of the cell
// (or the value texts the window's scripts gave the field) gives the value
// of the text shown; a cell that shows identifiers translated gives the
// identifier in system names. Any other text is its own stored form.
#pragma once

#include "client/document/docobject.h"

#include <QtCore/QString>

namespace qel::search {

// doc: the document object whose scripts may list values (may be null);
// cell: the cell searched (may be Nothing).
QString storedFindText(QELDocObject* doc, const ObjectPtr& cell, const QString& field, const QString& text,
                       int16_t serverID);

}  // namespace qel::search
