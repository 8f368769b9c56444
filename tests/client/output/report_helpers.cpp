/*
 * Builds the elements that test report definitions are made of, and cuts the text of a finished
 * PDF into lines that compare with a plain list.
 */
#include "report_helpers.h"

#include <gtest/gtest.h>


namespace outputtest {

qel::report::ReportElement element(qel::report::ElementKind kind, const QString& text, double x, double width)
{
    qel::report::ReportElement e;
    e.kind = kind;
    e.text = text;
    e.x = x;
    e.width = width;
    e.height = 5;
    return e;
}

QStringList linesOf(const QString& text)
{
    QStringList out;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // simplified also shrinks inner runs of blanks to one, so column gaps do not matter.
        const QString l = line.simplified();
        if (!l.isEmpty())
            out << l;
    }
    return out;
}

}  // namespace outputtest
