// The one way caller-given SQL reaches a database: statements (Execute, SQL
// sources of record caches), conditions (filters, find criteria, the rows of
// an object type, row filters) and order texts are parsed by the suite's SQL
// translator, their names checked against the structure the database has
// (secret columns are unknown to it), the user's rights applied, and the
// result emitted for the backend with every value bound. Text is never
// spliced into SQL anywhere else.
#pragma once

#include "components/dataserver/core/translated.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <vector>

namespace qel::sql {
class Catalog;
}

namespace qel::ds {

class Session;

namespace gate {

// A statement of the suite's SQL with the logged-on user's rights, one rule
// for every table it reads at any depth (FROM, joins, derived tables,
// sub-queries in any clause, UNION members): the read right, and every read
// of the table sees only the rows the user sees (access_check.h: his row filter, the
// rows of the documents he sees, his own and the shared settings), so that
// grouping, TOP and UNION never count others. The table it writes needs the
// add, change or delete right; an UPDATE or DELETE reaches only the rows the
// user may write, and the rows an INSERT or UPDATE leaves must be such rows
// (see execute). Definitions (CREATE, ALTER, DROP, SELECT INTO) are for
// administrators only.
Translated statement(Session& s, const QString& text);

// Runs a translated INSERT, UPDATE or DELETE; with a write limit, a statement
// that leaves a row the user may not write fails with PermissionDenied (the
// caller's transaction level undoes it). Answers the rows written.
int64_t execute(Session& s, const Translated& t);

// A caller's condition over the table of an object type (filters, find
// criteria); the tables its sub-queries read follow the rule of statements.
// "#." stands for the table qualifier. Empty text: empty result.
Translated condition(Session& s, const QString& table, const QString& text);

// A condition of the server's own (an object type's rows, the limits of
// access_check.h), emitted as it stands.
Translated serverCondition(Session& s, const QString& table, const QString& text);

// A caller's order text over the table of an object type; its sub-queries
// follow the rule of statements.
Translated order(Session& s, const QString& table, const QString& text);

// The same order with the key (keySql, a quoted column) last, breaking ties
// the way the order's last term goes: an order and its reverse are each other
// read backwards, so the database walks an index on the terms either way
// without sorting ties by the key apart.
Translated keyedOrder(Session& s, const QString& table, const QString& text, const QString& keySql);
// That keyed order read backwards: the last row of the one comes first.
Translated reversedKeyedOrder(Session& s, const QString& table, const QString& text, const QString& keySql);

// The terms of such an order apart, under the same rule: the value each
// compares and whether it goes down (a row's place in the order counted by
// the rows before it).
struct OrderTerm {
    Translated key;
    bool descending = false;
};
std::vector<OrderTerm> orderTerms(Session& s, const QString& table, const QString& text);

// A stored query's SELECT (schema views), emitted without rights.
Translated view(Session& s, const QString& text);

// The structure the database has, as the translator looks names up in it
// (secret columns are none), for definitions the server makes itself.
std::unique_ptr<sql::Catalog> catalog(const Session& s);

}  // namespace gate
}  // namespace qel::ds
