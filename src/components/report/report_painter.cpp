/*
 * Draws laid-out pages whose positions are in millimetres, multiplying each by a factor of painter
 * units per mm, so one routine serves paper, PDF and screen alike. PDF output and printing both
 * set up the device first, take the factor from its resolution and then paint page by page into
 * one painter. Printing first turns the options into a list of page indexes, so the loop itself
 * knows nothing of ranges or copies. Text measuring shares the font conversion with the painting
 * and works at the PDF's resolution, so measured sizes agree with what is drawn there.
 */
#include "components/report/report_painter.h"

#include "components/report/report_errors.h"

#include <QtGui/QColor>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>

#include <QtCore/QFileInfo>

#include <algorithm>
#include <cmath>

namespace qel::report {

namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;

QRectF scaled(const QRectF& r, double u)
{
    return QRectF(r.x() * u, r.y() * u, r.width() * u, r.height() * u);
}

Qt::Alignment alignmentOf(Align a)
{
    switch (a) {
    case Align::Center:
        return Qt::AlignHCenter;
    case Align::Right:
        return Qt::AlignRight;
    case Align::Left:
        break;
    }
    return Qt::AlignLeft;
}

// Points become millimetres, then whole pixels of the target: 10 pt is 100 px at 720 dpi and 13 px
// (from 13.33) at 96 dpi. At least 1, because Qt refuses a pixel size of zero.
QFont fontOf(const ReportFont& f, double u)
{
    QFont font(f.family);
    font.setPixelSize(std::max(1, int(std::lround(f.size * kMmPerPoint * u))));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

// An empty or unreadable colour name falls back to black, so a bad colour never makes an item
// vanish.
QColor colorOf(const QString& color)
{
    const QColor c = color.isEmpty() ? QColor(Qt::black) : QColor::fromString(color);
    return c.isValid() ? c : QColor(Qt::black);
}

// The element's frame, when it has one.
void drawFrame(QPainter& p, const DisplayItem& item, const QRectF& r, double u)
{
    if (item.border <= 0)
        return;
    QPen frame(colorOf(item.color));
    frame.setWidthF(item.border * u);
    p.setPen(frame);
    // Without this a brush left on the painter would fill the frame.
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
}

// Units per mm texts are measured in: those of the PDF (720 dpi), where the
// rounding of font sizes to pixels is finest.
constexpr double kMeasureUnits = 720 / 25.4;

}  // namespace

double wrappedTextHeight(const QString& text, const ReportFont& font, double widthMm)
{
    const double u = kMeasureUnits;
    // The cast also gives null when there is no application object at all.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // No fonts without a GUI application: a line per 0.5 em of width per character.
        const double line = font.size * kMmPerPoint * 1.2;
        // For 10 pt in 50 mm, a character counts 1.76 mm, so 28 fit on a line; 60 characters then
        // take 3 lines of 4.23 mm, 12.7 mm in all.
        const double perLine = std::max(1.0, std::floor(widthMm / (font.size * kMmPerPoint * 0.5)));
        return line * std::max(1.0, std::ceil(double(text.size()) / perLine));
    }
    const QFontMetricsF metrics(fontOf(font, u));
    // The height of 1e9 leaves the text unbounded downwards, so only the width forces a wrap.
    const QRectF bound = metrics.boundingRect(QRectF(0, 0, std::max(1.0, widthMm * u), 1e9),
                                              int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap), text);
    // An empty text has no bounding height; the font's own height keeps it at one line.
    return std::max(bound.height(), metrics.height()) / u;
}

double textWidth(const QString& text, const ReportFont& font)
{
    const double u = kMeasureUnits;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return double(text.size()) * font.size * kMmPerPoint * 0.5;   // no fonts: 0.5 em a character
    return QFontMetricsF(fontOf(font, u)).horizontalAdvance(text) / u;
}

// Saves and restores the painter, so the pens and fonts set here do not leak into the caller's
// drawing. The items are painted in list order, later ones over earlier ones.
void ReportPainter::paintPage(QPainter& p, const DisplayPage& page, double u)
{
    p.save();
    QFont font;
    QString fontKey;
    for (const DisplayItem& item : page.items) {
        const QRectF r = scaled(item.rect, u);
        switch (item.kind) {
        case DisplayItem::Kind::Text: {
            // The frame comes before the check for empty text, so an empty field still shows its
            // border. It also changes the pen, which is why the text's pen is set after it.
            drawFrame(p, item, r, u);
            if (item.text.isEmpty())
                break;
            const QString key = item.font.family + QLatin1Char('/') + QString::number(item.font.size)
                                + (item.font.bold ? QLatin1Char('b') : QLatin1Char('-'))
                                + (item.font.italic ? QLatin1Char('i') : QLatin1Char('-'));
            // The font is rebuilt only when it differs from the last text's. The key starts empty
            // and a built key holds at least a slash, so the first text sets its font.
            if (key != fontKey) {
                font = fontOf(item.font, u);
                p.setFont(font);
                fontKey = key;
            }
            p.setPen(colorOf(item.color));
            p.drawText(r, int(alignmentOf(item.align) | Qt::AlignVCenter | (item.wrap ? Qt::TextWordWrap : Qt::TextSingleLine)),
                       item.text);
            break;
        }
        case DisplayItem::Kind::Line:
        case DisplayItem::Kind::Box: {
            QPen pen(colorOf(item.color));
            // A width of 0 is Qt's cosmetic pen, one pixel wide at any scale; negative widths are
            // raised to it.
            pen.setWidthF(std::max(0.0, item.lineWidth * u));
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            if (item.kind == DisplayItem::Kind::Line)
                p.drawLine(r.topLeft(), r.bottomRight());
            else
                p.drawRect(r);
            break;
        }
        case DisplayItem::Kind::Picture: {
            drawFrame(p, item, r, u);
            const QImage& image = item.image;
            if (image.isNull())
                break;
            // Scaled to fit without distortion and placed at the top left: a 200 x 100 image in a
            // 50 x 50 frame is drawn 50 x 25, leaving the lower half free.
            const QSizeF fitted = QSizeF(image.size()).scaled(r.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(r.topLeft(), fitted), image);
            break;
        }
        }
    }
    p.restore();
}

// With 5 pages, range 2 to 3 and 2 copies, the result is 1,2,1,2 collated and 1,1,2,2 otherwise. A
// missing end means the last page, a missing start the first; a range that lies past the document
// or runs backwards gives an empty list.
std::vector<int> printSequence(int pageCount, const PrintOptions& o)
{
    std::vector<int> out;
    if (pageCount <= 0)
        return out;
    int from = 1, to = pageCount;
    if (o.fromPage > 0 || o.toPage > 0) {
        from = std::max(1, o.fromPage);
        to = o.toPage > 0 ? std::min(pageCount, o.toPage) : pageCount;
    }
    const int copies = std::max(1, o.copies);
    if (from > to)
        return out;
    if (o.collate) {
        for (int c = 0; c < copies; ++c)
            for (int p = from; p <= to; ++p)
                out.push_back(p - 1);
    } else {
        for (int p = from; p <= to; ++p)
            for (int c = 0; c < copies; ++c)
                out.push_back(p - 1);
    }
    return out;
}

void writePdf(const ReportDocument& document, const QString& path)
{
    QPdfWriter writer(path);
    writer.setResolution(720);
    writer.setTitle(document.title);
    writer.setCreator(QStringLiteral("QEL"));
    writer.setPageSize(QPageSize(document.pageSize, QPageSize::Millimeter));
    // No margins, so that the painter's origin is the corner of the paper, as paintPage expects.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        err::fail(err::OutputFailed, QStringLiteral("the PDF file \"%1\" cannot be written").arg(QFileInfo(path).fileName()));
    const double u = writer.resolution() / 25.4;
    for (int i = 0; i < document.pageCount(); ++i) {
        // The painter starts on a first page of its own; a new page before item 0 would leave a
        // blank sheet in front.
        if (i > 0)
            writer.newPage();
        ReportPainter::paintPage(painter, document.pages[std::size_t(i)], u);
    }
    // Finishing the file can fail too, so the result is checked here as well as at the start.
    if (!painter.end())
        err::fail(err::OutputFailed, QStringLiteral("the PDF file \"%1\" cannot be written").arg(QFileInfo(path).fileName()));
}

void printDocument(const ReportDocument& document, QPrinter& printer, const PrintOptions& options)
{
    const std::vector<int> sequence = printSequence(document.pageCount(), options);
    // Nothing to print leaves before the printer is touched, so no empty job is started.
    if (sequence.empty())
        return;
    // The printer is chosen before the page setup below, so that paper and margins are set on the
    // one that prints.
    if (options.reportPrinter && !document.printer.isEmpty()) {
        for (const QString& name : QPrinterInfo::availablePrinterNames())
            if (name.compare(document.printer, Qt::CaseInsensitive) == 0) {
                printer.setPrinterName(name);
                break;
            }
    }
    // The sequence already repeats the pages; leaving the printer's own count at 2 as well would
    // give four copies.
    printer.setCopyCount(1);
    // Measures from the paper's edge instead of the printable area, to match the layout's
    // coordinates.
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(document.pageSize, QPageSize::Millimeter));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    if (!document.title.isEmpty())
        printer.setDocName(document.title);
    QPainter painter;
    if (!painter.begin(&printer))
        err::fail(err::OutputFailed, QStringLiteral("the printer \"%1\" cannot be started").arg(printer.printerName()));
    const double u = printer.resolution() / 25.4;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        if (i > 0 && !printer.newPage()) {
            // Ends painting before the error is thrown, while the printer is still there.
            painter.end();
            err::fail(err::OutputFailed, QStringLiteral("the printer \"%1\" stopped").arg(printer.printerName()));
        }
        ReportPainter::paintPage(painter, document.pages[std::size_t(sequence[i])], u);
    }
    painter.end();
}

}  // namespace qel::report
