// The function table of the translator (internal): the functions of both
// dialects by name and the names of the date intervals.
#pragma once

#include "components/sql/ast.h"

namespace qel::sql::detail {

struct FnSpec {
    Fn fn;
    int minArgs;
    int maxArgs;
};

// The function of an upper-case name, or nullptr. A few names differ by
// dialect or arity; the parser sorts those out (Parser::call).
const FnSpec* functionSpec(const QString& upperName);

// A date interval by name ("yyyy", "q", "month", ...), Interval::None for
// any other text.
Interval intervalFromText(const QString& text);

}  // namespace qel::sql::detail
