// Inline access to Variants for the interpreter's hot paths: the payload of the
// plain kinds (Boolean, Integer, Long, Double) through Variant's unchecked raw
// accessors, and plain results built in place.
#pragma once

#include "platform/variant.h"

#include <cstring>
#include <new>

namespace qel::basic::fast {

using K = Variant::Kind;

// The raw accessors always match the layout; kept for the callers' tests.
constexpr bool layoutOk = true;

[[gnu::always_inline]] inline bool heap(K k) noexcept
{
    return Variant::isHeapKind(k);
}

// The value of a Long.
[[gnu::always_inline]] inline int32_t longOf(const Variant& v)
{
    return v.rawLong();
}

// The value of an Integer.
[[gnu::always_inline]] inline int16_t integerOf(const Variant& v)
{
    return v.rawInteger();
}

// The value of a Double or a Date.
[[gnu::always_inline]] inline double doubleOf(const Variant& v)
{
    return v.rawDouble();
}

[[gnu::always_inline]] inline bool boolOf(const Variant& v)
{
    return v.rawBool();
}

// Unchecked reads for code that has tested layoutOk itself.
[[gnu::always_inline]] inline int32_t rawLong(const Variant& v) noexcept
{
    return v.rawLong();
}

[[gnu::always_inline]] inline int16_t rawInteger(const Variant& v) noexcept
{
    return v.rawInteger();
}

[[gnu::always_inline]] inline double rawDouble(const Variant& v) noexcept
{
    return v.rawDouble();
}

[[gnu::always_inline]] inline int32_t rawSmallInt(const Variant& v) noexcept
{
    return v.kind() == K::Long ? rawLong(v) : int32_t(rawInteger(v));
}

// Integer or Long: the class the fast integer paths take.
[[gnu::always_inline]] inline bool smallInt(K k) noexcept
{
    return k == K::Integer || k == K::Long;
}

[[gnu::always_inline]] inline int32_t smallIntOf(const Variant& v)
{
    return v.kind() == K::Long ? longOf(v) : int32_t(integerOf(v));
}

// Stores a plain value: built in place when the old value holds no heap data
// (its destructor has nothing to do), else by assignment.
[[gnu::always_inline]] inline void setLong(Variant& dst, int32_t x)
{
    if (!heap(dst.kind()))
        new (&dst) Variant(int(x));
    else
        dst = Variant(int(x));
}

[[gnu::always_inline]] inline void setDouble(Variant& dst, double x)
{
    if (!heap(dst.kind()))
        new (&dst) Variant(x);
    else
        dst = Variant(x);
}

[[gnu::always_inline]] inline void setBool(Variant& dst, bool x)
{
    if (!heap(dst.kind()))
        new (&dst) Variant(x);
    else
        dst = Variant(x);
}

// Integers are built by Variant::fromInteger, straight into place.
[[gnu::always_inline]] inline void setInteger(Variant& dst, int16_t x)
{
    if (!heap(dst.kind()))
        new (&dst) Variant(Variant::fromInteger(x));
    else
        dst = Variant::fromInteger(x);
}

[[gnu::always_inline]] inline void clear(Variant& dst)
{
    if (!heap(dst.kind()))
        new (&dst) Variant();
    else
        dst = Variant();
}

// Copies a value; plain Empty, Boolean, Long and Double values without a call.
[[gnu::always_inline]] inline void copy(Variant& dst, const Variant& src)
{
    if (layoutOk && !heap(dst.kind())) {
        switch (src.kind()) {
        case K::Empty: new (&dst) Variant(); return;
        case K::Long: new (&dst) Variant(int(longOf(src))); return;
        case K::Double: new (&dst) Variant(doubleOf(src)); return;
        case K::Boolean: new (&dst) Variant(boolOf(src)); return;
        case K::Integer: new (&dst) Variant(Variant::fromInteger(rawInteger(src))); return;
        default: break;
        }
    }
    dst = src;
}

// Moves a value: plain values are copied without a call.
[[gnu::always_inline]] inline void move(Variant& dst, Variant& src)
{
    if (!heap(src.kind()))
        copy(dst, src);
    else
        dst = std::move(src);
}

// A plain number of the arithmetic fast paths, outside any Variant: 16 bytes,
// returned in registers. None: not a plain number (the general rules decide).
struct Num {
    enum Kind : uint8_t { None, Integer, Long, Double } kind;
    union {
        int64_t i;   // Integer, Long
        double d;    // Double
    };
    explicit operator bool() const noexcept { return kind != None; }
};

[[gnu::always_inline]] inline Num noNum() noexcept
{
    Num n;
    n.kind = Num::None;
    n.i = 0;
    return n;
}

[[gnu::always_inline]] inline Num intNum(Num::Kind k, int64_t v) noexcept
{
    Num n;
    n.kind = k;
    n.i = v;
    return n;
}

[[gnu::always_inline]] inline Num doubleNum(double v) noexcept
{
    Num n;
    n.kind = Num::Double;
    n.d = v;
    return n;
}

// An Integer, Long or Double; None for any other kind.
[[gnu::always_inline]] inline Num readNum(const Variant& v) noexcept
{
    switch (v.kind()) {
    case K::Integer: return intNum(Num::Integer, v.rawInteger());
    case K::Long: return intNum(Num::Long, v.rawLong());
    case K::Double: return doubleNum(v.rawDouble());
    default: return noNum();
    }
}

// The sign of x against y for plain numbers.
[[gnu::always_inline]] inline int numCompare(Num x, Num y) noexcept
{
    if (x.kind != Num::Double && y.kind != Num::Double)
        return x.i < y.i ? -1 : (x.i > y.i ? 1 : 0);
    const double a = x.kind == Num::Double ? x.d : double(x.i);
    const double b = y.kind == Num::Double ? y.d : double(y.i);
    return a < b ? -1 : (a > b ? 1 : 0);
}

// A comparison operator as the signs (-1, 0, 1) for which it holds, and the test.
constexpr uint8_t holdsMask(bool less, bool equal, bool greater) noexcept
{
    return uint8_t((less ? 1 : 0) | (equal ? 2 : 0) | (greater ? 4 : 0));
}

[[gnu::always_inline]] inline bool holds(uint8_t mask, int sign) noexcept
{
    return (mask >> (sign + 1)) & 1;
}

[[gnu::always_inline]] inline K numKind(const Num& n) noexcept
{
    return n.kind == Num::Integer ? K::Integer : (n.kind == Num::Long ? K::Long : K::Double);
}

[[gnu::always_inline]] inline void putNum(Variant& dst, const Num& n)
{
    switch (n.kind) {
    case Num::Integer: setInteger(dst, int16_t(n.i)); break;
    case Num::Long: setLong(dst, int32_t(n.i)); break;
    case Num::Double: setDouble(dst, n.d); break;
    case Num::None: break;
    }
}

// A temporary that exists only when a node needs one: unused temporaries cost
// nothing, plain ones need no destructor call.
class Tmp {
public:
    Tmp() noexcept = default;
    [[gnu::always_inline]] ~Tmp()
    {
        if (m_live && heap(get().kind()))
            get().~Variant();
    }
    Tmp(const Tmp&) = delete;
    Tmp& operator=(const Tmp&) = delete;

    [[gnu::always_inline]] Variant& v()
    {
        if (!m_live) {
            new (m_buf) Variant();
            m_live = true;
        }
        return get();
    }

private:
    [[gnu::always_inline]] Variant& get() noexcept { return *std::launder(reinterpret_cast<Variant*>(m_buf)); }
    alignas(Variant) unsigned char m_buf[sizeof(Variant)];
    bool m_live = false;
};

}  // namespace qel::basic::fast
