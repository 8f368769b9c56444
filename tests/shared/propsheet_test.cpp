// The property grid: each editor kind driven as a user drives it (a double
// click on the value, keys into the editor), the stored texts and what the
// sheet shows; refused edits, read-only rows and sheets, defaults, and the
// categories whose lists load when they are first opened.
#include "shared/datetyping.h"
#include "shared/keys.h"
#include "shared/propsheet.h"

#include "support/qstring_print.h"

#include <QtGui/QAction>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QKeySequenceEdit>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

using namespace qel;

namespace {

// Shows a real, active sheet with a fixed date pattern and fixed Yes and No texts, so that the
// displayed values do not depend on the machine's regional settings. The tests reach the cells by
// key and act through mouse and keyboard events.
class PropSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The date pattern is shared by the whole program, so the old one is kept and put back in
        // TearDown for the tests that follow.
        before = DatePattern::current();
        DatePattern::setCurrent(*DatePattern::fromRegionalText(QStringLiteral("31.12.1899")));
        sheet.resize(420, 300);
        sheet.setYesNoTexts(QStringLiteral("Yes"), QStringLiteral("No"));
        sheet.show();
        QApplication::setActiveWindow(&sheet);
        // openEditor finds the editor through the keyboard focus, which needs an active window. A
        // failure here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    }
    void TearDown() override { DatePattern::setCurrent(before); }

    // Column 0 holds the caption and column 1 the value. The point is in viewport coordinates,
    // which is why the clicks go to the viewport and not to the sheet.
    QPoint centre(const QString& key, int column = 1)
    {
        return sheet.visualRect(sheet.indexOf(key, column)).center();
    }
    // The value cell double-clicked: the editor that opened (with the focus).
    QWidget* openEditor(const QString& key)
    {
        // A plain click comes first, as with a real mouse, so the double click lands on a row that
        // is already current.
        QTest::mouseClick(sheet.viewport(), Qt::LeftButton, {}, centre(key));
        QTest::mouseDClick(sheet.viewport(), Qt::LeftButton, {}, centre(key));
        QApplication::processEvents();
        // A null result means that no editor opened; the read-only tests rely on this.
        return sheet.editing() ? QApplication::focusWidget() : nullptr;
    }
    QString shown(const QString& key) { return sheet.indexOf(key).data(Qt::DisplayRole).toString(); }

    DatePattern before;
    PropSheet sheet;
};

// What a user does in the editor.
enum class Act { Type, Down, Up, Chord, Clear };

TEST_F(PropSheetTest, EachEditorKindStoresWhatTheUserEnters)
{
    struct Case {
        const char* name;
        int kind;
        const char* start;
        Act act;
        const char* keys;                 // Type: the text typed, then Return
        Qt::Key key = Qt::Key_unknown;    // Chord: the key with modifiers
        Qt::KeyboardModifiers mods = {};
        const char* stored = "";
        const char* display = "";
        const char* editorClass = "";
    };
    // Stored and displayed texts differ by kind. Colours are stored as a number with red in the
    // lowest byte: #ff0000 becomes 255, and &HEEE8F7 is 15657207, shown byte-reversed as #f7e8ee.
    // Hot keys are stored as key code and modifier sum, with 2 for Ctrl and 4 for Alt; Ctrl+Shift
    // gives 3, so S with both is 83,3. Dates are stored year first, whatever pattern shows them.
    const Case cases[] = {
        {"text", propkind::Text, "old", Act::Type, "new text", {}, {}, "new text", "new text", "QLineEdit"},
        {"yes", propkind::YesNo, "False", Act::Up, "", {}, {}, "True", "Yes", "QComboBox"},
        {"no", propkind::YesNo, "True", Act::Down, "", {}, {}, "False", "No", "QComboBox"},
        {"date", propkind::Date, "", Act::Type, "31122024", {}, {}, "2024-12-31", "31.12.2024", "QLineEdit"},
        {"date-cleared", propkind::Date, "2020-01-02", Act::Clear, "", {}, {}, "", "", "QLineEdit"},
        {"list", propkind::List, "0", Act::Down, "", {}, {}, "1", "One", "QComboBox"},
        {"list-typed", propkind::List, "0", Act::Type, "free", {}, {}, "free", "free", "QComboBox"},
        {"colour", propkind::Colour, "65535", Act::Type, "#ff0000", {}, {}, "255", "#ff0000", "QLineEdit"},
        {"colour-number", propkind::Colour, "", Act::Type, "&HEEE8F7", {}, {}, "15657207", "#f7e8ee", "QLineEdit"},
        {"hotkey", propkind::HotKey, "", Act::Chord, "", Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, "83,3",
         "Ctrl+Shift+S", "QKeySequenceEdit"},
        {"hotkey-f5", propkind::HotKey, "83,2", Act::Chord, "", Qt::Key_F5, Qt::AltModifier, "116,4", "Alt+F5",
         "QKeySequenceEdit"},
        {"hotkey-cleared", propkind::HotKey, "83,2", Act::Chord, "", Qt::Key_Backspace, {}, "", "",
         "QKeySequenceEdit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One sheet serves all cases, so the row of the case before is removed first.
        sheet.clear();
        PropItem& item = sheet.addTopLevel(QString::fromLatin1(c.name), QStringLiteral("Caption"), c.kind);
        item.value = QString::fromLatin1(c.start);
        // The last argument false lets the user type a text that is not in the list; the
        // list-typed case stores such a text as it stands.
        if (c.kind == propkind::List)
            sheet.setChoices(item.key, {QString(), QStringLiteral("One"), QStringLiteral("Two")},
                             {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}, false);
        // Created after the row is set up, so it counts the signals of the edit alone.
        QSignalSpy changed(&sheet, &PropSheet::propertyChanged);
        QWidget* editor = openEditor(item.key);
        ASSERT_NE(editor, nullptr);
        // The focus may sit in a part of the editor (an editable list's line).
        QWidget* owner = editor;
        // Climbs from the focused widget to the editor class the case expects; running out of
        // parents means that the wrong editor opened.
        while (owner && !owner->inherits(c.editorClass))
            owner = owner->parentWidget();
        ASSERT_NE(owner, nullptr) << editor->metaObject()->className();
        switch (c.act) {
        case Act::Type:
            // Selects the start value so that the typed text replaces it instead of being added to
            // it.
            if (auto* line = qobject_cast<QLineEdit*>(editor))
                line->selectAll();
            QTest::keyClicks(editor, QString::fromUtf8(c.keys));
            QTest::keyClick(editor, Qt::Key_Return);
            break;
        case Act::Clear:
            qobject_cast<QLineEdit*>(editor)->clear();
            QTest::keyClick(editor, Qt::Key_Return);
            break;
        case Act::Down:
        case Act::Up:
            QTest::keyClick(editor, c.act == Act::Down ? Qt::Key_Down : Qt::Key_Up);
            // A list may already have closed on the arrow key. Return is sent to an editor that is
            // still open, since otherwise it would reach whatever has the focus by then.
            if (sheet.editing())
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            break;
        case Act::Chord:
            // Goes to the key sequence editor itself, not to the part inside it that may hold the
            // focus.
            QTest::keyClick(owner, c.key, c.mods);
            break;
        }
        QApplication::processEvents();
        EXPECT_FALSE(sheet.editing());
        EXPECT_EQ(sheet.find(item.key)->value, QString::fromUtf8(c.stored));
        EXPECT_EQ(shown(item.key), QString::fromUtf8(c.display));
        // Holds for the cleared cases too: emptying a value is a change like the others and is
        // signalled once.
        EXPECT_TRUE(sheet.find(item.key)->changed);
        EXPECT_EQ(changed.count(), 1);
    }
}

TEST_F(PropSheetTest, HotKeyEditorWaitsForTheKeyAfterAModifier)
{
    sheet.addTopLevel(QStringLiteral("k"), QStringLiteral("Key"), propkind::HotKey);
    QWidget* editor = openEditor(QStringLiteral("k"));
    ASSERT_NE(editor, nullptr);
    while (editor && !qobject_cast<QKeySequenceEdit*>(editor))
        editor = editor->parentWidget();
    ASSERT_NE(editor, nullptr);
    // Pressed and not released, as when a user holds Ctrl down while looking for the second key.
    // An editor that closed on this press could not record a combination.
    QTest::keyPress(editor, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(sheet.editing());   // Ctrl alone is no key
    QTest::keyClick(editor, Qt::Key_P, Qt::ControlModifier);
    // 80 is the key code of P and 2 stands for Ctrl.
    EXPECT_EQ(sheet.find(QStringLiteral("k"))->value, QStringLiteral("80,2"));
}

TEST_F(PropSheetTest, ARefusedEditLeavesTheValue)
{
    sheet.addTopLevel(QStringLiteral("t"), QStringLiteral("Text"), propkind::Text).value = QStringLiteral("kept");
    QString asked;
    // The check gets the row and the new text while the old value is still in place; returning
    // false drops the edit.
    sheet.setChangeCheck([&](const PropItem& item, const QString& value) {
        asked = item.key + QLatin1Char('=') + value;
        return false;
    });
    QSignalSpy changed(&sheet, &PropSheet::propertyChanged);
    QWidget* editor = openEditor(QStringLiteral("t"));
    ASSERT_NE(editor, nullptr);
    // Nothing is selected here by hand. The check still has to see other and not keptother, so the
    // editor must open with its text selected.
    QTest::keyClicks(editor, QStringLiteral("other"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();   // the editor commits on the next turn of the loop
    EXPECT_EQ(asked, QStringLiteral("t=other"));
    EXPECT_EQ(sheet.find(QStringLiteral("t"))->value, QStringLiteral("kept"));
    // A refused edit leaves no mark: the row is not flagged as changed, the cell shows the old
    // text, and no signal goes out.
    EXPECT_FALSE(sheet.find(QStringLiteral("t"))->changed);
    EXPECT_EQ(shown(QStringLiteral("t")), QStringLiteral("kept"));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(PropSheetTest, ReadOnlyRowsAndSheetsOpenNoEditor)
{
    sheet.addTopLevel(QStringLiteral("row"), QStringLiteral("Row"), propkind::Text).value = QStringLiteral("a");
    sheet.addTopLevel(QStringLiteral("free"), QStringLiteral("Free"), propkind::YesNo).value = QStringLiteral("True");
    sheet.setRowReadOnly(QStringLiteral("row"), true, QStringLiteral("Set for the whole database"));
    EXPECT_EQ(openEditor(QStringLiteral("row")), nullptr);
    // Delete would put a row back to its default without an editor, so a read-only row has to
    // refuse it separately.
    QTest::keyClick(sheet.viewport(), Qt::Key_Delete);
    EXPECT_EQ(sheet.find(QStringLiteral("row"))->value, QStringLiteral("a"));
    // The reason given with the lock is shown to the user as the caption cell's tooltip.
    EXPECT_TRUE(sheet.indexOf(QStringLiteral("row"), 0).data(Qt::ToolTipRole).toString().contains(
        QStringLiteral("Set for the whole database")));
    // Changes made by code are refused as well, and false tells the caller so.
    EXPECT_FALSE(sheet.change(QStringLiteral("row"), QStringLiteral("b")));

    sheet.setSheetReadOnly(true);
    // This row is not locked itself; the sheet's own lock is enough to keep its editor shut.
    EXPECT_EQ(openEditor(QStringLiteral("free")), nullptr);
    EXPECT_FALSE(sheet.change(QStringLiteral("free"), QStringLiteral("False")));
    EXPECT_EQ(sheet.find(QStringLiteral("free"))->value, QStringLiteral("True"));
    sheet.setSheetReadOnly(false);
    // Lifting the sheet's lock makes the row editable again without touching the row.
    EXPECT_NE(openEditor(QStringLiteral("free")), nullptr);
}

TEST_F(PropSheetTest, AnEmptyValueShowsTheDefaultAndDeleteGoesBackToIt)
{
    PropItem& item = sheet.addTopLevel(QStringLiteral("b"), QStringLiteral("Bool"), propkind::YesNo);
    // The value stays empty. The default is what gets displayed for it, and italics tell the user
    // that nothing has been set.
    item.defaultValue = QStringLiteral("True");
    EXPECT_EQ(shown(QStringLiteral("b")), QStringLiteral("Yes"));
    EXPECT_TRUE(sheet.indexOf(QStringLiteral("b")).data(Qt::FontRole).value<QFont>().italic());
    // False set by hand is a value of its own, distinct from an empty one, so the italics go.
    ASSERT_TRUE(sheet.change(QStringLiteral("b"), QStringLiteral("False")));
    EXPECT_EQ(shown(QStringLiteral("b")), QStringLiteral("No"));
    EXPECT_FALSE(sheet.indexOf(QStringLiteral("b")).data(Qt::FontRole).value<QFont>().italic());
    // A click on the caption makes the row current without opening an editor, so Delete acts on
    // the row and not on text inside an editor.
    QTest::mouseClick(sheet.viewport(), Qt::LeftButton, {}, centre(QStringLiteral("b"), 0));
    QTest::keyClick(sheet.viewport(), Qt::Key_Delete);
    // Delete empties the value and does not copy the default into it; the Yes seen below comes
    // from the default again.
    EXPECT_EQ(sheet.find(QStringLiteral("b"))->value, QString());
    EXPECT_EQ(shown(QStringLiteral("b")), QStringLiteral("Yes"));
}

TEST_F(PropSheetTest, ACategoryLoadsItsListsWhenFirstOpened)
{
    // Rows added after a category belong to it until the next category is added, so _1 and _2 go
    // to Docs and _3 to Other.
    sheet.addCategory(QStringLiteral("Docs"), QStringLiteral("Documents"));
    sheet.add(QStringLiteral("_1"), QStringLiteral("Store"), propkind::List).value = QStringLiteral("2");
    sheet.add(QStringLiteral("_2"), QStringLiteral("Order"), propkind::Text);
    sheet.addCategory(QStringLiteral("Other"), QStringLiteral("Other"));
    sheet.add(QStringLiteral("_3"), QStringLiteral("Flag"), propkind::YesNo);
    QStringList opened;
    // Called when a category is about to show its rows. Filling the lists here puts off the cost
    // of loading them until somebody looks.
    sheet.setCategoryOpening([&](PropItem& category) {
        opened << category.key;
        for (const auto& child : category.children)
            if (child->kind == propkind::List)
                sheet.setChoices(child->key, {QStringLiteral("Main"), QStringLiteral("Side")},
                                 {QStringLiteral("1"), QStringLiteral("2")}, true);
    });
    std::vector<QString> keys;
    for (const PropItem* p : sheet.properties())
        keys.push_back(p->key);
    // The categories themselves are left out, and rows in closed categories are included, in the
    // order they were added.
    EXPECT_EQ(keys, (std::vector<QString>{QStringLiteral("_1"), QStringLiteral("_2"), QStringLiteral("_3")}));
    EXPECT_FALSE(sheet.isExpandedKey(QStringLiteral("Docs")));

    QTest::mouseClick(sheet.viewport(), Qt::LeftButton, {}, centre(QStringLiteral("Docs"), 0));
    EXPECT_TRUE(sheet.isExpandedKey(QStringLiteral("Docs")));
    EXPECT_EQ(opened, QStringList{QStringLiteral("Docs")});
    // The stored value 2 was there from the start; its caption Side became known when opening the
    // category loaded the list.
    EXPECT_EQ(shown(QStringLiteral("_1")), QStringLiteral("Side"));
    QTest::mouseClick(sheet.viewport(), Qt::LeftButton, {}, centre(QStringLiteral("Docs"), 0));
    EXPECT_FALSE(sheet.isExpandedKey(QStringLiteral("Docs")));
    // Closed and opened again: the category expands, but the lists are not loaded a second time.
    QTest::mouseClick(sheet.viewport(), Qt::LeftButton, {}, centre(QStringLiteral("Docs"), 0));
    EXPECT_EQ(opened, QStringList{QStringLiteral("Docs")});   // opened once

    // A list-only choice: the list offers the captions, a click on one stores its value.
    QWidget* editor = openEditor(QStringLiteral("_1"));
    auto* box = qobject_cast<QComboBox*>(editor);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isEditable());
    EXPECT_EQ(box->currentText(), QStringLiteral("Side"));
    // Up moves from Side to Main, whose value 1 is then stored in place of 2.
    QTest::keyClick(box, Qt::Key_Up);
    if (sheet.editing())
        QTest::keyClick(box, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(sheet.find(QStringLiteral("_1"))->value, QStringLiteral("1"));

    // Opening by code runs the same loading step as a click, and Other had not been opened before.
    sheet.setExpandedKey(QStringLiteral("Other"), true);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("Docs"), QStringLiteral("Other")}));
}

TEST_F(PropSheetTest, TheColourButtonTakesTheChoosersColour)
{
    sheet.addTopLevel(QStringLiteral("c"), QStringLiteral("Colour"), propkind::Colour).value = QStringLiteral("65535");
    QColor offered;
    // Stands in for the colour dialog, which would otherwise wait for a user. It notes the colour
    // it was offered and answers with a fixed one.
    sheet.setColourChooser([&](const QColor& initial, QWidget*) -> std::optional<QColor> {
        offered = initial;
        return QColor(0x10, 0x20, 0x30);
    });
    QWidget* editor = openEditor(QStringLiteral("c"));
    ASSERT_NE(editor, nullptr);
    // The button is an action inside the line editor, found by its object name, so that name must
    // stay as it is.
    auto* choose = editor->findChild<QAction*>(QStringLiteral("chooseColour"));
    ASSERT_NE(choose, nullptr);
    choose->trigger();
    QApplication::processEvents();
    EXPECT_EQ(offered, QColor(0xff, 0xff, 0x00));   // 65535: red and green
    // Red 0x10, green 0x20 and blue 0x30 are stored with blue on top: 0x302010. The choice is
    // stored without a Return key.
    EXPECT_EQ(sheet.find(QStringLiteral("c"))->value, QString::number(0x302010));
    EXPECT_EQ(shown(QStringLiteral("c")), QStringLiteral("#102030"));
}

TEST(PropValues, TextsOfTruthColoursAndHotKeys)
{
    // Numbers and words both count as truth values, and letter case does not matter. A text that
    // is neither gives no value at all, which callers must keep apart from false.
    EXPECT_EQ(propvalue::truth(QStringLiteral("-1")), true);
    EXPECT_EQ(propvalue::truth(QStringLiteral("false")), false);
    EXPECT_EQ(propvalue::truth(QStringLiteral("maybe")), std::nullopt);
    // The two notations order their bytes differently: #0000FF is pure blue and lands in the top
    // byte, while an &H number is taken as the stored number itself.
    EXPECT_EQ(propvalue::colour(QStringLiteral("#0000FF")), 0xFF0000u);
    EXPECT_EQ(propvalue::colour(QStringLiteral("&HFFFF")), 65535u);
    EXPECT_EQ(propvalue::colour(QStringLiteral("-5")), std::nullopt);
    EXPECT_EQ(propvalue::colour(QStringLiteral("red")), std::nullopt);
    EXPECT_EQ(propvalue::hotKeyOf(QStringLiteral("83,3")), std::make_pair(int16_t(83), int16_t(3)));
    // Both parts are required and both must be numbers; half a hot key is treated as none.
    EXPECT_EQ(propvalue::hotKeyOf(QStringLiteral("83")), std::nullopt);
    EXPECT_EQ(propvalue::hotKeyOf(QStringLiteral("x,1")), std::nullopt);
    // Without a key the modifier alone means nothing, so the text is empty and not 0,2.
    EXPECT_EQ(propvalue::hotKey(0, 2), QString());
}

}  // namespace
