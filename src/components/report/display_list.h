// A laid-out report: its pages, each a list of things to draw with their
// places in millimetres from the page's top left corner. The painter
// (report_painter.h) draws it on any QPainter; the viewer shows it.
#pragma once

#include "components/report/definition.h"

#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <vector>

namespace qel::report {

struct DisplayItem {
    enum class Kind { Text, Line, Box, Picture };
    Kind kind = Kind::Text;
    QRectF rect;          // mm; a line runs from its top left to its bottom right
    QString text;         // Text: what is written; Picture: the file
    QImage image;         // Picture: read once when laid out (null: nothing to show)
    ReportFont font;
    Align align = Align::Left;
    double lineWidth = 0.2;   // mm
    bool wrap = false;        // Text: wrapped at the width (an element that can grow)
    double border = 0;        // mm, a frame around the rect; 0: none
    QString color;            // "#rrggbb" of the text or the stroke; empty: black
};

struct DisplayPage {
    std::vector<DisplayItem> items;
};

struct ReportDocument {
    QString title;
    QSizeF pageSize;      // mm, as the page is printed (landscape already turned)
    QString paper;        // A4, Letter, ... of the definition
    bool landscape = false;
    QString printer;      // the definition's printer; empty: the program's
    int copies = 1;
    std::vector<DisplayPage> pages;

    int pageCount() const { return int(pages.size()); }
    // Every text of a page, in the order drawn (tests, the error log).
    QStringList texts(int page) const;
};

// The size in mm of a paper name (A3, A4, A5, B5, Letter, Legal; case
// ignored), upright; A4 for a name it does not know.
QSizeF paperSize(const QString& paper);

}  // namespace qel::report
