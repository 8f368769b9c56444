// Helpers over the syntax tree that the analysis and the emitters share
// (internal): the translator's errors, name and type rules, tree
// comparisons and the limits of long chains.
#pragma once

#include "components/sql/ast.h"

#include <cstddef>

namespace qel::sql::detail {

// Raises a qel::Error of the translator; pos (0-based) goes into the message.
[[noreturn]] void translateFail(int32_t number, const QString& message, int pos = -1);

// A new node of the tree at text position pos; a literal of value v.
ExprPtr makeExpr(ExprKind kind, int pos);
ExprPtr makeLiteral(Variant v, int pos);

// Names alike without regard to case. Such names have the same length; ASCII
// is compared here, a name with any other character by Qt's case folding.
inline bool sameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        if ((x | y) >= 128)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        const char16_t lower = x | 0x20;
        if (lower != (y | 0x20) || lower < u'a' || lower > u'z')
            return false;
    }
    return true;
}

inline bool isNumeric(ValueType t)
{
    return t == ValueType::Integer || t == ValueType::Currency || t == ValueType::Double;
}

inline bool isComparison(Op op)
{
    return op == Op::Eq || op == Op::Ne || op == Op::Lt || op == Op::Le || op == Op::Gt || op == Op::Ge;
}

// The type two values of types a and b have together (UNION, CASE, IIf).
ValueType widen(ValueType a, ValueType b);
ValueType literalType(const Variant& v);
// The type of a op b for the operators that are no comparison.
ValueType binaryType(Op op, ValueType a, ValueType b, bool tsql);
// Two expressions written alike (GROUP BY and ORDER BY against select items).
bool sameExpr(const Expr* a, const Expr* b);
bool containsLiteral(const Expr* e);

// The most terms of a chain written one after the other (see
// Emitter::logicalChain); longer AND and OR chains also fold their terms
// into lists (foldIntoLists in analyzer.cpp).
constexpr std::size_t kGroup = 64;
// The most terms a text may join with AND and OR.
constexpr std::size_t kMaxTerms = 10000;

}  // namespace qel::sql::detail
