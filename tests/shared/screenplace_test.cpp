// Where a top-level window goes: a client rect is moved into the available
// area with its frame, the title bar first; a window placed with the helper
// lands there.
#include "shared/screenplace.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QWindow>
#include <QtWidgets/QDialog>

#include <gtest/gtest.h>

using namespace qel;

namespace {

TEST(ScreenPlace, TheFrameLiesInTheAvailableAreaTitleBarFirst)
{
    const QMargins frame(4, 30, 4, 4);
    const QRect area(0, 24, 1280, 776);   // a 1280x800 screen under a panel at the top
    const struct {
        const char* what;
        QRect client;
        QRect fitted;
    } cases[] = {
        {"inside", QRect(100, 100, 600, 400), QRect(100, 100, 600, 400)},
        {"at the screen's corner", QRect(0, 0, 600, 400), QRect(4, 54, 600, 400)},
        {"saved on a larger screen", QRect(0, 0, 1600, 1000), QRect(4, 54, 1272, 742)},
        {"past the right and bottom edges", QRect(1000, 700, 600, 400), QRect(676, 396, 600, 400)},
        {"left of and above the area", QRect(-500, -300, 600, 400), QRect(4, 54, 600, 400)},
        {"taller than the area, low", QRect(50, 600, 600, 2000), QRect(50, 54, 600, 742)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(screenplace::fitted(c.client, frame, area), c.fitted) << c.what;
    // No area known: the rect stays.
    EXPECT_EQ(screenplace::fitted(QRect(-5, -5, 10, 10), frame, QRect()), QRect(-5, -5, 10, 10));
}

TEST(ScreenPlace, APlacedWindowKeepsItsFrameOnTheScreen)
{
    QDialog box;
    const QRect area = screenplace::availableAt(QPoint(0, 0));
    ASSERT_FALSE(area.isEmpty());
    const QMargins frame = screenplace::frameMargins(&box);
    EXPECT_GT(frame.top(), frame.bottom());   // a title bar is estimated before the window is framed
    screenplace::place(&box, QRect(area.left() - 100, area.top() - 100, 300, 200));
    EXPECT_TRUE(area.contains(box.geometry().marginsAdded(frame)));
    EXPECT_EQ(box.size(), QSize(300, 200));
    box.resize(200, 100);
    screenplace::moveTo(&box, QPoint(area.right() - 50, area.bottom() - 20));
    EXPECT_TRUE(area.contains(box.geometry().marginsAdded(frame)));
    EXPECT_EQ(box.size(), QSize(200, 100));
}

// Placed before the window system framed it (the frame estimated), the
// window goes where it was asked once it has its real frame: its client area
// to the place asked for, or its frame's corner to the point asked for.
TEST(ScreenPlace, OnceFramedTheWindowGoesWhereItWasAskedWithItsRealFrame)
{
    const QRect area = screenplace::availableAt(QPoint(0, 0));
    ASSERT_FALSE(area.isEmpty());
    for (const bool byCorner : {false, true}) {
        QDialog box;
        box.resize(300, 200);
        if (byCorner)
            screenplace::moveTo(&box, area.topLeft() + QPoint(40, 0));
        else
            screenplace::place(&box, QRect(area.topLeft() + QPoint(40, 0), QSize(300, 200)));
        const int estimatedTop = box.geometry().top() - area.top();
        box.show();
        QCoreApplication::processEvents();
        const QMargins real = box.windowHandle()->frameMargins();
        if (real.isNull())
            GTEST_SKIP() << "the platform frames no window";
        EXPECT_NE(estimatedTop, real.top()) << byCorner;   // the estimate was not the frame
        EXPECT_EQ(box.geometry().top(), area.top() + real.top()) << byCorner;
        EXPECT_EQ(box.geometry().left(), area.left() + 40 + (byCorner ? real.left() : 0)) << byCorner;
    }
}

}  // namespace
