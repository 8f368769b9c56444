// Answers the memo editor that opens next, as a user does: notes its title
// and where its frame's corner stands, types the text over the old one and
// presses OK (the grid's and the header's tests use it).
#pragma once

#include "shared/memoeditor.h"
#include "shared/screenplace.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace gridtest {

struct MemoSeen {
    QString title;
    QPoint frameCorner;
};

inline void answerMemoEditor(const QString& typed, MemoSeen& seen)
{
    QTimer::singleShot(0, [typed, &seen] {
        auto* editor = qobject_cast<qel::MemoEditor*>(QApplication::activeModalWidget());
        if (!editor) {
            ADD_FAILURE() << "no memo editor";
            return;
        }
        seen.title = editor->windowTitle();
        const QMargins frame = qel::screenplace::frameMargins(editor);
        seen.frameCorner = editor->geometry().topLeft() - QPoint(frame.left(), frame.top());
        editor->memo()->selectAll();
        QTest::keyClicks(editor->memo(), typed);
        editor->okButton()->click();
    });
}

}  // namespace gridtest
