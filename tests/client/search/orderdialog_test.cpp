// The order dialog: order texts taken apart and built (a table), the dialog
// over a real data object driven by keys and clicks through the document
// hook the search subsystem installs, orders the record cache refuses, the
// field picker its buttons open, and its look.
#include "../grid/grid_fixture.h"
#include "../header/modal_answer.h"

#include "client/header/fieldpathpicker.h"
#include "client/search/orderdialog.h"
#include "client/search/ordertext.h"
#include "client/search/searchinstall.h"
#include "shared/buttontexts.h"
#include "shared/uistrings.h"
#include "support/look.h"
#include "support/qstring_print.h"

#include <QtTest/QTest>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTreeWidget>

namespace qel::search {
// A field in failure messages: "DocDate desc".
inline void PrintTo(const OrderField& f, std::ostream* os)
{
    *os << f.name.toStdString() << (f.descending ? " desc" : "");
}
}  // namespace qel::search

namespace gridtest {
namespace {

using namespace qel;
using namespace qel::search;

// An order text and the fields expected from it, in their order.
struct ParseCase {
    const char* text;
    std::vector<OrderField> fields;
};

// The parser only splits the text; whether the fields exist is not its concern. Blanks around a
// name go away, the direction word is read in either case, and a text of blanks gives no fields at
// all.
TEST(OrderText, TakesAnOrderTextApart)
{
    const auto f = [](const char* name, bool desc = false) { return OrderField{QString::fromLatin1(name), desc}; };
    // An empty place between commas is kept as a field with an empty name, so "Name,,Code" gives
    // three fields and Code stays third. The direction is taken off only after a blank that
    // follows a name: "NameDESC" and a lone "DESC" are names, both ascending. Commas inside
    // parentheses do not split, so the Coalesce case gives two fields, not three.
    const ParseCase cases[] = {
        {"", {}},
        {"   ", {}},
        {"Name, DocDate desc, Code", {f("Name"), f("DocDate", true), f("Code")}},
        {" Name   DESC ,Code ASC", {f("Name", true), f("Code")}},  // " ASC" reads as ascending
        {"Name asc", {f("Name")}},
        {"a, b, c, d, e", {f("a"), f("b"), f("c"), f("d")}},  // four at most
        {"Name,,Code", {f("Name"), f(""), f("Code")}},
        {"NameDESC", {f("NameDESC")}},  // no blank: part of the name
        {"DESC", {f("DESC")}},
        {"Partner.Name DESC", {f("Partner.Name", true)}},
        {"Coalesce([A], [B]) DESC, Code", {f("Coalesce([A], [B])", true), f("Code")}},  // commas in parentheses
    };
    // The limit of four is passed in here; of "a, b, c, d, e" the last is dropped without an
    // error.
    for (const ParseCase& c : cases)
        EXPECT_EQ(parseOrderText(QString::fromLatin1(c.text), 4), c.fields) << c.text;
}

// The fields to join and the text expected; the first member only names the case in a failure
// message.
struct BuildCase {
    const char* what;
    std::vector<OrderField> fields;
    const char* text;
};

// Building is not the plain reverse of parsing: ascending is left unwritten, and fields that are
// empty, repeated or a second link path are left out.
TEST(OrderText, BuildsTheOrderTextFromTheFields)
{
    const auto f = [](const char* name, bool desc = false) { return OrderField{QString::fromLatin1(name), desc}; };
    // Repeats are found without regard to case and the first one keeps its direction, so Code
    // followed by a descending code gives just "Code". Names are compared whole: Code stays beside
    // ArtCode although it is contained in it. One link path at most is kept, yet a plain field
    // after the dropped path still counts.
    const BuildCase cases[] = {
        {"none", {}, ""},
        {"empty fields", {f(""), f("  ")}, ""},
        {"three, the second descending", {f("Name"), f("DocDate", true), f("Code")}, "Name, DocDate DESC, Code"},
        {"the same field twice: the first", {f("Code"), f("code", true)}, "Code"},
        {"two link paths: the first, fields after it", {f("Partner.Name"), f("Stores.Code"), f("Code")},
         "Partner.Name, Code"},
        {"a name inside another", {f("ArtCode"), f("Code")}, "ArtCode, Code"},
        {"an emptied field is skipped, the later ones count", {f(""), f("Name", true), f("Code")}, "Name DESC, Code"},
    };
    for (const BuildCase& c : cases)
        EXPECT_EQ(buildOrderText(c.fields), QString::fromLatin1(c.text)) << c.what;
}

// Gives each test the installed search hooks and a fresh data object of invoices, with helpers for
// the captions expected and for typing into a picker.
class OrderDialogTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        // A fatal failure or a skip in the base SetUp only returns to this point, so it is asked
        // for here; going on would use a database that may not be open.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Fills the document hooks, through which some tests below open the dialog.
        search::installSearch();
        invoices = dataObject(QStringLiteral("SDInvoice"));
    }
    // A path as the dialog shows it: each level by its caption, joined by ".".
    QString caption(const QString& path)
    {
        // The expected text is worked out level by level from the same dictionary, so no
        // translated words are fixed in the tests: "Partner.Name" becomes the caption of Partner,
        // a point, and the caption of Name.
        QStringList shown;
        for (const QString& level : path.split(QLatin1Char('.')))
            shown << pathCaption(m_admin, level);
        return shown.join(QLatin1Char('.'));
    }
    // The server and the type are taken from the data object itself, so the three always agree.
    OrderDialogRequest request(const QString& order)
    {
        OrderDialogRequest r;
        r.order = order;
        r.serverID = invoices->serverID();
        r.objectType = invoices->OType();
        r.dataOB = invoices;
        return r;
    }
    // Types into a picker's text box as a user does: a click into it, all selected, the text.
    static void typeInto(header::UniEdit* picker, const QString& text)
    {
        QTest::mouseClick(picker->textBox(), Qt::LeftButton);
        // With everything selected, the typed keys replace the old text. An empty text sends no
        // keys: the old text then stays, selected, and the caller must delete it with a key.
        picker->textBox()->selectAll();
        QTest::keyClicks(picker->textBox(), text);
    }

    // Made anew in SetUp for every test.
    SDObjectPtr invoices;
};

TEST_F(OrderDialogTest, TakesTheOrderIntoThePickersInTheUsersLanguageAndBuildsItAgain)
{
    OrderDialog d;
    // The data object is set before the order, as the captions shown are those of its fields.
    d.setDataOB(invoices);
    EXPECT_EQ(d.serverID(), invoices->serverID());
    d.setOrder(QStringLiteral("DocNo, DocDate desc, Comments ASC"));
    EXPECT_EQ(d.picker(0)->Text(), caption(QStringLiteral("DocNo")));
    // Without this the check above would also pass if names were shown untranslated and the
    // caption happened to equal the name.
    EXPECT_NE(d.picker(0)->Text(), QStringLiteral("DocNo"));   // shown in the user's words
    EXPECT_EQ(d.picker(1)->Text(), caption(QStringLiteral("DocDate")));
    EXPECT_EQ(d.picker(2)->Text(), caption(QStringLiteral("Comments")));
    EXPECT_EQ(d.picker(3)->Text(), QString());
    EXPECT_TRUE(d.ascending(0)->isChecked());
    EXPECT_TRUE(d.descending(1)->isChecked());
    EXPECT_TRUE(d.ascending(2)->isChecked());
    EXPECT_TRUE(d.ascending(3)->isChecked());
    // The text comes back in one form: "desc" is written DESC and the ASC is left out.
    EXPECT_EQ(d.Order(), QStringLiteral("DocNo, DocDate DESC, Comments"));
    // A fifth field is dropped; fewer fields empty the rest, ascending.
    d.setOrder(QStringLiteral("DocNo, DocDate, Comments, ReferenceNo desc, TotalAmount"));
    EXPECT_EQ(d.Order(), QStringLiteral("DocNo, DocDate, Comments, ReferenceNo DESC"));
    // The fourth picker held ReferenceNo, descending, until now, so the next two checks show that
    // both its text and its direction are reset.
    d.setOrder(QStringLiteral("TotalAmount"));
    EXPECT_EQ(d.picker(3)->Text(), QString());
    EXPECT_TRUE(d.ascending(3)->isChecked());
    EXPECT_EQ(d.Order(), QStringLiteral("TotalAmount"));
    d.setOrder(QString());
    EXPECT_EQ(d.Order(), QString());
    // A caption with points of its own is a field, not a link path.
    const ds::CachePtr rows = invoices->Data();
    QString dotted;
    // Takes the first column whose caption contains a point. Which one that is depends on the
    // dictionary, so it is looked up instead of named.
    for (const ds::FieldDef& f : rows->fieldDefs())
        if (f.kind == ds::FieldKind::Column && caption(f.name).contains(QLatin1Char('.')) && dotted.isEmpty())
            dotted = f.name;
    // With no such column the rest of the test would prove nothing.
    ASSERT_FALSE(dotted.isEmpty());
    d.picker(0)->setText(caption(dotted));
    // A caption in capitals is still recognised, and the order gets the field's own name, DocNo.
    d.picker(1)->setText(caption(QStringLiteral("DocNo")).toUpper());
    EXPECT_EQ(d.Order(), dotted + QStringLiteral(", DocNo"));
}

TEST_F(OrderDialogTest, EachLevelReadsAsItsCaptionAndTheOrderKeepsTheNames)
{
    // A system column the dictionary does not name, paths through one and
    // two links: shown by captions, handed on by the fields' names.
    const char* const orders[] = {"BookState", "Partner.Name DESC", "Partner.GRCurrency.Code"};
    OrderDialog d;
    d.setDataOB(invoices);
    for (const char* order : orders) {
        const QString text = QString::fromLatin1(order);
        d.setOrder(text);
        // The part before the first blank is the path without its direction: "Partner.Name DESC"
        // is compared with the caption of Partner.Name.
        EXPECT_EQ(d.picker(0)->Text(), caption(text.section(QLatin1Char(' '), 0, 0))) << order;
        EXPECT_EQ(d.Order(), text) << order;
    }
    d.setOrder(QStringLiteral("BookState"));
    EXPECT_NE(d.picker(0)->Text(), QStringLiteral("BookState"));
    // A path typed by the names is taken as well.
    d.picker(0)->setText(QStringLiteral("partner.name"));
    // Names match in any case too, and the order returns them in the data's spelling.
    EXPECT_EQ(d.Order(), QStringLiteral("Partner.Name"));
}

// An order text and whether the record cache is expected to refuse it.
struct RefusalCase {
    const char* order;
    bool refused;
};

using OrderDialogDbTest = OnBothBackends<OrderDialogTest>;
// Runs the test below once for each data backend, since both must refuse and accept the same
// orders.
QEL_DATA_BACKENDS(OrderDialogDbTest);

TEST_P(OrderDialogDbTest, AnOrderTheRecordCacheRefusesIsNamedWithItsReason)
{
    OrderDialog d;
    d.setDataOB(invoices);
    const RefusalCase cases[] = {
        {"", false},
        {"DocNo DESC, DocDate", false},
        {"Nonsense", true},          // no field of the type
        {"Partner.Name", false},     // through a link
        {"Partner.GRCurrency.Code DESC, DocNo", false},
        {"Partner.NoSuch", true},
        {"DocNo DESC DESC", true},   // no order
        {"DocNo; DELETE FROM SDInvoice", true},
    };
    for (const RefusalCase& c : cases) {
        // No value means that the order is accepted; a value holds the reason for the refusal.
        const std::optional<QString> why = d.refusal(QString::fromLatin1(c.order));
        EXPECT_EQ(why.has_value(), c.refused) << c.order;
        if (why) {
            EXPECT_FALSE(why->isEmpty()) << c.order;
        }
    }
    // The last case carries a second statement that would delete the invoices; rows still being
    // there shows that it was not run.
    EXPECT_GT(dbValue(QStringLiteral("SELECT COUNT(*) FROM SDInvoice")).toInt(), 0);
}

// The hook returns only after the modal dialog has closed, so each answer is arranged before the
// call, and what it sees is kept in variables outside it.
TEST_F(OrderDialogTest, ByKeysAndClicksThroughTheDocumentHook)
{
    // The calls below need the hook that SetUp installed.
    ASSERT_TRUE(documentHooks().orderDialog);
    // OK with a field typed and another made descending.
    bool resultAtStart = true;
    // Like the flag before it, this starts at a value the later check would reject, so an answer
    // that never ran cannot pass.
    QWidget* focusAtStart = nullptr;
    qeltest::answerModal<OrderDialog>([&](OrderDialog& d) {
        resultAtStart = d.Result();
        focusAtStart = d.focusWidget();
        EXPECT_EQ(d.picker(0)->Text(), caption(QStringLiteral("DocNo")));
        typeInto(d.picker(1), caption(QStringLiteral("Comments")));
        QTest::mouseClick(d.descending(1), Qt::LeftButton);
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
    });
    std::optional<QString> chosen = documentHooks().orderDialog(request(QStringLiteral("DocNo")));
    EXPECT_FALSE(resultAtStart);
    // The hook uses the one dialog that orderDialog() returns, so its picker can be compared after
    // the call.
    EXPECT_EQ(focusAtStart, orderDialog()->picker(0)->textBox());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, QStringLiteral("DocNo, Comments DESC"));

    // A field the data does not have: refused with a message, the dialog stays until it is mended.
    prompts.clear();
    bool stayed = false;
    qeltest::answerModal<OrderDialog>([&](OrderDialog& d) {
        typeInto(d.picker(2), QStringLiteral("Nonsense"));
        QTest::keyClick(d.picker(2)->textBox(), Qt::Key_Return);   // OK is the default button
        // Noted while the answer is still running: the dialog must be on the screen and must not
        // count as accepted.
        stayed = d.isVisible() && !d.Result();
        typeInto(d.picker(2), QString());
        // Typing an empty text only selected the old one; Backspace deletes it.
        QTest::keyClick(d.picker(2)->textBox(), Qt::Key_Backspace);
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
    });
    chosen = documentHooks().orderDialog(request(QStringLiteral("DocNo, Comments DESC")));
    EXPECT_TRUE(stayed);
    // Exactly one message: the second OK, with the field emptied, must raise none.
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].contains(QStringLiteral("Nonsense"))) << prompts[0].toStdString();
    EXPECT_TRUE(prompts[0].contains(QStringLiteral("Unknown column"))) << prompts[0].toStdString();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, QStringLiteral("DocNo, Comments DESC"));

    // Cancel, Ctrl+F4 and the close box: no order; the same dialog every time.
    OrderDialog* kept = orderDialog();
    // Three ways to leave without choosing; each must give the same outcome.
    const std::vector<std::function<void(OrderDialog&)>> closes = {
        [](OrderDialog& d) { QTest::mouseClick(d.cancelButton(), Qt::LeftButton); },
        [](OrderDialog& d) { QTest::keyClick(d.picker(0)->textBox(), Qt::Key_F4, Qt::ControlModifier); },
        [](OrderDialog& d) { d.close(); },
    };
    for (std::size_t i = 0; i < closes.size(); ++i) {
        const auto close = closes[i];
        qeltest::answerModal<OrderDialog>([close](OrderDialog& d) {
            // Changes the direction first, so that there is something to throw away: the hook must
            // return no value, not "DocNo DESC".
            QTest::mouseClick(d.descending(0), Qt::LeftButton);
            close(d);
        });
        EXPECT_FALSE(documentHooks().orderDialog(request(QStringLiteral("DocNo")))) << i;
        EXPECT_FALSE(kept->isVisible()) << i;
        // Earlier in this test the same dialog was accepted, so its result must be set back on
        // every opening.
        EXPECT_FALSE(kept->Result()) << i;
    }
    EXPECT_EQ(orderDialog(), kept);
}

TEST_F(OrderDialogTest, APickersButtonOffersTheDatasFieldsAndTheEmptyEntry)
{
    QString pickerTitle, emptyEntry;
    qeltest::answerModal<OrderDialog>([&](OrderDialog& d) {
        // The picker opens as a second modal dialog from within the first, so its answer is
        // arranged inside the outer one, before the click that opens it.
        qeltest::answerModal<header::FieldPathPicker>([&](header::FieldPathPicker& p) {
            pickerTitle = p.windowTitle();
            emptyEntry = p.tree()->topLevelItem(0)->text(0);
            // The first three letters of the caption are enough: the path box finds Comments from
            // them.
            QTest::keyClicks(p.pathBox(), caption(QStringLiteral("Comments")).left(3));
            QTest::mouseClick(p.okButton(), Qt::LeftButton);
        });
        header::UniEdit* second = d.picker(1);
        // The click goes to the button's part of the picker, as one in the text would only set the
        // cursor.
        QTest::mouseClick(second, Qt::LeftButton, {}, second->buttonRect().center());
        EXPECT_EQ(second->Text(), caption(QStringLiteral("Comments")));
        // The first picker emptied through "<no order>": the later ones still count.
        qeltest::answerModal<header::FieldPathPicker>([&](header::FieldPathPicker& p) {
            // Backspace empties the path box, which then stands for the empty entry.
            QTest::keyClick(p.pathBox(), Qt::Key_Backspace);
            QTest::mouseClick(p.okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(d.picker(0), Qt::LeftButton, {}, d.picker(0)->buttonRect().center());
        EXPECT_EQ(d.picker(0)->Text(), QString());
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
    });
    // The first field starts descending. Once it is emptied its direction has no effect either,
    // and the result is plain "Comments".
    const std::optional<QString> chosen = documentHooks().orderDialog(request(QStringLiteral("DocNo DESC")));
    EXPECT_EQ(pickerTitle, UIStrings::GetUIString(486));
    EXPECT_EQ(emptyEntry, UIStrings::GetUIString(172));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, QStringLiteral("Comments"));
}

TEST_F(OrderDialogTest, ThePickersTreeNamesEveryLevelByItsCaption)
{
    QString stateNode, nameNode;
    qeltest::answerModal<OrderDialog>([&](OrderDialog& d) {
        qeltest::answerModal<header::FieldPathPicker>([&](header::FieldPathPicker& p) {
            header::FieldPathTree* tree = p.tree();
            // The node is found by its field's name, and only then is its shown text taken, so a
            // wrong caption cannot hide it.
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                if (header::FieldPathTree::nameOf(tree->topLevelItem(i)) == QLatin1String("BookState"))
                    stateNode = tree->topLevelItem(i)->text(0);
            // The partner's name chosen by its captions, typed into the path box.
            QTest::keyClicks(p.pathBox(), caption(QStringLiteral("Partner.Name")));
            // If typing selected nothing, the text stays empty and the comparison at the end fails
            // instead of a null item being used.
            if (QTreeWidgetItem* chosen = tree->currentItem())
                nameNode = chosen->text(0);
            QTest::mouseClick(p.okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(d.picker(1), Qt::LeftButton, {}, d.picker(1)->buttonRect().center());
        EXPECT_EQ(d.picker(1)->Text(), caption(QStringLiteral("Partner.Name")));
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
    });
    const std::optional<QString> chosen = documentHooks().orderDialog(request(QStringLiteral("BookState")));
    EXPECT_EQ(stateNode, caption(QStringLiteral("BookState")));
    EXPECT_NE(stateNode, QStringLiteral("BookState"));
    // The node shows its own level only, the caption of Name, while the picker shows the whole
    // path.
    EXPECT_EQ(nameNode, caption(QStringLiteral("Name")));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, QStringLiteral("BookState, Partner.Name"));
}

// The program keeps one dialog: a switch of the language while it is open
// reaches its title, frames, choices and buttons.
TEST_F(OrderDialogTest, TheKeptDialogFollowsASwitchOfTheLanguage)
{
    // The language is shared by the whole program, so it is put back at the end for the tests that
    // follow.
    const int before = UIStrings::UILanguage();
    // English is not in the list, as the dialog is opened in English and there would be no switch
    // to see.
    for (const int language : {lang::Estonian, lang::Latvian, lang::Finnish}) {
        QStringList seen;
        qeltest::answerModal<OrderDialog>([&](OrderDialog& d) {
            // Switched while the dialog is open; the texts are read straight afterwards, with no
            // reopening in between.
            UIStrings::setUILanguage(language);
            seen << d.windowTitle() << d.findChild<QGroupBox*>(QStringLiteral("OrderFrame1"))->title()
                 << d.findChild<QGroupBox*>(QStringLiteral("OrderFrame2"))->title() << d.ascending(3)->text()
                 << d.descending(0)->text() << d.cancelButton()->text();
            QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
        });
        // Every round opens in English, so that the texts read must have come from the switch and
        // not from the opening.
        UIStrings::setUILanguage(lang::English);
        documentHooks().orderDialog(request(QStringLiteral("DocNo")));
        UIStrings::setUILanguage(language);
        // In the same order as the texts were collected: title, two frames, ascending, descending,
        // Cancel. The lists are compared place by place.
        const QStringList expected{UIStrings::GetUIString(402), UIStrings::GetUIString(403), UIStrings::GetUIString(404),
                                   UIStrings::GetUIString(400), UIStrings::GetUIString(401),
                                   UIStrings::GetUIString(buttontext::Cancel)};
        EXPECT_EQ(seen, expected) << language;
    }
    UIStrings::setUILanguage(before);
}

// Built on the plain grid fixture and not on the dialog's own, so the test makes its invoices
// itself.
class OrderDialogLook : public qeltest::look::LookOf<GridTest> {};

TEST_P(OrderDialogLook, TheDialog)
{
    OrderDialog d;
    d.setDataOB(dataObject(QStringLiteral("SDInvoice")));
    // One ascending and one descending field, with two pickers left empty, so the picture has each
    // state in it.
    d.setOrder(QStringLiteral("DocNo, DocDate DESC"));
    d.show();
    look(&d, "order-dialog");
}
QEL_LOOK_TEST_SUITE(OrderDialogLook);

}  // namespace
}  // namespace gridtest
