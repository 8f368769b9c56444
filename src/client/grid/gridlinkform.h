// Link forms opened from grid cells: the linked register's form, to pick a
// record for a link cell (Shift+F4, Ctrl+Shift+F2 as a document form, the
// button of a link cell opens its list instead), and the sub-object form of
// a part of the current record (the button of a sub-object cell). What the
// grid hands the form cache is one request; the answer comes back under a
// command suffix only the opened window is told.
#pragma once

#include "client/data/sdobject.h"
#include "platform/variant.h"

#include <QtCore/QString>

#include <cstdint>
#include <memory>

namespace qel::layout {
class CellInfo;
}

namespace qel::grid {

struct CellLinkRequest {
    std::shared_ptr<layout::CellInfo> cell;
    int col = -1;
    bool subObject = false;    // a sub-object form (its answer: "cmdMLinkChanged")
    bool readOnly = false;     // opened for viewing: nothing waits for an answer
    bool asDocument = false;   // the record's document form
    int32_t chosenId = 0;      // the record the form starts on
    QString idList;            // the IDs of a list cell ("12,15")
    QString selectField;       // the field a link path shows (the form selects by it)
    SDObjectPtr data;          // the rows the form shows (null: its own)
    QString suffix;            // the answer's command suffix ("" when read-only)
    QString inputFilter;       // the cell's stored input filter for the form's rows ("" none)
};

// The record a link cell's text names: the first of a comma-separated list
// of numbers, and the list itself; 0 and "" when the text names none.
struct ChosenIds {
    int32_t id = 0;
    QString list;
};
ChosenIds chosenIdsOf(const QString& text);

}  // namespace qel::grid
