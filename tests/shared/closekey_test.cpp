// Ctrl+F4 on a dialog: typed where the focus is, it closes the dialog as
// the dialog wants (reject or its own close) unless the focused widget
// takes the key itself; other keys reach the dialog as before.
#include "shared/closekey.h"

#include <gtest/gtest.h>

#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using namespace qel;

// A dialog that notes the keys its keyPressEvent sees.
class NotingDialog : public QDialog {
public:
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        keys.push_back(event->key());
        QDialog::keyPressEvent(event);
    }
};

// A box that takes Ctrl+F4 for itself.
class KeyTakingBox : public QLineEdit {
protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_F4)
            event->accept();
        else
            QLineEdit::keyPressEvent(event);
    }
};

TEST(CloseKey, CtrlF4ClosesTheDialogAsItWants)
{
    struct Case {
        const char* what;
        bool ownClose;        // installed with a close of its own
        bool boxTakesKey;     // the focused box takes F4 itself
        Qt::KeyboardModifiers modifiers;
        bool rejected;
        int ownCloses;
        bool dialogSawF4;
    };
    const std::vector<Case> cases = {
        {"Ctrl+F4 rejects", false, false, Qt::ControlModifier, true, 0, false},
        {"Ctrl+Shift+F4 rejects", false, false, Qt::ControlModifier | Qt::ShiftModifier, true, 0, false},
        {"the dialog's own close", true, false, Qt::ControlModifier, false, 1, false},
        {"F4 alone reaches the dialog", false, false, Qt::NoModifier, false, 0, true},
        {"a box that takes the key keeps it", true, true, Qt::ControlModifier, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NotingDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        QLineEdit* box = c.boxTakesKey ? new KeyTakingBox : new QLineEdit;
        layout->addWidget(box);
        int ownCloses = 0;
        if (c.ownClose)
            installCloseKey(&dialog, [&ownCloses] { ++ownCloses; });
        else
            installCloseKey(&dialog);
        dialog.show();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_F4, c.modifiers);
        EXPECT_EQ(dialog.result() == QDialog::Rejected && !dialog.isVisible(), c.rejected);
        EXPECT_EQ(ownCloses, c.ownCloses);
        EXPECT_EQ(std::find(dialog.keys.begin(), dialog.keys.end(), int(Qt::Key_F4)) != dialog.keys.end(),
                  c.dialogSawF4);
        // Other keys still reach the dialog's keyPressEvent, and Esc still rejects.
        if (dialog.isVisible()) {
            QTest::keyClick(box, Qt::Key_Escape);
            EXPECT_FALSE(dialog.isVisible());
        }
    }
}

}  // namespace
