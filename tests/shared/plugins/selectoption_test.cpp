// The option chooser: which entry is chosen, what OK, Cancel, a double-click
// and the close box leave, and its look in the four languages.
#include "support/look.h"
#include "support/qstring_print.h"

#include "shared/selectoption.h"
#include "shared/uistrings.h"

#include <QtTest/QTest>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using namespace qel;

// The dialog is never shown here: the selection is already settled while entries are added.
// AddItem returns the position of the new entry, counted from 0.
TEST(SelectOption, WhichEntryIsChosen)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, bool>> entries;
        const char* chosen;
    };
    // The first entry is chosen until a flagged one arrives, and each further flag moves the
    // choice: flags on "a" and "c" end on "c".
    const Case cases[] = {
        {"first without flag", {{"a", false}, {"b", false}}, "a"},
        {"later flag takes over", {{"a", false}, {"b", true}, {"c", false}}, "b"},
        {"two flags: the last", {{"a", true}, {"b", false}, {"c", true}}, "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmSelectOption d;
        int index = 0;
        for (const auto& [text, selected] : c.entries)
            EXPECT_EQ(d.AddItem(QString::fromLatin1(text), selected), index++);
        EXPECT_EQ(d.SelectedItem(), QString::fromLatin1(c.chosen));
        EXPECT_FALSE(d.Result());
    }
}

// Entry "b" is preselected and the double-click goes to "c", so the selected text tells whether
// the click moved the choice. Cancel and the close box leave "b" selected; only Result() tells
// them from OK.
TEST(SelectOption, ClosingWays)
{
    enum class Way { Ok, Cancel, DoubleClick, CloseBox, OkNothingChosen };
    struct Case {
        Way way;
        bool result;
        const char* selected;
    };
    const Case cases[] = {
        {Way::Ok, true, "b"},
        {Way::Cancel, false, "b"},
        {Way::DoubleClick, true, "c"},
        {Way::CloseBox, false, "b"},
        {Way::OkNothingChosen, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.way));
        frmSelectOption d;
        d.AddItem(QStringLiteral("a"));
        d.AddItem(QStringLiteral("b"), true);
        d.AddItem(QStringLiteral("c"));
        d.show();
        // The clicks are aimed at positions in the window, so it has to be on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        switch (c.way) {
        case Way::Ok: QTest::mouseClick(d.okButton(), Qt::LeftButton); break;
        case Way::Cancel: QTest::mouseClick(d.cancelButton(), Qt::LeftButton); break;
        case Way::DoubleClick: {
            QListWidget* list = d.optionList();
            const QRect r = list->visualItemRect(list->item(2));
            // A real double-click begins with a plain click, so one is sent first. Both go to the
            // viewport, because visualItemRect() gives viewport coordinates.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
            break;
        }
        case Way::CloseBox: d.close(); break;
        case Way::OkNothingChosen:
            // Qt keeps the selection and the current item apart, so both are cleared. OK is still
            // accepted then, with an empty text as the choice.
            d.optionList()->clearSelection();
            d.optionList()->setCurrentItem(nullptr);
            QTest::mouseClick(d.okButton(), Qt::LeftButton);
            break;
        }
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.Result(), c.result);
        EXPECT_EQ(d.SelectedItem(), QString::fromLatin1(c.selected));
    }
}

// Showing the dialog again does not reset the result, and the close box does not set it to false.
// A caller that reuses one dialog therefore still reads the earlier OK.
TEST(SelectOption, CloseBoxKeepsAnEarlierOk)
{
    frmSelectOption d;
    d.AddItem(QStringLiteral("a"));
    d.show();
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    d.show();
    d.close();
    EXPECT_TRUE(d.Result());
}

class SelectOptionLook : public qeltest::look::LookTest {};

TEST_P(SelectOptionLook, TheChooser)
{
    frmSelectOption d;
    d.setWindowTitle(UIStrings::GetUIString(659));
    d.AddItem(QStringLiteral("Navigator folders and shortcuts (.qeldata)"));
    // Flagged, so that the picture shows the highlight on an entry other than the default first
    // one.
    d.AddItem(QStringLiteral("Navigator folders and shortcuts (CSV)"), true);
    look(&d, QStringLiteral("select-option"));
}
QEL_LOOK_TEST_SUITE(SelectOptionLook);
