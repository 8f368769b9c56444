// The field-path picker a structure cell's button opens: one pop-up of the
// program (the header's tree of fields and links, installed at start), which
// the grid asks to show under a cell. The picker writes the path chosen into
// the grid's cell through `write` and then sends "cmdTreeDataChanged" through
// the command registry; the grid, registered for it while the picker is
// open, takes the path into the row.
#pragma once

#include "components/dataserver/server/server.h"

#include <QtCore/QDateTime>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QFont>

#include <functional>

namespace qel::grid {

struct PathPickRequest {
    ds::ServerPtr server;          // the rows' server
    QString objectType;            // the record type whose fields are offered
    int32_t linkMask = 0;          // the link fields offered (the cell's TreeAttributes)
    bool folderSelect = false;     // link nodes may be chosen
    bool offerId = false;          // "ID" is offered
    QString text;                  // the cell's path
    QRect cell;                    // the cell, in global coordinates
    QFont font;
    std::function<QString(const QString& name)> translate;   // a field's name in the user's language
    std::function<void(const QString& path)> write;           // the chosen path into the grid's cell
};

class PathPicker {
public:
    virtual ~PathPicker();
    // Shows the picker under (or above) the cell; false when no tree could be built.
    virtual bool open(const PathPickRequest& request) = 0;
    // When the picker last closed (invalid: never).
    virtual QDateTime lastDeactivate() const = 0;
};

// The program's picker; none: structure cells have no button.
PathPicker*& pathPicker();

}  // namespace qel::grid
