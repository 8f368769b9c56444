// Typing in the input box, by keys: numbers in the user's locale, combo
// completion, dates with their error colour and OK, Enter with and without
// a default OK, and the memo editor behind "..." and F4.
#include "inputbox_fixture.h"

#include "shared/memoeditor.h"

#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <optional>

using namespace qel;
using namespace inputboxtest;

namespace {

// Returned by reference from a function-local static, so it lives to the end of the program. The
// Case tables below hold their locale as a reference and rely on that; a temporary QLocale would
// not do there.
const QLocale& estonian()
{
    static const QLocale l(QLocale::Estonian, QLocale::Estonia);
    return l;
}

const QLocale& english()
{
    static const QLocale l(QLocale::English, QLocale::UnitedStates);
    return l;
}

// A bag with one item, "Amount", marked as a number. The value goes in first and the format is
// then attached to the item of that name; Variant() makes a number field that starts empty.
ds::ParamsPtr numberBag(const Variant& value)
{
    auto bag = ds::IQELParamsImpl::create();
    bag->setItem(QStringLiteral("Amount"), value);
    bag->setItem(QStringLiteral("Amount"), QStringLiteral("NumericFormat"), Variant(true));
    return bag;
}

TEST(InputBoxTyping, NumbersAreTypedInTheUsersLocale)
{
    struct Case {
        const char* what;
        const QLocale& locale;
        const char* keys;
        const char* shown;
    };
    // Each key is judged against the text typed so far. For "1,5,.3": 1, the comma and 5 are
    // taken, the second comma is refused, the point would become another comma and is refused too,
    // then 3 is taken, which leaves "1,53". A lone "-" or separator has to stay, or "-5" and ",5"
    // could not be typed at all.
    const Case cases[] = {
        {"a point becomes the comma", estonian(), "1.5", "1,5"},
        {"a second separator is refused", estonian(), "1,5,.3", "1,53"},
        {"a comma becomes the point", english(), "1,5", "1.5"},
        {"letters are refused", estonian(), "a1b2", "12"},
        {"a minus sign alone stays", estonian(), "-", "-"},
        {"a separator alone stays", estonian(), ".", ","},
        {"signs and digits", estonian(), "+7", "+7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the box is built, so the field is made under the case's locale. Locals go in
        // reverse order, so the box is also destroyed before the scope ends.
        const LocaleScope scope(c.locale);
        auto box = shownBox(numberBag(Variant()));
        QLineEdit* amount = inputOf<QLineEdit>(*box, "Amount");
        ASSERT_TRUE(amount);
        QTest::keyClicks(amount, QString::fromUtf8(c.keys));
        EXPECT_EQ(amount->text(), QString::fromUtf8(c.shown));
    }
}

// The order of the two pastes matters: "3,25" is in the field when "12x" arrives, so an empty
// field afterwards shows that the bad text was neither refused (leaving "3,25") nor cut down to
// "12".
TEST(InputBoxTyping, APastedTextThatIsNoNumberEmptiesTheField)
{
    const LocaleScope scope(estonian());
    auto box = shownBox(numberBag(Variant()));
    QLineEdit* amount = inputOf<QLineEdit>(*box, "Amount");
    for (const auto& [pasted, shown] : {std::pair{"3,25", "3,25"}, std::pair{"12x", ""}}) {
        // Selecting everything makes the paste replace the old text; otherwise the second text
        // would be joined to the first.
        amount->selectAll();
        QApplication::clipboard()->setText(QString::fromUtf8(pasted));
        QTest::keyClick(amount, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(amount->text(), QString::fromUtf8(shown)) << pasted;
    }
}

TEST(InputBoxTyping, ANumberValueIsShownInTheUsersLocale)
{
    struct Case {
        const char* what;
        const QLocale& locale;
        Variant value;
        const char* shown;
    };
    // The shown text uses the locale's decimal sign but no grouping, so 1234.5 is "1234,5" and not
    // "1 234,5". A text value is read as a number first: "12,5" passes in Estonian, while "abc"
    // leaves the field empty instead of being shown as it is.
    const Case cases[] = {
        {"a number, Estonian", estonian(), Variant(1234.5), "1234,5"},
        {"a number, English", english(), Variant(-0.25), "-0.25"},
        {"a whole number", estonian(), Variant(int32_t(42)), "42"},
        {"a number's text in the locale", estonian(), Variant(QStringLiteral("12,5")), "12,5"},
        {"a text that is no number", estonian(), Variant(QStringLiteral("abc")), ""},
        {"nothing", estonian(), Variant(), ""},
    };
    for (const Case& c : cases) {
        const LocaleScope scope(c.locale);
        // The text is set by the constructor, so the box need not be shown or get the focus for
        // this check.
        InputBox box(numberBag(c.value), inputbox::OkCancel, QString());
        EXPECT_EQ(inputOf<QLineEdit>(box, "Amount")->text(), QString::fromUtf8(c.shown)) << c.what;
    }
}

// A typed prefix is completed from the entries and the added tail is left selected, so the next
// key replaces the tail. For "b" the text is "Beta" with "eta" selected; a following "x" gives
// "Bx" in a free combo, with the entry's capital B kept, and is refused in a select-only one.
TEST(InputBoxTyping, CombosCompleteTypedTextFromTheirEntries)
{
    struct Case {
        const char* what;
        bool selectOnly;
        std::vector<std::pair<Qt::Key, QString>> keys;   // a key, or Qt::Key_unknown and the text typed
        const char* text;
        const char* selected;
    };
    // Key_unknown marks a step that types text rather than pressing a single key; the loop below
    // tells the two apart by it.
    const auto typed = [](const char* text) { return std::pair{Qt::Key_unknown, QString::fromUtf8(text)}; };
    // Backspace takes off the last typed letter together with the completed tail, then completes
    // again: "alp" shows "Alpha" with "ha" selected, and Backspace goes back to the prefix "al",
    // so "pha" is selected. In a select-only list the text stays one of the entries after each of
    // these steps.
    const Case cases[] = {
        {"a lower-case b finds Beta", true, {typed("b")}, "Beta", "eta"},
        {"a letter no entry begins with: select-only keeps its text", true, {typed("z")}, "Alpha", "Alpha"},
        {"a letter no entry begins with: a free combo keeps it", false, {typed("z")}, "z", ""},
        {"select-only after a match", true, {typed("bx")}, "Beta", "eta"},
        {"free after a match", false, {typed("bx")}, "Bx", ""},
        {"two letters", false, {typed("al")}, "Alpha", "pha"},
        {"Backspace steps back to the first entry", true, {typed("b"), {Qt::Key_Backspace, QString()}}, "Alpha", "Alpha"},
        {"Backspace in a typed prefix", false, {typed("alp"), {Qt::Key_Backspace, QString()}}, "Alpha", "pha"},
        {"select-only refuses Delete", true, {typed("b"), {Qt::Key_Delete, QString()}}, "Beta", "eta"},
        // Clicked into (the caret after the text): a select-only list starts
        // again at the letter typed, and goes on from there.
        {"select-only, the caret at the end", true, {{Qt::Key_End, QString()}, typed("be")}, "Beta", "ta"},
        {"free, the caret at the end", false, {{Qt::Key_End, QString()}, typed("b")}, "Alphab", ""},
        // Clicked into the middle of the text: the letter begins anew, not
        // after the text before the caret ("Al" + "p" would be Alpha).
        {"select-only, the caret inside the text", true,
         {{Qt::Key_Home, QString()}, {Qt::Key_Right, QString()}, {Qt::Key_Right, QString()}, typed("p")}, "Alpha", ""},
        {"select-only, inside the text, then on", true,
         {{Qt::Key_Home, QString()}, {Qt::Key_Right, QString()}, typed("be")}, "Beta", "ta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bag = ds::IQELParamsImpl::create();
        bag->setItem(QStringLiteral("Pick"), list({"Beta", "Alpha"}));
        // The default is written in lower case although the entry is "Alpha"; the assertion on
        // currentText below shows that it is matched without regard to case and shown as the entry
        // spells it.
        bag->setItem(QStringLiteral("Pick"), QStringLiteral("DefaultValue"), Variant(QStringLiteral("alpha")));
        if (c.selectOnly)
            bag->setItem(QStringLiteral("Pick"), QStringLiteral("SelectOnly"), Variant(true));
        auto box = shownBox(bag);
        QComboBox* pick = inputOf<QComboBox>(*box, "Pick");
        ASSERT_TRUE(pick);
        ASSERT_EQ(pick->currentText(), QStringLiteral("Alpha"));
        EXPECT_EQ(pick->lineEdit()->selectedText(), QStringLiteral("Alpha"));   // selected when it got the focus
        for (const auto& [key, text] : c.keys) {
            if (key == Qt::Key_unknown)
                QTest::keyClicks(pick, text);
            else
                QTest::keyClick(pick, key);
        }
        EXPECT_EQ(pick->currentText(), QString::fromUtf8(c.text));
        EXPECT_EQ(pick->lineEdit()->selectedText(), QString::fromUtf8(c.selected));
        // OK writes the combo's text back to the bag, replacing the list that was there. Free text
        // is stored even when no entry matches it, such as "z" or "Alphab".
        box->okButton()->click();
        EXPECT_EQ(bag->Item(QStringLiteral("Pick")).toText(), QString::fromUtf8(c.text));
    }
}

// Two date fields are used because OK depends on the number of invalid dates in the whole box:
// putting one field right must not enable OK while the other is still wrong.
TEST(InputBoxTyping, OkStaysDisabledWhileADateFieldHoldsNoDate)
{
    const PatternScope pattern(QStringLiteral("31.12.1899"));
    const QColor error(250, 20, 20);
    inputBoxHooks().errorColour = [&] { return error; };
    auto bag = ds::IQELParamsImpl::create();
    for (const char* name : {"From", "To"}) {
        bag->setItem(QString::fromLatin1(name), Variant());
        bag->setItem(QString::fromLatin1(name), QStringLiteral("DateFormat"), Variant(true));
    }
    auto box = shownBox(bag);
    QLineEdit* from = inputOf<QLineEdit>(*box, "From");
    QLineEdit* to = inputOf<QLineEdit>(*box, "To");
    const QColor normal = from->palette().color(QPalette::Base);
    // If the normal background were already the error colour, the colour checks below would pass
    // without proving anything.
    ASSERT_NE(normal, error);

    // Only digits are typed and the field puts in the dots. 31 February has the right form but is
    // no date, so the text stays as typed and the error shows in the colour and the disabled OK.
    QTest::keyClicks(from, QStringLiteral("31022024"));
    EXPECT_EQ(from->text(), QStringLiteral("31.02.2024"));
    EXPECT_EQ(from->palette().color(QPalette::Base), error);
    EXPECT_FALSE(box->okButton()->isEnabled());
    to->setFocus();
    QTest::keyClicks(to, QStringLiteral("31042024"));
    // April has 30 days, so "To" is invalid as well. "From" still counts after it has lost the
    // focus, which makes two.
    EXPECT_EQ(box->invalidDates(), 2);

    // Emptied: the window colour again, but the other date still keeps OK off.
    QTest::keyClick(from, Qt::Key_A, Qt::ControlModifier);
    // An empty date field is no error: the count drops from two to one, and the one left, "To",
    // still keeps OK disabled.
    QTest::keyClick(from, Qt::Key_Delete);
    EXPECT_EQ(from->text(), QString());
    EXPECT_EQ(from->palette().color(QPalette::Base), normal);
    EXPECT_FALSE(box->okButton()->isEnabled());
    // Ctrl+D writes today: every date valid, OK back.
    QTest::keyClick(to, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(to->text(), DatePattern::current().format(QDate::currentDate()));
    EXPECT_EQ(box->invalidDates(), 0);
    EXPECT_TRUE(box->okButton()->isEnabled());
    EXPECT_EQ(to->palette().color(QPalette::Base), normal);
    // Enter in a date field presses the default OK, which works again now that no date is invalid.
    QTest::keyClick(to, Qt::Key_Return);
    EXPECT_TRUE(box->result());
    EXPECT_EQ(bag->Item(QStringLiteral("To")).toText(), to->text());   // the date as typed
    // The hook refers to the local colour, so it has to be gone before the function returns.
    inputBoxHooks().errorColour = nullptr;
}

// "DateFormat" decides what may appear: it wins over "NumericFormat" on the same item, so the
// serial number 45323 is shown as a date, and a text that is no date leaves the field empty rather
// than showing "tomorrow".
TEST(InputBoxTyping, ADateFieldShowsDatesOnly)
{
    const PatternScope pattern(QStringLiteral("31.12.1899"));
    auto bag = ds::IQELParamsImpl::create();
    bag->setItem(QStringLiteral("Due"), Variant::fromDate(45323.0));   // 1 February 2024
    bag->setItem(QStringLiteral("Due"), QStringLiteral("DateFormat"), Variant(true));
    bag->setItem(QStringLiteral("Due"), QStringLiteral("NumericFormat"), Variant(true));   // a date all the same
    bag->setItem(QStringLiteral("Text"), Variant(QStringLiteral("tomorrow")));
    bag->setItem(QStringLiteral("Text"), QStringLiteral("DateFormat"), Variant(true));
    InputBox box(bag, inputbox::OkCancel, QString());
    EXPECT_EQ(inputOf<QLineEdit>(box, "Due")->text(), QStringLiteral("01.02.2024"));
    EXPECT_EQ(inputOf<QLineEdit>(box, "Text")->text(), QString());
}

// Enter presses OK, or with "NoDefault" moves to the next input that takes the
// focus (a read-only one does not), from the last back to the first; a
// number field refuses it.
TEST(InputBoxTyping, EnterMovesOnOnlyWithoutADefaultOk)
{
    struct Case {
        const char* what;
        bool noDefault;
        const char* from;
        const char* to;   // nullptr: the box was confirmed
    };
    // Enter follows the order in which the items are put in the bag below: Name, Amount, Due,
    // Fixed, Unit, Note. From Due it passes over the read-only Fixed to Unit, and from Note it
    // wraps round to Name. The last three rows leave "NoDefault" out, so the same key confirms the
    // box.
    const Case cases[] = {
        {"text to number", true, "Name", "Amount"},
        {"a number field refuses Enter", true, "Amount", "Amount"},
        {"date past the read-only input to the combo", true, "Due", "Unit"},
        {"combo to the memo", true, "Unit", "Note"},
        {"the last back to the first", true, "Note", "Name"},
        {"Enter presses OK", false, "Name", nullptr},
        {"Enter presses OK in a number field", false, "Amount", nullptr},
        {"Enter presses OK in a memo", false, "Note", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bag = ds::IQELParamsImpl::create();
        bag->setItem(QStringLiteral("Name"), Variant(QStringLiteral("Ann")));
        bag->setItem(QStringLiteral("Amount"), Variant(3));
        bag->setItem(QStringLiteral("Amount"), QStringLiteral("NumericFormat"), Variant(true));
        bag->setItem(QStringLiteral("Due"), Variant());
        bag->setItem(QStringLiteral("Due"), QStringLiteral("DateFormat"), Variant(true));
        bag->setItem(QStringLiteral("Fixed"), Variant(QStringLiteral("x")));
        bag->setItem(QStringLiteral("Fixed"), QStringLiteral("ReadOnly"), Variant(true));
        bag->setItem(QStringLiteral("Unit"), list({"kg", "pcs"}));
        bag->setItem(QStringLiteral("Note"), Variant(QStringLiteral("first line")));
        bag->setItem(QStringLiteral("Note"), QStringLiteral("IsMemo"), Variant(true));
        if (c.noDefault)
            bag->setItem(QStringLiteral("NoDefault"), Variant(true));
        auto box = shownBox(bag);
        QWidget* from = box->input(QString::fromLatin1(c.from));
        from->setFocus();
        // The key goes to whichever widget has the focus after setFocus, as a real key press
        // would, and not straight to the input.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (c.to) {
            EXPECT_TRUE(box->isVisible());
            EXPECT_EQ(QApplication::focusWidget(), box->input(QString::fromLatin1(c.to)));
        } else {
            EXPECT_TRUE(box->result());
            EXPECT_FALSE(box->isVisible());
            EXPECT_EQ(bag->Item(QStringLiteral("Note")).toText(), QStringLiteral("first line"));   // no new line typed
        }
    }
}

// The memo editor over a memo item: what the test does in it, then OK or Cancel.
void answerMemoEditor(const std::function<void(MemoEditor&)>& act, bool ok, QString* caption, QString* started)
{
    // Must be called before the editor is opened. The zero timer fires inside the editor's own
    // event loop, while the call that opened it is still waiting. The lambda copies its arguments,
    // but caption and started are pointers, so the caller's strings must live until the editor
    // closes.
    QTimer::singleShot(0, [=] {
        auto* editor = qobject_cast<MemoEditor*>(QApplication::activeModalWidget());
        // The assertion leaves the lambda alone, not the test. Both strings then stay empty, and
        // the caller's comparisons fail as well.
        ASSERT_TRUE(editor);
        *caption = editor->windowTitle();
        *started = editor->Text();
        act(*editor);
        if (ok)
            editor->okButton()->click();
        else
            QTest::keyClick(editor->memo(), Qt::Key_Escape);
    });
}

TEST(InputBoxTyping, TheMemoEditorOpensFromItsButtonAndF4)
{
    struct Case {
        const char* what;
        bool byButton;
        bool ok;
        const char* after;
    };
    // OK puts the edited text into the note and Cancel drops it. The typed text is the same in all
    // rows, so after Cancel the note must be "line one" again and not "line one\nmore".
    const Case cases[] = {
        {"the button, OK", true, true, "line one\nmore"},
        {"F4, OK", false, true, "line one\nmore"},
        {"the button, Cancel", true, false, "line one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bag = ds::IQELParamsImpl::create();
        bag->setItem(QStringLiteral("Note"), Variant(QStringLiteral("line one")));
        bag->setItem(QStringLiteral("Note"), QStringLiteral("IsMemo"), Variant(true));
        bag->setItem(QStringLiteral("Other"), Variant());
        auto box = shownBox(bag);
        auto* note = inputOf<QPlainTextEdit>(*box, "Note");
        QString caption, started;
        answerMemoEditor(
            [](MemoEditor& e) {
                // The cursor is moved to the end so that "more" lands after "line one" wherever
                // the editor placed it. Return starts a new line here and does not press OK.
                e.memo()->moveCursor(QTextCursor::End);
                QTest::keyClick(e.memo(), Qt::Key_Return);
                QTest::keyClicks(e.memo(), QStringLiteral("more"));
            },
            c.ok, &caption, &started);
        if (c.byButton) {
            QPushButton* browse = box->browseButton(QStringLiteral("Note"));
            // The click, like F4 below, returns only after the editor has closed, so the checks
            // that follow see the finished result.
            QTest::mouseClick(browse, Qt::LeftButton, {}, browse->rect().center());
        } else {
            QTest::keyClick(note, Qt::Key_F4);
        }
        EXPECT_EQ(caption, QStringLiteral("QEL"));
        EXPECT_EQ(started, QStringLiteral("line one"));
        EXPECT_EQ(note->toPlainText(), QString::fromUtf8(c.after));
        if (c.ok) {
            EXPECT_EQ(box->focusWidget(), note);
        }
        // The note shows the edited text at once, but the bag gets it when the box itself is
        // confirmed.
        box->okButton()->click();
        EXPECT_EQ(bag->Item(QStringLiteral("Note")).toText(), QString::fromUtf8(c.after));
    }
}

// Read-only disables both ways to the editor: the memo input, which would take F4, and its "..."
// button.
TEST(InputBoxTyping, AReadOnlyMemoOpensNoEditor)
{
    auto bag = ds::IQELParamsImpl::create();
    bag->setItem(QStringLiteral("Note"), Variant(QStringLiteral("fixed")));
    bag->setItem(QStringLiteral("Note"), QStringLiteral("IsMemo"), Variant(true));
    bag->setItem(QStringLiteral("Note"), QStringLiteral("ReadOnly"), Variant(true));
    InputBox box(bag, inputbox::OkCancel, QString());
    EXPECT_FALSE(box.input(QStringLiteral("Note"))->isEnabled());
    EXPECT_FALSE(box.browseButton(QStringLiteral("Note"))->isEnabled());
}

}  // namespace
