/*
 * Shows the pages as one tall column in scroll area coordinates, where page size in pixels follows
 * from paper size, screen resolution and zoom. Nothing is cached: page places, scroll ranges and
 * the current page are worked out from those values and the scroll position on demand. Whatever
 * changes the zoom, the document or the view's size must therefore update the scroll bars.
 * Scrolling repaints the view and reports a change of current page.
 */
#include "components/report/report_viewer.h"

#include "components/report/report_painter.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cmath>

namespace qel::report {

namespace {
constexpr int kGap = 12;   // pixels around and between the pages
const QColor kGround(0x80, 0x80, 0x80);
const QColor kPageEdge(0x40, 0x40, 0x40);
}

ReportViewer::ReportViewer(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Lets the view take the keyboard focus by click or tab, which the page keys need.
    setFocusPolicy(Qt::StrongFocus);
}

ReportViewer::~ReportViewer() = default;

void ReportViewer::setDocument(std::shared_ptr<const ReportDocument> document)
{
    m_document = std::move(document);
    // Page 0 is no real page, so listeners hear of page 1 even if the previous document stood
    // there too.
    m_lastCurrent = 0;
    // Forgets the page asked for in the old document, which could otherwise count as current at
    // the same scroll value.
    m_askedPage = 0;
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    noteCurrentPage();
}

int ReportViewer::pageCount() const
{
    return m_document ? m_document->pageCount() : 0;
}

double ReportViewer::pixelsPerMm() const
{
    return logicalDpiX() / 25.4 * m_zoom;
}

// Rounded up so that the paper's last fraction of a pixel is kept: 210 x 297 mm at 96 dpi and zoom
// 1 is 794 x 1123.
QSize ReportViewer::pageSizePx() const
{
    if (!m_document)
        return QSize();
    const double u = pixelsPerMm();
    return QSize(int(std::ceil(m_document->pageSize.width() * u)), int(std::ceil(m_document->pageSize.height() * u)));
}

// Takes a 1-based page. With pages 1123 px high, page 1 starts at 12 and page 2 at 12 + 1135 =
// 1147. A page narrower than the view is centred; a wider one starts at the gap, so scrolling can
// reach its left edge.
QRect ReportViewer::pageRect(int page) const
{
    const QSize s = pageSizePx();
    const int contentWidth = s.width() + 2 * kGap;
    const int x = std::max(kGap, (viewport()->width() - s.width()) / 2);
    const int left = contentWidth > viewport()->width() ? kGap : x;
    return QRect(left, kGap + (page - 1) * (s.height() + kGap), s.width(), s.height());
}

// Three pages of 1123 px make a content of 12 + 3 * 1135 = 3417 px; in a view 800 px high the
// vertical range is 0 to 2617. Content that fits gets a range of 0.
void ReportViewer::updateScrollBars()
{
    const QSize s = pageSizePx();
    const int n = pageCount();
    const int contentHeight = n ? kGap + n * (s.height() + kGap) : 0;
    const int contentWidth = n ? s.width() + 2 * kGap : 0;
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(std::max(1, s.height() / 20));
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

int ReportViewer::currentPage() const
{
    const int n = pageCount();
    if (!n)
        return 0;
    // A page asked for near the end, where the view cannot scroll its top
    // up to the view's top, stays the current one until the view moves.
    if (m_askedPage && verticalScrollBar()->value() == m_askedAt)
        return std::clamp(m_askedPage, 1, n);
    // The next page becomes current once half a step is scrolled past: with a step of 1135, value
    // 567 is still page 1 and 568 is page 2.
    const int step = std::max(1, pageSizePx().height() + kGap);
    return std::clamp((verticalScrollBar()->value() + step / 2) / step + 1, 1, n);
}

// Pages out of range are cut to the nearest one, so the previous and next moves need no checks at
// the ends. The signal goes out even when the page was already current.
void ReportViewer::setCurrentPage(int page)
{
    const int n = pageCount();
    if (!n)
        return;
    page = std::clamp(page, 1, n);
    verticalScrollBar()->setValue(pageRect(page).top() - kGap);
    m_askedPage = page;
    // Read back because the bar may stop short: with three pages of 1123 px in a view 2000 px
    // high, page 3 asks for 2270 but the bar ends at 1417, which by itself would count as page 2.
    m_askedAt = verticalScrollBar()->value();
    m_lastCurrent = page;
    Q_EMIT currentPageChanged(page);
    viewport()->update();
}

void ReportViewer::noteCurrentPage()
{
    const int page = currentPage();
    if (page != m_lastCurrent) {
        m_lastCurrent = page;
        Q_EMIT currentPageChanged(page);
    }
}

void ReportViewer::setZoom(double zoom)
{
    // Taken before the zoom changes, since the current page is computed from the page height at
    // the present zoom. The view then goes to the top of that page.
    const int page = std::max(1, currentPage());
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    updateScrollBars();
    setCurrentPage(page);
    viewport()->update();
}

void ReportViewer::fitWidth()
{
    if (!m_document || m_document->pageSize.width() <= 0)
        return;
    const double available = viewport()->width() - 2 * kGap - verticalScrollBar()->sizeHint().width();
    // In a view 1000 px wide with a 16 px bar, 960 px remain; a 210 mm page is 793.7 px at 96 dpi,
    // which gives a zoom of about 1.21.
    setZoom(available / (m_document->pageSize.width() * logicalDpiX() / 25.4));
}

void ReportViewer::paintEvent(QPaintEvent*)
{
    m_painted.clear();
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), kGround);
    if (!m_document)
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int dx = horizontalScrollBar()->value();
    const int dy = verticalScrollBar()->value();
    const QRect visible(dx, dy, viewport()->width(), viewport()->height());
    const int step = pageSizePx().height() + kGap;
    // Starts at the first page that can be in view instead of walking through all those above.
    // When the view begins in a gap this is the page before it, which the intersection test then
    // skips.
    const int first = std::max(1, (dy - kGap) / std::max(1, step) + 1);
    const double u = pixelsPerMm();
    for (int page = first; page <= pageCount(); ++page) {
        const QRect r = pageRect(page);
        // Pages run downwards, so none after this one can be in view.
        if (r.top() > visible.bottom())
            break;
        if (!r.intersects(visible))
            continue;
        const QRect onScreen = r.translated(-dx, -dy);
        p.fillRect(onScreen, Qt::white);
        p.setPen(kPageEdge);
        // Shifted so that the outline lies just outside the paper and covers none of it.
        p.drawRect(onScreen.adjusted(-1, -1, 0, 0));
        p.save();
        p.translate(onScreen.topLeft());
        // Set after the move to the page's corner, so it is in page coordinates. It keeps items
        // that reach past the paper off the ground and the neighbouring pages.
        p.setClipRect(QRect(QPoint(0, 0), r.size()));
        ReportPainter::paintPage(p, m_document->pages[std::size_t(page - 1)], u);
        p.restore();
        m_painted.push_back(page);
    }
}

void ReportViewer::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The ranges depend on the view's size as well as on the pages.
    updateScrollBars();
}

// Reached by every change of a scroll bar's value, whether by the user or by setCurrentPage.
void ReportViewer::scrollContentsBy(int, int)
{
    viewport()->update();
    noteCurrentPage();
}

void ReportViewer::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        nextPage();
        return;
    case Qt::Key_PageUp:
        previousPage();
        return;
    case Qt::Key_Home:
        // Without Ctrl, Home and End go on to the base class.
        if (event->modifiers() & Qt::ControlModifier) {
            firstPage();
            return;
        }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            lastPage();
            return;
        }
        break;
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

}  // namespace qel::report
