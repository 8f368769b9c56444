// What the command handlers of a data window need of the window: its kind,
// document object, hosted grid or sheets, flags and a few of its own
// members. The window hands itself to the handlers through this interface
// (commands/execute.cpp adapts the window classes), so the handlers are written
// once for every kind, asking its capabilities (client/shell/forms/windowkinds.h),
// and tested with a fake window.
#pragma once

#include "client/document/docobject.h"
#include "client/windows/commands/dispatch.h"
#include "shared/qelbug.h"

#include <QtCore/QRect>

namespace qel {
class QELGrid;
class DocSheetApi;
}  // namespace qel

namespace qel::wincmd {

// The named value of the scripts' "Doc" that tells a list's closing
// handlers whether its choice was taken (True) or cancelled (False).
inline constexpr const char* UpdateOnExit = "@UpdateOnExit";

// A window's show state, as "cmdToolsSavePosition" reads it.
enum class ShowState { Normal, Minimized, Maximized };

class CommandWindow {
public:
    virtual ~CommandWindow();

    virtual WindowKind kind() const = 0;
    // The kind's row in the registry of window kinds: what the window can
    // do (the handlers ask it, never the kind itself).
    const WindowKindInfo& kindInfo() const { return windowKind(kind()); }
    // The window's error tracker (the frames of the handlers that decide
    // their own error action).
    virtual QELBug& bug() = 0;
    // DocOB; null once the window has released it (closed meanwhile).
    virtual DocObjectPtr doc() const = 0;

    // --- the hosted participants -------------------------------------------------------------
    // The list window's grid (null in the other windows).
    virtual QELGrid* grid() { return nullptr; }
    // The single-sheet window's sheet, the multi-sheet window's current
    // sheet; null while none is loaded.
    virtual DocSheetApi* sheet() { return nullptr; }
    // Multi-sheet window: the current tab (1..), 0 while no sheet is loaded.
    virtual int32_t curSheet() const { return 0; }
    // Multi-sheet window: the number of tabs, and the sheet of a tab (1..);
    // null for a sheet not loaded yet.
    virtual int32_t sheetCount() const { return 0; }
    virtual DocSheetApi* sheetAt(int32_t) { return nullptr; }
    // Multi-sheet window: the tab's sheet is read again when next chosen
    // (needRefresh of its sheet-layout info); a tab without info is skipped.
    virtual void markSheetForReload(int32_t) {}
    // Multi-sheet window: re-reads the current sheet and marks the sheets
    // that depend on it (SyncTabs).
    virtual void syncTabs() {}
    // The tab strip (multi-sheet window): enabled state and choosing a tab.
    virtual bool tabsEnabled() const { return true; }
    virtual void setTabsEnabled(bool) {}
    virtual void selectSheet(int32_t) {}

    // The link windows opened from here (linkFCache); null without one.
    virtual FormCachePtr linkForms() { return nullptr; }

    // --- flags -------------------------------------------------------------------------------
    virtual bool activated() const = 0;
    virtual bool isLinkForm() const = 0;
    // The window's data is a full record cache (list and single-sheet windows).
    virtual bool isCachedList() const { return false; }
    // Single-sheet window: the focus stays where it is after a save.
    virtual bool keepFocusOnSave() const { return false; }
    // List and single-sheet windows: the opener is told, when this window
    // is hidden, that the linked data changed.
    virtual void setLinkChanged(bool) {}
    virtual void setNeedCacheClearing(bool) = 0;
    // List window: the last known number of selected rows.
    virtual void setSelRowCount(int32_t) {}

    // --- the window's own members ------------------------------------------------------------
    // IQELDoc.Refresh of the window (null data: its own; Null bookmark: unchanged).
    virtual bool refresh(const SDObjectPtr& data, const Variant& bookmark) = 0;
    // Closes the window (a link window is hidden for its opener).
    virtual void unloadWindow() = 0;
    // Sets a named value of the window's scripts' "Doc" (UpdateOnExit).
    virtual void setScriptValue(const QString&, const Variant&) {}
    // Posts a deferred message to the hosted control; it comes back as the
    // window's post-event.
    virtual void postToHosted(int) {}
    // The window's place in twips and its show state.
    virtual ShowState showState() const { return ShowState::Normal; }
    virtual QRect placeTwips() const { return QRect(); }
    // Writes the layout preferences into the form descriptor (the list's
    // own, the sheet's, the first sheet's in the multi-sheet window).
    virtual void updateLayoutPrefs() {}
    // Puts the run-time features of the form descriptor on the layout and
    // lays the grid or (current) sheet out again.
    virtual void applyFeatures() {}
    // The user turned automatic editing off ("NoAutoEdit").
    virtual bool noAutoEdit() const;
    // The window's state the find commands keep between finds; null for a
    // window that keeps none.
    virtual window::WindowState* findState() { return nullptr; }
};

// Runs the handler of the command for the window; false when the window
// has none for it or the handler declined or failed. Called after the
// window's activation gate.
bool runWindowCommand(CommandWindow& window, const QString& command, Args& params);

}  // namespace qel::wincmd
