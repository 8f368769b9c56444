// Member-table entries for plain data members: a field of a class read and
// written by name as a Variant (Booleans, whole numbers, doubles, texts,
// Variants). Internal to the document model's member tables.
#pragma once

#include "platform/object.h"

#include <QtCore/QString>

namespace qel::docfields {

inline Variant toValue(bool v)
{
    return Variant(v);
}
inline Variant toValue(int16_t v)
{
    return Variant::fromInteger(v);
}
inline Variant toValue(int32_t v)
{
    return Variant(int(v));
}
inline Variant toValue(double v)
{
    return Variant(v);
}
inline Variant toValue(const QString& v)
{
    return Variant(v);
}
inline Variant toValue(const Variant& v)
{
    return v;
}

inline void fromValue(bool& field, const Variant& v)
{
    field = v.isTrue();
}
inline void fromValue(int16_t& field, const Variant& v)
{
    field = v.toInteger();
}
inline void fromValue(int32_t& field, const Variant& v)
{
    field = v.toLong();
}
inline void fromValue(double& field, const Variant& v)
{
    field = v.toDouble();
}
inline void fromValue(QString& field, const Variant& v)
{
    field = v.toText();
}
inline void fromValue(Variant& field, const Variant& v)
{
    field = v;
}

// The field of an object of class C (its member table's owner).
template <class C, auto Field>
Variant get(Object& o, Args&)
{
    return toValue(static_cast<C&>(o).*Field);
}

template <class C, auto Field>
void set(Object& o, Args&, const Variant& v)
{
    fromValue(static_cast<C&>(o).*Field, v);
}

// An optional argument of a late-bound call: Empty when it was not given.
inline Variant arg(Args& a, std::size_t i)
{
    return i < a.size() && !a[i].isMissing() ? a[i] : Variant();
}

// An object argument as a class, or nullptr.
template <class T>
std::shared_ptr<T> objectArg(const Variant& v)
{
    return v.isObject() ? std::dynamic_pointer_cast<T>(v.toObject()) : nullptr;
}

template <class T>
Variant objectValue(const std::shared_ptr<T>& p)
{
    return Variant(std::static_pointer_cast<Object>(p));
}

}  // namespace qel::docfields
