// The state of a data window that its classes and the command handlers read
// and change, besides its document object: the activation and unloading
// flags, how the window was opened, the link-window flags, the find state
// and the deferred refreshes. The window holds one and hands it out through
// DataWindow::state().
#pragma once

#include "client/document/docobject.h"

#include <QtCore/QString>

#include <QtCore/QObject>

#include <cstdint>
#include <memory>
#include <optional>

namespace qel::window {

struct WindowState {
    int32_t targetId = 0;                   // command-target id (QueryID)
    bool activated = false;                 // the window is active and may run commands
    bool activatedOnce = false;             // the first activation's work is done
    bool unloading = false;                 // the window is unloading
    int32_t how = 0;                        // the window kind of the form (1, 2, 4, 8, 32)
    int32_t shortcutId = 0;                 // the shortcut the window was opened for (Tag)
    QString kindLabel;                      // the window-kind text of the logs

    // --- opened by another window ---
    bool isLinkForm = false;                // opened by another window
    QString cmdSuffix;                      // appended to the commands sent back to the opener
    ObjectPtr scriptParent;                 // the opener's "Doc" of the scripts
    bool linkChanged = false;               // a link window has a change to report
    bool editCancelled = false;             // a link window's edit was cancelled

    // --- the data ---
    bool isCachedList = false;              // the data is a full record cache (QELObjCache)
    SDObjectPtr userFieldsSource;           // list and multi-sheet windows
    int32_t reportUserId = 0;               // document windows: the report's user
    int32_t reportFormId = 0;               // document windows: the report's form
    int32_t selRowCount = 0;                // list window: selected grid rows

    // --- finding ---
    QString findCriteria, findText;         // the last find of the window's own find dialog
    int32_t findDirection = -1, findMatch = -1, findFilter = 0;
    QString localFindCriteria, localFindText;   // document windows: the local find in the rows
    int32_t localFindDirection = -1, localFindMatch = -1;
    bool favorStartOfField = false;
    std::optional<bool> favorStartRead;     // "FavorSearchByStartOfField", read at the first find
    bool findMatchConfirmed = false;        // the user confirmed a match in this window
    std::shared_ptr<QObject> findDialog;    // the window's own find dialog, made at the first find

    // --- document windows ---
    bool pendingRefresh = false;            // a script refresh while inactive
    bool pendingRefreshAll = false;
    bool keepFocusOnSave = false;           // the focus stays where it is after a save
};

}  // namespace qel::window
