// CSV-list cells: a text of names of a table's rows (the list table's shown
// field), stored as the rows' IDs or another saved field. The grid and the
// header share what typing into such a cell does: while the cell holds one
// name, each key completes it with the first name of the list table that
// begins with the typed text (in name order, within the cell's list filter
// and the user's archive filter; the typed text is a quoted literal with its
// LIKE wildcards taken literally). And the ID lists a link form answers with
// are checked here before they reach a cell.
#pragma once

#include "client/grid/gridlookup.h"

#include <QtCore/QChar>
#include <QtCore/QString>

#include <functional>
#include <optional>

class QLineEdit;

namespace qel::layout {
class CellInfo;
}

namespace qel::grid {

// The names of a CSV-list cell: its list table's shown field ("ID" when
// none), keyed by "ID", within the cell's list filter; valid is false
// without a list table.
LinkSource csvNames(const layout::CellInfo& cell);

// Type-ahead applies: a CSV-list cell (of the kind in effect: the grid's
// TempCType, the header's EditKind) with a list table whose text holds one
// name (no "," yet).
bool typesAhead(int kind, const layout::CellInfo& cell, const QString& text);
// The header's cells, by their EditKind.
bool typesAhead(const layout::CellInfo& cell, const QString& text);
// Only names of the list may be typed (ListOnly, or a fixed list of entries).
bool namesOnly(const layout::CellInfo& cell);

// What one key typed into a type-ahead cell does. `start` is where the typed
// text begins (the selection's start, else the caret): a printable key looks
// for the text before it plus the key; Backspace after the second character
// for the text before it less one character; Backspace after the first
// character selects the whole text; other keys are the editor's.
struct TypeAheadKey {
    enum Action { Editor, SelectAll, Search };
    Action action = Editor;
    QString prefix;
};
TypeAheadKey typeAheadKey(const QString& text, int start, QChar key);

// The archive filter of a record type as the user's archive options say.
using ArchiveFilterOf = std::function<QString(const QString& objectType)>;

// The first name of the cell's list table that begins with the prefix, read
// through the server of `like`; nullopt when none (or the prefix does not fit
// the shown field).
std::optional<QString> csvCompletion(const ds::CachePtr& like, const layout::CellInfo& cell, const QString& prefix,
                                     const ArchiveFilterOf& archiveOf);

// One key typed into the editor of a CSV-list cell: the name found shown
// with its part after the typed text selected; a key that finds none is
// refused (beep) when only names may be typed, else the text stays as typed.
// A comma takes the completion shown and begins the next name. False when
// the key is the editor's own.
using Completion = std::function<std::optional<QString>(const QString& prefix)>;
bool typeAheadInEditor(QLineEdit* editor, const layout::CellInfo& cell, int kind, QChar key,
                       const Completion& complete);

// The IDs a link form chose (its ID list, else its ID) as a list of whole
// numbers joined by ","; nullopt when any part is no number or nothing was
// chosen.
std::optional<QString> chosenIdList(const Variant& id, const Variant& list);

}  // namespace qel::grid
