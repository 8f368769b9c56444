// The field editor with a drop-down button and its pop-up chooser: the
// button as a user presses it, each pop-up mode over real records (memo
// editor, quick find through the installed dialog, the field-path picker),
// and ISeek's search by typed text.
#include "../grid/grid_fixture.h"
#include "modal_answer.h"

#include "client/grid/quickfind.h"
#include "client/header/uniedit.h"
#include "client/header/unipopup.h"
#include "shared/memoeditor.h"
#include "support/qstring_print.h"

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

namespace headertest {
namespace {

using namespace qel;
using namespace qel::header;

// The memo editor that opens next: its text replaced by `typed`, then OK.
void typeIntoMemo(const QString& typed, QString* shown = nullptr)
{
    // The handler is prepared ahead of the action that opens the editor, so it runs after this
    // function has returned. That is why both arguments are captured by value, and why the string
    // `shown` points to must still exist when the editor opens.
    qeltest::answerModal<MemoEditor>([typed, shown](MemoEditor& editor) {
        // Read before the typing below overwrites it, so the caller sees the text the editor was
        // opened with.
        if (shown)
            *shown = editor.Text();
        editor.memo()->selectAll();
        QTest::keyClicks(editor.memo(), typed);
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
    });
}

// Counts a modal window that opens while the events now posted run, and closes it.
struct ModalWatch {
    int opened = 0;
    void arm()
    {
        // A zero timer fires when an event loop next runs: in the nested loop of a dialog that has
        // opened, or else in the test's own processEvents. The lambda holds `this`, so the watch
        // must outlive that moment, and one arm() looks once.
        QTimer::singleShot(0, [this] {
            // With no modal window the cast receives null and gives null, so nothing is counted.
            // Rejecting the dialog ends its loop; left open, it would hold up the test.
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++opened;
                dialog->reject();
            }
        });
    }
};

class UniEditTest : public gridtest::GridTest {
protected:
    // GoogleTest builds a new fixture for each test, so each starts with its own editor in memo
    // mode. The text "before" is the value to compare with when nothing should have changed.
    void SetUp() override
    {
        GridTest::SetUp();
        edit.resize(220, edit.sizeHint().height());
        edit.setPopMode(popmode::Memo);
        edit.setText(QStringLiteral("before"));
        edit.show();
    }
    // Both points are worked out from the button's rectangle at each call, in the editor's own
    // coordinates, as QTest expects for events sent to `edit`.
    QPoint onButton() const { return edit.buttonRect().center(); }
    QPoint offButton() const { return QPoint(edit.buttonRect().left() - 40, edit.height() / 2); }

    UniEdit edit;
};

struct MousePath {
    const char* what;
    bool offBeforeRelease;   // the pointer leaves the button while held
    bool backOnButton;       // and comes back before the release
    bool opens;
};

// While the button is held, hot follows the pointer; the release clears both hot and pressed,
// whether or not the chooser opened. What decides about opening is where the pointer is at the
// release, not whether it ever left.
TEST_F(UniEditTest, TheButtonOpensTheChooserOnlyWhenReleasedOverIt)
{
    const MousePath paths[] = {
        {"pressed and released on the button", false, false, true},
        {"moved off before the release", true, false, false},
        {"moved off and back", true, true, true},
    };
    for (const MousePath& m : paths) {
        // An earlier row may have left "after" in the editor, which would spoil the comparison at
        // the end of this one.
        edit.setText(QStringLiteral("before"));
        ModalWatch watch;
        // The answer or the watch must be in place before the mouse events, because a modal editor
        // opened by the release blocks until something closes it.
        if (m.opens)
            typeIntoMemo(QStringLiteral("after"));
        else
            watch.arm();
        QTest::mousePress(&edit, Qt::LeftButton, {}, onButton());
        EXPECT_TRUE(edit.buttonPressed()) << m.what;
        EXPECT_TRUE(edit.buttonHot()) << m.what;
        if (m.offBeforeRelease) {
            QTest::mouseMove(&edit, offButton());
            EXPECT_FALSE(edit.buttonHot()) << m.what;
        }
        if (m.backOnButton) {
            QTest::mouseMove(&edit, onButton());
            EXPECT_TRUE(edit.buttonHot()) << m.what;
        }
        // The condition groups as (back || !off). Row one gives false || true and releases on the
        // button, row two gives false || false and releases off it, row three gives true through
        // backOnButton.
        QTest::mouseRelease(&edit, Qt::LeftButton, {}, m.backOnButton || !m.offBeforeRelease ? onButton() : offButton());
        // Lets the watch's zero timer fire while `watch` still exists; it goes out of scope at the
        // end of this pass.
        QCoreApplication::processEvents();
        EXPECT_FALSE(edit.buttonPressed()) << m.what;
        EXPECT_FALSE(edit.buttonHot()) << m.what;
        EXPECT_EQ(watch.opened, 0) << m.what;
        EXPECT_EQ(edit.Text(), m.opens ? QStringLiteral("after") : QStringLiteral("before")) << m.what;
    }
}

TEST_F(UniEditTest, ADisabledEditorAndItsTextBoxOpenNothing)
{
    ModalWatch watch;
    // One look serves the whole test: the timer stays pending through the clicks and keys and
    // fires in the first window that opens, or at the latest in processEvents below.
    watch.arm();
    // A click in the text box is the text box's.
    QTest::mouseClick(edit.textBox(), Qt::LeftButton, {}, QPoint(5, edit.textBox()->height() / 2));
    EXPECT_FALSE(edit.buttonPressed());
    // Disabled only now, since the text box click above has to be tried on a working editor. From
    // here the press, the release and the F4 key must all be ignored.
    edit.setEnabled(false);
    QTest::mousePress(&edit, Qt::LeftButton, {}, onButton());
    EXPECT_FALSE(edit.buttonPressed());
    QTest::mouseRelease(&edit, Qt::LeftButton, {}, onButton());
    QTest::keyClick(edit.textBox(), Qt::Key_F4);
    QCoreApplication::processEvents();
    EXPECT_EQ(watch.opened, 0);
    EXPECT_EQ(edit.Text(), QStringLiteral("before"));
}

// Both keys are sent to the inner text box, not to the editor around it, so this also covers the
// way a key gets from the child to the chooser.
TEST_F(UniEditTest, F4AndAltDownOpenTheChooserAndACancelledOneKeepsTheText)
{
    QString shown;
    typeIntoMemo(QStringLiteral("by F4"), &shown);
    // The click returns only after the memo has closed, so the results can be checked at once
    // without running events.
    QTest::keyClick(edit.textBox(), Qt::Key_F4);
    EXPECT_EQ(shown, QStringLiteral("before"));
    EXPECT_EQ(edit.Text(), QStringLiteral("by F4"));
    // Text is typed before Escape so that a cancelled editor really has a change to throw away;
    // "by F4" must survive it.
    qeltest::answerModal<MemoEditor>([](MemoEditor& editor) {
        QTest::keyClicks(editor.memo(), QStringLiteral("lost"));
        QTest::keyClick(editor.memo(), Qt::Key_Escape);
    });
    QTest::keyClick(edit.textBox(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(edit.Text(), QStringLiteral("by F4"));
    EXPECT_TRUE(edit.PopUp()->Canceled());
}

TEST_F(UniEditTest, TheMemoModeHandsOverCaptionFontAndText)
{
    // Show is called on the pop-up directly here, so it works on the text set below and not on the
    // "before" held by the edit.
    UniPopup& popup = *edit.PopUp();
    popup.setCaption(QStringLiteral("Remarks"));
    popup.setFixedFont(true);
    popup.setText(QStringLiteral("line one"));
    QString title;
    bool fixed = false;
    qeltest::answerModal<MemoEditor>([&](MemoEditor& editor) {
        title = editor.windowTitle();
        fixed = editor.FixedFont();
        // Ctrl+End puts the cursor after "line one" wherever it stood on opening, so Return and
        // the typed words are appended and the result has exactly one line break.
        QTest::keyClick(editor.memo(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(editor.memo(), Qt::Key_Return);
        QTest::keyClicks(editor.memo(), QStringLiteral("line two"));
        editor.accept();
    });
    EXPECT_TRUE(popup.Show(&edit));
    EXPECT_FALSE(popup.Canceled());
    EXPECT_EQ(title, QStringLiteral("Remarks"));
    EXPECT_TRUE(fixed);
    EXPECT_EQ(popup.Text(), QStringLiteral("line one\nline two"));
    // The editor is kept for the next showing.
    EXPECT_TRUE(popup.memoEditor());
}

// No answer is prepared, so Show has to come back by itself: a window opened here would have
// nobody to close it. A refused showing reports the same as a cancelled one, false with Canceled()
// set.
TEST_F(UniEditTest, OtherModesAndAPickerWithoutDataShowNothing)
{
    UniPopup popup;
    for (const int32_t mode : {0, 4, -1}) {
        popup.setPopMode(mode);
        EXPECT_FALSE(popup.Show()) << mode;
        EXPECT_TRUE(popup.Canceled()) << mode;
    }
    popup.setPopMode(popmode::FieldPicker);
    EXPECT_FALSE(popup.Show());
    EXPECT_TRUE(popup.Canceled());
}

class UniPopupRecords : public gridtest::GridTest {
protected:
    void TearDown() override
    {
        // The installed dialog is shared state that outlives a test, and the lambda below refers
        // to locals of its test. Left installed, it would be called with dangling references.
        grid::quickFindDialog() = nullptr;
        GridTest::TearDown();
    }
};

TEST_F(UniPopupRecords, QuickFindHandsTheRowsToTheInstalledDialogAndTakesTheChosenRecordsValue)
{
    const QList<int> ids = addPriceLists({QStringLiteral("QF1"), QStringLiteral("QF2")});
    UniPopup popup;
    popup.setPopMode(popmode::QuickFind);
    popup.setDataOB(dataObject(QStringLiteral("GRPriceList"), QString(), QStringLiteral("Code")));
    popup.setSearchField(QStringLiteral("Code"));
    popup.setCaption(QStringLiteral("Find: Code"));
    popup.setFilter(QStringLiteral("Code LIKE 'QF*'"));
    popup.setText(QStringLiteral("QF"));
    // Without a dialog nothing is shown.
    EXPECT_FALSE(popup.Show());

    std::vector<grid::QuickFindRequest> requests;
    grid::QuickFindAnswer answer = grid::QuickFindAnswer::chosen(Variant(ids[1]));
    // `answer` is captured by reference, so assigning to it later changes what the dialog replies
    // without installing it again. Each call is recorded, which lets the test count how often the
    // dialog was asked.
    grid::quickFindDialog() = [&](const grid::QuickFindRequest& r) {
        requests.push_back(r);
        return answer;
    };
    EXPECT_TRUE(popup.Show());
    EXPECT_FALSE(popup.Canceled());
    // Fatal on failure, because the lines below index the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].caption, QStringLiteral("Find: Code"));
    EXPECT_EQ(requests[0].field, QStringLiteral("Code"));
    EXPECT_EQ(requests[0].filter, QStringLiteral("Code LIKE 'QF*'"));
    EXPECT_EQ(requests[0].searchText, QStringLiteral("QF"));
    EXPECT_EQ(requests[0].rows, popup.DataOB()->Data());
    EXPECT_EQ(popup.Text(), QStringLiteral("QF2"));
    // Choosing a record also moves the data to it, so the current row is QF2 and not only the
    // text.
    EXPECT_EQ(popup.DataOB()->Data()->Field(QStringLiteral("ID")).toLongOr(0), ids[1]);

    // Cancelled: the text stays.
    answer = grid::QuickFindAnswer::cancelled();
    EXPECT_FALSE(popup.Show());
    EXPECT_TRUE(popup.Canceled());
    EXPECT_EQ(popup.Text(), QStringLiteral("QF2"));
    // A search field the data does not have: the dialog is not asked.
    popup.setSearchField(QStringLiteral("NoSuchField"));
    EXPECT_FALSE(popup.Show());
    // Two requests: the chosen and the cancelled one. Neither the showing before the dialog was
    // installed nor the one with the unknown field reached it.
    EXPECT_EQ(requests.size(), 2u);
}

struct SeekCase {
    const char* token;
    int direction;
    const char* found;   // "" none
};

TEST_F(UniPopupRecords, ISeekTakesTheTypedTextLiterally)
{
    addPriceLists({QStringLiteral("SK1"), QStringLiteral("SK*X"), QStringLiteral("SK_9"), QStringLiteral("SK'Q"),
                   QStringLiteral("SK2")});
    UniPopup popup;
    popup.setDataOB(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code LIKE 'SK*'"), QStringLiteral("Code")));
    // Without a search field the result is empty and NoMatch() is set, although the data has five
    // rows that would fit.
    EXPECT_EQ(popup.ISeek(QStringLiteral("SK")), QString());   // no search field
    EXPECT_TRUE(popup.NoMatch());
    popup.setSearchField(QStringLiteral("Code"));
    const SeekCase cases[] = {
        {"SK", 0, "SK'Q"},        // the first in the rows' order
        {"SK", 1, "SK_9"},        // from the last backward
        {"SK*", 0, "SK*X"},       // a typed wildcard is a character
        {"SK_", 0, "SK_9"},
        {"SK'", 0, "SK'Q"},       // an apostrophe stays inside the literal
        {"SK?", 0, ""},
        {"sk2", 0, "SK2"},
        {"ZZ", 0, ""},
    };
    for (const SeekCase& c : cases) {
        const QString found = popup.ISeek(QString::fromLatin1(c.token), c.direction);
        EXPECT_EQ(found, QString::fromLatin1(c.found)) << c.token << " " << c.direction;
        // NoMatch() must be set anew by each search, as one pop-up serves all rows: "SK?" fails,
        // and "sk2" right after it succeeds, also showing that letter case is ignored.
        EXPECT_EQ(popup.NoMatch(), QString::fromLatin1(c.found).isEmpty()) << c.token;
    }
}

TEST_F(UniPopupRecords, ThePickerModeShowsTheFieldsOfTheDataAndTakesThePathChosen)
{
    UniEdit edit;
    edit.setPopMode(popmode::FieldPicker);
    UniPopup& popup = *edit.PopUp();
    popup.setDataOB(dataObject(QStringLiteral("GRArticle")));
    popup.setFlags(0x7002);
    popup.setLevels(2);
    popup.setEmptyText(QStringLiteral("<no order>"));
    popup.setCaption(QStringLiteral("Data selection"));
    edit.resize(240, edit.sizeHint().height());
    edit.setText(QStringLiteral("Code"));
    edit.show();

    QString title, startPath;
    qeltest::answerModal<FieldPathPicker>([&](FieldPathPicker& p) {
        title = p.windowTitle();
        startPath = p.pathBox()->text();
        p.pathBox()->selectAll();
        // Neither the case nor the length matches the field path: "units.n" has to be completed to
        // "Units.Name" before Return accepts it.
        QTest::keyClicks(p.pathBox(), QStringLiteral("units.n"));
        QTest::keyClick(p.pathBox(), Qt::Key_Return);   // OK is the default button
    });
    QTest::mouseClick(&edit, Qt::LeftButton, {}, edit.buttonRect().center());
    EXPECT_EQ(title, QStringLiteral("Data selection"));
    EXPECT_EQ(startPath, QStringLiteral("Code"));
    EXPECT_EQ(edit.Text(), QStringLiteral("Units.Name"));
    FieldPathPicker* picker = popup.picker();
    // Checked for null here because the next opening compares its picker with this pointer.
    ASSERT_TRUE(picker);

    // The empty entry gives the empty path: Backspace on the whole path (selected when shown) walks to it.
    bool emptyEntry = false;
    qeltest::answerModal<FieldPathPicker>([&](FieldPathPicker& p) {
        QTest::keyClick(p.pathBox(), Qt::Key_Backspace);
        emptyEntry = FieldPathTree::tagOf(p.tree()->currentItem()) == PathTag::Empty;
        QTest::mouseClick(p.okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(&edit, Qt::LeftButton, {}, edit.buttonRect().center());
    EXPECT_TRUE(emptyEntry);
    EXPECT_EQ(edit.Text(), QString());
    EXPECT_EQ(popup.picker(), picker);   // one picker, kept

    // Cancel after choosing: the text stays.
    edit.setText(QStringLiteral("Name"));
    // Down moves to another entry first, so Cancel has a changed choice to discard.
    qeltest::answerModal<FieldPathPicker>([](FieldPathPicker& p) {
        QTest::keyClick(p.pathBox(), Qt::Key_Down);
        QTest::mouseClick(p.cancelButton(), Qt::LeftButton);
    });
    QTest::mouseClick(&edit, Qt::LeftButton, {}, edit.buttonRect().center());
    EXPECT_EQ(edit.Text(), QStringLiteral("Name"));
    EXPECT_TRUE(popup.Canceled());

    // A type without data: the picker opens it through the first session.
    UniPopup byType;
    byType.setPopMode(popmode::FieldPicker);
    byType.setQELType(QStringLiteral("GRPriceList"));
    QStringList top;
    qeltest::answerModal<FieldPathPicker>([&](FieldPathPicker& p) {
        // Collected while the picker is open. Show returns false after the reject, as it would had
        // nothing opened, so the filled list is the proof that the type's fields were loaded.
        for (QTreeWidgetItem* item : p.tree()->childrenOf(nullptr))
            top << item->text(0);
        p.reject();
    });
    EXPECT_FALSE(byType.Show());
    EXPECT_TRUE(top.contains(QStringLiteral("Code"))) << top.join(QLatin1Char(',')).toStdString();
}

}  // namespace
}  // namespace headertest
