/*
 * Turns the SVG resources into icons holding one pixmap per size. The three public lookups map an
 * enum value to a resource name and share rendered(), which caches each icon by that name, so an
 * SVG is parsed at most once per run. As pixmaps are made, the application object must exist
 * before the first lookup.
 */
#include "shared/appicons.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtSvg/QSvgRenderer>

#include <iterator>

namespace qel::appicons {

namespace {

// The enum value is the index into these three arrays, so their order must match Program, Window
// and NavItem in the header.
const char* const kPrograms[] = {"client", "admin"};
const char* const kWindows[] = {"window-list",      "window-document",     "window-multisheet", "window-report",
                                "window-navigator", "window-scripteditor", "window-trace"};
const char* const kNavItems[] = {"nav-folder", "nav-list", "nav-document", "nav-report", "nav-script"};

// The sizes title bars, lists, task bars and window switchers ask for.
constexpr int kSizes[] = {16, 20, 24, 32, 48, 64, 128, 256};

// The picture rendered at each size, made once per name.
QIcon rendered(const char* name)
{
    static QHash<QString, QIcon> made;
    const QString key = QString::fromLatin1(name);
    if (const auto it = made.constFind(key); it != made.constEnd())
        return it.value();
    QSvgRenderer svg(resourcePath(key));
    QIcon icon;
    // An SVG that fails to load leaves the icon empty, and the empty icon is cached too, so it is
    // not tried again.
    if (svg.isValid())
        for (const int side : kSizes) {
            QPixmap picture(side, side);
            // A new QPixmap has undefined content; without the fill, the parts the SVG leaves open
            // would show it.
            picture.fill(Qt::transparent);
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            svg.render(&painter);
            // Painting has to end before the pixmap is copied into the icon.
            painter.end();
            icon.addPixmap(picture);
        }
    made.insert(key, icon);
    return icon;
}

}  // namespace

QIcon program(Program which)
{
    return rendered(kPrograms[static_cast<int>(which)]);
}

QIcon window(Window which)
{
    return rendered(kWindows[static_cast<int>(which)]);
}

QIcon navItem(NavItem which)
{
    return rendered(kNavItems[static_cast<int>(which)]);
}

QString resourcePath(const QString& name)
{
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

QStringList names()
{
    QStringList all;
    for (const char* n : kPrograms)
        all << QString::fromLatin1(n);
    for (const char* n : kWindows)
        all << QString::fromLatin1(n);
    for (const char* n : kNavItems)
        all << QString::fromLatin1(n);
    return all;
}

}  // namespace qel::appicons
