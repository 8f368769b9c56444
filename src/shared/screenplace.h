// Where a top-level window goes on the screen. A restored place (saved on a
// larger screen, another screen layout, or simply at the screen's corner)
// and a place next to a cell are moved into the available area of the
// screen they lie on, the window's frame included, so that its title bar
// can always be reached. The frame of a window that is not shown yet is
// estimated; once the window manager has framed it, the place is fitted
// again with the frame it really got.
#pragma once

#include <QtCore/QMargins>
#include <QtCore/QRect>

class QWidget;

namespace qel {
// Stored places and sizes are in twips; the widgets work in pixels.
constexpr int TwipsPerPixel = 15;
}  // namespace qel

namespace qel::screenplace {

// What a window's frame adds around its client area: the real margins of a
// framed window, else an estimate (a title bar and thin borders).
QMargins frameMargins(const QWidget* window);

// The client rect moved so that its frame lies inside the available area:
// shrunk first where it is larger than the area allows, then pushed left
// and up from the right and bottom edges, then right and down from the left
// and top edges (the title bar wins over the bottom edge).
QRect fitted(const QRect& client, const QMargins& frame, const QRect& available);

// The available area of the screen that holds the point, else of the
// primary screen; empty without a screen.
QRect availableAt(const QPoint& point);

// Puts a top-level window's client area at the rect, fitted into the
// available area (empty: that of the screen the rect lies on); fitted again
// into its screen once shown with a real frame.
void place(QWidget* window, const QRect& client, const QRect& available = QRect());

// Moves the window's frame to the point (as QWidget::move does) and fits it
// as place() does.
void moveTo(QWidget* window, const QPoint& frameTopLeft);

}  // namespace qel::screenplace
