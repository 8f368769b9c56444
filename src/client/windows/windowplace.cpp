/*
 * Computes window rectangles with plain functions and applies them through WindowPlacer, which
 * holds a place until it can be given. setPlace stores the place, apply gives it once the frame is
 * in an area and neither maximised nor minimised, and fitToContent may then widen the frame a
 * single time.
 */
#include "client/windows/windowplace.h"

#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

#include <algorithm>

namespace qel::window {

QRect placeWindow(const StoredPlace& stored, const QSize& current, const QRect& client, const QSize& screen)
{
    const int minimum = kMinimumSize;
    if (stored.width < 0)   // stored maximised: the whole client area
        return QRect(QPoint(0, 0), client.size());
    int width = stored.width > minimum ? stored.width : current.width();
    int height = stored.height > minimum ? stored.height : current.height();
    int top = stored.top;
    int left = stored.left;
    const int cw = client.width();
    const int ch = client.height();
    // Pulling back can make the position negative, which the checks below turn into 0 before the
    // size is cut. In an area 1000 wide on a 1920 screen, left 900 and width 300 give left 700;
    // width 1200 gives left -200, then 0, and width 1000.
    if (top >= 0 && top + height > ch)
        top = ch - height;
    if (left >= 0 && left + width > cw)
        left = cw - width;
    if (top < 0)
        top = 0;
    // An area under 50 pixels that is also no more than half the screen does not shrink the
    // window.
    if (height > ch && (ch > screen.height() / 2 || ch >= minimum))
        height = ch;
    if (left < 0)
        left = 0;
    if (width > cw && (cw > screen.width() / 2 || cw >= minimum))
        width = cw;
    return QRect(left, top, std::max(width, minimum), std::max(height, minimum));
}

QRect widenToContent(const QRect& window, int contentWidth, const QRect& client)
{
    if (contentWidth <= window.width() || window.width() >= client.width())
        return window;
    QRect wider = window;
    wider.setWidth(std::min(contentWidth, client.width()));
    // QRect::right() is left + width - 1, hence the + 1. In an area 1000 wide, a window at 600
    // widened to 500 moves to 999 - 500 + 1 = 500 and ends at the edge.
    if (wider.right() > client.right())
        wider.moveLeft(std::max(client.left(), client.right() - wider.width() + 1));
    return wider;
}

void bringToFront(QWidget& window, QMdiSubWindow* frame)
{
    if (frame) {
        frame->show();
        // Only a minimised frame is restored; a maximised one stays maximised.
        if (frame->isMinimized())
            frame->showNormal();
        if (frame->mdiArea())
            frame->mdiArea()->setActiveSubWindow(frame);
    }
    window.show();
    window.raise();
}

void hideFrame(QWidget& window, QMdiSubWindow* frame)
{
    if (frame)
        frame->hide();
    else
        window.hide();
}

void WindowPlacer::setPlace(std::optional<StoredPlace> place, bool areaPosition, bool fitToContent)
{
    m_pending = place;
    m_areaPosition = areaPosition;
    m_fitToContent = fitToContent;
}

QRect WindowPlacer::clientArea(const QWidget& window, const QMdiSubWindow* frame)
{
    if (frame && frame->mdiArea())
        return frame->mdiArea()->viewport()->rect();
    if (window.parentWidget())
        return window.parentWidget()->rect();
    return QRect(QPoint(0, 0), QSize(1024, 768));
}

void WindowPlacer::apply(QWidget& window, QMdiSubWindow* frame, const ScreenArea& screenArea)
{
    if (!m_pending)
        return;
    QWidget* target = frame ? static_cast<QWidget*>(frame) : &window;
    if (frame && !frame->mdiArea())
        return;   // placed when the frame joins the area
    if (frame && (frame->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))) {
        // Opened while the area's windows are maximised, the window fills the
        // area as they do; its place waits until it is restored.
        if (!m_waitsForRestore) {
            // The flag keeps further calls during the wait from connecting a second handler.
            m_waitsForRestore = true;
            QObject::connect(frame, &QMdiSubWindow::windowStateChanged, &window,
                             [this, &window, frame, screenArea](Qt::WindowStates, Qt::WindowStates now) {
                                 if (now & (Qt::WindowMaximized | Qt::WindowMinimized))
                                     return;
                                 m_waitsForRestore = false;
                                 apply(window, frame, screenArea);
                             });
        }
        return;
    }
    const QRect client = clientArea(window, frame);
    const QSize screen = screenArea ? screenArea(target->mapToGlobal(QPoint(0, 0))).size() : client.size();
    StoredPlace place = *m_pending;
    // The area's choice replaces only the position; the size still comes from the stored place.
    if (frame && m_areaPosition) {
        place.left = frame->x();
        place.top = frame->y();
    }
    target->setGeometry(placeWindow(place, target->size(), client, screen));
    // A window without a frame yet keeps the place for the frame it gets.
    if (frame)
        m_pending.reset();
}

void WindowPlacer::fitToContent(QMdiSubWindow* frame, const std::function<int()>& shortfall)
{
    if (!m_fitToContent || !frame || !frame->mdiArea() || frame->isMaximized())
        return;
    // Cleared before asking, so a window that lacks nothing is not asked again, while the early
    // return above leaves the chance open for later.
    m_fitToContent = false;
    const int more = shortfall();
    if (more <= 0)
        return;
    // The shortfall is added to the frame's own width, which keeps its borders: 400 with 120
    // lacking asks for 520.
    const QRect wider = widenToContent(frame->geometry(), frame->width() + more, clientArea(*frame, frame));
    if (wider != frame->geometry())
        frame->setGeometry(wider);
}

}  // namespace qel::window
