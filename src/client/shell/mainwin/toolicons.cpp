/*
 * Draws the small command and form icons as vector shapes, so they need no image files and scale
 * to the size asked for. icon() wraps a key in a GlyphEngine; when Qt paints, the engine finds the
 * key's drawing in drawings(), scales the painter from the grid to the target rectangle and runs
 * the drawing with the colours inkFor picks for the mode. The shape helpers set the painter's pen
 * and brush and leave them set, so the steps inside a drawing depend on their order.
 */
#include "client/shell/mainwin/toolicons.h"

#include <QtGui/QIconEngine>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmap>

#include <functional>
#include <map>

namespace qel {

namespace toolicons {

namespace {

// Colours of a drawing: the lines, the main fill, a light fill, and the
// green and red signs. Disabled drawings use greys only.
struct Ink {
    QColor line;
    QColor fill;
    QColor light;
    QColor go;
    QColor stop;
};

Ink inkFor(QIcon::Mode mode)
{
    // Only Disabled has colours of its own; the other modes share the second set. The values fill
    // Ink by position (line, fill, light, go, stop), so a new field must be added in the same
    // place in both lists.
    if (mode == QIcon::Disabled)
        return {QColor(0x9a, 0x9a, 0x9a), QColor(0xc4, 0xc4, 0xc4), QColor(0xee, 0xee, 0xee),
                QColor(0xa8, 0xa8, 0xa8), QColor(0xa8, 0xa8, 0xa8)};
    return {QColor(0x2b, 0x3f, 0x5c), QColor(0x5b, 0x8d, 0xc9), QColor(0xff, 0xff, 0xff), QColor(0x2e, 0x9b, 0x3f),
            QColor(0xc8, 0x32, 0x2b)};
}

// Drawings are made on a 16 x 16 grid; the painter is scaled to the size.
using Drawing = std::function<void(QPainter&, const Ink&)>;

// The round cap matters beyond line ends: drawPoint with a wide pen gives a filled dot, which
// cmdDataNew and cmdHelpProblem rely on.
void pen(QPainter& p, const QColor& c, double width = 1.2)
{
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// Leaves the line pen and the light brush set. Several drawings change just the brush afterwards
// and go on with this pen.
void page(QPainter& p, const Ink& ink, const QRectF& r)
{
    pen(p, ink.line);
    p.setBrush(ink.light);
    p.drawRect(r);
}

// Lines are 2.2 units apart, so y = 4 with n = 5 puts the last at 12.8. Check that against the
// bottom of the page when changing n.
void textLines(QPainter& p, const Ink& ink, double x0, double x1, double y, int n)
{
    pen(p, ink.fill, 1.0);
    for (int i = 0; i < n; ++i)
        p.drawLine(QPointF(x0, y + i * 2.2), QPointF(x1, y + i * 2.2));
}

void funnel(QPainter& p, const Ink& ink)
{
    pen(p, ink.line);
    p.setBrush(ink.fill);
    // The point count passed to drawPolygon is written by hand and must match the array, here and
    // in the other polygons.
    const QPointF pts[] = {{2, 2.5}, {14, 2.5}, {9.2, 8.5}, {9.2, 13.5}, {6.8, 12.3}, {6.8, 8.5}};
    p.drawPolygon(pts, 6);
}

void cross(QPainter& p, const QColor& c, const QPointF& centre, double half)
{
    pen(p, c, 2.0);
    p.drawLine(centre + QPointF(-half, -half), centre + QPointF(half, half));
    p.drawLine(centre + QPointF(-half, half), centre + QPointF(half, -half));
}

void triangle(QPainter& p, const Ink& ink, bool right, double x)
{
    pen(p, ink.line, 1.0);
    p.setBrush(ink.fill);
    // x is the upright base and the tip lies 5 units to the chosen side: base 5.5 pointing right
    // ends at 10.5, which centres the shape on 8.
    const double tip = right ? x + 5 : x - 5;
    const QPointF pts[] = {{x, 3}, {x, 13}, {tip, 8}};
    p.drawPolygon(pts, 3);
}

void bar(QPainter& p, const Ink& ink, double x)
{
    pen(p, ink.line, 1.0);
    p.setBrush(ink.fill);
    p.drawRect(QRectF(x, 3, 1.8, 10));
}

void plusSign(QPainter& p, const QColor& c, const QPointF& centre, double half)
{
    pen(p, c, 2.2);
    p.drawLine(centre + QPointF(-half, 0), centre + QPointF(half, 0));
    p.drawLine(centre + QPointF(0, -half), centre + QPointF(0, half));
}

// The table is built once, on the first call, and shared by all engines. Keys must match exactly,
// including case.
const std::map<QString, Drawing>& drawings()
{
    static const std::map<QString, Drawing> all{
        {QStringLiteral("cmdFilePrintFast"),
         [](QPainter& p, const Ink& ink) {
             page(p, ink, QRectF(4, 1.5, 8, 5));
             pen(p, ink.line);
             p.setBrush(ink.fill);
             p.drawRoundedRect(QRectF(1.5, 6, 13, 6), 1.2, 1.2);
             // The second sheet is painted after the body so that it covers the body's lower edge,
             // as the body covered the foot of the first sheet.
             page(p, ink, QRectF(4, 10, 8, 4.5));
             p.setBrush(ink.go);
             p.setPen(Qt::NoPen);
             p.drawEllipse(QPointF(12.3, 8), 0.9, 0.9);
         }},
        {QStringLiteral("cmdFilePreview"),
         [](QPainter& p, const Ink& ink) {
             page(p, ink, QRectF(2, 1.5, 9, 12));
             textLines(p, ink, 3.5, 9.5, 4, 3);
             pen(p, ink.line, 1.4);
             // The light fill of the lens hides the part of the page and its text lines beneath
             // it, so the page has to be drawn first.
             p.setBrush(ink.light);
             p.drawEllipse(QPointF(10, 10), 3, 3);
             pen(p, ink.line, 2.2);
             p.drawLine(QPointF(12.2, 12.2), QPointF(14.6, 14.6));
         }},
        {QStringLiteral("cmdViewNavigator"),
         [](QPainter& p, const Ink& ink) {
             // The connecting lines go first and the boxes cover their ends. The lines at y = 8
             // and y = 12 meet the middles of the two lower boxes.
             pen(p, ink.line, 1.0);
             p.drawLine(QPointF(4, 5), QPointF(4, 12));
             p.drawLine(QPointF(4, 8), QPointF(8, 8));
             p.drawLine(QPointF(4, 12), QPointF(8, 12));
             p.setBrush(ink.fill);
             p.drawRect(QRectF(1.5, 1.5, 5, 3.5));
             p.setBrush(ink.light);
             p.drawRect(QRectF(8, 6.5, 6.5, 3));
             p.drawRect(QRectF(8, 10.5, 6.5, 3));
         }},
        {QStringLiteral("cmdViewFormProps"),
         [](QPainter& p, const Ink& ink) {
             page(p, ink, QRectF(1.5, 2, 13, 12));
             p.setBrush(ink.fill);
             p.drawRect(QRectF(1.5, 2, 13, 3));
             textLines(p, ink, 3.5, 12.5, 7.5, 3);
         }},
        {QStringLiteral("cmdFilterBySel"), [](QPainter& p, const Ink& ink) { funnel(p, ink); }},
        {QStringLiteral("cmdExFilterBySel"),
         [](QPainter& p, const Ink& ink) {
             funnel(p, ink);
             // The sign reaches 12.5 + 2.2 plus half the pen width of 2.2, that is 15.8, and so
             // just stays inside the grid. A larger sign would be cut off.
             plusSign(p, ink.go, QPointF(12.5, 12.5), 2.2);
         }},
        {QStringLiteral("cmdFilterRemove"),
         [](QPainter& p, const Ink& ink) {
             funnel(p, ink);
             cross(p, ink.stop, QPointF(12.5, 12.5), 2.2);
         }},
        {QStringLiteral("cmdRowFilterBySel"),
         [](QPainter& p, const Ink& ink) {
             // The funnel is narrowed to make room at the left: its x range of 2 to 14 becomes 4.6
             // to 14.2. The restore comes before the row marks, which are given in plain grid
             // units.
             p.save();
             p.translate(3, 0);
             p.scale(0.8, 1);
             funnel(p, ink);
             p.restore();
             pen(p, ink.line, 1.2);
             for (double y : {4.0, 8.0, 12.0})
                 p.drawLine(QPointF(0.8, y), QPointF(3.2, y));
         }},
        {QStringLiteral("cmdDataTop"),
         [](QPainter& p, const Ink& ink) {
             // Mirror image of cmdDataBottom about x = 8: bar 3 to 4.8 and triangle 12 to 7 here,
             // bar 11.2 to 13 and triangle 4 to 9 there. Move both together.
             bar(p, ink, 3);
             triangle(p, ink, false, 12);
         }},
        {QStringLiteral("cmdDataPrev"), [](QPainter& p, const Ink& ink) { triangle(p, ink, false, 10.5); }},
        {QStringLiteral("cmdDataNext"), [](QPainter& p, const Ink& ink) { triangle(p, ink, true, 5.5); }},
        {QStringLiteral("cmdDataBottom"),
         [](QPainter& p, const Ink& ink) {
             triangle(p, ink, true, 4);
             bar(p, ink, 11.2);
         }},
        {QStringLiteral("cmdDataEdit"),
         [](QPainter& p, const Ink& ink) {
             pen(p, ink.line, 1.0);
             p.setBrush(ink.fill);
             const QPointF pts[] = {{11, 2}, {14, 5}, {6, 13}, {2.5, 13.5}, {3, 10}};
             p.drawPolygon(pts, 5);
             p.drawLine(QPointF(3, 10), QPointF(6, 13));
         }},
        {QStringLiteral("cmdDataSave"),
         [](QPainter& p, const Ink& ink) {
             pen(p, ink.line);
             p.setBrush(ink.fill);
             const QPointF pts[] = {{2, 2}, {12, 2}, {14, 4}, {14, 14}, {2, 14}};
             p.drawPolygon(pts, 5);
             p.setBrush(ink.light);
             p.drawRect(QRectF(4.5, 2, 6, 4));
             p.drawRect(QRectF(4, 9, 8, 5));
         }},
        {QStringLiteral("cmdDataRevert"),
         [](QPainter& p, const Ink& ink) {
             pen(p, ink.line, 1.8);
             // drawPath also fills with the current brush, so without NoBrush the open curve would
             // be painted as a solid area. The arrow head below sets its own brush.
             p.setBrush(Qt::NoBrush);
             QPainterPath arc;
             arc.moveTo(4, 6);
             arc.cubicTo(QPointF(9, 2.5), QPointF(15, 6), QPointF(12, 12));
             p.drawPath(arc);
             p.setBrush(ink.line);
             const QPointF head[] = {{1.5, 6.5}, {6, 2.8}, {6.5, 8.5}};
             pen(p, ink.line, 0.8);
             p.drawPolygon(head, 3);
         }},
        {QStringLiteral("cmdDataNew"),
         [](QPainter& p, const Ink& ink) {
             page(p, ink, QRectF(2.5, 1.5, 9, 12.5));
             textLines(p, ink, 4, 10, 4, 2);
             // A light dot 4 units wide blanks the page's right edge at x = 11.5 behind the plus
             // sign. It has to come before the sign, or it would cover its centre.
             pen(p, ink.light, 4.0);
             p.drawPoint(QPointF(12, 11.5));
             plusSign(p, ink.go, QPointF(12, 11.5), 2.8);
         }},
        {QStringLiteral("cmdDataDelete"), [](QPainter& p, const Ink& ink) { cross(p, ink.stop, QPointF(8, 8), 5); }},
        {QStringLiteral("cmdHelpProblem"),
         [](QPainter& p, const Ink& ink) {
             // Also the picture icon() falls back to for a key without a drawing.
             pen(p, ink.line);
             p.setBrush(ink.fill);
             p.drawEllipse(QPointF(8, 8), 6.3, 6.3);
             pen(p, ink.light, 2.0);
             p.drawLine(QPointF(8, 4.3), QPointF(8, 9));
             p.drawPoint(QPointF(8, 11.8));
         }},
        {QStringLiteral("form_list"),
         [](QPainter& p, const Ink& ink) {
             page(p, ink, QRectF(1.5, 2, 13, 12));
             p.setBrush(ink.fill);
             p.drawRect(QRectF(1.5, 2, 13, 2.6));
             pen(p, ink.line, 0.8);
             for (double y : {7.0, 9.5, 12.0})
                 p.drawLine(QPointF(1.5, y), QPointF(14.5, y));
             // Starts at 4.6, the lower edge of the header band (2 + 2.6), so the column line does
             // not cross the header.
             p.drawLine(QPointF(6, 4.6), QPointF(6, 14));
         }},
        {QStringLiteral("form_doc"),
         [](QPainter& p, const Ink& ink) {
             page(p, ink, QRectF(3, 1.5, 10, 13));
             textLines(p, ink, 4.5, 11.5, 4, 5);
         }},
        {QStringLiteral("form_docs"),
         [](QPainter& p, const Ink& ink) {
             page(p, ink, QRectF(5, 1.5, 9, 11));
             page(p, ink, QRectF(2, 4, 9, 10.5));
             textLines(p, ink, 3.5, 9.5, 6.5, 4);
         }},
        {QStringLiteral("form_rpt"),
         [](QPainter& p, const Ink& ink) {
             page(p, ink, QRectF(2.5, 1.5, 11, 13));
             pen(p, ink.line, 0.8);
             p.setBrush(ink.fill);
             // The three columns share the base line y = 12.5 (8 + 4.5, 5 + 7.5, 9.5 + 3);
             // changing a height means moving its top as well.
             p.drawRect(QRectF(4.5, 8, 2, 4.5));
             p.drawRect(QRectF(7.3, 5, 2, 7.5));
             p.setBrush(ink.go);
             p.drawRect(QRectF(10.1, 9.5, 2, 3));
         }},
    };
    return all;
}

// Holds just the key and looks the drawing up at each paint, so copies are cheap. The on/off state
// is ignored: a checked button gets the same picture.
class GlyphEngine : public QIconEngine {
public:
    explicit GlyphEngine(QString key) : m_key(std::move(key)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const auto found = drawings().find(m_key);
        if (found == drawings().end())
            return;
        // The save and restore pair keeps the scaling, pen and brush of a drawing from reaching
        // whatever the caller paints next.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        // Width and height are scaled separately: a 32 x 32 rectangle doubles each unit, while one
        // that is not square stretches the picture.
        painter->scale(rect.width() / 16.0, rect.height() / 16.0);
        found->second(*painter, inkFor(mode));
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        // A new QPixmap has undefined contents, so it must be cleared before the shapes are
        // painted; the rest stays see-through.
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine* clone() const override { return new GlyphEngine(m_key); }
    QString key() const override { return QStringLiteral("qelglyph"); }

private:
    QString m_key;
};

}  // namespace

bool has(const QString& key)
{
    return drawings().count(key) > 0;
}

QIcon icon(const QString& key)
{
    // The key is checked here because paint draws nothing for an unknown one, which would leave a
    // blank button. QIcon takes ownership of the engine.
    return QIcon(new GlyphEngine(has(key) ? key : QStringLiteral("cmdHelpProblem")));
}

}  // namespace toolicons

}  // namespace qel
