// The run-time features of a form applied to the cells of a data window's
// layout (SetRTFeatures of the windows): whether a field shows, is read-only,
// editable or required, its input filter and memo style and, in the list
// window, its description, as the form descriptor answers them per field.
//
// The windows differ in what a letter code does to a cell (FeatureWalk); the
// keys are those of the document sheet's own pass: a list column and a
// header cell its Expr (a header label Expr " (text)"), a row-sheet cell the
// sheet's Expr "." its Expr.
#pragma once

#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "components/layout/cellinfo.h"
#include "components/layout/sheetinfo.h"

#include <functional>

namespace qel::window {

// How a walk applies the letter codes "V", "H", "S", "E", "R" and "RS"
// (compared without regard to case; any other answer changes nothing).
enum class FeatureWalk {
    // Every code: visibility, run-time lock and required mark (the list
    // window's columns; the single-sheet window's header and rows).
    Full,
    // As Full, but "V" leaves the required mark as it was (the multi-sheet
    // window's header and rows).
    KeepRequiredOnV,
    // The single-sheet window's document list: "V", "H", "S", "E"; "R" shows
    // the column editable (never required); "RS" changes nothing.
    SheetList,
    // The multi-sheet window's document list: shown first; "H" hides, "S"
    // locks, "E" unlocks; nothing else.
    TabsList,
};

// Applies a letter code to a cell after the start step (run-time lock
// Empty; shown first in TabsList); true when the cell counts as required.
bool applyFeatureCode(layout::CellInfo& cell, const QString& code, FeatureWalk walk);

// The list window's columns (up to the first element that is no object):
// letter code, input filter, memo style and description of each. True when
// a column counts as required.
bool applyListFeatures(const Variant& columns, FormInfo& form);

// What the document windows' walk tells their sheet: whether the header has
// required cells, and per row sheet (its index in the layout's array)
// whether it has. The sheet gets "setHeadRequiredFieldsExist" or
// "clearHeadRequiredFieldsExist", "setBrowRequiredFieldsExist" or
// "clearBrowRequiredFieldsExist" with the index.
using RequiredNotice = std::function<void(const QString& subCommand, const Variant& param)>;

// The document windows' layout: its document list, header cells and row
// sheets. Letter codes come from `letters`, input filters and memo styles
// from `styles` (the multi-sheet window asks its own descriptor for those
// whichever sheet it walks). `oneSheet`: the single-sheet window's rules,
// else the multi-sheet window's.
void applySheetFeatures(layout::DSInfo& layout, FormInfo& letters, FormInfo& styles, bool oneSheet,
                        const RequiredNotice& notice);

// SetRTFeatures of a document window: the layout of `layoutDoc` (a DSInfo)
// walked with the letter codes of `letters` and the styles of `styles`, the
// sheet told about required cells, then the scripts' isRequired of
// `windowDoc` False. Nothing when `letters` has no features or the layout is
// no DSInfo.
void setSheetFeatures(QELDocObject& layoutDoc, const FormInfoPtr& letters, const FormInfoPtr& styles, bool oneSheet,
                      IQELDoc& sheet, QELDocObject& windowDoc);

}  // namespace qel::window
