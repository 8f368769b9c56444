// Helpers of the layout tests: member access by name and readable values.
#pragma once

#include "support/error_of.h"
#include "support/qstring_print.h"

#include "components/layout/layout.h"

#include <gtest/gtest.h>

#include <ostream>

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

using qeltest::errorOf;

// Asserts structural equality and shows where two layouts differ.
inline ::testing::AssertionResult sameLayout(const Variant& a, const Variant& b)
{
    QString diff;
    if (layoutEquals(a, b, &diff))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << diff.toStdString();
}

}  // namespace layouttest
