// The memo editor: its stored place kept on the screen with the title bar,
// above its minimum size; placed over the cell it edits; locking, fonts and
// keys.
#include "shared/memoeditor.h"

#include "shared/screenplace.h"
#include "shared/settings.h"
#include "shared/uistrings.h"
#include "support/font_check.h"
#include "support/look.h"

#include <gtest/gtest.h>

#include <QtCore/QHash>
#include <QtTest/QTest>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

namespace {

using namespace qel;

TEST(MemoEditor, APlaceStaysOnTheScreenAndAboveTheMinimum)
{
    const QSize screen(19200, 12000);
    EXPECT_EQ(fitMemoPlace(QRect(100, 100, 1000, 500), screen), QRect(100, 100, MemoMinWidthTwips, MemoMinHeightTwips));
    EXPECT_EQ(fitMemoPlace(QRect(500, 0, 30000, 2000), screen), QRect(0, 0, 19200, 2000));
    EXPECT_EQ(fitMemoPlace(QRect(18000, 11000, 4000, 3000), screen), QRect(15200, 9000, 4000, 3000));
}

TEST(MemoEditor, ALockedEditorShowsTheTextAndRefusesChanges)
{
    MemoEditor editor;
    editor.setText(QStringLiteral("line 1\nline 2"));
    editor.setLocked(true);
    EXPECT_TRUE(editor.memo()->isReadOnly());
    EXPECT_FALSE(editor.okButton()->isEnabled());
    editor.accept();   // OK cannot be taken while locked
    EXPECT_TRUE(editor.Canceled());
    editor.reject();
    EXPECT_TRUE(editor.Canceled());
    EXPECT_EQ(editor.Text(), QStringLiteral("line 1\nline 2"));
}

TEST(MemoEditor, EscAndCtrlF4CancelOkTakesTheText)
{
    for (int key : {int(Qt::Key_Escape), int(Qt::Key_F4)}) {
        MemoEditor editor;
        editor.show();
        editor.setText(QStringLiteral("x"));
        QTest::keyClick(editor.memo(), Qt::Key(key), key == Qt::Key_F4 ? Qt::ControlModifier : Qt::NoModifier);
        EXPECT_TRUE(editor.Canceled());
        EXPECT_FALSE(editor.isVisible());
    }
    MemoEditor editor;
    editor.show();
    QTest::keyClicks(editor.memo(), QStringLiteral("abc"));
    QTest::keyClick(editor.memo(), Qt::Key_Return);   // a new line, not OK
    EXPECT_TRUE(editor.isVisible());
    editor.okButton()->click();
    EXPECT_FALSE(editor.Canceled());
    EXPECT_EQ(editor.Text(), QStringLiteral("abc\n"));
}

TEST(MemoEditor, FixedFontIsFixedPitch)
{
    MemoEditor editor;
    QFont small = editor.font();
    small.setPointSize(8);
    editor.setFont(small);
    editor.setFixedFont(true);
    EXPECT_TRUE(qeltest::isMonospaced(editor.memo()->font()));
    EXPECT_EQ(editor.memo()->font().pointSize(), 9);   // never below 9 points
    // A larger font of the program: the memo's text grows with it, in either kind.
    QFont large = editor.font();
    large.setPointSize(12);
    editor.setFont(large);
    for (const bool fixed : {true, false}) {
        editor.setFixedFont(fixed);
        EXPECT_EQ(editor.memo()->font().pointSize(), 12) << fixed;
        EXPECT_EQ(qeltest::isMonospaced(editor.memo()->font()), fixed);
    }
}

TEST(MemoEditor, ReopensWhereTheUserLeftIt)
{
    {
        MemoEditor editor;
        editor.setGeometry(40, 30, 400, 260);
        editor.reject();
    }
    MemoEditor again;
    EXPECT_EQ(again.geometry().size(), QSize(400, 260));
}

// Saved at the screen's corner (the client area at 0,0 would put the title
// bar above the screen): the editor opens with its whole frame on the
// screen. Placed over a cell: its frame's corner at the cell's, as far as
// the screen allows.
TEST(MemoEditor, OpensWithItsTitleBarOnTheScreenAndOverTheCell)
{
    QELSettings& s = QELSettings::instance();
    s.setValue(QStringLiteral("MELeft"), Variant(0.0));
    s.setValue(QStringLiteral("METop"), Variant(0.0));
    const QRect area = screenplace::availableAt(QPoint(0, 0));
    ASSERT_FALSE(area.isEmpty());
    MemoEditor editor;
    const QMargins frame = screenplace::frameMargins(&editor);
    const QRect framed = editor.geometry().marginsAdded(frame);
    EXPECT_TRUE(area.contains(framed));
    EXPECT_GE(editor.geometry().top() - area.top(), frame.top());

    const QRect cell(area.left() + 120, area.top() + 150, 90, 20);
    editor.placeOver(cell);
    EXPECT_EQ(editor.geometry().topLeft() - QPoint(frame.left(), frame.top()), cell.topLeft());
    // A cell near the screen's corner: the editor moves in, whole.
    editor.placeOver(QRect(area.right() - 30, area.bottom() - 10, 90, 20));
    EXPECT_TRUE(area.contains(editor.geometry().marginsAdded(frame)));
}

// The editor in every language and at the larger font, titled as the
// description of a field.
class MemoEditorLook : public qeltest::look::LookTest {};

TEST_P(MemoEditorLook, TheEditorOfAFieldsDescription)
{
    // A field's caption as a layout gives it in the language.
    const QHash<int, QString> comments{{lang::English, QStringLiteral("Comments")},
                                       {lang::Estonian, QStringLiteral("Kommentaarid")},
                                       {lang::Latvian, QStringLiteral("Komentāri")},
                                       {lang::Finnish, QStringLiteral("Kommentit")}};
    MemoEditor editor;
    editor.setWindowTitle(UIStrings::GetUIString(842) + comments.value(UIStrings::UILanguage()));
    editor.setText(QStringLiteral("Line one\nLine two"));
    look(&editor, "memo-editor");
}
QEL_LOOK_TEST_SUITE(MemoEditorLook);

}  // namespace
