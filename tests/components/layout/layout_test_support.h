// Helpers of the layout tests: member access by name and readable values.
#pragma once

#include "components/layout/layout.h"

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace layouttest {

using qel::Args;
using qel::ObjectPtr;
using qel::Variant;
using namespace qel::layout;

inline Variant get(const ObjectPtr& o, const QString& name, Args args = {})
{
    return o->get(name, args);
}

inline void set(const ObjectPtr& o, const QString& name, const Variant& v, Args args = {})
{
    o->set(name, args, v);
}

// The error number a callable throws (0 when it does not throw).
template <class F>
int32_t errorOf(F&& f)
{
    try {
        f();
    } catch (const qel::Error& e) {
        return e.number();
    }
    return 0;
}

// Asserts structural equality and shows where two layouts differ.
inline ::testing::AssertionResult sameLayout(const Variant& a, const Variant& b)
{
    QString diff;
    if (layoutEquals(a, b, &diff))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << diff.toStdString();
}

}  // namespace layouttest
