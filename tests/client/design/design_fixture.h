// What the designer's tests share: an element made in one line.
#pragma once

#include "components/report/definition.h"

namespace designtest {

inline qel::report::ReportElement element(qel::report::ElementKind kind, const QString& text, double x, double y,
                                          double width, double height)
{
    qel::report::ReportElement e;
    e.kind = kind;
    e.text = text;
    e.x = x;
    e.y = y;
    e.width = width;
    e.height = height;
    return e;
}

}  // namespace designtest
