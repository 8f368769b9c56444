// Draws a laid-out report: one page on any QPainter (the viewer, a
// printer, a PDF file), a whole document to a PDF file and to a printer
// with copies, collation and a page range.
#pragma once

#include "components/report/display_list.h"

#include <QtCore/QRectF>
#include <QtCore/QString>

class QPainter;
class QPrinter;

namespace qel::report {

class ReportPainter {
public:
    // The painter's units per millimetre are given (device pixels of a
    // printer or PDF, screen pixels times the zoom of a view); the page's
    // top left corner is at the painter's origin.
    static void paintPage(QPainter& painter, const DisplayPage& page, double unitsPerMm);
};

// The height in mm the text takes wrapped at the width in the font, in whole
// lines as the painter draws it (at least one line).
double wrappedTextHeight(const QString& text, const ReportFont& font, double widthMm);
// The width in mm the text takes on one line in the font, as the painter
// draws it in a PDF.
double textWidth(const QString& text, const ReportFont& font);

struct PrintOptions {
    int copies = 1;
    bool collate = true;
    int fromPage = 0;   // 1-based; 0 with toPage 0: every page
    int toPage = 0;
    // Print on the report's own printer (ReportDocument::printer) when the
    // machine has one of that name; otherwise, or when false, on the printer
    // as the caller set it up.
    bool reportPrinter = false;
};

// Writes every page to a PDF file (made anew). Throws err::OutputFailed.
void writePdf(const ReportDocument& document, const QString& path);

// Prints the pages of the range, copies collated or not, on the printer as
// it is set up, on the report's paper. Throws err::OutputFailed when the
// printer cannot be started.
void printDocument(const ReportDocument& document, QPrinter& printer, const PrintOptions& options);

// The pages a print of the options gives, in order (0-based page indexes):
// the range cut to the document, each page `copies` times, collated or not.
std::vector<int> printSequence(int pageCount, const PrintOptions& options);

}  // namespace qel::report
