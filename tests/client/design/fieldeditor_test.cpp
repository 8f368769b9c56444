// The field editor control in each of its styles, driven by keys and mouse:
// the parts each style shows, the value by style, lists filled from a
// script's array, typing into lists, the host's events (BeforeEdit and Update
// refused, CancelEdit, the moves), yes/no by letters, the link form "..."
// opens and the record it answers with, the drop-down memo, the validity
// colour and the check-box pictures; the new editors' look in every language.
#include "client/design/propbrowser/fieldeditor.h"

#include "client/document/cellstyles.h"
#include "client/document/dochooks.h"
#include "client/document/formcache.h"
#include "components/layout/cellinfo.h"
#include "components/layout/linkinfo.h"
#include "shared/commands.h"
#include "shared/uistrings.h"
#include "support/look.h"

#include <QtTest/QTest>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace qel;
using design::FieldEditor;
using Style = FieldEditor::Style;

// A value as its type and text ("Boolean:True"), to compare values.
QString described(const Variant& v)
{
    // The type goes in front of the text so that values of different types never compare equal:
    // Variant(2) and a string "2" give different lines. An empty value has no text to convert, so
    // it yields its type name and a bare colon.
    return v.typeName() + QLatin1Char(':') + (v.isEmpty() ? QString() : v.toText());
}

QString yes()
{
    // Looked up at each call and not kept, so the word is the one of the language set at that
    // moment; SetUp makes that English.
    return UIStrings::GetUIString(buttontext::Yes);
}

QString no()
{
    return UIStrings::GetUIString(buttontext::No);
}

// What the host heard, one word a event ("BeforeEdit 97", "Update", "MoveNext").
struct Heard {
    // In the order of arrival. The tests compare whole lists, so the order of the signals is
    // checked along with their number.
    QStringList events;
    bool refuseBegin = false;
    // Refuses both Update and UpdateLink, since an editor of a link style reports its change by
    // the second signal.
    bool refuseUpdate = false;

    // The connected lambdas keep this object's address, so it must stay where it is for as long as
    // the editor can emit. The fixture holds it as a member and the editors are locals of the test
    // bodies, which go first.
    void listen(FieldEditor& e)
    {
        design::EditCycle* c = e.events();
        QObject::connect(c, &design::EditCycle::BeforeEdit, [this](int key, bool& cancel) {
            // The number is the character that began the edit: typing a gives "BeforeEdit 97", N
            // gives 78. An edit begun without a character, as by the "..." button, gives 0.
            events << QStringLiteral("BeforeEdit %1").arg(key);
            // Writes the reference on each call, also with false, so the answer depends on the
            // flag alone and not on what the editor passed in.
            cancel = refuseBegin;
        });
        QObject::connect(c, &design::EditCycle::Update, [this](bool& cancel) {
            events << QStringLiteral("Update");
            cancel = refuseUpdate;
        });
        QObject::connect(c, &design::EditCycle::UpdateLink, [this](bool& cancel) {
            events << QStringLiteral("UpdateLink");
            cancel = refuseUpdate;
        });
        // Signals without arguments share one member pointer type, so a single table and a single
        // lambda serve them. The signals with a cancel argument cannot be in it and are connected
        // one by one above.
        const std::pair<void (design::EditCycle::*)(), const char*> plain[] = {
            {&design::EditCycle::Change, "Change"},       {&design::EditCycle::CancelEdit, "CancelEdit"},
            {&design::EditCycle::MoveLeft, "MoveLeft"},   {&design::EditCycle::MoveRight, "MoveRight"},
            {&design::EditCycle::MoveUp, "MoveUp"},       {&design::EditCycle::MoveDown, "MoveDown"},
            {&design::EditCycle::MoveNext, "MoveNext"},   {&design::EditCycle::MovePrevious, "MovePrevious"},
        };
        // The word is copied into the lambda because the loop's names end with each pass; the
        // characters it points to are a literal and last for the whole run.
        for (const auto& [signal, word] : plain)
            QObject::connect(c, signal, [this, w = QLatin1String(word)] { events << w; });
    }
    // The events without the repeated Change of every key.
    QStringList take()
    {
        // Only neighbouring Changes fold together: Change, Change, Update gives Change, Update,
        // while Change, Update, Change stays as it is. Any other event is kept even when it
        // repeats, so a doubled Update would still fail a test.
        QStringList out;
        for (const QString& e : events)
            if (out.isEmpty() || e != QLatin1String("Change") || out.back() != e)
                out << e;
        // Each call starts a new stretch. The tests also call this without using the result, to
        // drop the events of a preparing step.
        events.clear();
        return out;
    }
};

// Language and document hooks are global to the program, so both are saved before a test and put
// back after it. What the hooks report is gathered in members that the test bodies read.
class FieldEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Read before the language is set two lines on, otherwise TearDown would put back English
        // instead of the language found here.
        m_language = UIStrings::UILanguage();
        UIStrings::InitUIStrings();
        UIStrings::setUILanguage(lang::English);
        // The whole structure is copied, so a hook that a derived fixture sets later is undone by
        // the same assignment in TearDown.
        m_saved = documentHooks();
        documentHooks().beep = [this] { ++beeps; };
        // A real message box would wait for a click and hang the test. This one notes its text and
        // answers 1 at once.
        documentHooks().msgBox = [this](const QString& prompt, int32_t, const QString&) {
            messages << prompt;
            return 1;
        };
    }
    void TearDown() override
    {
        // The hooks installed in SetUp hold the fixture's address, so they have to be gone before
        // the fixture is destroyed.
        documentHooks() = m_saved;
        UIStrings::setUILanguage(m_language);
    }

    // An editor of the style shown with the focus, the host's text written.
    std::unique_ptr<FieldEditor> shown(Style style, const QString& text = QString(),
                                       const QStringList& entries = QStringList())
    {
        auto e = std::make_unique<FieldEditor>();
        // The style comes first because a change of style may refill the list: an editor turned to
        // YesNo has its own two entries, whatever was added before.
        e->setStyle(style);
        // Values count up from 1, as the size is read before the entry is added: three entries get
        // 1, 2 and 3. No entry gets 0, which the editor does not take for a value.
        for (const QString& entry : entries)
            e->addListItem(entry, int32_t(e->entries().size() + 1));
        e->setText(text);
        e->resize(220, 22);
        e->show();
        // An EXPECT and not an ASSERT, because gtest's ASSERT macros return without a value and
        // this function returns the editor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(e.get()));
        e->activateWindow();
        e->setFocus();
        // Connected last, so that nothing emitted while the editor is filled, shown and focused is
        // counted among the events of the test.
        heard.listen(*e);
        return e;
    }

    Heard heard;
    int beeps = 0;
    QStringList messages;

private:
    DocumentHooks m_saved;
    int m_language = 0;
};

TEST_F(FieldEditorTest, EachStyleShowsItsOwnParts)
{
    const struct {
        Style style;
        const char* parts;   // t text, m memo, c list, r tree, d drop-down memo, b button
    } cases[] = {
        {Style::Text, "t"},     {Style::List, "c"},     {Style::YesNo, "c"},    {Style::Link, "tb"},
        {Style::Nothing, ""},   {Style::Memo, "mb"},    {Style::Script, "tb"},  {Style::YesNoText, "t"},
        {Style::LinkList, "c"}, {Style::LinkText, "tb"}, {Style::Tree, "r"},    {Style::MemoDrop, "d"},
    };
    for (const auto& c : cases) {
        FieldEditor e;
        e.setStyle(c.style);
        e.resize(200, 20);
        // isVisible is false for a child whose window is not shown, so without this call the list
        // of parts would be empty for each style.
        e.show();
        QString parts;
        // The letters are gathered in this order, so the expected strings must follow it too: a
        // text box with a button is "tb", never "bt".
        const std::pair<QWidget*, char> all[] = {{e.textBox(), 't'}, {e.memoBox(), 'm'},  {e.comboBox(), 'c'},
                                                 {e.treeCombo(), 'r'}, {e.memoCombo(), 'd'}, {e.dotsButton(), 'b'}};
        for (const auto& [w, mark] : all)
            if (w->isVisible())
                parts += QLatin1Char(mark);
        EXPECT_EQ(parts, QLatin1String(c.parts)) << int(c.style);
        // QRect::right() is the last column inside the rectangle, left + width - 1. In an editor
        // 200 wide the last column is 199 and the button must end at 198, which leaves one column
        // free. The Script style has its button but is left out of these measures.
        if (parts.contains(QLatin1Char('b')) && c.style != Style::Script) {
            // A button at the right edge as high as the editor, its caption whole.
            EXPECT_EQ(e.dotsButton()->geometry().right(), e.width() - 2) << int(c.style);
            EXPECT_EQ(e.dotsButton()->height(), e.height()) << int(c.style);
            EXPECT_GE(e.dotsButton()->width(), e.dotsButton()->sizeHint().width()) << int(c.style);
        }
    }
}

TEST_F(FieldEditorTest, WritingTheSameStyleKeepsTheListAndYesNoOffersAnEmptyEntryForAFilter)
{
    FieldEditor e;
    e.setStyle(Style::List);
    e.addListItem(QStringLiteral("One"), 1);
    // The same style again must be no change at all; were the list rebuilt here, the host's entry
    // would be lost.
    e.setStyle(Style::List);
    EXPECT_EQ(e.entries(), QStringList{QStringLiteral("One")});
    e.setStyle(Style::YesNo);
    EXPECT_EQ(e.entries(), (QStringList{yes(), no()}));
    // A detour through another style: YesNo written over YesNo would be the same style again and
    // leave the list as it was, so the empty entry could not appear.
    e.setStyle(Style::Text);
    // Set before the style, because the entries are made when the style changes to YesNo.
    e.setFilterVisible(true);
    e.setStyle(Style::YesNo);
    EXPECT_EQ(e.entries(), (QStringList{QString(), yes(), no()}));
    // The empty entry has no third value of its own: it reads as False, like No.
    e.setText(QString());
    EXPECT_EQ(described(e.value()), described(Variant(false)));
}

TEST_F(FieldEditorTest, TheValueByStyle)
{
    const QStringList entries{QStringLiteral("Alpha"), QStringLiteral("Beta")};
    const struct {
        Style style;
        const char* text;
        // Compared through described(), so the type counts as well: a list gives a number, a
        // yes/no a Boolean and Nothing an empty value.
        Variant value;
    } cases[] = {
        {Style::YesNo, "Yes", Variant(true)},     {Style::YesNo, "No", Variant(false)},
        {Style::YesNoText, "yes", Variant(true)}, {Style::YesNoText, "Maybe", Variant(false)},
        {Style::List, "beta", Variant(2)},        {Style::List, "Gamma", Variant(-1)},
        {Style::List, "Zero", Variant(-1)},       {Style::LinkList, "Gamma", Variant(77)},
        {Style::Link, "12", Variant(77)},         {Style::Nothing, "x", Variant()},
        {Style::Text, "Free", Variant(QStringLiteral("Free"))},
    };
    for (const auto& c : cases) {
        FieldEditor e;
        e.setStyle(c.style);
        // "beta" finds "Beta" whatever the case and gives its value 2. "Gamma" is not in the list
        // and "Zero" has the value 0, so a plain list gives -1 for both. A link list with the same
        // miss falls back on the record it holds, 77.
        if (c.style == Style::List || c.style == Style::LinkList) {
            e.addListItem(entries[0], 1);
            e.addListItem(entries[1], 2);
            e.addListItem(QStringLiteral("Zero"), 0);   // an entry of value 0 is no value
        }
        // Set for each style, also those that must not use it: a List that answered 77 instead of
        // -1 would be caught. The Link case has the text "12" and still gives 77, so its text
        // plays no part in the value.
        e.link().dataId = 77;
        e.setText(QLatin1String(c.text));
        EXPECT_EQ(described(e.value()), described(c.value)) << int(c.style) << " " << c.text;
    }
    // Yes/no written as a value shows the words.
    FieldEditor e;
    e.setStyle(Style::YesNoText);
    e.setValue(Variant(true));
    EXPECT_EQ(e.textBox()->text(), yes());
    // A number is taken as a truth value here: 0 shows the word for No, and the text box never
    // shows the digit.
    e.setValue(Variant(0));
    EXPECT_EQ(e.textBox()->text(), no());
    e.setStyle(Style::Link);
    // In a link style the written value becomes the record's ID, and reading the value gives that
    // ID back, with no text involved.
    e.setValue(Variant(15));
    EXPECT_EQ(e.link().dataId, 15);
    EXPECT_EQ(described(e.value()), described(Variant(15)));
}

TEST_F(FieldEditorTest, AScriptsArrayFillsTheList)
{
    // Each pair is a first index and a count, not a first and a last index. {0, 2} gives the
    // indexes 0 and 1; the {1, 2} and {0, 1} further down give rows 1 and 2 with the single column
    // 0.
    VariantArray two({{0, 2}, {0, 2}});
    two.at({0, 0}) = Variant(QStringLiteral("Red"));
    two.at({0, 1}) = Variant(5);
    two.at({1, 0}) = Variant(QStringLiteral("Blue"));
    two.at({1, 1}) = Variant(7);
    VariantArray textsOnly({{1, 2}, {0, 1}});   // rows 1 and 2, no second column
    textsOnly.at({1, 0}) = Variant(QStringLiteral("North"));
    textsOnly.at({2, 0}) = Variant(QStringLiteral("South"));
    const struct {
        // Column 0 is the entry's text and column 1 its value. Without a second column, or with a
        // plain list of one dimension, entries have no value and read as -1; the number 3 in such
        // a list becomes the text "3". Something that is no array leaves the list empty.
        Variant items;
        const char* entries;
        const char* values;
    } cases[] = {
        {Variant(two), "Red Blue", "5 7"},
        {Variant(textsOnly), "North South", "-1 -1"},
        {Variant(VariantArray::fromList({Variant(QStringLiteral("Left")), Variant(3)})), "Left 3", "-1 -1"},
        {Variant(QStringLiteral("not an array")), "", ""},
        {Variant(), "", ""},
    };
    for (const auto& c : cases) {
        FieldEditor e;
        e.setStyle(Style::List);
        // The old entry and the record 4 are there to be cleared. Both must be gone even when the
        // argument is no array, so a script that passes nothing ends with an empty list and not
        // with the former one.
        e.addListItem(QStringLiteral("Old"), 9);
        e.link().dataId = 4;
        e.addItemArray(c.items);
        EXPECT_EQ(e.entries().join(QLatin1Char(' ')), QLatin1String(c.entries));
        EXPECT_EQ(e.link().dataId, 0);
        QStringList values;
        // Values are not readable from the list directly, so each entry is written as the text and
        // the editor's value read back, which gives them in the order of the list.
        for (const QString& entry : e.entries()) {
            e.setText(entry);
            values << e.value().toText();
        }
        EXPECT_EQ(values.join(QLatin1Char(' ')), QLatin1String(c.values)) << c.entries;
    }
}

TEST_F(FieldEditorTest, TypingIntoAListShowsTheFirstEntryThatBeginsWithIt)
{
    auto e = shown(Style::List, QStringLiteral("Beta"), {QStringLiteral("Alpha"), QStringLiteral("Alpine"), QStringLiteral("Beta")});
    QComboBox* combo = e->comboBox();
    QLineEdit* box = combo->lineEdit();
    // Two letters are enough for "Alpha": the typed part takes the entry's capitals, the rest is
    // added and selected. The selection matters, since the next key must replace the added part
    // and not follow it.
    QTest::keyClicks(combo, QStringLiteral("al"));
    EXPECT_EQ(box->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(box->selectedText(), QStringLiteral("pha"));
    // The edit began with the first key: BeforeEdit for it and for its change.
    EXPECT_EQ(heard.take(), (QStringList{QStringLiteral("BeforeEdit 97"), QStringLiteral("BeforeEdit 0"),
                                         QStringLiteral("Change")}));
    // The p replaces the selected "pha" and leaves "Alp", which is completed to "Alpha" again. The
    // i then makes "Alpi", which "Alpha" no longer begins with, so the next entry is shown with
    // "ne" selected.
    QTest::keyClicks(combo, QStringLiteral("pi"));
    EXPECT_EQ(box->text(), QStringLiteral("Alpine"));
    EXPECT_EQ(box->selectedText(), QStringLiteral("ne"));
    // A text no entry begins with stays as typed.
    QTest::keyClicks(combo, QStringLiteral("x"));
    // The x replaced only the selected "ne", so "Alpi" keeps the capitals of the entry and "x"
    // stands as typed.
    EXPECT_EQ(box->text(), QStringLiteral("Alpix"));
    // The cell has no ListOnly yet, so the miss is accepted silently; the same kind of miss beeps
    // at the end of this test.
    EXPECT_EQ(beeps, 0);
    // Backspace after the first character shows the first entry whole; at the start it does nothing.
    box->setCursorPosition(1);
    QTest::keyClick(combo, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), QStringLiteral("Alpha"));
    // With the caret after the first character nothing is left to search by, so the first entry
    // fits. All of it is selected, and the next key starts a new search.
    EXPECT_EQ(box->selectedText(), QStringLiteral("Alpha"));
    box->setCursorPosition(0);
    QTest::keyClick(combo, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), QStringLiteral("Alpha"));
    // Esc gives back the host's text, not the text the edit began with.
    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_EQ(box->text(), QStringLiteral("Beta"));
    EXPECT_TRUE(heard.take().contains(QStringLiteral("CancelEdit")));
    // A cell that allows only its entries refuses the miss with a beep.
    e->link().cell = layout::CellInfo::make();
    // Set on the live editor and obeyed by the next key, so the slot is read when a key comes and
    // not once at the start.
    e->link().cell->setSlot(layout::CellInfo::ListOnly, Variant(true));
    // With everything selected the q would stand alone, and no entry begins with q. The refused
    // key must also leave the selected "Beta" in place.
    box->selectAll();
    QTest::keyClicks(combo, QStringLiteral("q"));
    EXPECT_EQ(box->text(), QStringLiteral("Beta"));
    EXPECT_EQ(beeps, 1);
}

TEST_F(FieldEditorTest, BeforeEditAndUpdateRefusedByTheHost)
{
    auto e = shown(Style::Text, QStringLiteral("Host"));
    bool stored = false;
    int finished = 0;
    // finish tells the host that the edit has ended and whether its text is to be stored. The
    // count shows that it was not called at all for a refused update, which the flag alone could
    // not.
    e->finish = [&](bool store) {
        stored = store;
        ++finished;
    };
    heard.refuseBegin = true;
    QTest::keyClicks(e->textBox(), QStringLiteral("x"));
    EXPECT_EQ(e->text(), QStringLiteral("Host"));
    // A refusal stops the key before it reaches the text: no Change follows and the host's text is
    // untouched. 120 is the x.
    EXPECT_EQ(heard.take(), QStringList{QStringLiteral("BeforeEdit 120")});
    heard.refuseBegin = false;
    QTest::keyClicks(e->textBox(), QStringLiteral("New"));
    // The first accepted key replaced the host's text as a whole, otherwise "Host" would still be
    // part of the result.
    EXPECT_EQ(e->text(), QStringLiteral("New"));
    // BeforeEdit is asked once, for the N (78); the e and the w belong to the edit already begun.
    // Their Changes are folded by take().
    EXPECT_EQ(heard.take(), (QStringList{QStringLiteral("BeforeEdit 78"), QStringLiteral("Change")}));
    // A refused update keeps the edit open.
    heard.refuseUpdate = true;
    QTest::keyClick(e->textBox(), Qt::Key_Return);
    EXPECT_EQ(heard.take(), QStringList{QStringLiteral("Update")});
    EXPECT_EQ(finished, 0);
    // The change must survive the refusal, for the next Enter sends Update again only because of
    // it.
    EXPECT_TRUE(e->events()->changed());
    heard.refuseUpdate = false;
    QTest::keyClick(e->textBox(), Qt::Key_Return);
    // Update comes before the move, so the host can still refuse while the editor stands on the
    // same field.
    EXPECT_EQ(heard.take(), (QStringList{QStringLiteral("Update"), QStringLiteral("MoveNext")}));
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(stored);
    EXPECT_FALSE(e->events()->changed());
    // Nothing changed: Enter moves on without an update.
    e->setText(QStringLiteral("Host"));
    // doUpdate gives false both here, where there is nothing to update, and after an update the
    // host accepted, so the result alone does not tell whether an event was sent. The empty event
    // list does.
    EXPECT_FALSE(e->doUpdate());
    EXPECT_TRUE(heard.take().isEmpty());
}

TEST_F(FieldEditorTest, EscCancelsAndCancelUpdateForgetsTheChange)
{
    auto e = shown(Style::Text, QStringLiteral("Host"));
    QTest::keyClicks(e->textBox(), QStringLiteral("abc"));
    EXPECT_TRUE(e->events()->changed());
    // Forgets the change without any Update, and the doUpdate after it finds nothing to send.
    EXPECT_TRUE(e->cancelUpdate());
    EXPECT_FALSE(e->events()->changed());
    EXPECT_FALSE(e->doUpdate());
    // A new change after the forgotten one, so that Esc has something to cancel.
    QTest::keyClicks(e->textBox(), QStringLiteral("d"));
    heard.take();
    // Starts as true so that the false expected below can only come from finish being called.
    bool stored = true;
    e->finish = [&](bool store) { stored = store; };
    QTest::keyClick(e->textBox(), Qt::Key_Escape);
    EXPECT_EQ(heard.take(), QStringList{QStringLiteral("CancelEdit")});
    EXPECT_EQ(e->text(), QStringLiteral("Host"));
    // Selected as a whole, so that typing after Esc replaces the host's text just as it does on a
    // fresh field.
    EXPECT_EQ(e->textBox()->selectedText(), QStringLiteral("Host"));
    EXPECT_FALSE(stored);
    // Esc ends the edit itself and not only the change; the next key has to ask BeforeEdit again.
    EXPECT_FALSE(e->events()->begun());
}

TEST_F(FieldEditorTest, ArrowsMoveAtOnceBeforeAnEditAndFromTheEndsOfTheTextAfterIt)
{
    auto e = shown(Style::Text, QStringLiteral("Host"));
    QLineEdit* box = e->textBox();
    const struct {
        Qt::Key key;
        const char* heard;
    } idle[] = {{Qt::Key_Left, "MoveLeft"}, {Qt::Key_Right, "MoveRight"}, {Qt::Key_Up, "MoveUp"}, {Qt::Key_Down, "MoveDown"}};
    for (const auto& c : idle) {
        QTest::keyClick(box, c.key);
        // Before an edit the arrows belong to the host: each gives its move at once, with no
        // BeforeEdit and no Update.
        EXPECT_EQ(heard.take(), QStringList{QLatin1String(c.heard)});
    }
    // Shift+Tab moves back.
    QTest::keyClick(box, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(heard.take(), QStringList{QStringLiteral("MovePrevious")});
    // F2 begins the edit with the caret at the end; Left then moves the caret only.
    QTest::keyClick(box, Qt::Key_F2);
    EXPECT_TRUE(e->events()->begun());
    // Behind the last of the four letters of "Host".
    EXPECT_EQ(box->cursorPosition(), 4);
    QTest::keyClick(box, Qt::Key_Left);
    QTest::keyClicks(box, QStringLiteral("x"));
    // Left took the caret from 4 to 3, so x went between s and t: "Hos" + "x" + "t". The caret is
    // at 4 again, now one short of the end of five characters.
    EXPECT_EQ(box->text(), QStringLiteral("Hosxt"));
    EXPECT_EQ(box->cursorPosition(), 4);
    heard.take();
    QTest::keyClick(box, Qt::Key_Right);
    // This Right only brought the caret from 4 to 5. It takes one more key at the end of the text
    // to leave the field.
    EXPECT_TRUE(heard.take().isEmpty());
    // After the last character Right updates and moves.
    QTest::keyClick(box, Qt::Key_Right);
    EXPECT_EQ(heard.take(), (QStringList{QStringLiteral("Update"), QStringLiteral("MoveRight")}));
    // Up updates and moves whatever the caret.
    QTest::keyClicks(box, QStringLiteral("y"));
    // In the middle of the text, where Left or Right would only move the caret.
    box->setCursorPosition(2);
    heard.take();
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(heard.take(), (QStringList{QStringLiteral("Update"), QStringLiteral("MoveUp")}));
    // The host that clears the key drops it.
    QObject::connect(e->events(), &design::EditCycle::KeyDown, [](int& key, int) {
        // The key comes by reference, and the editor looks at it again after the signal; 0 means
        // there is no key left to handle. Key_Z names the key and not the character, so it covers
        // the small z typed below.
        if (key == Qt::Key_Z)
            key = 0;
    });
    QTest::keyClicks(box, QStringLiteral("z"));
    EXPECT_FALSE(box->text().contains(QLatin1Char('z')));
}

TEST_F(FieldEditorTest, AYesNoListTakesTheFirstLettersAndSpace)
{
    // Starts on No, so the first case has a change to show.
    auto e = shown(Style::YesNo, no());
    QComboBox* combo = e->comboBox();
    const struct {
        QString keys;
        QString shown;
        int beeps;
    } cases[] = {
        {yes().left(1).toLower(), yes(), 0},
        {QStringLiteral(" "), no(), 0},
        {QStringLiteral(" "), yes(), 0},
        {no().left(1), no(), 0},
        {QStringLiteral("7"), no(), 1},
    };
    for (const auto& c : cases) {
        // Reset in each round, so that the count belongs to one key.
        beeps = 0;
        QTest::keyClicks(combo, c.keys);
        EXPECT_EQ(combo->currentText(), c.shown) << c.keys.toStdString();
        EXPECT_EQ(beeps, c.beeps) << c.keys.toStdString();
    }
    EXPECT_EQ(described(e->value()), described(Variant(false)));
}

// A link form that records what it was shown with.
class ShownForm : public IQELForm {
public:
    bool Show(ShowRequest& r) override
    {
        // Keeps a copy, since the request belongs to the caller and tests read it after the call
        // has returned. True tells the caller that the form was shown, and only then does the
        // editor wait for an answer.
        shows.push_back(r);
        return true;
    }
    std::vector<ShowRequest> shows;
};

class FieldLinkTest : public FieldEditorTest {
protected:
    void SetUp() override
    {
        // Runs first because it saves the hooks; a createLinkForm set before it would be saved as
        // the original and stay behind after the test.
        FieldEditorTest::SetUp();
        // Hands out the address of a member, so the form stays the fixture's own and the same
        // object serves each opening.
        documentHooks().createLinkForm = [this](LinkFormRequest& r) -> IQELForm* {
            requests.push_back(r);
            return &form;
        };
    }
    // An editor with what it needs to open a form: a cache and a cell. The cell's form type 2 and
    // its filter are values the tests find again in the request; formId 0 stands for a cell that
    // has no form.
    std::unique_ptr<FieldEditor> linkEditor(Style style, int32_t formId)
    {
        auto e = shown(style);
        e->link().formCache = QELFormCache::create();
        e->link().cell = layout::CellInfo::make();
        e->link().cell->setSlot(layout::CellInfo::LinkFType, Variant(2));
        e->link().cell->setSlot(layout::CellInfo::ListFilter, Variant(QStringLiteral("Closed=0")));
        e->link().cell->linkInfo()->setFormId(formId);
        return e;
    }
    // The form's answer under the suffix it was given.
    bool answer(const Variant& id, const Variant& list)
    {
        // The suffix ties the answer to the last opening, so an editor hears only the form it
        // opened itself. The result tells whether somebody was still waiting under that name.
        // Needs at least one recorded show, as back() of an empty vector is undefined.
        return QELCommands::instance().Execute(QStringLiteral("cmdSelectRecordID") + form.shows.back().cmdSuffix, id, list);
    }

    ShownForm form;
    std::vector<LinkFormRequest> requests;
};

TEST_F(FieldLinkTest, TheButtonOpensTheCellsLinkFormAndTakesTheRecordItAnswers)
{
    auto e = linkEditor(Style::Link, 40);
    // Writing the value sets the single ID and the list as well, which is why the request below
    // has both 12 and "12".
    e->setValue(Variant(12));
    QTest::mouseClick(e->dotsButton(), Qt::LeftButton);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].formId, QStringLiteral("40"));
    EXPECT_EQ(requests[0].kind, 2);
    EXPECT_EQ(requests[0].filter, QStringLiteral("Closed=0"));
    ASSERT_EQ(form.shows.size(), 1u);
    EXPECT_EQ(form.shows[0].dataId, 12);
    EXPECT_EQ(form.shows[0].dataIdList, QStringLiteral("12"));
    EXPECT_TRUE(e->link().waiting());
    // The button begins an edit like a key does, but without a character. There is no Change yet,
    // as nothing has been chosen.
    EXPECT_EQ(heard.take(), QStringList{QStringLiteral("BeforeEdit 0")});
    // Another record is taken: Change, UpdateLink, MoveNext.
    EXPECT_TRUE(answer(Variant(31), Variant(QStringLiteral("31"))));
    EXPECT_EQ(described(e->value()), described(Variant(31)));
    EXPECT_EQ(e->link().idList, QStringLiteral("31"));
    // A changed record goes out as UpdateLink and not as Update, and the editor moves on by
    // itself, without an Enter.
    EXPECT_EQ(heard.take(), (QStringList{QStringLiteral("Change"), QStringLiteral("UpdateLink"), QStringLiteral("MoveNext")}));
    // The answer is taken once.
    EXPECT_FALSE(e->link().waiting());
    // The command was withdrawn with the first answer, so a late second one finds nobody and
    // cannot overwrite the record.
    EXPECT_FALSE(answer(Variant(32), Variant(QStringLiteral("32"))));
    // The same record again ends the edit; Alt+Down presses the button.
    QTest::keyClick(e->textBox(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_EQ(form.shows.size(), 2u);
    // Drops the BeforeEdit of this second opening, so that only what the answer causes is
    // compared.
    heard.take();
    EXPECT_TRUE(answer(Variant(31), Variant(QStringLiteral("31"))));
    // Record 31 was already held, so there is nothing to update, and the edit is closed like one
    // given up.
    EXPECT_EQ(heard.take(), QStringList{QStringLiteral("CancelEdit")});
    // A refused edit shows the form but waits for nothing; hiding withdraws a wait.
    heard.refuseBegin = true;
    e->pressDots();
    EXPECT_FALSE(e->link().waiting());
    heard.refuseBegin = false;
    e->pressDots();
    EXPECT_TRUE(e->link().waiting());
    // An editor out of sight must not take a record, so hiding it withdraws the command it waited
    // under.
    e->hide();
    EXPECT_FALSE(e->link().waiting());
    EXPECT_TRUE(messages.isEmpty());
    // A form that is not shown is not waited for.
    e->show();
    // Without the cache no form can be shown. Waiting all the same would leave a command
    // registered that no form will ever answer.
    e->link().formCache = nullptr;
    e->pressDots();
    EXPECT_FALSE(e->link().waiting());
}

TEST_F(FieldLinkTest, ACellWithoutAFormSaysSoAndARefusedUpdateKeepsTheRecordsEdit)
{
    auto e = linkEditor(Style::LinkText, 0);
    QTest::mouseClick(e->dotsButton(), Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{UIStrings::GetUIString(618)});
    // The check comes before the request: with form ID 0 the user gets the message and the host is
    // never asked for a form.
    EXPECT_TRUE(requests.empty());
    e->link().cell->linkInfo()->setFormId(41);
    e->pressDots();
    heard.take();
    heard.refuseUpdate = true;
    // True, because the editor did take the answer. The host's refusal concerns the update and
    // shows only in the events and in the change that stays open.
    EXPECT_TRUE(answer(Variant(5), Variant(QStringLiteral("5,6"))));
    // No MoveNext after the refused update: the editor stays on the field with the new record in
    // it.
    EXPECT_EQ(heard.take(), (QStringList{QStringLiteral("Change"), QStringLiteral("UpdateLink")}));
    EXPECT_TRUE(e->events()->changed());
}

TEST_F(FieldLinkTest, ALinkListsMissBeepsOnceAndEnterThenOpensTheForm)
{
    auto e = linkEditor(Style::LinkList, 40);
    e->addListItem(QStringLiteral("Berlin"), 3);
    e->addListItem(QStringLiteral("Bern"), 4);
    // A list left from before. The form opened after the miss must not get it, because the text no
    // longer stands for that record.
    e->link().idList = QStringLiteral("9");
    e->setText(QString());
    QComboBox* combo = e->comboBox();
    QLineEdit* box = combo->lineEdit();
    // The text before the caret is the entry's, so the miss keeps its letters.
    QTest::keyClicks(combo, QStringLiteral("berx"));
    EXPECT_EQ(box->text(), QStringLiteral("Berx"));
    QTest::keyClicks(combo, QStringLiteral("y"));
    // The x was the first miss and beeped; the y after it only lengthens a text already known to
    // be missing. noMatch carries that from one key to the next.
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(e->events()->noMatch);
    // After a miss Enter does not update but opens the form, so that the record can be picked
    // there.
    QTest::keyClick(combo, Qt::Key_Return);
    ASSERT_EQ(form.shows.size(), 1u);
    EXPECT_TRUE(form.shows[0].dataIdList.isEmpty());
    EXPECT_TRUE(e->link().waiting());
    // Without a form the miss is refused.
    e->link().cell->linkInfo()->setFormId(0);
    // The link list takes a missing text only because the form can settle it. With form ID 0 the q
    // is turned down with a beep, and the selected "Berxy" stays.
    box->selectAll();
    QTest::keyClicks(combo, QStringLiteral("q"));
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(box->text(), QStringLiteral("Berxy"));
    // An entry found reads its value; UpdateLink takes it.
    box->selectAll();
    QTest::keyClicks(combo, QStringLiteral("bern"));
    // "ber" still shows "Berlin", the first that fits; only the n brings "Bern" and with it the
    // value 4.
    EXPECT_EQ(described(e->value()), described(Variant(4)));
    heard.take();
    EXPECT_FALSE(e->doUpdate());
    EXPECT_EQ(heard.take(), QStringList{QStringLiteral("UpdateLink")});
}

TEST_F(FieldEditorTest, TheDropDownMemoShowsTheFirstLineAndCtrlEnterTakesIt)
{
    // The two leading spaces are there on purpose: the closed box shows the first line without
    // them, while the text itself must keep them.
    auto e = shown(Style::MemoDrop, QStringLiteral("  First line\nsecond line"));
    design::MemoCombo* combo = e->memoCombo();
    EXPECT_EQ(combo->currentText(), QStringLiteral("First line"));
    EXPECT_EQ(e->text(), QStringLiteral("  First line\nsecond line"));
    heard.refuseBegin = true;
    QTest::keyClick(combo, Qt::Key_F4);
    // Opening the memo begins the edit, so a host that refuses BeforeEdit keeps it closed.
    EXPECT_FALSE(combo->memoOpen());
    heard.refuseBegin = false;
    QTest::keyClick(combo, Qt::Key_F4);
    ASSERT_TRUE(combo->memoOpen());
    QPlainTextEdit* memo = combo->memo();
    // The caret goes in front of the two spaces. "New " followed by "  First line" gives the three
    // spaces expected further down.
    memo->moveCursor(QTextCursor::Start);
    QTest::keyClicks(memo, QStringLiteral("New "));
    // Ctrl is needed because Enter alone belongs to the memo, where it starts a new line.
    QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(combo->memoOpen());
    EXPECT_EQ(combo->currentText(), QStringLiteral("New   First line"));
    EXPECT_EQ(e->text(), QStringLiteral("New   First line\nsecond line"));
    EXPECT_TRUE(e->events()->changed());
    // Esc in the open memo closes it.
    QTest::keyClick(combo, Qt::Key_F4);
    QTest::keyClick(combo->memo(), Qt::Key_Escape);
    EXPECT_FALSE(combo->memoOpen());
}

TEST_F(FieldEditorTest, TheMemoStyleEditsLinesAndItsButtonDoesNothing)
{
    auto e = shown(Style::Memo, QStringLiteral("One"));
    // Enter in a memo adds a line and does not end the edit, so the text becomes "One", a line
    // break and "Two".
    e->memoBox()->moveCursor(QTextCursor::End);
    QTest::keyClick(e->memoBox(), Qt::Key_Return);
    QTest::keyClicks(e->memoBox(), QStringLiteral("Two"));
    EXPECT_EQ(e->text(), QStringLiteral("One\nTwo"));
    EXPECT_EQ(e->memoBox(), e->memoBox());
    QTest::mouseClick(e->dotsButton(), Qt::LeftButton);
    // The same click in a link style without a form would bring a message.
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(e->events()->changed());
}

// Plain arithmetic on rectangles, so no window and no fixture is needed.
TEST(DropDownPlace, UnderTheBoxOrAboveItNearTheScreensBottom)
{
    // Its bottom decides the side: the box at y 100 has room for the list from 121 to 270, while
    // the one at y 700 would need rows down to 870.
    const QRect screen(0, 0, 1000, 800);
    const struct {
        QRect box;
        int height;
        QRect place;
    } cases[] = {
        {QRect(100, 100, 200, 20), 150, QRect(99, 121, 202, 150)},
        {QRect(100, 700, 200, 20), 150, QRect(99, 549, 202, 150)},   // its bottom one pixel above the box
        {QRect(100, 100, 50, 20), 150, QRect(99, 121, 200, 150)},    // at least the least width
    };
    // The place is one pixel wider than the box on either side: x 99 and width 202 for a box at
    // 100 of width 200. Under it, y is 100 + 20 + 1 = 121; above it, 700 - 1 - 150 = 549. Only the
    // narrow box gets a least width, as 50 + 2 = 52 is below 200.
    for (const auto& c : cases)
        EXPECT_EQ(design::dropDownRect(c.box, c.height, screen, c.box.width() < 100 ? 200 : 0), c.place) << c.box.y();
}

TEST_F(FieldEditorTest, AnInvalidValueShowsTheErrorColourAndTheCheckBoxPicturesDiffer)
{
    // Declared before the editor, which is given its address, so that it is destroyed after it.
    cellstyle::CellStyles styles;
    FieldEditor e;
    const QColor before = e.textBox()->palette().color(QPalette::Base);
    e.setValid(false);
    EXPECT_EQ(e.textBox()->palette().color(QPalette::Base), before);   // no cell styles: no colour
    // The error state was set before there were styles. It is remembered, and its colour appears
    // as soon as the styles arrive, without a second setValid.
    e.setCellStyles(&styles);
    EXPECT_FALSE(e.valid());
    EXPECT_EQ(e.textBox()->palette().color(QPalette::Base), cellstyle::fromWinColor(styles.errorColor()));
    e.setValid(true);
    // With styles present a valid value gets the back colour of the "Normal" style, not the
    // palette colour the box had at first.
    EXPECT_EQ(e.textBox()->palette().color(QPalette::Base),
              cellstyle::fromWinColor(styles.find(QStringLiteral("Normal"))->back));
    // Compared as images because QImage's operators look at the content, which the pixmaps cannot
    // be asked for directly.
    const QImage empty = design::checkBoxImage(false).toImage();
    const QImage ticked = design::checkBoxImage(true).toImage();
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(empty.size(), ticked.size());
    EXPECT_NE(empty, ticked);
}

class FieldEditorLook : public qeltest::look::LookTest {};

TEST_P(FieldEditorLook, TheNewEditors)
{
    QWidget window;
    window.setWindowTitle(said("Field editors", "Väljaredaktorid", "Lauku redaktori", "Kenttäeditorit"));
    auto* form = new QFormLayout(&window);
    const struct {
        Style style;
        const char* en;
        const char* et;
        const char* lv;
        const char* fi;
    } rows[] = {
        {Style::Link, "Customer", "Klient", "Klients", "Asiakas"},
        {Style::LinkText, "Country", "Riik", "Valsts", "Maa"},
        {Style::LinkList, "Town", "Linn", "Pilsēta", "Kaupunki"},
        {Style::YesNoText, "Closed", "Suletud", "Slēgts", "Suljettu"},
        {Style::Memo, "Comment", "Kommentaar", "Komentārs", "Kommentti"},
        {Style::MemoDrop, "Address", "Aadress", "Adrese", "Osoite"},
    };
    for (const auto& r : rows) {
        // The window is the parent and deletes the editors when it goes out of scope at the end of
        // the test.
        auto* e = new FieldEditor(&window);
        e->setStyle(r.style);
        e->addListItem(said("Tallinn", "Tallinn", "Tallina", "Tallinna"), 1);
        e->setText(said(r.en, r.et, r.lv, r.fi));
        // The caption written above is no yes/no word and would read as False, so this style gets
        // a real value to show.
        if (r.style == Style::YesNoText)
            e->setValue(Variant(true));
        e->setMinimumWidth(200);
        form->addRow(said(r.en, r.et, r.lv, r.fi), e);
    }
    window.show();
    // A picture taken before the window is exposed could be blank, so the test stops here if it
    // never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    look(&window, "field-editors");
}
QEL_LOOK_TEST_SUITE(FieldEditorLook);

}  // namespace
