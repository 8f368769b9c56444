// Drives a modal dialog as a user does while it runs: `start` opens it (a
// key, a click, a call), `drive` acts on it once it is the active modal
// window, and a dialog that drive left open is cancelled so that the test
// goes on. The window that was active before is active again afterwards, as
// the window manager makes it. The test fails when no such dialog was shown.
// Dialog is the class looked for (any QDialog when not named).
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <functional>
#include <type_traits>

namespace qeltest {

template <class Dialog = QDialog>
void whileShown(const std::function<void()>& start,
                const std::type_identity_t<std::function<void(Dialog&)>>& drive)
{
    QWidget* const before = QApplication::activeWindow();
    bool driven = false;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || driven)
            return;
        driven = true;
        poll.stop();
        // The window system makes a shown modal dialog the active window
        // (the offscreen platform leaves that to the program).
        if (QApplication::activeWindow() != d)
            QApplication::setActiveWindow(d);
        drive(*d);
        if (d->isVisible())
            d->reject();
    });
    poll.start();
    start();
    poll.stop();
    if (before && !QApplication::activeWindow())
        QApplication::setActiveWindow(before);
    EXPECT_TRUE(driven) << "the dialog was not shown";
}

}  // namespace qeltest
