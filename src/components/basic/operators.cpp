/*
 * Evaluates the arithmetic, logical, comparison, pattern and identity operators on Variants, with
 * conversions and promotions decided at run time. An arithmetic operand is first read by toNum
 * into a Num, a class is chosen for the result, and putInt, putReal or putCurrency checks the
 * range and stores the Variant in out. Most entry points widen a result that outgrows its integer
 * class, while the Typed ones pass strict and raise Overflow instead. Null operands mostly give a
 * Null result, and an object stands for its default value except under opIs. binaryOp dispatches a
 * BinOp to the untyped functions.
 */
#include "components/basic/operators.h"

#include "platform/object.h"

#include <cmath>
#include <limits>

namespace qel::basic {

namespace ops_impl {

using K = Variant::Kind;

// The numeric classes of the arithmetic operators, in promotion order.
enum NK : uint8_t { nEmpty, nByte, nBool, nInt, nLong, nSingle, nDouble, nCurrency, nDate };

// One operand read by toNum. Only one of i and d is meaningful, chosen by k, so read a Num of
// unknown class through real(). The enum order of NK matters: integral() and the "higher class
// wins" comparisons depend on it.
struct Num {
    NK k = nEmpty;
    int64_t i = 0;   // Byte, Boolean, Integer, Long; Currency raw
    double d = 0;    // Single, Double, Date
};

// Declared ahead because toNum and valueOf serve each other's callers: toNum needs the default
// value of an object before it can classify it.
Variant valueOf(const Variant& v);

// Reads an operand; false for Null. Texts become Double, objects their default value.
bool toNum(const Variant& v, Num& n)
{
    // True is stored as -1, all bits set, so True + 1 gives 0 and the bitwise operators work on
    // Booleans unchanged.
    switch (v.kind()) {
    case K::Empty: n.k = nEmpty; n.i = 0; return true;
    case K::Null: return false;
    case K::Boolean: n.k = nBool; n.i = v.toBool() ? -1 : 0; return true;
    case K::Byte: n.k = nByte; n.i = v.toLong(); return true;
    case K::Integer: n.k = nInt; n.i = v.toLong(); return true;
    case K::Long: n.k = nLong; n.i = v.toLong(); return true;
    case K::Single: n.k = nSingle; n.d = v.toDouble(); return true;
    case K::Double: n.k = nDouble; n.d = v.toDouble(); return true;
    case K::Currency: n.k = nCurrency; n.i = v.toCurrency().raw; return true;
    case K::Date: n.k = nDate; n.d = v.toDate(); return true;
    case K::String: n.k = nDouble; n.d = v.toDouble(); return true;
    // The recursion goes one level at most, since valueOf raises when the default value is itself
    // an object. An object whose default value is Null makes toNum return false as well.
    case K::Object: return toNum(valueOf(v), n);
    default: raise(err::TypeMismatch);
    }
}

Variant valueOf(const Variant& v)
{
    // An empty reference has no default value to ask for, so it raises before the dereference.
    const ObjectPtr& o = v.objectRef();
    if (!o)
        raise(err::ObjectVariableNotSet);
    Variant d = o->defaultValue();
    if (d.isObject())
        raise(err::TypeMismatch);
    return d;
}

// Gives the value as a double whatever the class. Currency is held as a scaled integer and is
// divided by the scale here, which can round a large amount; code that needs the exact amount
// takes n.i instead.
double real(const Num& n)
{
    switch (n.k) {
    case nSingle:
    case nDouble:
    case nDate: return n.d;
    case nCurrency: return double(n.i) / double(Currency::Scale);
    default: return double(n.i);
    }
}

// Holds for Empty, Byte, Boolean, Integer and Long, because these come before nSingle in NK. A new
// class must be placed with this test in mind.
bool integral(NK k)
{
    return k <= nLong;
}

// Integer class after promotion of Boolean and Empty.
NK intClass(NK k)
{
    return k == nBool || k == nEmpty ? nInt : k;
}

// Typed operands (strict): a result that does not fit its class raises 6.
[[noreturn]] void overflow()
{
    raise(err::Overflow);
}

// Stores a whole number in the smallest class allowed, starting from k and never going below it.
// Byte 200 + Byte 100 is 300, which fails the Byte test and is stored as an Integer; Integer 32767
// + 1 becomes the Long 32768. With strict, both raise Overflow.
void putInt(NK k, int64_t v, Variant& out, bool strict = false)
{
    if (strict) {
        // Classes other than Byte and Long are held to the 16-bit range here.
        const bool fits = k == nByte ? v >= 0 && v <= 255
                                     : (k == nLong ? v >= std::numeric_limits<int32_t>::min()
                                                         && v <= std::numeric_limits<int32_t>::max()
                                                   : v >= -32768 && v <= 32767);
        if (!fits)
            overflow();
    }
    // Promote on overflow: Byte -> Integer -> Long -> Double.
    if (k == nByte && v >= 0 && v <= 255) {
        out = Variant::fromByte(uint8_t(v));
        return;
    }
    if ((k == nByte || k == nInt) && v >= -32768 && v <= 32767) {
        out = Variant::fromInteger(int16_t(v));
        return;
    }
    // An nLong skips the two narrower tests above, so a Long 5 stays a Long. A Byte or Integer
    // arrives here only when its result needs more than 16 bits.
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
        out = Variant(int(v));
        return;
    }
    // Past the 32-bit range the value goes on as a Double, so 2147483647 + 1 is stored as
    // 2147483648.0.
    out = Variant(double(v));
}

void putReal(NK k, double d, Variant& out, bool strict = false)
{
    // Infinity and NaN are refused for every class, so a calculation that leaves the range of
    // double ends as an error and not as a stored value.
    if (!std::isfinite(d))
        raise(err::Overflow);
    if (k == nSingle) {
        if (std::fabs(d) <= double(std::numeric_limits<float>::max())) {
            out = Variant::fromSingle(float(d));
            return;
        }
        if (strict)
            overflow();
        out = Variant(d);
        return;
    }
    if (k == nDate) {
        // Both bounds are exclusive, so 2958465.9 is accepted and 2958466 raises. Date arithmetic
        // has to pass through here, as a sum of a valid date and a number may lie outside.
        if (!(d > -657435.0 && d < 2958466.0))
            raise(err::Overflow);
        out = Variant::fromDate(d);
        return;
    }
    out = Variant(d);
}

void putCurrency(long double v, Variant& out)
{
    const long double raw = std::nearbyint(v);
    // The test is written as a negation so that NaN fails it too. It must come before the cast,
    // because converting an out-of-range value to int64_t is undefined.
    if (!(raw > -9.2233720368547758e18L && raw < 9.2233720368547758e18L))
        raise(err::Overflow);
    out = Variant::fromCurrencyRaw(int64_t(raw));
}

// The result class of + - * for two numeric classes.
NK arithClass(NK a, NK b)
{
    // Empty takes on the class of the other side, so Empty + Byte stays Byte. Two Empties, or
    // Empty with a Boolean, calculate as Integer.
    if (a == nEmpty && b == nEmpty)
        return nInt;
    if (a == nEmpty)
        return b == nBool ? nInt : b;
    if (b == nEmpty)
        return a == nBool ? nInt : a;
    a = a == nBool ? nInt : a;
    b = b == nBool ? nInt : b;
    // Date wins over Currency, and Currency over Single and Double, so Currency + Double is a
    // Currency.
    if (a == nDate || b == nDate)
        return nDate;
    if (a == nCurrency || b == nCurrency)
        return nCurrency;
    const NK hi = a > b ? a : b;
    const NK lo = a > b ? b : a;
    // A float has 24 significant bits and cannot hold every Long exactly: 16777217 would turn into
    // 16777216. Single with Long is therefore calculated as Double, while Single with Integer
    // stays Single.
    if (hi == nSingle && lo == nLong)
        return nDouble;
    return hi;
}

enum class Arith { Add, Sub, Mul };

// The general path for + - and *: reads both operands, picks the class, then calculates in
// int64_t, long double or double. Both operands are copied into Nums before out is written.
void arith(Arith op, const Variant& a, const Variant& b, Variant& out, bool strict = false)
{
    Num x, y;
    if (!toNum(a, x) || !toNum(b, y)) {
        if (a.isNull() || b.isNull()) {
            // Null propagates, but the other side must still be a valid operand.
            out = Variant::null();
            return;
        }
    }
    NK k = arithClass(x.k, y.k);
    // The difference of two dates is a plain number of days, so it must not be stored as a date. A
    // date minus a number remains a date.
    if (op == Arith::Sub && x.k == nDate && y.k == nDate)
        k = nDouble;
    // A product with a date is just a number as well, and as a Double it is not held to the date
    // range.
    if (op == Arith::Mul && k == nDate)
        k = nDouble;
    // When k is integral, both operands are too, so both i fields are valid. They hold at most
    // 32-bit values, so even the largest product, 2^62, fits int64_t and the range check can wait
    // for putInt.
    if (integral(k)) {
        int64_t r = 0;
        switch (op) {
        case Arith::Add: r = x.i + y.i; break;
        case Arith::Sub: r = x.i - y.i; break;
        case Arith::Mul: r = x.i * y.i; break;
        }
        putInt(k, r, out, strict);
        return;
    }
    if (k == nCurrency) {
        // Both sides are brought to raw units. A Currency side uses its raw integer directly,
        // since going through real() would divide and multiply again and could lose digits.
        const long double xa = x.k == nCurrency ? (long double)x.i : (long double)real(x) * Currency::Scale;
        const long double ya = y.k == nCurrency ? (long double)y.i : (long double)real(y) * Currency::Scale;
        switch (op) {
        case Arith::Add: putCurrency(xa + ya, out); break;
        case Arith::Sub: putCurrency(xa - ya, out); break;
        // Each factor carries the scale, so the product carries it twice and one is divided out.
        // Rounding comes after that, once, in putCurrency.
        case Arith::Mul: putCurrency(xa * ya / Currency::Scale, out); break;
        }
        return;
    }
    const double xr = real(x);
    const double yr = real(y);
    double r = 0;
    switch (op) {
    case Arith::Add: r = xr + yr; break;
    case Arith::Sub: r = xr - yr; break;
    case Arith::Mul: r = xr * yr; break;
    }
    if (k == nSingle && (!strict || std::fabs(r) <= double(std::numeric_limits<float>::max())))
        r = double(float(r));
    putReal(k, r, out, strict);
}

// + - * of two Longs whose result is a Long, without the general path; false
// where either operand is no Long or the result overflows.
bool longArith(Arith op, const Variant& a, const Variant& b, Variant& out)
{
    if (a.kind() != K::Long || b.kind() != K::Long)
        return false;
    const int32_t x = a.toLong();
    const int32_t y = b.toLong();
    int32_t r = 0;
    bool overflow = false;
    switch (op) {
    case Arith::Add:
        // The builtin reports overflow instead of running into undefined signed overflow.
        overflow = __builtin_add_overflow(x, y, &r);
        break;
    case Arith::Sub:
        overflow = __builtin_sub_overflow(x, y, &r);
        break;
    case Arith::Mul:
        overflow = __builtin_mul_overflow(x, y, &r);
        break;
    }
    if (overflow)
        return false;
    out = Variant(int(r));
    return true;
}

// Both operands of / and ^ as numbers, each read even when the other is
// none; false, with Null in out, when either is no number.
bool numOperands(const Variant& a, const Variant& b, Num& x, Num& y, Variant& out)
{
    const bool hx = toNum(a, x);
    const bool hy = toNum(b, y);
    if (hx && hy)
        return true;
    out = Variant::null();
    return false;
}

bool bothStrings(const Variant& a, const Variant& b)
{
    return a.kind() == K::String && b.kind() == K::String;
}

// The integer operand of \, Mod and the logical operators: rounded to Long.
bool toIntOperand(const Variant& v, NK& k, int64_t& i)
{
    Num n;
    if (!toNum(v, n))
        return false;
    if (integral(n.k)) {
        k = n.k;
        i = n.i;
        return true;
    }
    k = nLong;
    i = Variant(real(n)).toLong();
    // A Currency is converted again from its raw integer, because the double used above may not
    // represent the amount exactly.
    if (n.k == nCurrency)
        i = Variant::fromCurrencyRaw(n.i).toLong();
    return true;
}

// Two Bytes stay Byte. In other pairs Byte, Boolean and Empty count as Integer, and the larger
// class wins: Byte with Boolean gives Integer, Byte with Long gives Long.
NK intResultClass(NK a, NK b)
{
    if (a == nByte && b == nByte)
        return nByte;
    a = intClass(a);
    b = intClass(b);
    if (a == nByte)
        a = nInt;
    if (b == nByte)
        b = nInt;
    return a > b ? a : b;
}

// \ and Mod: the operands rounded to whole numbers, the quotient or the
// remainder in their integer class.
void integerDivision(bool remainder, const Variant& a, const Variant& b, Variant& out, bool strict = false)
{
    NK ka, kb;
    int64_t ia = 0, ib = 0;
    const bool ha = toIntOperand(a, ka, ia);
    const bool hb = toIntOperand(b, kb, ib);
    if (!ha || !hb) {
        out = Variant::null();
        return;
    }
    if (ib == 0)
        raise(err::DivisionByZero);
    putInt(intResultClass(ka, kb), remainder ? ia % ib : ia / ib, out, strict);
}

enum class Logic { And, Or, Xor, Eqv, Imp };

// A text operand of the logical operators: a number when it reads as one
// ("5" And 3 is 1), else True or False (13 for other texts).
Variant logicOperand(const Variant& v)
{
    // Objects pass through unchanged; toIntOperand fetches their default value later.
    if (!v.isString())
        return v;
    if (v.isNumeric())
        return Variant(v.toDouble());
    return Variant(v.toBool());
}

// Boolean when both sides are Boolean, else the bits of the integer class.
void logic(Logic op, const Variant& a, const Variant& b, Variant& out)
{
    NK ka = nEmpty, kb = nEmpty;
    int64_t ia = 0, ib = 0;
    const bool haveA = toIntOperand(logicOperand(a), ka, ia);
    const bool haveB = toIntOperand(logicOperand(b), kb, ib);
    // A known side settles the result only if the Null could not change it: 0 for And, -1 (all
    // bits set) for Or. For Imp, which is (Not a) Or b, that is a = 0 or b = -1. Xor and Eqv
    // depend on both sides, so they stay Null.
    if (!haveA || !haveB) {
        // Null rules: False And Null = False, True Or Null = True, Null Imp True = True, False Imp Null = True.
        const bool nullA = !haveA;
        const bool nullB = !haveB;
        Variant v = Variant::null();
        if (op == Logic::And) {
            if (!nullA && ia == 0)
                v = a.kind() == K::Boolean ? Variant(false) : Variant::fromInteger(0);
            if (!nullB && ib == 0)
                v = b.kind() == K::Boolean ? Variant(false) : Variant::fromInteger(0);
        } else if (op == Logic::Or) {
            if (!nullA && ia == -1)
                v = a.kind() == K::Boolean ? Variant(true) : Variant::fromInteger(-1);
            if (!nullB && ib == -1)
                v = b.kind() == K::Boolean ? Variant(true) : Variant::fromInteger(-1);
        } else if (op == Logic::Imp) {
            if (nullA && !nullB && ib == -1)
                v = Variant(true);
            if (!nullA && nullB && ia == 0)
                v = Variant(true);
        }
        // The result is built in v first, since a and b are still read for their kind above and
        // out could be one of them.
        out = std::move(v);
        return;
    }
    int64_t r = 0;
    switch (op) {
    case Logic::And: r = ia & ib; break;
    case Logic::Or: r = ia | ib; break;
    case Logic::Xor: r = ia ^ ib; break;
    case Logic::Eqv: r = ~(ia ^ ib); break;
    case Logic::Imp: r = (~ia) | ib; break;
    }
    // Boolean operands are 0 or -1, so r is also 0 or -1 and the test loses nothing.
    if (ka == nBool && kb == nBool) {
        out = Variant(r != 0);
        return;
    }
    const NK k = intResultClass(ka, kb);
    // Eqv and Imp invert bits and set those above the byte, so the mask is needed: Byte 5 Eqv Byte
    // 5 gives r = -1, stored as 255. For Integer the operands are sign-extended 16-bit values, and
    // so is r, which makes the narrowing exact.
    if (k == nByte)
        out = Variant::fromByte(uint8_t(r & 0xFF));
    else if (k == nInt)
        out = Variant::fromInteger(int16_t(r));
    else
        out = Variant(int(int32_t(r)));
}

// a & b within the length a string may have.
Variant joined(const QString& a, const QString& b)
{
    checkStringLength(a.size() + b.size(), a.size() + b.size());
    return Variant(a + b);
}

// Folds a single UTF-16 unit, so the text keeps its length and likeMatch can step through text and
// pattern by index. Half of a surrogate pair folds to itself.
char16_t foldChar(char16_t c)
{
    return QChar(c).toCaseFolded().unicode();
}

}  // namespace ops_impl

using namespace ops_impl;

// Joins or adds, depending on the kinds. Two texts are joined, but a text with a number is added:
// "5" + 3 goes to arith, which reads "5" as a Double and gives 8.
void opAdd(const Variant& a, const Variant& b, Variant& out)
{
    const K ka = a.kind();
    const K kb = b.kind();
    if (longArith(Arith::Add, a, b, out))
        return;
    if (ka == K::Double && kb == K::Double) {
        putReal(nDouble, a.toDouble() + b.toDouble(), out);
        return;
    }
    if (ka == K::String || kb == K::String) {
        if (ka == K::String && kb == K::String) {
            out = joined(a.stringRef(), b.stringRef());
            return;
        }
        // Text with Empty returns the text as it is. Without this case arith would try to read the
        // text as a number.
        if ((ka == K::String && kb == K::Empty) || (ka == K::Empty && kb == K::String)) {
            out = ka == K::String ? a : b;
            return;
        }
    }
    arith(Arith::Add, a, b, out);
}

// Unlike +, there is no text case: "5" - "3" reads both as Doubles and gives 2.
void opSub(const Variant& a, const Variant& b, Variant& out)
{
    if (!longArith(Arith::Sub, a, b, out))
        arith(Arith::Sub, a, b, out);
}

void opMul(const Variant& a, const Variant& b, Variant& out)
{
    if (!longArith(Arith::Mul, a, b, out))
        arith(Arith::Mul, a, b, out);
}

void opDiv(const Variant& a, const Variant& b, Variant& out)
{
    Num x, y;
    if (!numOperands(a, b, x, y, out))
        return;
    const double xr = real(x);
    const double yr = real(y);
    // This must come before the division, since an infinite quotient would be reported by putReal
    // as Overflow. Zero divided by zero raises Overflow, any other dividend DivisionByZero.
    if (yr == 0) {
        raise(xr == 0 ? err::Overflow : err::DivisionByZero);
    }
    // Classes that a Single can hold without loss. The quotient is a Single only if one side is
    // Single and the other is in this set; Single / Long gives a Double, and so does Integer 1 /
    // Integer 2, with 0.5.
    auto small = [](NK k) { return k == nEmpty || k == nByte || k == nBool || k == nInt || k == nSingle; };
    if ((x.k == nSingle || y.k == nSingle) && small(x.k) && small(y.k)) {
        putReal(nSingle, double(float(xr / yr)), out);
        return;
    }
    putReal(nDouble, xr / yr, out);
}

void opIntDiv(const Variant& a, const Variant& b, Variant& out)
{
    integerDivision(false, a, b, out);
}

void opMod(const Variant& a, const Variant& b, Variant& out)
{
    if (a.kind() == K::Long && b.kind() == K::Long) {
        const int32_t y = b.toLong();
        // Zero is left to integerDivision, which raises the error. -1 is left out because
        // -2147483648 % -1 overflows in 32 bits, which is undefined; the 64-bit path gives 0.
        if (y != 0 && y != -1) {
            out = Variant(int(a.toLong() % y));
            return;
        }
    }
    integerDivision(true, a, b, out);
}

void opPow(const Variant& a, const Variant& b, Variant& out)
{
    Num x, y;
    if (!numOperands(a, b, x, y, out))
        return;
    const double xr = real(x);
    const double yr = real(y);
    // std::pow would return infinity here and NaN in the next case, and putReal would report both
    // as Overflow. Testing first gives the error for a bad argument, as for (-8) ^ 0.5, while (-8)
    // ^ 3 passes and gives -512.
    if (xr == 0 && yr < 0)
        raise(err::InvalidProcedureCall);
    if (xr < 0 && yr != std::trunc(yr))
        raise(err::InvalidProcedureCall);
    putReal(nDouble, std::pow(xr, yr), out);
}

void opConcat(const Variant& a, const Variant& b, Variant& out)
{
    // Null results only when both sides are Null, unlike in arithmetic; a single Null goes on to
    // the text conversion below.
    if (a.isNull() && b.isNull()) {
        out = Variant::null();
        return;
    }
    if (a.kind() == K::String && b.kind() == K::String) {
        out = joined(a.stringRef(), b.stringRef());
        return;
    }
    out = joined(a.kind() == K::Object ? valueOf(a).toText() : a.toText(),
                 b.kind() == K::Object ? valueOf(b).toText() : b.toText());
}

void opAnd(const Variant& a, const Variant& b, Variant& out)
{
    // A shortcut with the same outcome as logic() for two Booleans. Other kinds need the bitwise
    // form: 1 And 2 is 0, though both are non-zero.
    if (a.kind() == K::Boolean && b.kind() == K::Boolean) {
        out = Variant(a.toBool() && b.toBool());
        return;
    }
    logic(Logic::And, a, b, out);
}

void opOr(const Variant& a, const Variant& b, Variant& out)
{
    if (a.kind() == K::Boolean && b.kind() == K::Boolean) {
        out = Variant(a.toBool() || b.toBool());
        return;
    }
    logic(Logic::Or, a, b, out);
}

void opXor(const Variant& a, const Variant& b, Variant& out)
{
    logic(Logic::Xor, a, b, out);
}

void opEqv(const Variant& a, const Variant& b, Variant& out)
{
    logic(Logic::Eqv, a, b, out);
}

void opImp(const Variant& a, const Variant& b, Variant& out)
{
    logic(Logic::Imp, a, b, out);
}

namespace ops_impl {

// Shared by opNeg and opNegTyped, which differ only in strict. It works on 64-bit values, so
// negating the smallest Integer or Long cannot overflow before putInt sees it.
void negate(const Variant& a, Variant& out, bool strict)
{
    Num x;
    if (!toNum(a, x)) {
        out = Variant::null();
        return;
    }
    switch (x.k) {
    case nEmpty: out = Variant::fromInteger(0); return;
    case nByte:
    case nBool:
    // Byte and Boolean are negated as Integer, as a Byte has no negative values: Byte 5 gives -5,
    // True gives 1. Integer -32768 becomes the Long 32768, or raises when strict.
    case nInt: putInt(nInt, -x.i, out, strict); return;
    case nLong: putInt(nLong, -x.i, out, strict); return;
    case nSingle: out = Variant::fromSingle(float(-x.d)); return;
    case nDouble: out = Variant(-x.d); return;
    case nCurrency:
        // The smallest int64_t has no positive counterpart, so its negation would be undefined.
        if (x.i == std::numeric_limits<int64_t>::min())
            raise(err::Overflow);
        out = Variant::fromCurrencyRaw(-x.i);
        return;
    // The range of dates is not symmetric around zero: 700000 is a valid date but -700000 is not,
    // so the result is checked again.
    case nDate: putReal(nDate, -x.d, out); return;
    }
}

}  // namespace ops_impl

void opNeg(const Variant& a, Variant& out)
{
    negate(a, out, false);
}

void opNegTyped(const Variant& a, Variant& out)
{
    negate(a, out, true);
}

// Works for operands of declared type, where the result may not leave its class: Integer 32767 +
// Integer 1 raises Overflow, while opAdd returns the Long 32768.
void opAddTyped(const Variant& a, const Variant& b, Variant& out)
{
    if (a.kind() == K::String && b.kind() == K::String) {
        out = joined(a.stringRef(), b.stringRef());
        return;
    }
    arith(Arith::Add, a, b, out, true);
}

void opSubTyped(const Variant& a, const Variant& b, Variant& out)
{
    arith(Arith::Sub, a, b, out, true);
}

void opMulTyped(const Variant& a, const Variant& b, Variant& out)
{
    arith(Arith::Mul, a, b, out, true);
}

void opIntDivTyped(const Variant& a, const Variant& b, Variant& out)
{
    integerDivision(false, a, b, out, true);
}

void opModTyped(const Variant& a, const Variant& b, Variant& out)
{
    integerDivision(true, a, b, out, true);
}

void opNot(const Variant& a, Variant& out)
{
    if (a.kind() == K::Boolean) {
        out = Variant(!a.toBool());
        return;
    }
    if (a.isNull()) {
        out = Variant::null();
        return;
    }
    NK k;
    int64_t i = 0;
    toIntOperand(logicOperand(a), k, i);
    // A Boolean class also comes from a text such as "True", which logicOperand turned into a
    // Boolean, so the result is again a Boolean.
    if (k == nBool)
        out = Variant(i == 0);
    else if (k == nByte)
        out = Variant::fromByte(uint8_t(~i & 0xFF));
    else if (k == nInt || k == nEmpty)
        out = Variant::fromInteger(int16_t(~i));
    else
        out = Variant(int(int32_t(~i)));
}

// Brings both operands to one ordering value c and lets comparisonHolds decide whether op accepts
// it. Equal kinds Long and String are handled here directly; other pairs go to Variant::compare.
void opCompare(BinOp op, const Variant& a, const Variant& b, bool textCompare, Variant& out)
{
    int c;
    const K ka = a.kind();
    const K kb = b.kind();
    if (ka == K::Long && kb == K::Long) {
        const int32_t x = a.toLong();
        const int32_t y = b.toLong();
        c = x < y ? -1 : (x > y ? 1 : 0);
    } else if (ka == K::String && kb == K::String) {
        // QString::compare promises only the sign of its result, so c may be any negative or
        // positive number and not just -1 or 1.
        c = a.stringRef().compare(b.stringRef(), textCompare ? Qt::CaseInsensitive : Qt::CaseSensitive);
    } else {
        const std::optional<int> r = Variant::compare(a, b, textCompare);
        // No ordering makes the comparison Null, not False.
        if (!r) {
            out = Variant::null();
            return;
        }
        c = *r;
    }
    out = Variant(comparisonHolds(op, c));
}

namespace ops_impl {

// A number, a Boolean or a date: the other side of a text in the comparison rules.
bool isNumberValue(const Variant& v)
{
    return v.isNumericKind() || v.kind() == K::Date;
}

// A text compared with an operand declared as a number: the text as that number (13 when it is none).
Variant textAsNumber(const Variant& text, Declared as)
{
    switch (as) {
    case Declared::Boolean: return Variant(text.toBool());
    case Declared::Date: return Variant::fromDate(text.toDate());
    default: return Variant(text.toDouble());
    }
}

}  // namespace ops_impl

// Compares operands whose declared types are known, which matters when one value is a text and the
// other a number. If the number side is declared as a number, the text is converted, so "10" > 9
// holds. If instead the text side is declared String, the number becomes text, and "10" > "9" is
// false. Otherwise the values go to opCompare as they are.
void opCompareDeclared(BinOp op, const Variant& a, Declared da, const Variant& b, Declared db, bool textCompare,
                       Variant& out)
{
    if (a.isObject() || b.isObject()) {
        // Objects are replaced by their default values and the rules start over, keeping the
        // declared types. valueOf never returns an object, so this happens once.
        opCompareDeclared(op, a.isObject() ? valueOf(a) : a, da, b.isObject() ? valueOf(b) : b, db, textCompare, out);
        return;
    }
    const K ka = a.kind();
    const K kb = b.kind();
    if (ka == K::String && isNumberValue(b)) {
        if (db != Declared::Variant && db != Declared::String)
            opCompare(op, textAsNumber(a, db), b, textCompare, out);
        else if (da == Declared::String)
            opCompare(op, a, Variant(b.toText()), textCompare, out);
        else
            opCompare(op, a, b, textCompare, out);
        return;
    }
    if (kb == K::String && isNumberValue(a)) {
        if (da != Declared::Variant && da != Declared::String)
            opCompare(op, a, textAsNumber(b, da), textCompare, out);
        else if (db == Declared::String)
            opCompare(op, Variant(a.toText()), b, textCompare, out);
        else
            opCompare(op, a, b, textCompare, out);
        return;
    }
    opCompare(op, a, b, textCompare, out);
}

// Matches the whole text, not a part of it. The loop walks both strings and, on a mismatch,
// returns to the latest * and lets it swallow one more character. For "abcbc" Like "*bc", the
// first "bc" matches at index 1 but text is left over, so the star grows until the "bc" at index 3
// ends the text.
bool likeMatch(QStringView text, QStringView pattern, bool textCompare)
{
    auto eq = [textCompare](char16_t x, char16_t y) {
        return x == y || (textCompare && foldChar(x) == foldChar(y));
    };
    // Matches one pattern element at pattern[p] against c; `len` gets the element length.
    auto matchOne = [&](qsizetype p, char16_t c, qsizetype& len) -> bool {
        const char16_t pc = pattern[p].unicode();
        len = 1;
        if (pc == u'?')
            return true;
        if (pc == u'#')
            return c >= u'0' && c <= u'9';
        if (pc == u'[') {
            qsizetype q = p + 1;
            bool negate = false;
            if (q < pattern.size() && pattern[q] == u'!') {
                negate = true;
                ++q;
            }
            bool hit = false;
            // A ] directly after [ or [! is a member of the list and does not close it; first
            // marks that position.
            bool first = true;
            // The loop runs on after a hit, because the end of the list is needed for len and a
            // faulty range further on must still raise.
            while (q < pattern.size() && (pattern[q] != u']' || first)) {
                first = false;
                char16_t lo = pattern[q].unicode();
                char16_t hi = lo;
                // A hyphen forms a range only between two characters. In "[a-]" it stands before
                // the closing bracket and is a member itself, so the list matches "a" and "-".
                if (q + 2 < pattern.size() && pattern[q + 1] == u'-' && pattern[q + 2] != u']') {
                    hi = pattern[q + 2].unicode();
                    q += 3;
                } else {
                    ++q;
                }
                if (lo > hi)
                    raise(93);
                const char16_t cc = textCompare ? foldChar(c) : c;
                // The unfolded test is kept beside the folded one because folding can turn a range
                // around: "[Z-a]" folds to z..a, which holds nothing, yet "Z" still has to match.
                if ((c >= lo && c <= hi)
                    || (textCompare && cc >= foldChar(lo) && cc <= foldChar(hi)))
                    hit = true;
            }
            if (q >= pattern.size())
                raise(93);
            len = q - p + 1;
            if (len == 2)   // "[]" matches the empty string: handled by the caller
                return false;
            return hit != negate;
        }
        return eq(pc, c);
    };
    qsizetype t = 0, p = 0;
    // starP is the pattern position after the latest *, or -1 before one is met; starT is the text
    // position where the match after that star was last tried. Earlier stars need no record, since
    // letting the latest one grow covers the remaining possibilities.
    qsizetype starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = ++p;
            starT = t;
            continue;
        }
        // An empty list consumes pattern but no text, so "a[]b" matches "ab". It is skipped before
        // matchOne, which would take the ] as a member.
        if (p + 1 < pattern.size() && pattern[p] == u'[' && pattern[p + 1] == u']') {
            p += 2;
            continue;
        }
        qsizetype len = 1;
        if (p < pattern.size() && matchOne(p, text[t].unicode(), len)) {
            p += len;
            ++t;
            continue;
        }
        if (starP >= 0) {
            p = starP;
            t = ++starT;
            continue;
        }
        return false;
    }
    // The text is used up, so the rest of the pattern matches only if it can stand for nothing:
    // stars and empty lists.
    while (p < pattern.size()) {
        if (pattern[p] == u'*') {
            ++p;
        } else if (p + 1 < pattern.size() && pattern[p] == u'[' && pattern[p + 1] == u']') {
            p += 2;
        } else {
            // An unclosed list raises even though no character is left to test it against, so ""
            // Like "[a" is an error and not False.
            if (pattern[p] == u'[' && pattern.indexOf(u']', p + 1) < 0)
                raise(93);
            return false;
        }
    }
    return true;
}

void opLike(const Variant& a, const Variant& b, bool textCompare, Variant& out)
{
    if (a.isNull() || b.isNull()) {
        out = Variant::null();
        return;
    }
    const QString s = a.isObject() ? valueOf(a).toText() : a.toText();
    const QString p = b.isObject() ? valueOf(b).toText() : b.toText();
    out = Variant(likeMatch(s, p, textCompare));
}

void opIs(const Variant& a, const Variant& b, Variant& out)
{
    if (!a.isObject() || !b.isObject())
        raise(err::ObjectRequired);
    // Compares identity, not default values: two references are the same if they point to the same
    // object, and two empty references are equal.
    out = Variant(a.objectRef().get() == b.objectRef().get());
}

// textCompare matters only to the six comparisons and Like; the other operators ignore it. The
// switch has no default, so a new BinOp needs its own case, or out is left unchanged.
void binaryOp(BinOp op, const Variant& a, const Variant& b, bool textCompare, Variant& out)
{
    switch (op) {
    case BinOp::Add: opAdd(a, b, out); return;
    case BinOp::Sub: opSub(a, b, out); return;
    case BinOp::Mul: opMul(a, b, out); return;
    case BinOp::Div: opDiv(a, b, out); return;
    case BinOp::IntDiv: opIntDiv(a, b, out); return;
    case BinOp::Mod: opMod(a, b, out); return;
    case BinOp::Pow: opPow(a, b, out); return;
    case BinOp::Concat: opConcat(a, b, out); return;
    case BinOp::Eq:
    case BinOp::Ne:
    case BinOp::Lt:
    case BinOp::Le:
    case BinOp::Gt:
    case BinOp::Ge: opCompare(op, a, b, textCompare, out); return;
    case BinOp::Like: opLike(a, b, textCompare, out); return;
    case BinOp::Is: opIs(a, b, out); return;
    case BinOp::And: opAnd(a, b, out); return;
    case BinOp::Or: opOr(a, b, out); return;
    case BinOp::Xor: opXor(a, b, out); return;
    case BinOp::Eqv: opEqv(a, b, out); return;
    case BinOp::Imp: opImp(a, b, out); return;
    }
}

}  // namespace qel::basic
