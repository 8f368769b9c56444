// A report's record selection made a condition of the suite's SQL.
//
// The selection text is a small language of its own: {Type.Field} or
// {Type.Link.Field} comparisons (=, <>, <, >, <=, >=, LIKE with "*" as the
// wildcard, IS [NOT] NULL, [NOT] IN (list)), And, Or, Not and parentheses,
// literals (numbers, 'text' or "text", True, False, #yyyy-mm-dd#) and
// parameters {?Name}; the IN texts of printing (Type.`ID` IN (1,2),
// Type."ID" IN (1,2)) are read too. Every field must be one of the report's
// type or reached from it through link paths; every value becomes a quoted
// literal. Anything else (other tables, sub-queries, functions, a second
// statement, comments) is refused with err::BadSelection.
#pragma once

#include "components/report/path_joins.h"
#include "platform/variant.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <cstdint>
#include <vector>

namespace qel::report {

// Parameter values by folded name.
using ParameterValues = QHash<QString, Variant>;

// The condition of the selection with its fields as the joins name them
// (joins added to `joins` as needed); empty for an empty selection.
QString selectionCondition(const QString& selection, PathJoins& joins, const ParameterValues& parameters);

// A value as a literal of the suite's SQL (texts quoted with every
// apostrophe doubled, dates as #yyyy-mm-dd#, Null as NULL).
QString sqlLiteral(const Variant& value);

// The condition that keeps the rows of the IDs (the key column given);
// "1=0" for none, never an empty "IN ()".
QString idListCondition(const QString& keyColumn, const std::vector<int32_t>& ids);

}  // namespace qel::report
