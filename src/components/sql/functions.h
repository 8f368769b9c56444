// The function table of the translator (internal): one row per function of
// the source dialects (Fn) with everything the steps know of it: its names
// and argument counts and the reshaping of a call by dialect or arity
// (parser), the type of its value and the arguments read
// as dates (analyzer), how SQLite and PostgreSQL write it (emitter), its
// value in memory (evaluator, runtime) and the qel_* function registered on
// SQLite connections for it (sqliteext). The steps look a row up by the Fn
// of a call (an index) or by a name (one hash look-up in the parser).
// See "How to add a SQL function" in docs/architecture.md.
#pragma once

#include "components/sql/ast.h"

#include <cstdint>
#include <span>

namespace qel::sql::detail {

class Emitter;

// One way to write a function in the source text: the upper-case name and
// the number of arguments it takes there (an interval of DatePart, DateAdd
// and DateDiff counts as one).
struct FnSpelling {
    const char* name = nullptr;
    uint8_t minArgs = 0;
    uint8_t maxArgs = 0;
};

// The type of a call's value.
enum class FnType : uint8_t {
    Text,
    Integer,
    Double,
    Currency,
    Date,
    Boolean,
    FirstArg,           // the type of the first argument
    NumberOfFirst,      // the first argument's type, a Yes/No value as Integer
    BothBranches,       // the types of arguments 1 and 2 merged (IIf)
    AllArgs,            // the types of every argument merged (Coalesce)
    BooleanOrInteger,   // Integer when the call's intResult is set (T-SQL ISNUMERIC)
};

// What the steps ask of a function besides its type and its writing.
enum FnFlag : uint8_t {
    FnAggregate = 1,       // Count, Sum, ...: takes DISTINCT, makes a grouped select
    FnInterval = 2,        // a date interval ("m", yyyy, ...) comes first in the text
    FnKeepsNulls = 4,      // evaluated with Null arguments (else Null in, Null out)
    FnNumberArg = 8,       // the first argument is a number: a Yes/No value there is -1/0 or 1/0 (takesNumber)
    FnVolatile = 16,       // its value changes between calls (Now, Date): not deterministic on SQLite
};

// The arguments of an evaluation.
struct FnArgs {
    std::span<const Variant> values;
    Interval interval = Interval::None;
    bool intResult = false;

    const Variant& operator[](std::size_t i) const { return values[i]; }
    std::size_t size() const { return values.size(); }
};

using FnEmit = void (*)(Emitter& w, const Expr& call);
using FnEval = Variant (*)(const FnArgs& args);

// A call as the parser read it: the source dialect, the spelling found and,
// for an error, the text and the position of the token after the call.
struct FnSource {
    const QString& text;
    Dialect dialect;
    const FnSpelling& spelling;
    int nextPos = 0;
};
// Makes a call whose meaning depends on the dialect, the spelling or the
// number of arguments into the one form the later steps know (another Fn,
// arguments reordered or added); raises err::Syntax or err::NotSupported for
// a form it refuses.
using FnReshape = void (*)(Expr& call, const FnSource& source);

// The qel_* function SQLite calls for a function (registered by
// registerSqliteExtensions, evaluated by the row's eval): its name and
// argument counts there, which arguments are dates (bit i: argument i), the
// argument that gives argument 0's value type (-1: none) and the argument
// that carries the call's intResult (-1: none). With FnInterval the
// interval's number comes first.
struct SqliteFn {
    const char* name = nullptr;
    int8_t minArgs = 0;
    int8_t maxArgs = 0;
    uint8_t dateArgs = 0;
    int8_t typeArg = -1;
    int8_t intResultArg = -1;
};

struct FnRow {
    Fn fn;
    FnSpelling spellings[2];   // the names of both dialects (a row without one is made by the parser)
    uint8_t flags = 0;         // FnFlag
    FnType type = FnType::Text;
    // Arguments [firstDate, endDate) are dates: a text literal there is read
    // as a date by the analyzer, so both targets take the same date.
    uint8_t firstDate = 0;
    uint8_t endDate = 0;
    FnEmit sqlite = nullptr;     // how SQLite writes a call
    FnEmit postgres = nullptr;   // how PostgreSQL writes it
    FnEval eval = nullptr;       // its value in memory; nullptr for the aggregates
    SqliteFn sqliteFn;           // the function registered on SQLite for it, if any
    FnReshape reshape = nullptr; // the parser's reshaping of a call, if any

    bool has(FnFlag f) const { return (flags & f) != 0; }
};

// The row of a function (an index into the table).
const FnRow& fnRow(Fn fn);
// Every row, in the order of Fn.
std::span<const FnRow> fnRows();

// A function written in the source text: its row and the spelling found.
struct FnName {
    const FnRow* row = nullptr;
    const FnSpelling* spelling = nullptr;
};
// The function of an upper-case name; row nullptr when there is none. A few
// names differ by dialect or arity; their rows' `reshape` sorts those out.
FnName functionByName(const QString& upperName);

// A date interval by name ("yyyy", "q", "month", ...), Interval::None for
// any other text.
Interval intervalFromText(const QString& text);

}  // namespace qel::sql::detail
