// The registry of window kinds: one row per class of data window, saying
// which form kinds open in it, the names it is known by, its command set and
// what it can do. The opener asks it which class a form kind opens in; the
// data windows ask it instead of comparing kinds. The windows themselves are
// made higher up (client/windows): that library installs each class's
// factory into its row (installWindowFactory), as other hooks are installed.
//
// A new kind of window is one row here, one class (with its factory
// installed) and its commands in data/commands/window-commands.tsv.
#pragma once

#include "components/layout/layouttext.h"

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

namespace qel {

// The classes of data window. Sheet is the single-sheet document window's
// name among the data windows (window::Kind::Sheet).
enum class WindowClass { None, List, Document, Sheet = Document, MultiSheet };

// Which classes of window a table row (a command, a sub-command) is for.
enum class KindSet {
    All,        // every class
    Grid,       // the classes whose records are grid rows (the list)
    Sheets,     // the classes that show document sheets
    OneSheet,   // the classes with one sheet over their own document object
    NoTabs,     // every class but those with a tab of sheets
};

struct WindowKindInfo {
    WindowClass windowClass = WindowClass::None;
    // The class name of the error frames, the logs and the scripts ("MDI_Lst").
    const char* className = "";
    // The window column of data/commands/window-commands.tsv.
    const char* commandSet = "";
    // The form kinds (doc::formkind bits) that open in this class, and the
    // one the window takes when it is told none.
    int32_t formKinds = 0;
    int32_t formKind = 0;
    // The section of the form's layout script the class reads and writes.
    layout::LayoutWindow layoutWindow = layout::LayoutWindow::List;
    // The design size in twips.
    int widthTwips = 0;
    int heightTwips = 0;
    // The text id of the kind's word in the action log (" (list)").
    int logLabel = 0;
    // The page of the user guide that F1 opens over the window (helppages.h).
    const char* helpPage = "";

    // --- what the class can do (what the handlers and the window ask) ---
    // The records are the rows of a data grid: the grid gets the record
    // commands and their refreshes, several rows may be selected, a link
    // window's choice is a row.
    bool gridRows = false;
    // A tab strip of document sheets, each over its own document object
    // (made when its tab is first chosen, read again when marked).
    bool sheetTabs = false;
    // One document sheet over the window's own document object.
    bool oneSheet = false;
    // The form's scripts may take over new, save and delete (the document
    // object's useCustomEditFunctions).
    bool scriptEdits = false;
    // Script refreshes that reach the window while it is inactive wait until
    // it is active again.
    bool deferredScriptRefresh = false;

    // Makes a new window of the class, not yet loaded (installed from above;
    // empty until then).
    std::function<QWidget*()> create;

    // Whether the class is one of the set.
    bool in(KindSet set) const;
};

// Every class of data window, in the order of the menus and tables.
const std::vector<WindowKindInfo>& windowKinds();
// The row of a class; an empty row (no capabilities, no names) for None.
const WindowKindInfo& windowKind(WindowClass windowClass);
// The row of the class a form kind opens in (one kind bit: 1 list, 2
// document, 4 multi-sheet document, 8 report form, 32 read-only document);
// nullptr for any other number.
const WindowKindInfo* windowKindOfForm(int32_t how);
// Installs the factory of a class (the data windows' library does).
void installWindowFactory(WindowClass windowClass, std::function<QWidget*()> create);

}  // namespace qel
