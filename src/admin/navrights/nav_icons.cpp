/*
 * Paints the tree's icons in code, so no image files are needed. navIcon answers from a cache; on
 * a miss, draw takes the "Prohib" prefix off the name, paints the folder or form that is left and,
 * for a prohibited name, greys the picture and lays a red sign over it. The pictures pass through
 * QPixmap, so the application object must exist before the first call.
 */
#include "admin/navrights/nav_icons.h"

#include <QtCore/QHash>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmap>

namespace qel::admin::nav {

namespace {

// The drawing functions use fixed coordinates meant for this size; changing it alone moves the
// edges but does not scale the pictures.
constexpr int kSize = 16;

void drawFolder(QPainter& p, bool open)
{
    p.setPen(QColor(0x9a, 0x6a, 0x10));
    p.setBrush(QColor(0xf2, 0xc1, 0x4e));
    p.drawRect(1, 3, 6, 2);
    if (open) {
        p.drawRect(1, 4, 12, 9);
        // The lighter front is painted last, as a slanted shape over the back, which makes the
        // folder look open.
        p.setBrush(QColor(0xfb, 0xdf, 0x8c));
        QPainterPath front;
        front.moveTo(3, 7);
        front.lineTo(15, 7);
        front.lineTo(13, 13);
        front.lineTo(1, 13);
        front.closeSubpath();
        p.drawPath(front);
    } else {
        p.drawRect(1, 5, 13, 8);
    }
}

void drawPage(QPainter& p, const QColor& band)
{
    p.setPen(QColor(0x50, 0x50, 0x60));
    p.setBrush(Qt::white);
    p.drawRect(2, 1, 11, 13);
    p.fillRect(3, 2, 10, 3, band);
}

void drawForm(QPainter& p, const QString& kind)
{
    if (kind == QLatin1String("ListForm")) {
        drawPage(p, QColor(0x3a, 0x7b, 0xd5));
        p.setPen(QColor(0x3a, 0x7b, 0xd5));
        // Gives three lines, at y 7, 9 and 11.
        for (int y = 7; y <= 12; y += 2)
            p.drawLine(4, y, 11, y);
    } else if (kind == QLatin1String("DshForm")) {
        drawPage(p, QColor(0x2e, 0x9e, 0x5b));
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawLine(4, 7, 8, 7);
        p.drawLine(4, 9, 11, 9);
        p.drawLine(4, 11, 10, 11);
    } else if (kind == QLatin1String("DocForm")) {
        // Two sheets, one behind the other.
        p.setPen(QColor(0x50, 0x50, 0x60));
        p.setBrush(QColor(0xe8, 0xe8, 0xf0));
        p.drawRect(4, 0, 10, 12);
        p.setBrush(Qt::white);
        p.drawRect(1, 3, 10, 12);
        p.fillRect(2, 4, 9, 2, QColor(0x8e, 0x44, 0xad));
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawLine(3, 8, 9, 8);
        p.drawLine(3, 10, 9, 10);
        p.drawLine(3, 12, 8, 12);
    } else {
        // Only "RptForm" comes here, because draw turns away names outside kKinds. A new kind
        // added there without a branch of its own would get this report picture.
        drawPage(p, QColor(0xd3, 0x54, 0x00));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xd3, 0x54, 0x00));
        p.drawRect(4, 10, 2, 3);
        p.drawRect(7, 8, 2, 5);
        p.drawRect(10, 6, 2, 7);
    }
}

QImage greyed(const QImage& in)
{
    QImage out = in.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = out.pixel(x, y);
            // One third the pixel's own grey, two thirds a light 200: black becomes 133 and white
            // 218, so the picture turns pale but keeps its outlines.
            const int g = (qGray(c) + 2 * 200) / 3;
            // Alpha is kept, so the transparent background stays transparent.
            out.setPixel(x, y, qRgba(g, g, g, qAlpha(c)));
        }
    return out;
}

void drawProhibition(QPainter& p)
{
    QPen pen(QColor(0xd0, 0x10, 0x10));
    pen.setWidthF(1.6);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Switched on only for the sign, whose circle and stroke lie between whole pixels.
    p.setRenderHint(QPainter::Antialiasing);
    p.drawEllipse(QRectF(7.5, 7.5, 7.5, 7.5));
    p.drawLine(QPointF(8.8, 8.8), QPointF(13.7, 13.7));
}

QPixmap draw(const QString& name)
{
    const bool prohibited = name.startsWith(QLatin1String("Prohib"));
    // 6 is the length of "Prohib": "ProhibDshForm" leaves "DshForm".
    const QString kind = prohibited ? name.mid(6) : name;
    static const QStringList kKinds = {QStringLiteral("ClosedFolder"), QStringLiteral("SelectedFolder"),
                                       QStringLiteral("DocForm"),      QStringLiteral("DshForm"),
                                       QStringLiteral("ListForm"),     QStringLiteral("RptForm")};
    if (!kKinds.contains(kind))
        return QPixmap();
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it must be cleared before painting.
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is read and replaced below.
        QPainter p(&image);
        if (kind.endsWith(QLatin1String("Folder")))
            drawFolder(p, kind == QLatin1String("SelectedFolder"));
        else
            drawForm(p, kind);
    }
    if (prohibited) {
        // Greying comes first; done after the sign, it would take the red away too.
        image = greyed(image);
        QPainter p(&image);
        drawProhibition(p);
    }
    return QPixmap::fromImage(image);
}

}  // namespace

QIcon navIcon(const QString& name)
{
    static QHash<QString, QIcon> made;
    const auto it = made.constFind(name);
    if (it != made.constEnd())
        return *it;
    const QPixmap picture = draw(name);
    const QIcon icon = picture.isNull() ? QIcon() : QIcon(picture);
    // The null icon of an unknown name is kept as well, so the drawing is not tried again.
    made.insert(name, icon);
    return icon;
}

}  // namespace qel::admin::nav
