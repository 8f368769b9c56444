// The columns an administrator adds to the tables: user fields ("U_") and
// link fields ("I_"). A table's structure is handed out as a table
// descriptor (its columns in order with type code, length, index kind and
// marks); the administration program marks columns new or dropped and
// changes types, and hands it back with the option changes that go with it
// (captions, link targets, "#NewByOld"). Applying it is one transaction:
// the columns and their indexes, the option rows, the field order, the
// reference triggers of the links, the stored queries made again and the
// date of the last structure change; the rights are brought in step after
// it (a database server grants the new columns). Schema columns are never
// changed this way.
#pragma once

#include "components/dataserver/core/registry_names.h"
#include "components/dataserver/core/schema.h"
#include "components/dataserver/core/user_columns.h"
#include "platform/variant.h"

#include <QtCore/QString>

#include <memory>
#include <vector>

namespace qel::ds {

class Session;

namespace userfields {

// Whether a column name is an administrator's ("U_" or "I_", any case).
using usercolumns::isUserColumn;
using usercolumns::isLinkColumn;

struct FieldDescriptor {
    QString name;
    int typeCode = 10;     // field_types.h
    int size = 0;          // Text: characters
    int indexKind = 0;     // 1: a plain index of its own
    bool isNew = false;    // descprop::New: made when applied
    bool dropped = false;  // descprop::Dropped: dropped when applied
    bool unlisted = false; // descprop::Unlisted: a column of the schema, never listed
    bool newByOld = true;  // descprop::NewByOld: copied when a record is made from an old one

    // The numbered properties (descprop::); other numbers are Empty and
    // setting them is refused with BadArgument.
    Variant prop(int number) const;
    void setProp(int number, const Variant& value);
};

struct TableDescriptor {
    QString table;                        // the table's name as the database spells it
    std::vector<FieldDescriptor> fields;  // in the table's order, appended ones after

    // The first field of the name (without regard to case); nullptr when none.
    FieldDescriptor* field(const QString& name);
    const FieldDescriptor* field(const QString& name) const;
    bool exists(const QString& name) const { return field(name) != nullptr; }
    // A new field appended, marked new.
    FieldDescriptor& append(const QString& name);
};

// One option row of a field as the user-fields dialog records it: category
// "UserFields" or "UserLinks", the option name (optionName), the caption or
// link target, and the "New by old" setting; remove drops both rows.
struct OptionChange {
    QString category;
    QString name;
    QString value;
    bool newByOld = true;
    bool remove = false;
};

// The option name of a field: "[L_]table#field", "L_" for a link of a document table.
QString optionName(const QString& table, const QString& field, bool link, bool documentTable);

// The table's descriptor as the database has it now (the index kinds stay
// 0 until fillIndexInfo). Throws UnknownObjectType for a table the database lacks.
TableDescriptor describe(Session& s, const QString& table);
// The index kinds of the user columns: 1 where the column has its plain index.
void fillIndexInfo(Session& s, TableDescriptor& d);
// The name of a user column's plain index.
QString indexName(const QString& table, const QString& column);

// How many rows hold a value (not Null, not an empty text) in the column:
// the administrator is asked before its type changes.
int64_t rowsHolding(Session& s, const QString& table, const QString& column);

// Applies the descriptor and the option changes (administrators only), one
// transaction: nothing of it stays when any step fails. Refused: a change
// of a column that is not a user column (PermissionDenied), a name with
// other characters than letters, digits and "_" or an unknown type code
// (BadArgument), a type change whose values do not all convert
// (WrongValueType or ValueOverflow, naming the column and the row's key).
// On a database server the caller runs it as the owner (pg_owner_work.h).
void apply(Session& s, const TableDescriptor& d, const std::vector<OptionChange>& options);

// The link fields of the database with their targets (option rows
// "UserLinks" naming a link column the table has and a table of the schema).
std::vector<Schema::AddedLink> userLinks(Session& s);

// The schema with the link fields of the database added as references to
// their targets (option rows "UserLinks"), for the reference triggers: a
// register row that a link field refers to is not deleted.
std::shared_ptr<const Schema> linkedSchema(Session& s);

}  // namespace userfields
}  // namespace qel::ds
