#include "shared/screenplace.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QStyle>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <optional>

namespace qel::screenplace {

namespace {

// Thin borders around a window the window manager frames.
constexpr int kBorder = 4;

// The frame the window system gave a shown window; null while it has none.
QMargins realFrame(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    return handle && window->isVisible() ? handle->frameMargins() : QMargins();
}

// Where a window was asked to go: its frame's corner, or its client area in
// an available area (empty: the area of the screen it lies on).
struct Wish {
    std::optional<QPoint> frameCorner;
    QRect client;
    QRect available;
};

// Places the window once more when the window manager has given it a frame:
// where it was asked to go, with the real frame instead of the estimate. The
// frame comes some time after the window shows, often without a move of the
// window: after its Show the window is looked at again in short steps.
class FrameFit : public QObject {
public:
    // Looks after the frame this often, this many times after a Show.
    static constexpr int StepMs = 50;
    static constexpr int Steps = 40;

    FrameFit(QWidget* window, const Wish& wish) : QObject(window), m_window(window), m_wish(wish)
    {
        window->installEventFilter(this);
        m_steps.setInterval(StepMs);
        connect(&m_steps, &QTimer::timeout, this, [this] {
            if (!tryFit() && ++m_stepsTaken >= Steps)
                m_steps.stop();
        });
    }
    void setWish(const Wish& wish) { m_wish = wish; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched != m_window || (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize))
            return false;
        if (!tryFit() && type == QEvent::Show) {
            m_stepsTaken = 0;
            m_steps.start();
        }
        return false;
    }

private:
    // Places the window when it has its frame; false while it has none.
    bool tryFit()
    {
        if (!m_window || !m_window->isVisible() || m_window->isMaximized() || m_window->isFullScreen())
            return false;
        if (realFrame(m_window).isNull())
            return false;   // not framed yet
        m_steps.stop();
        m_window->removeEventFilter(this);
        const QMargins frame = frameMargins(m_window);
        QRect client = m_window->geometry();
        if (m_wish.frameCorner)
            client.moveTopLeft(*m_wish.frameCorner + QPoint(frame.left(), frame.top()));
        else if (m_wish.client.isValid())
            client.moveTopLeft(m_wish.client.topLeft());
        const QRect area = m_wish.available.isEmpty() ? availableAt(client.center()) : m_wish.available;
        const QRect to = fitted(client, frame, area);
        if (!to.isEmpty() && to != m_window->geometry())
            m_window->setGeometry(to);
        deleteLater();
        return true;
    }

    QPointer<QWidget> m_window;
    Wish m_wish;
    QTimer m_steps;
    int m_stepsTaken = 0;
};

void watchFrame(QWidget* window, const Wish& wish)
{
    // FrameFit has no meta-object of its own: found by its C++ type.
    for (QObject* child : window->children())
        if (auto* fit = dynamic_cast<FrameFit*>(child)) {
            fit->setWish(wish);
            return;
        }
    new FrameFit(window, wish);
}

}  // namespace

QMargins frameMargins(const QWidget* window)
{
    if (!window)
        return {};
    if (const QMargins real = realFrame(window); !real.isNull())
        return real;
    const int titleBar = std::max(window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window),
                                  window->fontMetrics().height() + 2 * kBorder);
    return QMargins(kBorder, titleBar + kBorder, kBorder, kBorder);
}

QRect fitted(const QRect& client, const QMargins& frame, const QRect& available)
{
    if (available.isEmpty())
        return client;
    const QRect inner = available.marginsRemoved(frame);
    const int width = std::clamp(client.width(), 1, std::max(1, inner.width()));
    const int height = std::clamp(client.height(), 1, std::max(1, inner.height()));
    int left = client.left();
    int top = client.top();
    left = std::min(left, inner.left() + inner.width() - width);
    top = std::min(top, inner.top() + inner.height() - height);
    left = std::max(left, inner.left());
    top = std::max(top, inner.top());
    return QRect(left, top, width, height);
}

QRect availableAt(const QPoint& point)
{
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void place(QWidget* window, const QRect& client, const QRect& available)
{
    if (!window)
        return;
    const QRect area = available.isEmpty() ? availableAt(client.center()) : available;
    window->setGeometry(fitted(client, frameMargins(window), area));
    watchFrame(window, Wish{std::nullopt, client, available});
}

void moveTo(QWidget* window, const QPoint& frameTopLeft)
{
    if (!window)
        return;
    const QMargins frame = frameMargins(window);
    const QRect client(frameTopLeft + QPoint(frame.left(), frame.top()), window->size());
    window->setGeometry(fitted(client, frame, availableAt(client.center())));
    watchFrame(window, Wish{frameTopLeft, QRect(), QRect()});
}

}  // namespace qel::screenplace
