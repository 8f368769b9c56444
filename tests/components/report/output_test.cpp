// The painter's outputs read back (PDF files and a printer printing to a
// file, through pdftotext) and the viewer's pages, moves and zoom.
#include "report_fixture.h"

#include "components/report/report_errors.h"
#include "components/report/report_painter.h"
#include "components/report/report_viewer.h"

#include "support/error_of.h"
#include "support/qstring_print.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrinter>
#include <QtCore/QProcess>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QScrollBar>

namespace rep = qel::report;

namespace {

// The item gets a box 120 mm wide and 8 mm high with its top left corner at x, y. The kind stays
// at its default, which is drawn as text.
rep::DisplayItem textAt(const QString& t, double x, double y)
{
    rep::DisplayItem i;
    i.text = t;
    i.rect = QRectF(x, y, 120, 8);
    return i;
}

// Pages that say "Page n" and a Unicode text; page 1 with a line and a box.
rep::ReportDocument pages(int count)
{
    rep::ReportDocument doc;
    doc.title = QStringLiteral("Test");
    // Sizes are in millimetres, here an upright A4 sheet. The landscape case swaps the two
    // numbers.
    doc.pageSize = QSizeF(210, 297);
    for (int p = 1; p <= count; ++p) {
        rep::DisplayPage page;
        page.items.push_back(textAt(QStringLiteral("Page %1").arg(p), 20, 20));
        page.items.push_back(textAt(QStringLiteral("Õun Šokolaad Ääkköset"), 20, 40));
        // The shapes keep clear of the first text, which fills y 20 to 28: the line runs at y 30,
        // the box edges at x 15 and 165, y 15 and 55. The viewer test counts dark pixels inside
        // that text area, so a stroke moved into it would pass for text.
        if (p == 1) {
            rep::DisplayItem line;
            line.kind = rep::DisplayItem::Kind::Line;
            line.rect = QRectF(20, 30, 100, 0);
            page.items.push_back(line);
            // Copied from the line, so both the kind and the rectangle have to be set again.
            rep::DisplayItem box = line;
            box.kind = rep::DisplayItem::Kind::Box;
            box.rect = QRectF(15, 15, 150, 40);
            page.items.push_back(box);
        }
        doc.pages.push_back(page);
    }
    return doc;
}

// Reduces each page to its first two words. Runs of whitespace are collapsed first, so "Page 2"
// followed by the Unicode text gives just "Page 2". Only the first pageCount pages are looked at;
// callers check separately that there are no more.
QStringList pageWords(const QString& pdf, int pageCount)
{
    QStringList out;
    for (int p = 1; p <= pageCount; ++p)
        out << reptest::pdfPageText(pdf, p).simplified().section(QLatin1Char(' '), 0, 1);
    return out;
}

}  // namespace

// The options are copies, collation, first and last page. Pages are counted from 1 in the options
// and from 0 in the result, and a 0 leaves that end of the range open.
TEST(ReportOutput, PrintSequences)
{
    struct Case {
        int pages;
        rep::PrintOptions options;
        std::vector<int> want;
    };
    // With 5 pages, {2, false, 4, 9} cuts the end to page 5 and repeats each page in place: 3, 3,
    // 4, 4. Zero copies print as one, and a range that ends before it starts prints nothing.
    const Case cases[] = {
        {3, {1, true, 0, 0}, {0, 1, 2}},
        {3, {2, true, 0, 0}, {0, 1, 2, 0, 1, 2}},
        {3, {2, false, 0, 0}, {0, 0, 1, 1, 2, 2}},
        {5, {1, true, 2, 3}, {1, 2}},
        {5, {2, false, 4, 9}, {3, 3, 4, 4}},
        {5, {1, true, 3, 0}, {2, 3, 4}},
        {5, {1, true, 0, 2}, {0, 1}},
        {5, {0, true, 5, 5}, {4}},
        {5, {1, true, 4, 2}, {}},
        {0, {1, true, 0, 0}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rep::printSequence(c.pages, c.options), c.want)
            << c.pages << " pages, " << c.options.copies << " copies, " << c.options.fromPage << "-" << c.options.toPage;
}

// Page count, page order and text are read back from the written file, so the test needs the
// external PDF tools.
TEST(ReportOutput, PdfFilesHoldEveryPageAndItsTexts)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    rep::writePdf(pages(3), pdf);
    EXPECT_EQ(reptest::pdfPages(pdf), 3);
    EXPECT_EQ(pageWords(pdf, 3), (QStringList{QStringLiteral("Page 1"), QStringLiteral("Page 2"), QStringLiteral("Page 3")}));
    EXPECT_TRUE(reptest::pdfText(pdf).contains(QStringLiteral("Õun Šokolaad Ääkköset")));

    rep::ReportDocument landscape = pages(1);
    landscape.pageSize = QSizeF(297, 210);
    const QString wide = dir.filePath(QStringLiteral("wide.pdf"));
    rep::writePdf(landscape, wide);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {wide});
    // The wait also fails when pdfinfo cannot be started, and the assertion then ends the test
    // before empty output is compared.
    ASSERT_TRUE(info.waitForFinished(60000));
    const QString wideInfo = QString::fromUtf8(info.readAllStandardOutput());
    // A point is 1/72 inch: 297 / 25.4 * 72 is 841.9 and 210 / 25.4 * 72 is 595.3, rounded to 842
    // x 595. The wide side has to come first.
    EXPECT_TRUE(wideInfo.contains(QStringLiteral("842 x 595 pts"))) << wideInfo.toStdString();

    // The folders in the path do not exist, so the file cannot be opened, and the caller must get
    // an error instead of a missing file.
    EXPECT_EQ(qeltest::errorOf([&] { rep::writePdf(pages(1), dir.filePath(QStringLiteral("no/such/folder/x.pdf"))); }),
              rep::err::OutputFailed);
}

TEST(ReportOutput, APrinterGetsTheRangeCopiesAndCollation)
{
    QTemporaryDir dir;
    struct Case {
        rep::PrintOptions options;
        QStringList want;
    };
    const QString p1 = QStringLiteral("Page 1"), p2 = QStringLiteral("Page 2"), p3 = QStringLiteral("Page 3");
    const Case cases[] = {
        {{2, false, 2, 3}, {p2, p2, p3, p3}},
        {{2, true, 2, 3}, {p2, p3, p2, p3}},
        {{1, true, 0, 0}, {p1, p2, p3}},
        // A report printer the machine does not have leaves the printer as set up.
        {{1, true, 3, 3, true}, {p3}},
    };
    int n = 0;
    for (const Case& c : cases) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // A file of its own for each case, so that no case can read the pages of the one before.
        const QString file = dir.filePath(QStringLiteral("print%1.pdf").arg(++n));
        printer.setOutputFileName(file);
        rep::ReportDocument doc = pages(3);
        // Every case names the missing printer, but only the last one sets the fifth option.
        doc.printer = QStringLiteral("No Such Printer");
        rep::printDocument(doc, printer, c.options);
        // An unchanged file name shows that the caller's printer setup survived the call.
        EXPECT_EQ(printer.outputFileName(), file);
        // This reads no further than the expected pages, so surplus pages would go unnoticed
        // without the page count below.
        EXPECT_EQ(pageWords(file, int(c.want.size())), c.want) << n;
        EXPECT_EQ(reptest::pdfPages(file), int(c.want.size())) << n;
    }
}

TEST(ReportViewer, DrawsOnlyThePagesInViewAndMovesBetweenThem)
{
    rep::ReportViewer viewer;
    viewer.resize(700, 500);
    viewer.show();
    // Geometry and painting are only dependable once the window is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    EXPECT_EQ(viewer.currentPage(), 0);
    // Connected before the document is set, so the spy sees the page changes from the first one
    // on.
    QSignalSpy moved(&viewer, &rep::ReportViewer::currentPageChanged);
    viewer.setDocument(std::make_shared<rep::ReportDocument>(pages(40)));
    // Paints at once rather than on a later event, so paintedPages() below tells of this state and
    // not an earlier one. The same holds for the repaints after each move.
    viewer.viewport()->repaint();
    EXPECT_EQ(viewer.pageCount(), 40);
    EXPECT_EQ(viewer.currentPage(), 1);
    EXPECT_EQ(viewer.paintedPages(), std::vector<int>{1});
    // The page on its grey ground, its texts drawn in black.
    const QImage shot = viewer.viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(0x80, 0x80, 0x80));
    // Page rectangles are in document coordinates, so the horizontal scroll offset is taken off.
    // The vertical one can be left out because the view still stands at the top.
    const QRect page = viewer.pageRect(1).translated(-viewer.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(shot.pixelColor(page.left() + 5, page.top() + 5), QColor(Qt::white));
    int dark = 0;
    // The page is 210 mm wide, so this is the scale that turns the item positions in millimetres
    // into screen pixels. The loops then cover x 20 to 60 mm and y 20 to 28 mm, where "Page 1"
    // stands.
    const double perMm = page.width() / 210.0;
    for (int x = page.left() + int(20 * perMm); x < page.left() + int(60 * perMm); ++x)
        for (int y = page.top() + int(20 * perMm); y < page.top() + int(28 * perMm); ++y)
            dark += shot.pixelColor(x, y).lightness() < 128 ? 1 : 0;
    EXPECT_GT(dark, 20) << "no text where \"Page 1\" is drawn";

    viewer.nextPage();
    viewer.viewport()->repaint();
    EXPECT_EQ(viewer.currentPage(), 2);
    ASSERT_FALSE(viewer.paintedPages().empty());
    EXPECT_EQ(viewer.paintedPages().front(), 2);
    // Two pages may share the view, but out of 40 no more than that may be drawn.
    EXPECT_LE(viewer.paintedPages().size(), 2u);

    viewer.lastPage();
    viewer.viewport()->repaint();
    EXPECT_EQ(viewer.currentPage(), 40);
    EXPECT_EQ(viewer.paintedPages().back(), 40);
    EXPECT_LE(viewer.paintedPages().size(), 2u);
    // On the last page a further step leaves the position as it is.
    viewer.nextPage();
    EXPECT_EQ(viewer.currentPage(), 40);

    QTest::keyClick(&viewer, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(viewer.currentPage(), 1);
    QTest::keyClick(&viewer, Qt::Key_PageDown);
    QTest::keyClick(&viewer, Qt::Key_PageDown);
    EXPECT_EQ(viewer.currentPage(), 3);
    QTest::keyClick(&viewer, Qt::Key_PageUp);
    EXPECT_EQ(viewer.currentPage(), 2);
    viewer.previousPage();
    // The first step goes from page 2 to 1, the second has nowhere to go and must stay at 1.
    viewer.previousPage();
    EXPECT_EQ(viewer.currentPage(), 1);
    ASSERT_FALSE(moved.isEmpty());
    EXPECT_EQ(moved.last().at(0).toInt(), 1);

    // Zoom keeps the page in view; the pages grow with it.
    viewer.setCurrentPage(7);
    const int width = viewer.pageRect(1).width();
    viewer.setZoom(2.0);
    EXPECT_EQ(viewer.currentPage(), 7);
    // Two pixels of slack for rounding the page width at either zoom.
    EXPECT_NEAR(viewer.pageRect(1).width(), 2 * width, 2);
    // A zoom beyond the limit is cut to 8 and not refused.
    viewer.setZoom(100);
    EXPECT_DOUBLE_EQ(viewer.zoom(), 8.0);
    viewer.fitWidth();
    EXPECT_LE(viewer.pageRect(1).width(), viewer.viewport()->width());
    // The upper bound alone would accept a tiny page, so the page must also fill more than half of
    // the view.
    EXPECT_GT(viewer.pageRect(1).width(), viewer.viewport()->width() / 2);
    EXPECT_EQ(viewer.currentPage(), 7);

    // Scrolling by the bar moves the current page too.
    viewer.setZoom(1.0);
    // A page's top in document coordinates serves directly as the scroll value that brings it to
    // the top of the view.
    viewer.verticalScrollBar()->setValue(viewer.pageRect(12).top());
    EXPECT_EQ(viewer.currentPage(), 12);

    // Without a document the current page is 0, and moving or painting must still work and draw
    // nothing.
    viewer.setDocument(nullptr);
    EXPECT_EQ(viewer.currentPage(), 0);
    viewer.nextPage();
    viewer.viewport()->repaint();
    EXPECT_TRUE(viewer.paintedPages().empty());
}

TEST(ReportOutput, BordersAndColoursAreDrawnAsTheItemsSay)
{
    // At 10 pixels per mm: a red framed text, a blue box, a text without a frame.
    rep::DisplayPage page;
    rep::DisplayItem framed = textAt(QStringLiteral("X"), 2, 2);
    framed.rect = QRectF(2, 2, 10, 6);
    framed.border = 0.5;
    framed.color = QStringLiteral("#ff0000");
    rep::DisplayItem box;
    box.kind = rep::DisplayItem::Kind::Box;
    box.rect = QRectF(2, 12, 10, 6);
    box.lineWidth = 0.5;
    box.color = QStringLiteral("#0000ff");
    rep::DisplayItem plain = textAt(QString(), 2, 22);
    plain.rect = QRectF(2, 22, 10, 6);
    page.items = {framed, box, plain};
    QImage image(160, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels of the image are read.
        QPainter painter(&image);
        rep::ReportPainter::paintPage(painter, page, 10);
    }
    struct Case {
        QPoint at;
        QRgb want;
    };
    // Positions are millimetres times 10: the framed text spans x 20 to 120 and y 20 to 80, so
    // (20, 50) is halfway down its left edge and (70, 20) the middle of its top edge. The strokes
    // are 0.5 mm, 5 pixels, wide.
    const Case cases[] = {{{20, 50}, qRgb(255, 0, 0)},    // the framed text's left edge
                          {{70, 20}, qRgb(255, 0, 0)},    // its top edge
                          {{20, 150}, qRgb(0, 0, 255)},   // the box's left edge
                          {{20, 250}, qRgb(255, 255, 255)}, {{70, 220}, qRgb(255, 255, 255)}};   // no frame
    for (const Case& c : cases)
        EXPECT_EQ(image.pixel(c.at), c.want) << c.at.x() << "," << c.at.y();
}
