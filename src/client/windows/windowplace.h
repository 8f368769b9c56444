// Where a data window goes in the main window's area: the stored place (in
// twips, turned into pixels) pulled into the area, kept until the window's
// frame is in the area, and a list at its design size widened once to its
// columns after its first showing.
#pragma once

#include "shared/screenplace.h"

#include <QtCore/QRect>

#include <cstdint>
#include <functional>
#include <optional>

class QMdiSubWindow;
class QWidget;

namespace qel::window {

// The smallest window side in pixels.
constexpr int kMinimumSize = 50;
// Stored window places are in twips; the windows work in pixels.
constexpr int kTwipsPerPixel = TwipsPerPixel;
inline int twipsToPixels(int32_t twips)
{
    return twips / kTwipsPerPixel;
}

// A stored window place in pixels; width -1: stored maximised.
struct StoredPlace {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};
// Where a window goes in the client area of the main window: a side of at
// most kMinimumSize keeps the current size; the window is pulled into the
// area and made no larger than it; never smaller than kMinimumSize.
QRect placeWindow(const StoredPlace& stored, const QSize& current, const QRect& client, const QSize& screen);
// A window widened to the width its content asks for, never past the client
// area (moved left as far as that takes) and never narrowed.
QRect widenToContent(const QRect& window, int contentWidth, const QRect& client);

// Shows the window in front, its frame (when it has one) restored and
// made the area's active sub-window.
void bringToFront(QWidget& window, QMdiSubWindow* frame);
// Hides the window's frame, or the window when it has none.
void hideFrame(QWidget& window, QMdiSubWindow* frame);

// The place still to give one window, and whether it grows to its content.
class WindowPlacer {
public:
    // The screen area around a point; empty: the area's size counts as the screen.
    using ScreenArea = std::function<QRect(const QPoint&)>;

    // A new place to give (none: the window keeps where it is). With
    // areaPosition the frame keeps the position the area chose (a form
    // designed at 0, 0); with fitToContent the window is widened once to
    // its content after its first showing.
    void setPlace(std::optional<StoredPlace> place, bool areaPosition, bool fitToContent);
    bool pending() const { return m_pending.has_value(); }
    bool fitsToContent() const { return m_fitToContent; }

    // Puts the window (its frame when it has one) where the place says; a
    // frame not yet in an area waits, a window without a frame keeps the
    // place for the frame it gets, and a maximised (or minimised) frame
    // keeps filling the area: the place is given when it is restored.
    void apply(QWidget& window, QMdiSubWindow* frame, const ScreenArea& screenArea);
    // Widens the frame by what its content lacks, once, when it is in an
    // area; shortfall is asked only then.
    void fitToContent(QMdiSubWindow* frame, const std::function<int()>& shortfall);

    // The area a window is placed in: its frame's area, else its parent,
    // else a screen of 1024 x 768.
    static QRect clientArea(const QWidget& window, const QMdiSubWindow* frame);

private:
    std::optional<StoredPlace> m_pending;
    bool m_fitToContent = false;
    bool m_areaPosition = false;
    bool m_waitsForRestore = false;
};

}  // namespace qel::window
