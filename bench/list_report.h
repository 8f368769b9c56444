// A list report as several benchmarks print it: A4 with 10 mm margins, a
// page header of 10 mm with the title, a detail row of 5 mm with the named
// fields, and a footer of 8 mm with "Page n of m" (51 rows a page).
// Header only: each benchmark program is one source file.
#pragma once

#include "components/report/definition.h"

#include <QtCore/QString>

#include <vector>

namespace qelbench {

// One field of the detail row: where it stands (mm) and its format.
struct ListColumn {
    QString field;
    double x = 0;
    double width = 30;
    QString format;
};

inline qel::report::ReportDefinition listReport(const QString& title, const QString& source, const QString& order,
                                                const std::vector<ListColumn>& columns)
{
    namespace rep = qel::report;
    rep::ReportDefinition d;
    d.title = title;
    d.source = {source, order, {}, {}};
    d.page.marginLeft = d.page.marginRight = d.page.marginTop = d.page.marginBottom = 10;
    auto el = [](rep::ElementKind kind, const QString& text, double x, double width, const QString& format = {}) {
        rep::ReportElement e;
        e.kind = kind;
        e.text = text;
        e.x = x;
        e.width = width;
        e.height = 5;
        e.format = format;
        return e;
    };
    std::vector<rep::ReportElement> detail;
    for (const ListColumn& c : columns)
        detail.push_back(el(rep::ElementKind::Field, c.field, c.x, c.width, c.format));
    d.bands = {
        {rep::BandKind::PageHeader, 0, 10, {el(rep::ElementKind::Text, title, 0, 60)}},
        {rep::BandKind::Detail, 0, 5, detail},
        {rep::BandKind::PageFooter, 0, 8, {el(rep::ElementKind::PageNofM, QStringLiteral("Page %1 of %2"), 140, 50)}},
    };
    return d;
}

}  // namespace qelbench
