// The program's input box: the input of each item by its keys, the option
// items taken off, the typed and chosen texts written back on OK (nothing on
// Cancel), OK refused while a required input is empty, and the box shown
// modally, in silent mode not at all.
#include "inputbox_fixture.h"

#include "components/dataserver/server/params.h"
#include "shared/datetyping.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"
#include "support/look.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <map>

using namespace qel;
using namespace inputboxtest;

namespace {

// Every kind of item the box knows, with the option items.
ds::ParamsPtr everyKind()
{
    // Eight items become inputs and the last three are options for the whole box. The order
    // matters, since the tests check the row numbers: Name is 1 and Fixed is 8.
    auto bag = ds::IQELParamsImpl::create();
    bag->setItem(QStringLiteral("Name"), Variant(QStringLiteral("O'Neil")));
    bag->setItem(QStringLiteral("Name"), QStringLiteral("Label"), Variant(QStringLiteral("Your &name:")));
    bag->setItem(QStringLiteral("Secret"), Variant(QStringLiteral("x")));
    bag->setItem(QStringLiteral("Secret"), QStringLiteral("Password"), Variant(true));
    // A text that is no number in a numeric item, to show that the input then starts empty.
    bag->setItem(QStringLiteral("Count"), Variant(QStringLiteral("not a number")));
    bag->setItem(QStringLiteral("Count"), QStringLiteral("NumericFormat"), Variant(true));
    bag->setItem(QStringLiteral("Note"), Variant(QStringLiteral("line 1\nline 2")));
    bag->setItem(QStringLiteral("Note"), QStringLiteral("IsMemo"), Variant(true));
    // "kg" is there twice and the entries are not in order, while the default below is written
    // "KG". This tries sorting, a repeated entry and a match without regard to case together.
    bag->setItem(QStringLiteral("Unit"), list({"pcs", "kg", "box", "kg"}));
    bag->setItem(QStringLiteral("Unit"), QStringLiteral("SelectOnly"), Variant(true));
    bag->setItem(QStringLiteral("Unit"), QStringLiteral("DefaultValue"), Variant(QStringLiteral("KG")));
    bag->setItem(QStringLiteral("Colour"), list({"red", "green"}));
    bag->setItem(QStringLiteral("Days"), list({"Mon", "Tue", "Wed"}));
    bag->setItem(QStringLiteral("Days"), QStringLiteral("MultiSelect"), Variant(true));
    // A number, not a text. After OK the tests read it back as the text "7".
    bag->setItem(QStringLiteral("Fixed"), Variant(7));
    bag->setItem(QStringLiteral("Fixed"), QStringLiteral("ReadOnly"), Variant(true));
    bag->setItem(QStringLiteral("NoIco"), Variant(true));
    bag->setItem(QStringLiteral("InputWidth"), Variant(1500));
    bag->setItem(QStringLiteral("NoCancel"), Variant(true));
    return bag;
}

// The box is built but never shown, so all that is checked here, the changes to the bag included,
// is done by the constructor.
TEST(InputBox, EachItemGetsTheInputItsKeysAskFor)
{
    const ds::ParamsPtr bag = everyKind();
    InputBox box(bag, inputbox::OkCancel, QString());
    // An empty title falls back to the program's name.
    EXPECT_EQ(box.windowTitle(), QStringLiteral("QEL"));
    // The option items are taken off; every item knows its row.
    for (const char* option : {"NoIco", "InputWidth", "NoCancel"})
        EXPECT_FALSE(bag->Exists(QString::fromLatin1(option))) << option;
    // Eleven items were set and three options are taken off, which leaves the eight with inputs.
    EXPECT_EQ(bag->Count(), 8);
    // The box writes each item's row into its "Index" key, counted from 1. The fallback 0 is no
    // valid row, so a missing key fails the check.
    EXPECT_EQ(bag->Item(QStringLiteral("Name"), QStringLiteral("Index")).toLongOr(0), 1);
    EXPECT_EQ(bag->Item(QStringLiteral("Fixed"), QStringLiteral("Index")).toLongOr(0), 8);
    EXPECT_FALSE(box.hasIcon());

    // The label as given, or the item's name; as plain text.
    EXPECT_EQ(box.prompt(QStringLiteral("Name"))->text(), QStringLiteral("Your &name:"));
    EXPECT_EQ(box.prompt(QStringLiteral("Name"))->textFormat(), Qt::PlainText);
    EXPECT_EQ(box.prompt(QStringLiteral("Colour"))->text(), QStringLiteral("Colour"));

    // inputOf gives null when the input is of another widget class, so the class is asserted
    // before the pointer is used.
    ASSERT_TRUE(inputOf<QLineEdit>(box, "Name"));
    EXPECT_EQ(inputOf<QLineEdit>(box, "Name")->text(), QStringLiteral("O'Neil"));
    // At 15 twips to a pixel, 1500 twips make the 100 pixels added here.
    EXPECT_GE(inputOf<QLineEdit>(box, "Name")->minimumWidth(), 161 + 100);   // 1500 twips wider
    ASSERT_TRUE(inputOf<QLineEdit>(box, "Secret"));
    EXPECT_EQ(inputOf<QLineEdit>(box, "Secret")->echoMode(), QLineEdit::Password);
    ASSERT_TRUE(inputOf<QLineEdit>(box, "Count"));
    EXPECT_EQ(inputOf<QLineEdit>(box, "Count")->text(), QString());   // a text is no number: not shown
    ASSERT_TRUE(inputOf<QPlainTextEdit>(box, "Note"));
    EXPECT_EQ(inputOf<QPlainTextEdit>(box, "Note")->toPlainText(), QStringLiteral("line 1\nline 2"));

    // The memo item gets a button beside its input; a plain text item has none, and asking for it
    // gives null.
    EXPECT_EQ(box.browseButton(QStringLiteral("Note"))->text(), QStringLiteral("..."));
    EXPECT_EQ(box.browseButton(QStringLiteral("Name")), nullptr);

    auto* unit = inputOf<QComboBox>(box, "Unit");
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->itemText(0), QStringLiteral("box"));              // sorted
    EXPECT_EQ(unit->currentText(), QStringLiteral("kg"));             // DefaultValue without regard to case
    auto* colour = inputOf<QComboBox>(box, "Colour");
    ASSERT_TRUE(colour);
    EXPECT_TRUE(colour->isEditable());
    // By the alphabet "green" would come first, so the start entry follows the order in the bag.
    EXPECT_EQ(colour->currentText(), QStringLiteral("red"));          // no DefaultValue: the first entry
    auto* days = inputOf<QListWidget>(box, "Days");
    ASSERT_TRUE(days);
    EXPECT_EQ(days->count(), 3);
    // Without a DefaultValue the list starts with nothing checked.
    EXPECT_EQ(days->item(0)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(inputOf<QLineEdit>(box, "Fixed")->isEnabled());
}

class InputBoxLook : public qeltest::look::LookTest {};

TEST_P(InputBoxLook, EveryKindOfItem)
{
    const ds::ParamsPtr bag = everyKind();
    // Setting the key again replaces the label from everyKind; the item keeps its value and its
    // place.
    bag->setItem(QStringLiteral("Name"), QStringLiteral("Label"), Variant(qel::UIStrings::GetUIString(510)));
    // The script's prompts and choices in the language of the picture, as a
    // script written for its users gives them.
    const struct {
        const char* item;
        // The order is English, Estonian, Latvian, Finnish, the same in which said takes its four
        // texts below.
        const char* label[4];
    } prompts[] = {
        {"Secret", {"&Password:", "&Parool:", "&Parole:", "&Salasana:"}},
        {"Count", {"Cou&nt:", "&Kogus:", "&Skaits:", "&Määrä:"}},
        {"Note", {"No&te:", "&Märkus:", "P&iezīme:", "&Huomautus:"}},
        {"Unit", {"&Unit:", "&Ühik:", "&Mērvienība:", "&Yksikkö:"}},
        {"Colour", {"Co&lour:", "&Värv:", "K&rāsa:", "&Väri:"}},
        {"Days", {"&Days:", "P&äevad:", "&Dienas:", "P&äivät:"}},
        {"Fixed", {"&Fixed:", "&Fikseeritud:", "&Fiksēts:", "&Kiinteä:"}},
    };
    for (const auto& p : prompts)
        bag->setItem(QString::fromLatin1(p.item), QStringLiteral("Label"),
                     Variant(said(p.label[0], p.label[1], p.label[2], p.label[3])));
    // One joined string for each language lets said choose a whole list at once: "red|green" is
    // split into the two entries "red" and "green".
    const auto choices = [](const QString& joined) {
        std::vector<Variant> items;
        for (const QString& e : joined.split(QLatin1Char('|')))
            items.push_back(Variant(e));
        return Variant(VariantArray::fromList(std::move(items)));
    };
    // Each language's list keeps "kg", so the DefaultValue "KG" from everyKind still finds its
    // entry.
    bag->setItem(QStringLiteral("Unit"), choices(said("pcs|kg|box|kg", "tk|kg|kast|kg", "gab|kg|kaste|kg", "kpl|kg|laatikko|kg")));
    bag->setItem(QStringLiteral("Colour"), choices(said("red|green", "punane|roheline", "sarkans|zaļš", "punainen|vihreä")));
    bag->setItem(QStringLiteral("Days"), choices(said("Mon|Tue|Wed", "E|T|K", "P|O|T", "Ma|Ti|Ke")));
    // A date item shows the pattern dates are written in, in the language's letters.
    bag->setItem(QStringLiteral("When"), Variant());
    bag->setItem(QStringLiteral("When"), QStringLiteral("DateFormat"), Variant(true));
    bag->setItem(QStringLiteral("When"), QStringLiteral("Label"), Variant(said("&When:", "M&illal:", "&Kad:", "M&illoin:")));
    // The date pattern is shared by the whole program, so it is kept here and put back as soon as
    // the box is built.
    const DatePattern before = DatePattern::current();
    // The sample date stands for day, month and a four-digit year with dots between, hence
    // "dd.mm.yyyy" in English.
    DatePattern::setCurrent(*DatePattern::fromRegionalText(QStringLiteral("31.12.1899")));
    InputBox box(bag, inputbox::OkCancel, qel::UIStrings::GetUIString(659));
    DatePattern::setCurrent(before);
    const std::map<int, QString> placeholders = {{lang::English, QStringLiteral("dd.mm.yyyy")},
                                                 {lang::Estonian, QStringLiteral("pp.kk.aaaa")},
                                                 {lang::Latvian, QStringLiteral("dd.mm.gggg")},
                                                 {lang::Finnish, QStringLiteral("pp.kk.vvvv")}};
    ASSERT_TRUE(inputOf<QLineEdit>(box, "When"));
    // The old pattern is back by now, so the placeholder must have been made when the box was
    // built. A language missing from the map makes at() throw instead of passing unnoticed.
    EXPECT_EQ(inputOf<QLineEdit>(box, "When")->placeholderText(), placeholders.at(GetParam().language));
    look(&box, QStringLiteral("input_box"));
}

QEL_LOOK_TEST_SUITE(InputBoxLook);

TEST(InputBox, OkWritesTheTypedAndChosenTexts)
{
    // The locale sets the decimal sign to a comma, which the Count check below depends on.
    const LocaleScope estonian(QLocale(QLocale::Estonian, QLocale::Estonia));
    const ds::ParamsPtr bag = everyKind();
    InputBox box(bag, inputbox::OkCancel, QStringLiteral("Row"));
    inputOf<QLineEdit>(box, "Name")->setText(QStringLiteral("Ann"));
    // Of the five keys the "a" is dropped and the point becomes the locale's comma, so "12a.5"
    // ends up as "12,5".
    QTest::keyClicks(inputOf<QLineEdit>(box, "Count"), QStringLiteral("12a.5"));   // the letter is refused
    inputOf<QPlainTextEdit>(box, "Note")->setPlainText(QStringLiteral("new"));
    inputOf<QComboBox>(box, "Unit")->setCurrentText(QStringLiteral("pcs"));
    inputOf<QComboBox>(box, "Colour")->setEditText(QStringLiteral("blue"));        // a free list takes any text
    // The first and third days are checked and Tue is left out, so the answer has two entries, and
    // the one at index 1 is Wed.
    inputOf<QListWidget>(box, "Days")->item(0)->setCheckState(Qt::Checked);
    inputOf<QListWidget>(box, "Days")->item(2)->setCheckState(Qt::Checked);
    box.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    EXPECT_TRUE(box.result());
    // InputBox has a result() of its own that hides the one in QDialog. The two must agree, since
    // a caller may hold the box as a plain dialog.
    EXPECT_EQ(box.result(), box.QDialog::result() == QDialog::Accepted);
    EXPECT_EQ(bag->Item(QStringLiteral("Name")).toText(), QStringLiteral("Ann"));
    // An input nobody touched is written back with the value it started with.
    EXPECT_EQ(bag->Item(QStringLiteral("Secret")).toText(), QStringLiteral("x"));
    EXPECT_EQ(bag->Item(QStringLiteral("Count")).toText(), QStringLiteral("12,5"));
    EXPECT_EQ(bag->Item(QStringLiteral("Note")).toText(), QStringLiteral("new"));
    EXPECT_EQ(bag->Item(QStringLiteral("Unit")).toText(), QStringLiteral("pcs"));
    EXPECT_EQ(bag->Item(QStringLiteral("Colour")).toText(), QStringLiteral("blue"));
    const Variant days = bag->Item(QStringLiteral("Days"));
    // A multiple choice answers with an array of the checked entries. Kind and size are asserted
    // first because the next check reads an element by its index.
    ASSERT_EQ(days.kind(), Variant::Kind::Array);
    ASSERT_EQ(days.array().size(), 2u);
    EXPECT_EQ(days.array().items()[1].toText(), QStringLiteral("Wed"));
    // The number of checked entries is also left in a key of the item. The fallback -1 tells a
    // missing key from a count of zero.
    EXPECT_EQ(bag->Item(QStringLiteral("Days"), QStringLiteral("SelectionCount")).toLongOr(-1), 2);
    EXPECT_EQ(bag->Item(QStringLiteral("Fixed")).toText(), QStringLiteral("7"));
}

TEST(InputBox, CancelAndEscWriteNothing)
{
    struct Case {
        const char* name;
        int32_t buttons;
        // NoCancel takes away closing by Esc, not the button: the second case still shows Cancel
        // but stays open on Esc. With OK alone there is no Cancel, and Esc does nothing either.
        bool noCancel;
        bool cancelShown;
        bool escCloses;
    };
    const Case cases[] = {
        {"OK and Cancel", inputbox::OkCancel, false, true, true},
        {"Cancel without Esc", inputbox::OkCancel, true, true, false},
        {"OK alone", inputbox::OkOnly, false, false, false},
        {"with an icon", inputbox::OkCancel | 48, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bag = ds::IQELParamsImpl::create();
        bag->setItem(QStringLiteral("Name"), Variant(QStringLiteral("old")));
        if (c.noCancel)
            bag->setItem(QStringLiteral("NoCancel"), Variant(true));
        InputBox box(bag, c.buttons, QStringLiteral("Name"));
        // The icon is there in all four cases, with or without the extra bits in the buttons
        // value, since none of these bags has NoIco.
        EXPECT_TRUE(box.hasIcon());
        EXPECT_EQ(box.findChild<QPushButton*>(QStringLiteral("cmdCancel")) != nullptr, c.cancelShown);
        box.show();
        // The input now differs from the bag, so a value written by mistake would show as "typed"
        // below.
        inputOf<QLineEdit>(box, "Name")->setText(QStringLiteral("typed"));
        QTest::keyClick(&box, Qt::Key_Escape);
        EXPECT_EQ(box.isVisible(), !c.escCloses);
        // Where Esc has already closed the box this click must change nothing; in the case without
        // Esc it is what closes it. With OK alone the box simply stays open, still without a
        // result.
        if (auto* cancel = box.findChild<QPushButton*>(QStringLiteral("cmdCancel")))
            cancel->click();
        EXPECT_FALSE(box.result());
        EXPECT_EQ(bag->Item(QStringLiteral("Name")).toText(), QStringLiteral("old"));
    }
}

// Two required inputs of different kinds are filled one after the other. A text input counts as
// empty without text, a checklist without a checked entry.
TEST(InputBox, OkIsRefusedWhileARequiredInputIsEmpty)
{
    auto bag = ds::IQELParamsImpl::create();
    bag->setItem(QStringLiteral("Code"), Variant(QString()));
    bag->setItem(QStringLiteral("Code"), QStringLiteral("mustexist"), Variant(true));
    bag->setItem(QStringLiteral("Days"), list({"Mon", "Tue"}));
    bag->setItem(QStringLiteral("Days"), QStringLiteral("MultiSelect"), Variant(true));
    bag->setItem(QStringLiteral("Days"), QStringLiteral("mustexist"), Variant(true));
    InputBox box(bag, inputbox::OkCancel, QString());
    box.show();
    QApplication::setActiveWindow(&box);
    QPushButton* ok = box.findChild<QPushButton*>(QStringLiteral("cmdOK"));
    // Both are empty: the box stays open, gives no result and leaves the bag alone.
    ok->click();
    EXPECT_FALSE(box.result());
    EXPECT_TRUE(box.isVisible());
    EXPECT_TRUE(bag->Item(QStringLiteral("Code")).toText().isEmpty());
    inputOf<QLineEdit>(box, "Code")->setText(QStringLiteral("A1"));
    ok->click();
    EXPECT_FALSE(box.result());   // no day checked yet
    EXPECT_TRUE(box.isVisible());
    // Code is filled by now but still not in the bag. The box checks all required inputs before it
    // writes, so a refused OK leaves no half-written answer.
    EXPECT_EQ(bag->Item(QStringLiteral("Code")).toText(), QString());
    inputOf<QListWidget>(box, "Days")->item(1)->setCheckState(Qt::Checked);
    ok->click();
    EXPECT_TRUE(box.result());
    EXPECT_EQ(bag->Item(QStringLiteral("Code")).toText(), QStringLiteral("A1"));
    EXPECT_EQ(bag->Item(QStringLiteral("Days")).array().size(), 1u);
}

// The program's box: shown modally, answered here.
TEST(InputBox, ShowInputBoxShowsTheBoxModally)
{
    // The depth is compared with what it was at the start, so the test doesn't rely on it being
    // zero.
    const int depth = UIGlobal::modalDepth();
    auto bag = ds::IQELParamsImpl::create();
    bag->setItem(QStringLiteral("Total"), Variant(100));
    bag->setItem(QStringLiteral("Total"), QStringLiteral("NumericFormat"), Variant(true));
    // No real depth is negative, so the check below also fails if the timer's function never gets
    // this far.
    int depthWhileShown = -1;
    // showInputBox doesn't return until the box is closed, so the answer is queued beforehand. The
    // timer fires in the box's own event loop, when the box is already the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<InputBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        depthWhileShown = UIGlobal::modalDepth();
        EXPECT_EQ(box->windowTitle(), QStringLiteral("New total"));
        qobject_cast<QLineEdit*>(box->input(QStringLiteral("Total")))->setText(QStringLiteral("250"));
        // Accepting the box is what writes the text to the bag; setText alone changes only the
        // input.
        box->accept();
    });
    EXPECT_TRUE(showInputBox(bag, inputbox::OkCancel, QStringLiteral("New total")));
    EXPECT_EQ(bag->Item(QStringLiteral("Total")).toText(), QStringLiteral("250"));
    EXPECT_EQ(depthWhileShown, depth + 1);
    // The depth goes up by one while the box is shown and must be back afterwards, or the program
    // would go on believing a box is open.
    EXPECT_EQ(UIGlobal::modalDepth(), depth);

    // The second round uses the same bag and rejects the box, so Total has to keep the 250 from
    // the first.
    QTimer::singleShot(0, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            static_cast<QDialog*>(box)->reject();
    });
    EXPECT_FALSE(showInputBox(bag, inputbox::OkCancel, QString()));
    EXPECT_EQ(bag->Item(QStringLiteral("Total")).toText(), QStringLiteral("250"));

    // Not a parameters object: nothing is shown. Silent mode: true at once.
    EXPECT_FALSE(showInputBox(ObjectPtr(), inputbox::OkCancel, QString()));
    // No timer is queued for this call, so a box shown in silent mode would wait for an answer
    // that nobody gives. The mode is program-wide and is switched off again for the tests that
    // follow.
    UIGlobal::setSilentMode(true);
    EXPECT_TRUE(showInputBox(bag, inputbox::OkCancel, QString()));
    UIGlobal::setSilentMode(false);
    EXPECT_EQ(UIGlobal::modalDepth(), depth);
}

}  // namespace
