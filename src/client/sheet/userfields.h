// The user fields of a table: the columns the administration program adds
// (user fields "U_" and link fields "I_", components/dataserver/core/
// user_columns.h; a link field shows and chooses the linked row by its name
// or code, as a link cell with its drop-down), and the calculated and link fields the
// system-wide settings define for a table. Each layout pass of the sheet adds
// cells for them: columns at the end of the list and of each row sheet whose
// table has some, label and value pairs in new rows at the bottom of the
// header (after one empty separator row); a list window adds its columns
// through the same reader. Fields the layout shows already are not added
// again; the cells are marked generated (Untouched) and, for document
// tables, start hidden until a run-time feature shows them.
#pragma once

#include "client/header/fieldpacking.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/layout/cellinfo.h"
#include "platform/variant.h"

#include <QtCore/QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace qel::sheet {

// Where the definitions come from: a stored value of a group (the options
// of user 0: "UserFields", "CalcFields", "LinkFields" and the display order
// "UF_Order" under the table's name); "" when there is none.
using SettingReader = std::function<QString(const QString& group, const QString& name)>;

// One field of a table: its name and type code (1 Boolean, 12 Memo, ...);
// for an administrator's link field the field of the linked table that its
// cell shows ("Name", else "Code"; "" when the link has no target).
struct TableField {
    QString name;
    int type = 0;
    QString shownField;
};

// The definitions of user 0 read through the connection of a data source
// ("" for everything without a connection).
SettingReader settingsOf(const std::shared_ptr<ds::QELConnect>& connection);
// The columns of the source's table: its own fields, or, for a cache not
// opened yet, those of its type as the server describes them; link fields
// with the field their cell shows.
std::vector<TableField> tableFieldsOf(const ds::CachePtr& source);
// Whether the source's type is a document (the server's object types).
bool isDocumentSource(const ds::CachePtr& source);

// The user-field list of a table in display order: (key, item) pairs sorted
// by key without regard to case; a key already there adds nothing.
using UserFieldList = std::vector<std::pair<QString, QString>>;

// The list of `table` (its fields given): own "U_" and "I_" fields first in the
// "UF_Order" order ("a" + three-digit position + name without its prefix), then
// the others by name ("b" + name without its prefix; a link field's item is
// "I_x#shown field" when it has one); with calcAndLinks the
// calculated ("@" + definition) and link fields of headTable that belong to
// the path (no "." for an empty path, "path." before the name otherwise),
// each with at least three "#"-parts.
UserFieldList readUserFields(bool calcAndLinks, const QString& headTable, const QString& table, const QString& path,
                             const std::vector<TableField>& fields, const SettingReader& settings);

// One list item as a cell's expression, caption and kind.
struct ParsedUserField {
    bool calculated = false;
    bool link = false;       // a link field of the settings ("LinkFields")
    QString displayPath;
    QString caption;
    QString expr;
    bool ownLink = false;    // an "I_" column: a link cell through its record link when it has a shown field
    QString feature;         // the cell's Feature: an own link field's column; "" the expression

    const QString& featureName() const { return feature.isEmpty() ? expr : feature; }
};
// nullopt when a calculated or link definition has fewer than three parts.
// An own field's caption is read under table (or the override) + "#" +
// name, for a document table also under "GDocument#" + name; the text after
// the value's first "#" (its own name when there is none). An own link
// field's caption is its name without "I_".
std::optional<ParsedUserField> parseUserField(const QString& item, const QString& table, const QString& tableOverride,
                                              bool isDocument, const SettingReader& settings);

// Who shows the cells: a sheet edits its own user fields; a list window
// shows them locked.
enum class UserCells { Sheet, List };

// The value cell and the header's label cell of a parsed field.
std::shared_ptr<layout::CellInfo> userValueCell(const ParsedUserField& f, int fieldType, bool isDocument,
                                                UserCells use = UserCells::Sheet);
std::shared_ptr<layout::CellInfo> userLabelCell(const ParsedUserField& f, bool isDocument);

// Adds the fields of the list to a one-dimensional cell array (a list or a
// row sheet): after its last filled element, skipping fields it shows and
// fields without a caption. Answers the new array.
Variant addColumnCells(const Variant& cellArray, const UserFieldList& list, const QString& table,
                       const QString& tableOverride, bool isDocument, const std::function<int(const QString&)>& typeOf,
                       const SettingReader& settings, UserCells use = UserCells::Sheet);
// The type code of a named field of the list (0 for none).
std::function<int(const QString&)> typeIn(const std::vector<TableField>& fields);

// Adds the fields to a header's cells: label and value pairs from the second
// row after the last filled one, left to right. rowSplit receives the empty
// separator row (0 when nothing was added).
header::CellGrid addHeaderCells(const header::CellGrid& cells, const UserFieldList& list, const QString& table,
                                bool isDocument, const std::function<int(const QString&)>& typeOf,
                                const SettingReader& settings, int& rowSplit);

}  // namespace qel::sheet
