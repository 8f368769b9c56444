// "cmdViewFormProps" of the data windows: the form properties dialog on the
// window's form (filter, order, field features, report), and what the window
// does with what the user changed. The dialog lives above the windows (the
// design library installs it); without it the command is declined.
#pragma once

#include "client/data/dataglobals.h"
#include "client/document/forminfo.h"
#include "client/windows/commands/command_window.h"

#include <QtCore/QString>

#include <functional>

namespace qel::wincmd {

// What the dialog changed (its CFlags).
namespace formprops {
inline constexpr int32_t Filter = 1;
inline constexpr int32_t Order = 2;
inline constexpr int32_t Features = 0x10;
inline constexpr int32_t Report = 0x20;
}  // namespace formprops

// What the window hands the dialog.
struct FormPropsRequest {
    DataGlobalsPtr session;
    FormInfoPtr info;     // written by the dialog on OK
    ObjectPtr cell;       // the cell the user stood on, or Nothing
    int mode = 1;         // 0-5 (see formPropsMode)
    QString context;      // "MD." and the form ID for a sheet of the multi-sheet window
};

struct FormPropsOutcome {
    bool result = false;   // OK changed something
    int32_t flags = 0;     // formprops:: bits
};

using FormPropsDialog = std::function<FormPropsOutcome(const FormPropsRequest&)>;
// The dialog the command opens; empty until the program installs one.
FormPropsDialog& formPropsDialog();

// The dialog's mode for a window: 4 for a list over a client record cache,
// 2 for a sheet of the multi-sheet window other than the first, 5 when the
// command came with a cell, else 1.
int formPropsMode(bool gridRows, bool clientCache, bool sheetTabs, int32_t curSheet, bool cellGiven);

// The command: false while the window's data is unstable (list and
// multi-sheet windows), without a dialog or descriptor, or when
// the user changed nothing.
bool runFormProps(CommandWindow& w, Args& params);

}  // namespace qel::wincmd
