// The one way caller-given SQL reaches a database: statements (Execute, SQL
// sources of record caches), conditions (filters, find criteria, the rows of
// an object type, row filters) and order texts are parsed by the suite's SQL
// translator, their names checked against the structure the database has
// (secret columns are unknown to it), the user's rights applied, and the
// result emitted for the backend with every value bound. Text is never
// spliced into SQL anywhere else.
#pragma once

#include "components/dataserver/backend.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

namespace qel::ds {

class Session;

enum class StatementKind : uint8_t { Select, Write, Definition, NoOp };

struct Translated {
    QString sql;                       // for the backend, "?" places for binds
    Binds binds;
    StatementKind kind = StatementKind::Select;
    QString writtenTable;              // INSERT, UPDATE, DELETE: the table written
    QStringList tablesRead;            // every other table the statement names
    std::vector<ColumnType> resultTypes;   // SELECT: the type of each result column where known
    QStringList resultNames;               // SELECT: the names as the catalogue spells them, where known
    bool typesKnown = false;
};

namespace gate {

// True when caller text can be run (the translator is part of the build).
bool available();

// A statement of the suite's SQL with the logged-on user's rights: the read
// right on every table it reads, the add, change or delete right on the table
// it writes, the user's row filter ANDed to a statement over one table (a
// statement joining a table that has a row filter for the user is refused),
// definitions (CREATE, ALTER, DROP, SELECT INTO) for administrators only.
Translated statement(Session& s, const QString& text);

// A condition over the table of an object type; "#UID" stands for the user's
// ID and "#." for the table qualifier (row filters). Empty text: empty result.
Translated condition(Session& s, const QString& table, const QString& text);

// An order text over the table of an object type.
Translated order(Session& s, const QString& table, const QString& text);

// A stored query's SELECT (schema views), emitted without rights.
Translated view(Session& s, const QString& text);

}  // namespace gate
}  // namespace qel::ds
