// Pasting rows, paste special and duplicated rows: what a paste writes, which fields a paste writes (the
// user's choice, kept per form shortcut as an option of the user: a section
// "Fields" whose keys are the chosen fields), the chooser that asks for it
// (behind a hook, so that a host or a test can give its own), and which
// child rows of a duplicated row are copied with it.
#pragma once

#include "platform/variant.h"

#include <QtCore/QSet>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace qel::grid::paste {

// One value a paste writes: the column, the field it goes into (a link's
// key field) and the value.
struct Value {
    int col = -1;
    QString field;
    Variant value;
};
// One row of a paste: the grid's row it goes into (-1: a new row) and its values.
struct Row {
    int target = -1;
    std::vector<Value> values;
};

// One column offered by paste special.
struct FieldEntry {
    QString caption;
    QString field;      // the column's field (what the choice keeps)
    QString keyField;   // what a paste writes
    bool chosen = true;
};

// The option that keeps the choice: category "Clipboard." and the form
// shortcut's id, name "Fields" (an option of the user).
QString optionCategory(int32_t shortcutId);
inline const QString OptionName = QStringLiteral("Fields");

// The chosen fields of a stored option text (case-folded); nullopt when the
// text holds no "Fields" section: then every field is pasted.
std::optional<QSet<QString>> chosenFields(const QString& optionText);
// The option text of the entries still chosen.
QString optionText(const std::vector<FieldEntry>& entries);
// Whether a field is pasted under a choice (none: every field).
bool pastes(const std::optional<QSet<QString>>& choice, const QString& field);

// The chooser: false when cancelled; the entries' chosen flags are the answer.
using FieldChooser = std::function<bool(QWidget* over, std::vector<FieldEntry>& entries)>;
// The installed chooser (the program's check-box list unless a host or a test set another).
FieldChooser& fieldChooser();
// The program's chooser: a modal list of check boxes.
bool chooseFieldsDialog(QWidget* over, std::vector<FieldEntry>& entries);

// A duplicated row's child rows of a field (a row-holding link) are copied
// along for: "Next" of a "...Row" table whose copy has a completion type;
// "DRStockReserveRel" of a "...Row" table unless the row belongs to a
// receipt; the conditions of bank and cash statement rows.
bool copiesChildRows(const QString& table, const QString& field, bool completionTypeSet, bool receiptRow);

}  // namespace qel::grid::paste
