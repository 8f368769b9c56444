// The table of form kinds: one row per kind a form is stored as (list,
// document, multi-page, report, information), with what every place that
// shows or opens a form asks of its kind: the suffix of its caption, the
// word a script opens it by, its pictures in the navigator and its window's
// icon. The window class each kind opens in is the registry of window kinds'
// (shell/forms/windowkinds.h); this table is below it, so the document layer
// and the navigator read it too.
#pragma once

#include "shared/appicons.h"

#include <QtCore/QString>

#include <cstdint>
#include <vector>

namespace qel::doc {

struct FormKindInfo {
    int32_t kind = 0;  // the doc::formkind bit
    // The word a script's open mode names the kind by ("List", "Sheet", ...),
    // compared without case; "" when no mode names it.
    const char* openMode = "";
    // The suffix of the form's caption with its kind (FormInfo::CaptionEx):
    // its text id and the English text when the tables lack it.
    int captionSuffixText = 0;
    const char* captionSuffix = "";
    // The navigator's pictures of a form of the kind in a list and in the
    // favourites.
    const char* listImage = "form_list";
    const char* favouriteImage = "form_list";
    // The picture of a window opened as the kind.
    appicons::Window icon = appicons::Window::List;
};

// Every form kind, in the order a link window chooses among the kinds it is
// offered (the first of the offered ones that the form has wins).
const std::vector<FormKindInfo>& formKinds();
// The row of a kind (one bit); nullptr for any other number.
const FormKindInfo* formKindInfo(int32_t kind);
// The kinds a script's open mode allows: the row its word names, else every
// kind a mode can name.
int32_t kindsOfOpenMode(const QString& mode);
// Of the kinds in a set of bits, the one a link window opens as: the first
// row of the table among them; List when none.
int32_t firstKindOf(int32_t kinds);

}  // namespace qel::doc
