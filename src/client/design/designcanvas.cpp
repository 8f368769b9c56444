/*
 * Draws the report definition as a scene in millimetres and turns mouse, key and drop events into
 * calls on the document. The document holds the truth: rebuild() throws the scene away and lays
 * the bands out afresh, both when the document signals a change and when the selection or the zoom
 * is set. A press picks a drag mode, moves only shift or stretch scene items as a preview, and the
 * release computes the result from the document's own numbers and hands it over. Elements are
 * known by band and index, so the selection is kept as such pairs and put back on the new items
 * after each rebuild. Pointers to scene items are good only until the next rebuild.
 */
#include "client/design/designcanvas.h"

#include "client/design/designtexts.h"
#include "components/report/display_list.h"
#include "shared/uistrings.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsRectItem>
#include <QtWidgets/QGraphicsSceneEvent>
#include <QtWidgets/QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace qel::design {

namespace {

// Font sizes come in points while the scene counts millimetres: 10 points are 10 * 25.4 / 72 =
// 3.53 mm.
constexpr double kMmPerPoint = 25.4 / 72.0;

// An element as the canvas draws it: its frame, and what it prints (a
// field's path in brackets, a formula's text, a line, a box, a picture's
// file name).
class ElementItem : public QGraphicsRectItem {
public:
    // The item keeps its own copy of the element, so it can still paint while the document is
    // being changed. The floor of 0.3 mm gives a flat line, whose height is 0, a rectangle with
    // some area.
    ElementItem(const rep::ReportElement& element, QGraphicsItem* parent)
        : QGraphicsRectItem(0, 0, std::max(element.width, 0.3), std::max(element.height, 0.3), parent),
          m_element(element)
    {
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget* widget) override
    {
        const QRectF r = rect();
        // Qt turns a point size into pixels by the device's resolution, so the font size below has
        // to divide it out again; 96 stands in when there is no widget.
        const double dpi = widget ? widget->logicalDpiY() : 96.0;
        const QColor own = m_element.color.isEmpty() ? QColor() : QColor::fromString(m_element.color);
        const QColor stroke = own.isValid() ? own : QColor(Qt::black);
        painter->save();
        switch (m_element.kind) {
        case rep::ElementKind::Line:
            // Pen widths are in mm like the scene. The floor matters because Qt draws a pen of
            // width 0 as one pixel at any zoom, which is used on purpose for the dotted outline
            // and the selection frame.
            painter->setPen(QPen(stroke, std::max(m_element.lineWidth, 0.1)));
            painter->drawLine(QPointF(0, 0), QPointF(m_element.width, m_element.height));
            break;
        case rep::ElementKind::Box:
            painter->setPen(QPen(stroke, std::max(m_element.lineWidth, 0.1)));
            painter->drawRect(r);
            break;
        default: {
            // The frame as printed, else a dotted outline that does not print.
            if (m_element.border > 0)
                painter->setPen(QPen(stroke, m_element.border));
            else
                painter->setPen(QPen(QColor(160, 160, 160), 0, Qt::DotLine));
            painter->drawRect(r);
            QString shown = m_element.text;
            if (m_element.kind == rep::ElementKind::Field)
                shown = QLatin1Char('[') + m_element.text + QLatin1Char(']');
            else if (m_element.kind == rep::ElementKind::Picture)
                shown = QStringLiteral("\u25a7 ") + m_element.text;
            else if (m_element.kind == rep::ElementKind::PageNofM && shown.isEmpty())
                shown = QStringLiteral("%1 / %2");
            // Text drawn ten times larger in a tenth of the scale: fonts
            // of a fraction of a point render badly.
            painter->scale(0.1, 0.1);
            QFont font(m_element.font.family);
            // Chosen so that the text comes out at its true size in mm. For 10 points at 96 dpi:
            // 3.53 * 10 * 72 / 96 = 26.5 points, which Qt renders as 35.3 units, and the scale of
            // 0.1 makes that 3.53 mm.
            font.setPointSizeF(std::max(1.0, m_element.font.size * kMmPerPoint * 10.0 * 72.0 / dpi));
            font.setBold(m_element.font.bold);
            font.setItalic(m_element.font.italic);
            painter->setFont(font);
            painter->setPen(own.isValid()                                  ? own
                            : m_element.kind == rep::ElementKind::Field   ? QColor(0, 0, 160)
                            : m_element.kind == rep::ElementKind::Formula ? QColor(0, 110, 0)
                                                                            : QColor(Qt::black));
            const Qt::Alignment align = m_element.align == rep::Align::Right    ? Qt::AlignRight
                                        : m_element.align == rep::Align::Center ? Qt::AlignHCenter
                                                                                : Qt::AlignLeft;
            // The rectangle is multiplied by ten to undo the painter's scale, so the text is laid
            // out in the same frame that was drawn above.
            painter->drawText(QRectF(r.x() * 10, r.y() * 10, r.width() * 10, r.height() * 10),
                              int(align | Qt::AlignVCenter | Qt::TextSingleLine), shown);
            break;
        }
        }
        // The scale of 0.1 has to be gone before the selection marks are drawn, since they are
        // given in plain mm.
        painter->restore();
        if (isSelected()) {
            painter->setPen(QPen(QColor(0, 120, 215), 0));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(r);
            painter->setBrush(QColor(0, 120, 215));
            const double h = DesignCanvas::kHandleSize;
            // The square is centred on the bottom right corner, so half of it lies outside the
            // element. onResizeHandle() tests the same square; change both together.
            painter->drawRect(QRectF(r.right() - h / 2, r.bottom() - h / 2, h, h));
        }
    }
    QRectF boundingRect() const override
    {
        // Has to cover what paint() draws, or Qt leaves traces when the item moves. The handle
        // reaches 1 mm past the corner and 2 mm are allowed; the 0.5 at the left and top is for
        // the pen's width.
        const double h = DesignCanvas::kHandleSize;
        return rect().adjusted(-0.5, -0.5, h, h);
    }

private:
    rep::ReportElement m_element;
};

// Keys under which rebuild() stores an element's band and index on its item, so that the drag code
// can get from an item back to the document's element. Bars, areas and captions carry neither.
constexpr int RefBandKey = 0;
constexpr int RefElementKey = 1;

}  // namespace

// The text numbers of the captions must run in the order of the band kinds, starting at
// ReportHeader. Groups count from 0 in the definition and from 1 in the caption, so group 0 reads
// as 1.
QString bandCaption(const rep::ReportBand& band)
{
    const QString caption = UIStrings::GetUIString(text::ReportHeader + int(band.kind));
    if (band.kind == rep::BandKind::GroupHeader || band.kind == rep::BandKind::GroupFooter)
        return caption.arg(band.group + 1);
    return caption;
}

DesignCanvas::DesignCanvas(DesignDocument& document, QWidget* parent) : QGraphicsView(parent), m_doc(document)
{
    setScene(&m_scene);
    setAcceptDrops(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setDragMode(QGraphicsView::NoDrag);
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundBrush(QColor(200, 200, 200));
    // Runs after each change the document signals. The selection and the current band are put
    // right before rebuild(), which reads both, and listeners hear of it last, when the scene
    // matches the document again.
    connect(&m_doc, &DesignDocument::changed, this, [this] {
        // Elements that went (a delete, an undo) leave the selection.
        std::erase_if(m_selection, [this](const ElementRef& r) { return !m_doc.valid(r); });
        if (m_currentBand >= int(m_doc.definition().bands.size()))
            m_currentBand = -1;
        rebuild();
        Q_EMIT selectionChanged();
    });
    applyZoom();
}

// A new scale needs a rebuild as well, because the height of the caption bars in mm depends on the
// zoom. At 96 dpi and zoom 1 a millimetre is 96 / 25.4 = 3.78 pixels.
void DesignCanvas::applyZoom()
{
    const double pxPerMm = logicalDpiX() / 25.4 * m_zoom;
    setTransform(QTransform::fromScale(pxPerMm, pxPerMm));
    rebuild();
}

void DesignCanvas::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, 0.25, 4.0);
    m_zoomed = true;
    applyZoom();
}

// Leaves m_zoomed alone, so a later resize still fits the page if the user has not picked a zoom.
// The 4 mm are the scene's margins of 2 mm on both sides: with a width of 180 at 96 dpi, a room of
// 1043 pixels gives 1043 / (184 * 3.78), about 1.5. A view without width yet keeps its zoom.
void DesignCanvas::fitWidth()
{
    const double pxPerMm = logicalDpiX() / 25.4;
    const double room = viewport()->width() - 2;
    if (room <= 0)
        return;
    m_zoom = std::clamp(room / ((m_width + 4) * pxPerMm), 0.25, 4.0);
    applyZoom();
}

void DesignCanvas::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    if (!m_zoomed)
        fitWidth();
}

// Refs that name no element are dropped first. The first ref left decides the current band; an
// empty selection leaves the band as it was, which the rubber band relies on. The rebuild deletes
// the scene's items, so a caller must fetch item pointers after this call.
void DesignCanvas::setSelection(ElementRefs refs)
{
    std::erase_if(refs, [this](const ElementRef& r) { return !m_doc.valid(r); });
    m_selection = std::move(refs);
    if (!m_selection.empty())
        m_currentBand = m_selection.front().band;
    rebuild();
    Q_EMIT selectionChanged();
}

void DesignCanvas::setCurrentBand(int band)
{
    m_currentBand = band;
    Q_EMIT selectionChanged();
}

// Lays the bands out from top to bottom, with y running through bar, area, bar, area. With bars of
// 5 mm and heights of 10 and 20 the areas start at 5 and 20 and the last one ends at 40.
void DesignCanvas::rebuild()
{
    m_scene.clear();
    // clear() has deleted the items these pointers refer to.
    m_dragItems.clear();
    const rep::ReportDefinition& d = m_doc.definition();
    // The bar holds its caption at the screen's font whatever the zoom.
    const double pxPerMm = logicalDpiY() / 25.4 * m_zoom;
    // For a font 16 pixels high the bar needs 20 pixels: 5.3 mm at zoom 1 and 96 dpi, 10.6 mm at
    // zoom 0.5, and at zoom 2 the minimum of 5 mm applies.
    m_bar = std::max(kBarHeight, (QFontMetricsF(font()).height() + 4) / pxPerMm);
    const QSizeF paper = rep::paperSize(d.page.paper);
    const double pageWidth = d.page.landscape ? paper.height() : paper.width();
    // The floor of 20 mm keeps the canvas usable when the margins eat up the paper. Paper 210 mm
    // wide with margins of 15 on each side gives 180.
    m_width = std::max(20.0, pageWidth - d.page.marginLeft - d.page.marginRight);
    m_bandTops.assign(d.bands.size(), 0);
    double y = 0;
    QFont barFont = font();
    for (const int b : bandDisplayOrder(d)) {
        const rep::ReportBand& band = d.bands[size_t(b)];
        auto* bar = m_scene.addRect(QRectF(0, y, m_width, m_bar), QPen(Qt::NoPen),
                                    b == m_currentBand ? QColor(180, 200, 230) : QColor(225, 225, 225));
        auto* caption = m_scene.addSimpleText(bandCaption(band), barFont);
        // The caption keeps its screen size whatever the zoom.
        caption->setFlag(QGraphicsItem::ItemIgnoresTransformations);
        // 2 / pxPerMm is two screen pixels. The scene position still holds once the bar becomes
        // the parent, because the bar item itself sits at the origin and only its rectangle is
        // offset by y.
        caption->setPos(1, y + 2 / pxPerMm);
        caption->setParentItem(bar);
        y += m_bar;
        // Stored under the band's index in the definition although the loop runs in display order,
        // so the other methods can look a top up by band index.
        m_bandTops[size_t(b)] = y;
        m_scene.addRect(QRectF(0, y, m_width, band.height), QPen(QColor(150, 150, 150), 0), Qt::white);
        for (size_t e = 0; e < band.elements.size(); ++e) {
            auto* item = new ElementItem(band.elements[e], nullptr);
            item->setPos(band.elements[e].x, y + band.elements[e].y);
            item->setData(RefBandKey, b);
            item->setData(RefElementKey, int(e));
            // Only element items can be selected, which is what lets the press handler cast each
            // selected item to a rectangle item.
            item->setFlag(QGraphicsItem::ItemIsSelectable);
            m_scene.addItem(item);
            const ElementRef ref{b, int(e)};
            if (std::find(m_selection.begin(), m_selection.end(), ref) != m_selection.end())
                item->setSelected(true);
        }
        y += band.height;
        // The strip straddles the band's lower edge, 0.75 mm to each side, matching the reach of
        // bandHandleAt().
        m_scene.addRect(QRectF(0, y - kBandHandle / 2, m_width, kBandHandle), QPen(Qt::NoPen),
                        QColor(120, 120, 120, 60));
    }
    m_scene.setSceneRect(QRectF(-2, -2, m_width + 4, y + 12));
}

QRectF DesignCanvas::bandArea(int band) const
{
    const auto& bands = m_doc.definition().bands;
    // The tops date from the last rebuild while the bands are read live, so both sizes are
    // checked. A band without a place gives an empty rectangle.
    if (band < 0 || band >= int(bands.size()) || band >= int(m_bandTops.size()))
        return {};
    return QRectF(0, m_bandTops[size_t(band)], m_width, bands[size_t(band)].height);
}

QRectF DesignCanvas::elementRect(ElementRef ref) const
{
    const rep::ReportElement* e = m_doc.element(ref);
    if (!e)
        return {};
    return QRectF(e->x, bandArea(ref.band).top() + e->y, e->width, e->height);
}

int DesignCanvas::bandAt(QPointF p) const
{
    for (size_t b = 0; b < m_bandTops.size(); ++b) {
        const QRectF area = bandArea(int(b));
        // The caption bar above an area belongs to its band too.
        if (p.x() >= 0 && p.x() <= m_width && p.y() >= area.top() - m_bar && p.y() < area.bottom())
            return int(b);
    }
    return -1;
}

ElementRef DesignCanvas::elementAt(QPointF p) const
{
    // The topmost (last drawn) element under the point.
    const auto& bands = m_doc.definition().bands;
    for (int b = int(bands.size()) - 1; b >= 0; --b)
        for (int e = int(bands[size_t(b)].elements.size()) - 1; e >= 0; --e) {
            // A line may run left or up with a negative size, hence normalized(). The extra 0.5 mm
            // on each side gives a flat line a target 1 mm high.
            QRectF r = elementRect({b, e});
            r = r.normalized().adjusted(-0.5, -0.5, 0.5, 0.5);   // lines are thin
            if (r.contains(p))
                return {b, e};
        }
    return {};
}

// Looks at selected elements only, as only they show a handle. `ref` is written only when the
// result is true.
bool DesignCanvas::onResizeHandle(QPointF p, ElementRef* ref) const
{
    for (const ElementRef& r : m_selection) {
        const QRectF e = elementRect(r);
        const double h = kHandleSize;
        if (QRectF(e.right() - h / 2, e.bottom() - h / 2, h, h).contains(p)) {
            *ref = r;
            return true;
        }
    }
    return false;
}

int DesignCanvas::bandHandleAt(QPointF p) const
{
    for (size_t b = 0; b < m_bandTops.size(); ++b) {
        const QRectF area = bandArea(int(b));
        if (p.x() >= 0 && p.x() <= m_width && std::abs(p.y() - area.bottom()) <= kBandHandle / 2)
            return int(b);
    }
    return -1;
}

// The order of the tests decides who gets the press: a resize handle, then an element, then a
// band's lower edge, then empty space. The resize handle comes first because it overlaps its
// element. Shift skips both handles, so it can only change the selection.
void DesignCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPointF p = mapToScene(event->position().toPoint());
    m_pressScene = p;
    const bool adds = event->modifiers() & Qt::ShiftModifier;
    ElementRef ref;
    if (!adds && onResizeHandle(p, &ref)) {
        m_drag = Drag::Resize;
        m_dragRef = ref;
        return;
    }
    ref = elementAt(p);
    if (ref.band >= 0) {
        const auto it = std::find(m_selection.begin(), m_selection.end(), ref);
        ElementRefs next = m_selection;
        if (adds) {
            if (it != m_selection.end())
                next.erase(next.begin() + (it - m_selection.begin()));
            else
                next.push_back(ref);
        } else if (it == m_selection.end()) {
            next = {ref};
        }
        setSelection(next);
        // setSelection() made the first ref's band current, which may be another one when several
        // elements are selected; the pressed element's band counts.
        m_currentBand = ref.band;
        m_dragRef = ref;
        m_drag = adds ? Drag::None : Drag::Move;
        if (m_drag == Drag::Move) {
            // Collected only now, since setSelection() has just replaced the scene's items.
            m_dragItems.clear();
            for (QGraphicsItem* item : m_scene.items())
                if (item->isSelected())
                    m_dragItems.push_back(static_cast<QGraphicsRectItem*>(item));
        }
        return;
    }
    const int handle = bandHandleAt(p);
    if (handle >= 0 && !adds) {
        m_drag = Drag::BandHeight;
        m_dragBand = handle;
        return;
    }
    const int band = bandAt(p);
    // A click in the band's area (not on its caption bar) is where an element inserted next goes.
    m_clickedBand = band;
    // Kept relative to the area: with its top at 20, a click at (30, 32) is stored as (30, 12). A
    // click on a bar or outside the bands clears the place.
    m_clicked = band >= 0 && bandArea(band).contains(p) ? std::optional<QPointF>(p - bandArea(band).topLeft())
                                                         : std::nullopt;
    // Empty space: a rubber band; Shift keeps what is selected.
    m_drag = Drag::Rubber;
    m_rubberAdds = adds;
    m_rubberBase = adds ? m_selection : ElementRefs{};
    m_currentBand = band;
    setSelection(m_rubberBase);
    // Added after setSelection(), whose rebuild would have deleted it. The rebuild at the release
    // removes it again.
    auto* rubber = m_scene.addRect(QRectF(p, p), QPen(QColor(0, 120, 215), 0, Qt::DashLine));
    m_dragItems = {rubber};
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = mapToScene(event->position().toPoint());
    const QPointF delta = p - m_pressScene;
    switch (m_drag) {
    case Drag::Move:
        for (QGraphicsRectItem* item : m_dragItems) {
            const ElementRef ref{item->data(RefBandKey).toInt(), item->data(RefElementKey).toInt()};
            // Placed from the document's position plus the whole way since the press, not step by
            // step, so nothing adds up. The document stays untouched until the release.
            item->setPos(elementRect(ref).topLeft() + delta);
        }
        break;
    case Drag::Resize: {
        const QRectF r = elementRect(m_dragRef);
        // The isValid() test keeps out bars, areas and captions: their missing data reads as 0 and
        // would pass for band 0, element 0. It also makes the cast to a rectangle item hold.
        for (QGraphicsItem* item : m_scene.items())
            if (item->data(RefBandKey).toInt() == m_dragRef.band && item->data(RefElementKey).toInt() == m_dragRef.element
                && item->data(RefBandKey).isValid())
                static_cast<QGraphicsRectItem*>(item)->setRect(
                    0, 0, std::max(0.5, r.width() + delta.x()), std::max(0.5, r.height() + delta.y()));
        break;
    }
    case Drag::Rubber:
        if (!m_dragItems.empty())
            m_dragItems.front()->setRect(QRectF(m_pressScene, p).normalized());
        break;
    // A band height drag ends up here too; its new height shows only after the release.
    default:
        QGraphicsView::mouseMoveEvent(event);
        break;
    }
    if (m_drag == Drag::None) {
        ElementRef ref;
        if (onResizeHandle(p, &ref))
            viewport()->setCursor(Qt::SizeFDiagCursor);
        else if (bandHandleAt(p) >= 0)
            viewport()->setCursor(Qt::SizeVerCursor);
        else
            viewport()->unsetCursor();
    }
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF p = mapToScene(event->position().toPoint());
    const QPointF delta = p - m_pressScene;
    const Drag drag = m_drag;
    m_drag = Drag::None;
    switch (drag) {
    case Drag::Move:
        m_dragItems.clear();
        // Up to 0.2 mm of movement counts as a click: 0.1 across and 0.05 down make 0.15. The
        // selection set in that case also rebuilds the scene and so puts the shifted items back.
        if (delta.manhattanLength() > 0.2) {
            // The element taken by the mouse decides the band the selection lands in.
            const QRectF taken = elementRect(m_dragRef);
            // bandAt() knows no band left of 0, so a drag beyond the left edge is pulled back to 0
            // before asking.
            const int band = bandAt(QPointF(std::max(0.0, taken.left() + delta.x()), taken.top() + delta.y()));
            if (band >= 0 && band != m_dragRef.band) {
                std::vector<QPointF> places;
                const double top = bandArea(band).top();
                // One place for each selected element, in the selection's order and measured from
                // the new band's top: an element at 32 moved down by 20 to a band whose area
                // starts at 45 goes to 7. Worked out before the move, while the refs still name
                // these elements.
                for (const ElementRef& r : m_selection)
                    places.push_back(elementRect(r).topLeft() + delta - QPointF(0, top));
                // The moved elements have new bands and indexes, so the selection is taken from
                // the refs the document returns.
                setSelection(m_doc.moveToBand(m_selection, band, places));
            } else {
                m_doc.moveElements(m_selection, delta.x(), delta.y(), true);
            }
        } else
            setSelection({m_dragRef});   // a click without a move selects only that element
        break;
    case Drag::Resize: {
        const QRectF r = elementRect(m_dragRef);
        m_doc.resizeElement(m_dragRef, r.width() + delta.x(), r.height() + delta.y(), true);
        // Drawn again whatever size the document settled on, so that the stretched preview does
        // not stay behind.
        rebuild();
        break;
    }
    case Drag::BandHeight:
        m_doc.setBandHeight(m_dragBand, m_doc.definition().bands[size_t(m_dragBand)].height + delta.y());
        break;
    case Drag::Rubber: {
        // normalized() allows a drag in any direction. A click without movement gives an area
        // without size, which intersects nothing, so only the base selection remains.
        const QRectF area = QRectF(m_pressScene, p).normalized();
        m_dragItems.clear();
        ElementRefs next = m_rubberBase;
        const auto& bands = m_doc.definition().bands;
        for (int b = 0; b < int(bands.size()); ++b)
            for (int e = 0; e < int(bands[size_t(b)].elements.size()); ++e)
                if (area.intersects(elementRect({b, e}).normalized().adjusted(-0.1, -0.1, 0.1, 0.1))
                    && std::find(next.begin(), next.end(), ElementRef{b, e}) == next.end())
                    next.push_back({b, e});
        const int band = m_currentBand;
        setSelection(next);
        if (next.empty())
            setCurrentBand(band);
        break;
    }
    default:
        QGraphicsView::mouseReleaseEvent(event);
        break;
    }
}

void DesignCanvas::deleteSelection()
{
    // The refs are indexes, so the selection is emptied first: after element 0 is deleted, a kept
    // ref to it would still be valid but name the former element 1.
    const ElementRefs gone = m_selection;
    m_selection.clear();
    m_doc.deleteElements(gone);
}

void DesignCanvas::keyPressEvent(QKeyEvent* event)
{
    const double step = (event->modifiers() & Qt::ShiftModifier) ? 5.0 : 0.5;
    double dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    case Qt::Key_Delete:
        deleteSelection();
        return;
    default:
        QGraphicsView::keyPressEvent(event);
        return;
    }
    // An arrow key with nothing selected has no effect; it is not passed on, so it does not scroll
    // the view either.
    if (!m_selection.empty())
        m_doc.moveElements(m_selection, dx, dy, false);
}

void DesignCanvas::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepted wherever the pointer enters, because Qt sends no move events after a refused enter;
    // dragMoveEvent() then judges the place.
    if (fieldDropOf(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DesignCanvas::dragMoveEvent(QDragMoveEvent* event)
{
    const QPointF p = mapToScene(event->position().toPoint());
    if (fieldDropOf(event->mimeData()) && bandAt(p) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void DesignCanvas::dropEvent(QDropEvent* event)
{
    const std::optional<FieldDrop> drop = fieldDropOf(event->mimeData());
    const QPointF p = mapToScene(event->position().toPoint());
    if (!drop || bandAt(p) < 0) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    dropEntry(*drop, p);
}

void DesignCanvas::dropEntry(const FieldDrop& drop, QPointF p)
{
    // The caller has checked that p lies in a band.
    const int band = bandAt(p);
    const QRectF area = bandArea(band);
    // A drop on the caption bar lies above the area and is put at its top: with the area at 20, a
    // drop at 17 gives -3 and so 0.
    const QPointF at(std::max(0.0, p.x()), std::max(0.0, p.y() - area.top()));
    ElementRef made;
    if (drop.kind == FieldDrop::Kind::Field) {
        made = m_doc.dropField(band, drop.path, drop.caption, at);
    } else {
        rep::ReportElement e;
        // Rounded to whole millimetres, 12.4 to 12. The field branch above passes its place on
        // unrounded.
        e.x = std::round(at.x());
        e.y = std::round(at.y());
        e.width = DesignDocument::kFieldWidth;
        e.height = DesignDocument::kFieldHeight;
        if (drop.kind == FieldDrop::Kind::Parameter) {
            e.kind = rep::ElementKind::Formula;
            // A parameter becomes a formula that names it: the path From gives {?From}.
            e.text = QStringLiteral("{?") + drop.path + QLatin1Char('}');
        } else if (drop.kind == FieldDrop::Kind::PageNofM) {
            e.kind = rep::ElementKind::PageNofM;
        } else {
            e.kind = rep::ElementKind::Formula;
            e.text = specialFormula(drop.kind);
        }
        made = m_doc.addElement(band, e);
    }
    // A negative band means that nothing was added; the selection then stays as it is.
    if (made.band >= 0)
        setSelection({made});
}

}  // namespace qel::design
