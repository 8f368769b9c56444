// The in-memory evaluator: a parsed condition compiled against the fields of
// a row, with the semantics of the emitted SQL (runtime.cpp).
#include "components/sql/sql.h"

#include "components/sql/ast.h"
#include "components/sql/functions.h"
#include "components/sql/runtime.h"

#include "platform/error.h"

#include <cmath>

namespace qel::sql {

namespace detail {

// A condition compiled for one set of fields.
struct EvalNode {
    ExprKind kind = ExprKind::Literal;
    Op op = Op::Add;
    Fn fn = Fn::IIf;
    Interval interval = Interval::None;
    bool negated = false;
    bool intResult = false;
    bool tsql = false;
    // Index into the row. It stays -1 except on Column nodes, and compile refuses a negative
    // index, so evaluate can convert it to an unsigned subscript.
    int slot = -1;
    Variant value;
    ColumnType castType;
    // Operands keep the positions they have in the parsed tree, since evaluate picks them by
    // index. An absent one is a default node, not a gap.
    std::vector<EvalNode> args;
    bool hasArg0 = true;   // Case: an operand is given
    bool hasElse = true;   // Case: an ELSE is given
    bool numbers = false;  // Yes/No operands count as numbers (takesNumber; Call: argument 0)
    std::shared_ptr<LikePattern> pattern;   // LIKE with a constant pattern
};

}  // namespace detail

using namespace detail;

namespace {

// Positions count from 0 in the tree and from 1 in the message, so pos 0 reads "position 1".
[[noreturn]] void evalFail(int32_t number, const QString& message, int pos)
{
    throw qel::Error(number, QStringLiteral("qel::sql"), QStringLiteral("%1 (position %2)").arg(message).arg(pos + 1));
}



// Copies the tree into nodes that no longer need it, depth first. Unknown columns, sub-queries and
// aggregates are refused here, before a row is read, even in a branch that evaluation might never
// reach.
EvalNode compile(const Expr& e, const Evaluator::FieldIndex& fieldIndex)
{
    EvalNode n;
    n.kind = e.kind;
    n.op = e.op;
    n.fn = e.fn;
    n.interval = e.interval;
    n.negated = e.negated;
    n.intResult = e.intResult;
    n.tsql = e.tsql;
    n.value = e.value;
    n.castType = e.castType;
    // Asked for argument 0 only, yet the flag serves the whole node: operand() applies it to each
    // operand it reads, except in a Call, where it counts for argument 0 alone.
    n.numbers = takesNumber(e.kind, e.op, e.fn, e.castType, e.tsql, 0);
    switch (e.kind) {
    case ExprKind::Column: {
        const QString name = joinedName(e.parts);
        n.slot = fieldIndex(name);
        if (n.slot < 0)
            evalFail(err::UnknownColumn, QStringLiteral("Unknown column \"%1\"").arg(name), e.pos);
        return n;
    }
    case ExprKind::Star:
    case ExprKind::InSelect:
    case ExprKind::Exists:
    case ExprKind::Subquery:
        // evalFail does not return, so control cannot fall into the Call case.
        evalFail(err::NotSupported, QStringLiteral("A sub-query cannot be evaluated in memory"), e.pos);
    case ExprKind::Call:
        if (fnRow(e.fn).has(FnAggregate))
            evalFail(err::NotSupported, QStringLiteral("An aggregate cannot be evaluated over one row"), e.pos);
        break;
    case ExprKind::Case:
        // A Case holds its operand first, then WHEN and THEN in pairs, and ELSE last. The first
        // and last places exist even when nothing was written there and are then null pointers,
        // which the two flags record.
        n.hasArg0 = e.args.front() != nullptr;
        n.hasElse = e.args.back() != nullptr;
        break;
    default: break;
    }
    for (const ExprPtr& a : e.args)
        n.args.push_back(a ? compile(*a, fieldIndex) : EvalNode{});
    // A constant pattern is parsed once here instead of once per row. Copies of the node share the
    // parsed pattern.
    if (e.kind == ExprKind::Binary && (e.op == Op::Like || e.op == Op::NotLike) && e.args[1]->kind == ExprKind::Literal
        && e.args[1]->value.kind() == Variant::Kind::String)
        n.pattern = std::make_shared<LikePattern>(
            LikePattern::parse(e.args[1]->value.stringRef(), e.tsql ? Dialect::TSql : Dialect::Jet));
    return n;
}

Variant fromTruth(std::optional<bool> t)
{
    return t ? Variant(*t) : Variant::null();
}

// Only the sign of compareValues counts. When it gives no order the answer is unknown, for Ne as
// well as for Eq.
std::optional<bool> compareOp(Op op, const Variant& a, const Variant& b)
{
    const std::optional<int> c = compareValues(a, b);
    if (!c)
        return std::nullopt;
    switch (op) {
    case Op::Eq: return *c == 0;
    case Op::Ne: return *c != 0;
    case Op::Lt: return *c < 0;
    case Op::Le: return *c <= 0;
    case Op::Gt: return *c > 0;
    case Op::Ge: return *c >= 0;
    default: return std::nullopt;
    }
}

// Three-valued And: one false operand decides even if the other is unknown, so false And unknown
// is false, while true And unknown stays unknown.
std::optional<bool> andOf(std::optional<bool> a, std::optional<bool> b)
{
    if ((a && !*a) || (b && !*b))
        return false;
    if (!a || !b)
        return std::nullopt;
    return true;
}

// The mirror of andOf: true Or unknown is true, false Or unknown stays unknown.
std::optional<bool> orOf(std::optional<bool> a, std::optional<bool> b)
{
    if ((a && *a) || (b && *b))
        return true;
    if (!a || !b)
        return std::nullopt;
    return false;
}

Variant evaluate(const EvalNode& n, std::span<const Variant> row);

// Operand i of a node, a Yes/No value as a number where the node takes one.
Variant operand(const EvalNode& n, std::size_t i, std::span<const Variant> row)
{
    Variant v = evaluate(n.args[i], row);
    if (n.numbers && (n.kind != ExprKind::Call || i == 0))
        return numberOfTruth(v, n.tsql);
    return v;
}

Variant evaluate(const EvalNode& n, std::span<const Variant> row)
{
    switch (n.kind) {
    case ExprKind::Literal: return n.value;
    case ExprKind::Column:
        // The slot was fixed at compile time, but the row comes with each call and may be shorter
        // than the fields compiled for.
        if (std::size_t(n.slot) >= row.size())
            throw qel::Error(qel::err::SubscriptOutOfRange, QStringLiteral("qel::sql"),
                             QStringLiteral("The row has no field %1").arg(n.slot));
        return row[std::size_t(n.slot)];
    case ExprKind::Unary: {
        const Variant v = operand(n, 0, row);
        switch (n.op) {
        case Op::Not: {
            const std::optional<bool> t = truthOf(v);
            return t ? Variant(!*t) : Variant::null();
        }
        // Unlike Not, which keeps an unknown answer Null, this takes unknown as false and so gives
        // True.
        case Op::Excl: return Variant(!truthOf(v).value_or(false));
        case Op::Neg: return arithmetic(Op::Sub, Variant(0), v);
        default: return v;
        }
    }
    case ExprKind::Binary: {
        if (n.op == Op::And || n.op == Op::Or) {
            // A chain: a decided answer ends it (the rest cannot change it).
            const bool isAnd = n.op == Op::And;
            // Starts from the value that changes nothing: True for And, False for Or. In Null And
            // False And x the result turns unknown, then False ends the chain, and x is not
            // evaluated.
            std::optional<bool> result = isAnd;
            for (const EvalNode& arg : n.args) {
                const std::optional<bool> t = truthOf(evaluate(arg, row));
                if (t && *t != isAnd)
                    return Variant(*t);
                result = isAnd ? andOf(result, t) : orOf(result, t);
            }
            return fromTruth(result);
        }
        if (n.op == Op::Concat) {
            QString text;
            for (const EvalNode& arg : n.args)
                text += textOf(evaluate(arg, row));
            return Variant(text);
        }
        if (n.op == Op::Add) {
            // A chain, from the left.
            Variant sum = operand(n, 0, row);
            // Each step adds to the sum so far, so the kind of the partial sum matters: a + b + c
            // is (a + b) + c.
            for (std::size_t i = 1; i < n.args.size(); ++i)
                sum = arithmetic(n.op, sum, operand(n, i, row));
            return sum;
        }
        const Variant a = operand(n, 0, row);
        const Variant b = operand(n, 1, row);
        switch (n.op) {
        case Op::Xor: {
            const std::optional<bool> x = truthOf(a);
            const std::optional<bool> y = truthOf(b);
            return x && y ? Variant(*x != *y) : Variant::null();
        }
        case Op::Eq:
        case Op::Ne:
        case Op::Lt:
        case Op::Le:
        case Op::Gt:
        case Op::Ge: return fromTruth(compareOp(n.op, a, b));
        case Op::Like:
        case Op::NotLike: {
            if (a.isNull() || b.isNull())
                return Variant::null();
            const bool m = n.pattern ? n.pattern->matches(textOf(a))
                                     : LikePattern::parse(textOf(b), n.tsql ? Dialect::TSql : Dialect::Jet).matches(textOf(a));
            return Variant(n.op == Op::Like ? m : !m);
        }
        case Op::Div:
            // T-SQL divides whole numbers without a fraction: 7 / 2 gives 3 and -7 / 2 gives -3. A
            // Null, Single, Double or Currency on either side leaves the division to arithmetic.
            if (n.tsql && !a.isNull() && !b.isNull() && a.kind() != Variant::Kind::Double && b.kind() != Variant::Kind::Double
                && a.isNumericKind() && b.isNumericKind() && a.kind() != Variant::Kind::Currency
                && b.kind() != Variant::Kind::Currency && a.kind() != Variant::Kind::Single && b.kind() != Variant::Kind::Single) {
                // True counts as 1 here. The divisor is tested before the division because C++
                // leaves integer division by zero undefined; the result is then Null.
                const int64_t y = b.kind() == Variant::Kind::Boolean ? (b.toBool() ? 1 : 0) : b.toLong();
                if (y == 0)
                    return Variant::null();
                const int64_t x = a.kind() == Variant::Kind::Boolean ? (a.toBool() ? 1 : 0) : a.toLong();
                return Variant(int(x / y));
            }
            return arithmetic(n.op, a, b);
        default: return arithmetic(n.op, a, b);
        }
    }
    case ExprKind::IsNull: {
        const bool isNull = evaluate(n.args[0], row).isNull();
        return Variant(n.negated ? !isNull : isNull);
    }
    case ExprKind::Between: {
        const Variant v = evaluate(n.args[0], row);
        const Variant lo = evaluate(n.args[1], row);
        const Variant hi = evaluate(n.args[2], row);
        // Both bounds are included and are not swapped: 5 Between 10 And 1 is false. If one
        // comparison is unknown, the other can still decide by being false.
        const std::optional<bool> in = andOf(compareOp(Op::Ge, v, lo), compareOp(Op::Le, v, hi));
        return fromTruth(n.negated && in ? std::optional<bool>(!*in) : in);
    }
    case ExprKind::InList: {
        const Variant v = evaluate(n.args[0], row);
        // An empty list leaves this false. A match wins over unknown comparisons; without a match,
        // one unknown comparison makes the answer unknown, and negation keeps it so.
        std::optional<bool> result = false;
        for (std::size_t i = 1; i < n.args.size(); ++i) {
            const std::optional<bool> eq = compareOp(Op::Eq, v, evaluate(n.args[i], row));
            result = orOf(result, eq);
            if (result && *result)
                break;
        }
        return fromTruth(n.negated && result ? std::optional<bool>(!*result) : result);
    }
    case ExprKind::Call: {
        // Handled ahead of the general call, which evaluates all its arguments: only the chosen
        // branch runs, and an unknown condition takes the last one.
        if (n.fn == Fn::IIf) {
            const std::optional<bool> c = truthOf(evaluate(n.args[0], row));
            return evaluate(n.args[c.value_or(false) ? 1 : 2], row);
        }
        std::vector<Variant> args;
        args.reserve(n.args.size());
        for (std::size_t i = 0; i < n.args.size(); ++i)
            args.push_back(operand(n, i, row));
        return callBuiltin(n.fn, n.interval, n.intResult, args);
    }
    case ExprKind::Case: {
        const std::size_t count = n.args.size();
        // Evaluated once for all WHENs. The name hides the function operand() within this case.
        const Variant operand = n.hasArg0 ? evaluate(n.args[0], row) : Variant();
        // The bound keeps the ELSE place out of the pairs: with 6 places, i takes 1 and 3, and
        // place 5 is the ELSE.
        for (std::size_t i = 1; i + 1 < count; i += 2) {
            const Variant when = evaluate(n.args[i], row);
            const bool hit = n.hasArg0 ? compareOp(Op::Eq, operand, when).value_or(false) : truthOf(when).value_or(false);
            if (hit)
                return evaluate(n.args[i + 1], row);
        }
        return n.hasElse ? evaluate(n.args[count - 1], row) : Variant::null();
    }
    case ExprKind::Cast:
        // A number carried in value goes along as the cast's last argument; -1 says there is none.
        return castValue(n.castType, operand(n, 0, row), n.value.isNumericKind() ? int(n.value.toLong()) : -1);
    default: break;
    }
    throw qel::Error(err::NotSupported, QStringLiteral("qel::sql"), QStringLiteral("Cannot evaluate this expression"));
}

}  // namespace

struct Evaluator::Impl {
    EvalNode root;
    bool empty = true;
};

// fieldIndex is called only during construction and is not kept, so it may refer to locals of the
// caller.
Evaluator::Evaluator(const Condition& condition, const FieldIndex& fieldIndex) : m(std::make_unique<Impl>())
{
    if (condition.m_expr) {
        m->root = compile(*condition.m_expr, fieldIndex);
        m->empty = false;
    }
}

// Defaulted here and not in the class because destroying or moving the pointer needs Impl to be
// complete. A moved-from Evaluator has no Impl and must not be asked for a value.
Evaluator::~Evaluator() = default;
Evaluator::Evaluator(Evaluator&&) noexcept = default;
Evaluator& Evaluator::operator=(Evaluator&&) noexcept = default;

// Whatever kind the expression yields, the caller gets True, False or Null.
Variant Evaluator::value(std::span<const Variant> row) const
{
    if (m->empty)
        return Variant(true);
    const Variant v = evaluate(m->root, row);
    return fromTruth(truthOf(v));
}

// An unknown answer is no match, as in a WHERE clause.
bool Evaluator::matches(std::span<const Variant> row) const
{
    if (m->empty)
        return true;
    return truthOf(evaluate(m->root, row)).value_or(false);
}

bool conditionMatches(const Condition& condition, const std::function<Variant(const QString& name)>& field)
{
    QStringList names;
    Evaluator ev(condition, [&](const QString& name) {
        // A repeated name gets its first slot again, so its field is fetched once. The comparison
        // is case-sensitive: names differing in case take separate slots.
        const qsizetype i = names.indexOf(name);
        if (i >= 0)
            return int(i);
        names.push_back(name);
        return int(names.size() - 1);
    });
    // Must follow the construction of ev, which fills names as it compiles. Each named field is
    // fetched, even one that a short-circuit would skip.
    std::vector<Variant> row;
    row.reserve(std::size_t(names.size()));
    for (const QString& name : names)
        row.push_back(field(name));
    return ev.matches(row);
}

}  // namespace qel::sql
