// A statement of caller-given SQL as the gate (access/sql_gate.h) translated
// it for the backend: what a session keeps in its translation memory.
#pragma once

#include "components/dataserver/core/backend.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <vector>

namespace qel::ds {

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
    // INSERT, UPDATE of a user whose writes of the table are limited: the
    // condition (the server's own text) every row he writes must still meet.
    QString writeLimit;
};

}  // namespace qel::ds
