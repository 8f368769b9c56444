// The arguments of a script call on the record cache and its fields: given or
// not, as text or number with a fallback, an out argument written back; and
// names folded for comparing.
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>

#include <cstddef>

namespace qel::ds {

// A name trimmed and case-folded, for comparing names as scripts write them.
inline QString foldedName(const QString& s)
{
    return s.trimmed().toCaseFolded();
}

// Whether argument i was passed (present and not a missing optional).
inline bool argGiven(const Args& a, std::size_t i)
{
    return i < a.size() && !a[i].isMissing();
}

// Argument i as text, empty when not given.
inline QString argText(const Args& a, std::size_t i)
{
    return argGiven(a, i) ? a[i].toText() : QString();
}

// Argument i as a whole number, the fallback when not given, Empty or Null.
inline int argIntOr(const Args& a, std::size_t i, int fallback = 0)
{
    if (!argGiven(a, i) || a[i].isEmpty() || a[i].isNull())
        return fallback;
    return a[i].toLong();
}

// Writes v to the by-reference argument i when the caller passed it.
inline void writeOutArg(Args& a, std::size_t i, const Variant& v)
{
    if (i < a.size())
        a[i] = v;
}

}  // namespace qel::ds
