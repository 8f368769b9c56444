// The part of merging two records of a register that reaches beyond the
// register: every row of any table that refers to the source is pointed at
// the target, and so are the options (the users' and the database-wide
// ones) that hold the source as an ID option of the register. A user who may
// change and delete records of the register merges them, whatever his rights
// on the tables that refer to them; nothing else is opened to him.
//
// The server checks the change and delete rights on the register, that the
// user sees both records and that the source is no system record (QELIndex
// "QEL..."). On SQLite it then writes the rows itself; on a database server
// that keeps the rights the owner's function qel_merge_references does (the
// user's login holds no privilege on the referring tables), asking the
// login's own privileges on the register, that his row filter shows him both
// records and that the source is no system record again, so a login that
// calls it past the server merges nothing the server would refuse. Internal
// to the library.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qel::ds {

class Session;
struct LiveTable;

namespace mergeops {

// The columns (table, column) of the structure that refer to the table.
std::vector<std::pair<QString, QString>> referringColumns(Session& s, const QString& table);

// The QELIndex of a system record (one the suite brings: its QELIndex
// begins with "QEL"), which is never merged away, whoever asks; nullopt for
// any other record.
std::optional<QString> systemRecord(Session& s, const LiveTable& table, int32_t id);

// Points every reference to source (of the type's table) at target, in the
// caller's transaction. Throws PermissionDenied (no change or delete right,
// a system record), RecordDeleted (a record the user does not see).
void moveReferences(Session& s, const QString& type, int32_t source, int32_t target);

// The owner's function of a database server that keeps the rights (made
// with the other support functions; the users' role may run it).
QStringList ownerFunctions(Session& s);
QStringList ownerFunctionSignatures();

}  // namespace mergeops
}  // namespace qel::ds
