// What the columns an administrator adds to a table are called, for the data
// server, the administration program and the client alike: a user field is
// "U_" and the name typed, a link field "I_" and the name (holding the ID of
// a row of the linked table). A record reaches the row a link field points
// to through the link "Link_" and the name ("I_Supplier" -> "Link_Supplier"),
// so a cell "Link_Supplier.Name" shows and chooses the linked row. Prefixes
// compare without regard to case.
#pragma once

#include <QtCore/QString>

namespace qel::ds::usercolumns {

enum class Kind { None, Field, Link };

inline constexpr QLatin1StringView FieldPrefix{"U_"};
inline constexpr QLatin1StringView LinkPrefix{"I_"};
inline constexpr QLatin1StringView RecordLinkPrefix{"Link_"};

// The kind of a column by its name.
Kind kindOf(const QString& column);
inline bool isUserColumn(const QString& column) { return kindOf(column) != Kind::None; }
inline bool isFieldColumn(const QString& column) { return kindOf(column) == Kind::Field; }
inline bool isLinkColumn(const QString& column) { return kindOf(column) == Kind::Link; }

// The column of a name the administrator typed: the kind's prefix put in
// front unless the name has it already (in any case).
QString columnName(Kind kind, const QString& typed);
// The name without the kind's prefix (a field's caption when it has none,
// a link's caption); the name itself for any other column.
QString shortName(const QString& column);

// The record's link through a link column ("" for any other column), and
// the link column of such a link ("" for any other name).
QString recordLinkOf(const QString& linkColumn);
QString linkColumnOf(const QString& recordLink);

}  // namespace qel::ds::usercolumns
