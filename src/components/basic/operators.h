// The operators of Basic on Variants: arithmetic with the type promotion of
// the language (Byte < Integer < Long < Single < Double, Currency, Date), an
// overflowing Integer or Long result moving to the next larger type, Null
// propagation, Empty as 0 or "", comparison, logic and bit operators, Like.
#pragma once

#include "components/basic/syntax.h"
#include "platform/variant.h"

namespace qel::basic {

void opAdd(const Variant& a, const Variant& b, Variant& out);
void opSub(const Variant& a, const Variant& b, Variant& out);
void opMul(const Variant& a, const Variant& b, Variant& out);
void opDiv(const Variant& a, const Variant& b, Variant& out);
void opIntDiv(const Variant& a, const Variant& b, Variant& out);
void opMod(const Variant& a, const Variant& b, Variant& out);
void opPow(const Variant& a, const Variant& b, Variant& out);
void opConcat(const Variant& a, const Variant& b, Variant& out);
void opAnd(const Variant& a, const Variant& b, Variant& out);
void opOr(const Variant& a, const Variant& b, Variant& out);
void opXor(const Variant& a, const Variant& b, Variant& out);
void opEqv(const Variant& a, const Variant& b, Variant& out);
void opImp(const Variant& a, const Variant& b, Variant& out);
void opNeg(const Variant& a, Variant& out);
// The same for typed operands (two Integers, two Longs, ...): a Byte, Integer
// or Long result that does not fit its type raises 6 instead of moving on to
// the next larger type.
void opAddTyped(const Variant& a, const Variant& b, Variant& out);
void opSubTyped(const Variant& a, const Variant& b, Variant& out);
void opMulTyped(const Variant& a, const Variant& b, Variant& out);
void opIntDivTyped(const Variant& a, const Variant& b, Variant& out);
void opModTyped(const Variant& a, const Variant& b, Variant& out);
void opNegTyped(const Variant& a, Variant& out);
void opNot(const Variant& a, Variant& out);
// = <> < <= > >=: Boolean, or Null when either side is Null. Both operands
// Variants: numbers before texts, Empty as 0 or "".
void opCompare(BinOp op, const Variant& a, const Variant& b, bool textCompare, Variant& out);

// How an operand of a comparison is declared (a typed variable, literal or
// function result, or a Variant): a text against a number follows it.
enum class Declared : uint8_t { Variant, String, Number, Boolean, Date };
// The comparison with declared operands: a text against an operand declared as
// a number converts to a number (13 when it is none); a text declared String
// against a Variant number compares as texts; two Variants as opCompare.
void opCompareDeclared(BinOp op, const Variant& a, Declared da, const Variant& b, Declared db, bool textCompare,
                       Variant& out);
void opLike(const Variant& a, const Variant& b, bool textCompare, Variant& out);
void opIs(const Variant& a, const Variant& b, Variant& out);

// Whether = <> < <= > >= holds, given c: the sign of the left side against the right.
[[gnu::always_inline]] inline bool comparisonHolds(BinOp op, int c)
{
    switch (op) {
    case BinOp::Eq: return c == 0;
    case BinOp::Ne: return c != 0;
    case BinOp::Lt: return c < 0;
    case BinOp::Le: return c <= 0;
    case BinOp::Gt: return c > 0;
    case BinOp::Ge: return c >= 0;
    default: raise(err::InternalError);
    }
}

// Any binary operator (constant folding, Evaluate).
void binaryOp(BinOp op, const Variant& a, const Variant& b, bool textCompare, Variant& out);

// Like's matcher: ? one character, * any run, # one digit, [a-z] [!a-z].
// Error 93 for a pattern with an unclosed "[".
bool likeMatch(QStringView text, QStringView pattern, bool textCompare);

}  // namespace qel::basic
