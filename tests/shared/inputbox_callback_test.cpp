// The input box's change callback and translation: leaving a changed input
// writes the values and asks the callback's Notify; True reloads the inputs
// (values, choices, ReadOnly, a "SetFocus" request), False or a failure
// keeps what the user typed; texts marked "Translate" are shown in the
// user's language and answered in the identifiers'.
#include "inputbox_fixture.h"

#include "platform/error.h"
#include "shared/uistrings.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace qel;
using namespace inputboxtest;

namespace {

// Each test builds a parameter bag, opens a box on it with shownBox and drives it through the
// focused widget by keys, so the focus order decides which input gets the text. addressBag gives
// the order the tests count on: City, Street, Unit, Code, then the callback object. The box takes
// the callback from the bag, while the test keeps its own pointer and reads the recorded calls
// from it. The translation test uses a bag without a callback and replaces a process-wide hook,
// which it must put back before the next case.
ds::ParamsPtr addressBag(const std::shared_ptr<Callback>& callback)
{
    auto bag = ds::IQELParamsImpl::create();
    bag->setItem(QStringLiteral("City"), Variant(QStringLiteral("Tartu")));
    bag->setItem(QStringLiteral("Street"), Variant());
    bag->setItem(QStringLiteral("Unit"), list({"pcs", "kg"}));
    bag->setItem(QStringLiteral("Unit"), QStringLiteral("SelectOnly"), Variant(true));
    bag->setItem(QStringLiteral("Code"), Variant(QStringLiteral("A1")));
    bag->setItem(QStringLiteral("CallBack"), Variant(ObjectPtr(callback)));
    return bag;
}

TEST(InputBoxCallback, LeavingAChangedInputAsksTheCallbackOnce)
{
    // The answer False means no reload, so what the inputs show in this test comes from the keys
    // alone.
    auto callback = std::make_shared<Callback>([](const ds::ParamsPtr&, const QString&) { return false; });
    const ds::ParamsPtr bag = addressBag(callback);
    auto box = shownBox(bag);
    // The box holds the callback itself and takes its item off, so the callback gets no input and
    // isn't among the answers.
    EXPECT_FALSE(bag->Exists(QStringLiteral("CallBack")));
    QLineEdit* city = inputOf<QLineEdit>(*box, "City");
    // The keys below go to whatever has the focus, so the test stops here unless the box starts on
    // its first input.
    ASSERT_EQ(QApplication::focusWidget(), city);

    QTest::keyClick(city, Qt::Key_Tab);   // nothing changed: nothing asked
    EXPECT_TRUE(callback->calls.empty());
    // City was left by Tab, so this lands in Street, which starts out empty.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Main 1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(callback->calls.size(), 1u);
    // The index counts from 1 in the order the items were set: City is 1, Street is 2.
    EXPECT_EQ(callback->calls[0].index, 2);
    EXPECT_EQ(callback->calls[0].code, inputbox::NotifyChanged);
    EXPECT_EQ(callback->calls[0].item, QStringLiteral("Street"));
    EXPECT_EQ(callback->calls[0].valueThen, QStringLiteral("Main 1"));   // written before the call
    // This leaves Unit, which nobody touched, so the count stays at 1.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(callback->calls.size(), 1u);

    // A click on OK leaves the changed input first.
    QLineEdit* code = inputOf<QLineEdit>(*box, "Code");
    code->setFocus();
    QTest::keyClicks(code, QStringLiteral("B"));
    QTest::mouseClick(box->okButton(), Qt::LeftButton, {}, box->okButton()->rect().center());
    // The second call can only come from Code. OK must make the focused input report its change
    // before the box closes, or the last edit would go unannounced.
    ASSERT_EQ(callback->calls.size(), 2u);
    EXPECT_EQ(callback->calls[1].item, QStringLiteral("Code"));
    EXPECT_TRUE(box->result());
    EXPECT_EQ(bag->Item(QStringLiteral("Code")).toText(), QStringLiteral("B"));   // typed over the text selected on entry
}

// The callback rewrites the values; only its True puts them into the inputs.
TEST(InputBoxCallback, TheCallbacksAnswerDecidesWhetherTheInputsReload)
{
    struct Case {
        const char* what;
        int answer;   // 1 True, 0 False, -1 the callback fails
        const char* city;
        const char* unit;
        bool streetEnabled;
    };
    const Case cases[] = {
        {"True: reloaded", 1, "TALLINN", "kg", false},
        {"False: what was typed stays", 0, "Tallinn", "pcs", true},
        {"a failure counts as False", -1, "Tallinn", "pcs", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The callback makes the same writes in all three cases and only then answers or fails.
        // The bag is therefore equal each time, and a difference in the inputs comes from the
        // answer alone.
        auto callback = std::make_shared<Callback>([&](const ds::ParamsPtr& bag, const QString& item) {
            // The bag gets TALLINN while the input still says Tallinn, so the letter case shows
            // whether the input was reloaded.
            bag->setItem(item, Variant(bag->Item(item).toText().toUpper()));
            // The entry in the list is written "kg". The reload has to find it without regard to
            // case and show it in the list's own spelling.
            bag->setItem(QStringLiteral("Unit"), Variant(QStringLiteral("KG")));
            bag->setItem(QStringLiteral("Street"), QStringLiteral("ReadOnly"), Variant(true));
            bag->setItem(QStringLiteral("Street"), list({"no", "list"}));   // no text: the input keeps its own
            if (c.answer < 0)
                qel::raise(5);
            return c.answer == 1;
        });
        const ds::ParamsPtr bag = addressBag(callback);
        auto box = shownBox(bag);
        QLineEdit* city = inputOf<QLineEdit>(*box, "City");
        QTest::keyClicks(city, QStringLiteral("Tallinn"));   // over the selected start text
        QTest::keyClick(city, Qt::Key_Tab);
        // One call in the True case too: putting new values into the inputs must not count as a
        // change by the user and ask again.
        ASSERT_EQ(callback->calls.size(), 1u);
        EXPECT_EQ(city->text(), QString::fromUtf8(c.city));
        // Unit starts on "pcs", the first entry given, and moves to "kg" only when the callback's
        // "KG" is loaded.
        EXPECT_EQ(inputOf<QComboBox>(*box, "Unit")->currentText(), QString::fromUtf8(c.unit));
        EXPECT_EQ(box->input(QStringLiteral("Street"))->isEnabled(), c.streetEnabled);
        EXPECT_EQ(inputOf<QLineEdit>(*box, "Street")->text(), QString());
        // The values written for the callback stay; Cancel writes nothing more.
        box->reject();
        EXPECT_EQ(bag->Item(QStringLiteral("City")).toText(), QStringLiteral("TALLINN"));
    }
}

TEST(InputBoxCallback, SetFocusSendsTheFocusToTheRequestedInput)
{
    auto callback = std::make_shared<Callback>([](const ds::ParamsPtr& bag, const QString&) {
        // The request is a key on the item that wants the focus, not on the one that changed. It
        // goes with the answer True, which makes the box look at the bag again.
        bag->setItem(QStringLiteral("Code"), QStringLiteral("SetFocus"), Variant(true));
        return true;
    });
    const ds::ParamsPtr bag = addressBag(callback);
    auto box = shownBox(bag);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Narva"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);   // towards Street
    QLineEdit* code = inputOf<QLineEdit>(*box, "Code");
    EXPECT_EQ(QApplication::focusWidget(), code);
    EXPECT_EQ(code->selectedText(), QStringLiteral("A1"));
    // The box clears the request once it has served it. A request left standing would pull the
    // focus back to Code after a later reload.
    EXPECT_FALSE(bag->Item(QStringLiteral("Code"), QStringLiteral("SetFocus")).isTrue());
    // Served once: the next move goes where the user goes.
    QTest::keyClick(code, Qt::Key_Backtab);
    // Unit comes just before Code in the order of the items, so Backtab has its ordinary effect
    // again.
    EXPECT_EQ(QApplication::focusWidget(), box->input(QStringLiteral("Unit")));
}

TEST(InputBoxCallback, EnterWithoutADefaultOkAsksBeforeItMovesOn)
{
    auto callback = std::make_shared<Callback>([](const ds::ParamsPtr&, const QString&) { return false; });
    const ds::ParamsPtr bag = addressBag(callback);
    // NoDefault has to be in the bag before the box is built. With it Enter doesn't press OK but
    // acts like Tab: it leaves City, asks the callback and goes on to Street.
    bag->setItem(QStringLiteral("NoDefault"), Variant(true));
    auto box = shownBox(bag);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Viljandi"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(callback->calls.size(), 1u);
    EXPECT_EQ(callback->calls[0].valueThen, QStringLiteral("Viljandi"));
    EXPECT_EQ(QApplication::focusWidget(), box->input(QStringLiteral("Street")));
}

// A fake session's translation: identifiers (language 2) to the user's words and back.
QString fakeTranslation(const QString& text, int from, int to)
{
    // The two lists run in parallel: the word for identifiers[i] is words[i], so "green" at index
    // 2 pairs with "roheline". An entry added to one needs its partner at the same place in the
    // other.
    static const QStringList identifiers{QStringLiteral("Colour"), QStringLiteral("red"), QStringLiteral("green")};
    static const QStringList words{QStringLiteral("Värv"), QStringLiteral("punane"), QStringLiteral("roheline")};
    if (from == lang::Identifiers && to == UIStrings::UILanguage() && identifiers.contains(text))
        return words[identifiers.indexOf(text)];
    if (to == lang::Identifiers && from == UIStrings::UILanguage() && words.contains(text))
        return identifiers[words.indexOf(text)];
    // An unknown text, or another pair of languages, comes back unchanged.
    return text;
}

TEST(InputBoxCallback, TranslatedItemsShowTheUsersWordsAndAnswerIdentifiers)
{
    struct Case {
        const char* what;
        bool session;
        const char* prompt;
        const char* shownEntry;
        const char* answered;
    };
    const Case cases[] = {
        {"a session translates", true, "Värv", "roheline", "green"},
        {"without a session nothing is", false, "Colour", "green", "green"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without the hook the texts pass through as they are, which is what the second case
        // expects.
        if (c.session)
            inputBoxHooks().translate = fakeTranslation;
        auto bag = ds::IQELParamsImpl::create();
        bag->setItem(QStringLiteral("Colour"), list({"red", "green"}));
        bag->setItem(QStringLiteral("Colour"), QStringLiteral("Translate"), Variant(true));
        // The default is given as an identifier although the list shows words: "green" has to
        // select the entry shown as "roheline".
        bag->setItem(QStringLiteral("Colour"), QStringLiteral("DefaultValue"), Variant(QStringLiteral("green")));
        bag->setItem(QStringLiteral("Shade"), Variant(QStringLiteral("red")));
        bag->setItem(QStringLiteral("Shade"), QStringLiteral("Translate"), Variant(true));
        bag->setItem(QStringLiteral("Shade"), QStringLiteral("Label"), Variant(QStringLiteral("Colour")));
        bag->setItem(QStringLiteral("Plain"), Variant(QStringLiteral("red")));
        auto box = shownBox(bag);
        EXPECT_EQ(box->prompt(QStringLiteral("Colour"))->text(), QString::fromUtf8(c.prompt));
        EXPECT_EQ(box->prompt(QStringLiteral("Shade"))->text(), QStringLiteral("Colour"));   // a Label as given
        QComboBox* colour = inputOf<QComboBox>(*box, "Colour");
        EXPECT_EQ(colour->currentText(), QString::fromUtf8(c.shownEntry));
        QLineEdit* shade = inputOf<QLineEdit>(*box, "Shade");
        EXPECT_EQ(shade->text(), c.session ? QStringLiteral("punane") : QStringLiteral("red"));
        EXPECT_EQ(inputOf<QLineEdit>(*box, "Plain")->text(), QStringLiteral("red"));   // not marked
        // The typed text is in the user's language. On OK "roheline" is turned back, so the bag
        // gets "green" in both cases.
        shade->setText(c.session ? QStringLiteral("roheline") : QStringLiteral("green"));
        box->okButton()->click();
        // Nobody touched Colour, yet OK writes its selected entry, as the identifier and not as
        // the word shown.
        EXPECT_EQ(bag->Item(QStringLiteral("Colour")).toText(), QString::fromUtf8(c.answered));
        EXPECT_EQ(bag->Item(QStringLiteral("Shade")).toText(), QStringLiteral("green"));
        // The hook outlives the box, so it is cleared before the next case. The loop uses only
        // EXPECT checks, which don't return early, so a failed check still gets here.
        inputBoxHooks().translate = nullptr;
    }
}

}  // namespace
