// Answers the modal window that opens next, as a user would: the answer
// runs once the window's own event loop runs. A modal window of another kind
// fails the test and is closed, so that no test waits for a window nobody
// answers.
#pragma once

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <gtest/gtest.h>

#include <functional>

namespace qeltest {

template <class Window>
void answerModal(std::function<void(Window&)> answer)
{
    QTimer::singleShot(0, [answer] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* window = qobject_cast<Window*>(modal);
        if (!window) {
            ADD_FAILURE() << "the modal window expected did not open";
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            return;
        }
        answer(*window);
    });
}

}  // namespace qeltest
