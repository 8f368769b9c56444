// The numbers the data grid works with, each named once: its own deferred
// messages, the add-new states of its rows and its texts. The record cache's
// properties (ds::cacheprop), key codes and shift bits (keys::vk,
// keys::shift) and message-box styles (msgstyle) are the suite's own.
#pragma once

#include "components/dataserver/core/registry_names.h"
#include "shared/keys.h"
#include "shared/msgbox.h"
#include "shared/screenplace.h"
#include "shared/buttontexts.h"

#include <cstdint>

namespace qel::grid {

// Deferred messages: the grid's own (0..255) and the host's (PostMsg adds
// HostBase, PostEvent hands the host's number back).
namespace msg {
constexpr int None = 0;          // posted by the clean-up: nothing
constexpr int Focus = 2;         // give the view the keyboard focus
constexpr int Refresh = 5;       // refresh the display (schedule it while a script runs)
constexpr int RefreshRow = 6;    // re-read the current row
constexpr int Rebind = 8;        // read every row again (a new order)
constexpr int MoveTo = 12;       // move to the requested bookmark
constexpr int RowChange = 13;    // raise rowChange to the host
constexpr int LayoutChanged = 14;
constexpr int SelectionChanged = 15;   // a host message: the row selection changed
constexpr int HostBase = 256;
// How often rowChange is raised again while the host moves on.
constexpr int MaxRowChangePasses = 100;
}  // namespace msg

// The document's event scripts the grid runs when rows change as a whole.
namespace event {
constexpr const char* AfterPaste = "*Doc_AfterPaste";     // once after pasted rows
constexpr const char* RowsChanged = "*Doc_RowsChanged";   // once after rows deleted or undeleted
}  // namespace event

// The add-new state of the current row (the view's AddNewMode).
namespace addnew {
constexpr int None = 0;      // no new row involved
constexpr int Current = 1;   // the current row is the add-new row
constexpr int Pending = 2;   // a new row is being edited
}  // namespace addnew

// The scroll bars of the view (ScrollBars; stored with the layout).
namespace scrollbars {
constexpr int None = 0;
constexpr int Horizontal = 1;
constexpr int Vertical = 2;
constexpr int Both = 3;
constexpr int Automatic = 4;   // each when the rows or columns need it
}  // namespace scrollbars

// The border around the rows (BorderStyle; stored with the layout).
namespace border {
constexpr int None = 0;
constexpr int Single = 1;
}  // namespace border

// Pseudo-fields of a row (read and written like fields, no columns).
namespace pseudo {
constexpr const char* When = "@@when";
constexpr const char* ValidPrefix = "@valid@";           // + column index
constexpr const char* LinkChanged = "@@nnl@changed@";   // + data field name
constexpr const char* LinkId = "@@nnl@id@";             // + data field name
constexpr const char* LinkText = "@@nnl@text@";         // + data field name
constexpr const char* SourceRow = "@@sourceRowBookmark"; // the row a new row was copied from
}  // namespace pseudo

// Twips per pixel of the layouts' widths.
using ::qel::TwipsPerPixel;
// The layout id of the stand-in column a grid without designed cells shows.
constexpr int StandInLoid = -1;

// Direction of the last keyboard cell move.
namespace move {
constexpr int Back = -1;
constexpr int None = 0;
constexpr int Forward = 1;
}  // namespace move

// Texts of the grid in the client's text table.
namespace textid {
using buttontext::Yes;
using buttontext::No;
constexpr int New = 160;              // "(New)": the caption of the only column of an empty grid
constexpr int DeleteRecords = 380;    // "Delete records?"
constexpr int RequiredFields = 600;   // "Required fields must be filled"
constexpr int TooManyRows = 716;      // "Too many rows to display - use report."
constexpr int ShowTooManyRows = 717;  // "Too many rows to display - show anyway?"
constexpr int CannotAddNew = 1206;
constexpr int NoDeleteRight = 1207;
constexpr int NotInList = 1208;
constexpr int FieldRefused = 1215;     // "Field "%1": %2": a refused cell text with its field's name
constexpr int LinkFormNotDetermined = 618;   // "The link form is not set."
constexpr int PasteSpecial = 225;      // "Paste &Special..."
constexpr int DuplicateRows = 1250;    // "Duplicate rows"
constexpr int PasteRefusedLines = 1255;  // "Some lines were not pasted:"
constexpr int PasteRefusedValue = 1256;  // "Line %1, %2 \"%3\": %4"
}  // namespace textid

// The name under which a document sheet hosts its document list: that grid
// keeps its row style when the program-wide alternating rows change.
inline constexpr const char* DocumentListName = "DocList";

}  // namespace qel::grid
