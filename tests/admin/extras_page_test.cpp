// The extras page on both database kinds: the article sources and the
// scripts' settings listed by category and name, new items with their
// templates, edits that keep a row's kind, unreadable lines and nameless
// script rows refused, the question about changes not saved, deletions, the
// kind list without scripts, and the caches let go at a close.
#include "admin_fixture.h"

#include "admin/shell/admin_page.h"
#include "admin/shell/admin_texts.h"
#include "admin/tables/extras_page.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "qstring_print.h"
#include "shared/commands.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

using namespace qel;
using namespace qel::admin;

namespace admintest {

// Seeds the settings rows in prepare() and gives the tests two views to compare: listed(), kinds()
// and memo() read what the page shows, while stored() reads the table through the fixture's own
// connection. Input goes through simulated clicks and keys, so the page's own handlers run as they
// do for a user.
class ExtrasPageTest : public AdminPageTest<ExtrasPage> {
protected:
    void prepare() override
    {
        if (!withScripts)
            return;
        const auto c = admin->Connection();
        // Only these two scripts exist. "Old script" below has settings but no script, which makes
        // it the case of a script that is gone, and "Stock count" is a script without settings.
        for (const char* name : {"Invoice tools", "Stock count"})
            c->insertRow(QStringLiteral("QELScript"), {QStringLiteral("Name")}, {Variant(QString::fromUtf8(name))});
        // The lower-case category is deliberate: the list must find it whatever its letter case,
        // and a save must rewrite it as PLUGINS.ExtArticle. The last row must never show up in the
        // list.
        const char* rows[][3] = {
            {"plugins.extarticle", "Supplier prices", "[DataSource]\r\nName=prices.csv\r\n"},
            {"SCRIPTS.Internal", "Invoice tools", "[General]\r\nMenu=Tools,Shift+F5\r\n"},
            {"SCRIPTS.Internal", "Old script", "[Users]\r\n*=1\r\n"},
            {"Other.Category", "Not listed", "x=1\r\n"},
        };
        // The insertion order matters, since stored() sorts by ID: "Supplier prices" is the first
        // entry there and a newly added row the last.
        for (const auto& r : rows)
            c->insertRow(QStringLiteral("QELMOption"),
                         {QStringLiteral("Category"), QStringLiteral("Name"), QStringLiteral("OptValue")},
                         {Variant(QString::fromUtf8(r[0])), Variant(QString::fromUtf8(r[1])), Variant(QString::fromUtf8(r[2]))});
    }

    // The rows of the two categories as "Category|Name|OptValue", by ID.
    QStringList stored() const
    {
        ds::ReadRequest r;
        r.source = QStringLiteral("QELMOption");
        r.fields = {QStringLiteral("Category"), QStringLiteral("Name"), QStringLiteral("OptValue")};
        // The seeded "plugins.extarticle" row has to match this filter too. The comparison of the
        // untouched rows by mid(1) in the test of unsaved changes counts on it being the first
        // entry before and after its save.
        r.filter = QStringLiteral("Category IN ('PLUGINS.ExtArticle', 'SCRIPTS.Internal')");
        r.order = QStringLiteral("ID");
        QStringList out;
        // The values keep their carriage returns here, so expectations on stored() are written
        // with \r\n and those on memo() with \n.
        for (const auto& row : admin->Connection()->readRows(r).rows)
            out << row[0].toText() + QLatin1Char('|') + row[1].toText() + QLatin1Char('|') + row[2].toText();
        return out;
    }
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < page->list()->topLevelItemCount(); ++i)
            out << page->list()->topLevelItem(i)->text(0) + QLatin1Char('/') + page->list()->topLevelItem(i)->text(1);
        return out;
    }
    QStringList kinds() const
    {
        QStringList out;
        for (int i = 0; i < page->kindList()->count(); ++i)
            out << page->kindList()->itemText(i);
        return out;
    }
    void clickItem(const QString& name)
    {
        // MatchFixedString compares the whole text without regard to letter case, and the first
        // match is clicked if two items share a name. The assertion leaves only this helper when
        // nothing is found; the calling test runs on.
        const auto found = page->list()->findItems(name, Qt::MatchFixedString);
        ASSERT_FALSE(found.isEmpty()) << name.toStdString();
        // visualItemRect is in the viewport's coordinates, so the click has to go to the viewport
        // and not to the tree widget itself.
        QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          page->list()->visualItemRect(found.front()).center());
    }
    void typeText(const QString& text)
    {
        page->textBox()->setFocus();
        // Typed text is appended to what the box holds, which lets the tests check it with
        // endsWith.
        page->textBox()->moveCursor(QTextCursor::End);
        // Line breaks are sent as the Return key between the parts. "\nno equals sign" splits into
        // an empty part and the text, so Return is pressed first and the text lands on a line of
        // its own.
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(page->textBox(), Qt::Key_Return);
            QTest::keyClicks(page->textBox(), lines[i]);
        }
    }
    QString memo() const { return page->textBox()->toPlainText(); }
    // Brings a template with \r\n line ends to the form memo() returns, as the text box separates
    // its lines with \n alone.
    static QString lf(QString text) { return text.remove(QLatin1Char('\r')); }

    bool withScripts = true;
    // The kinds' texts (the table is read in SetUp).
    QString articlesText() const { return adminText(admintext::ExternalArticles); }
    QString scriptText() const { return adminText(admintext::UserScript); }
};

class ExtrasWithoutScriptsTest : public ExtrasPageTest {
protected:
    // Replaces the seeding altogether, as the base version is not called: neither scripts nor
    // settings rows are inserted. It has to happen here because the page already exists when a
    // test body starts.
    void prepare() override { withScripts = false; }
};

}  // namespace admintest

using namespace admintest;

TEST_P(ExtrasPageTest, ListsTheTwoCategoriesAndShowsAnItemsStoredValues)
{
    [[maybe_unused]] const QString articles = articlesText();
    [[maybe_unused]] const QString script = scriptText();
    // PLUGINS sorts before SCRIPTS, so the source comes first although "Invoice tools" would
    // precede it by name alone.
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Supplier prices/") + articles,
                                     QStringLiteral("Invoice tools/") + script, QStringLiteral("Old script/") + script}))
        << "by category and name, letter case of the category aside, no other category";
    // The kinds stand the other way round from the list: the script kind is on top. The key
    // presses in the next test rely on it, Down going to the sources and Up back to the scripts.
    EXPECT_EQ(kinds(), (QStringList{script, articles}));
    EXPECT_EQ(page->list()->currentItem(), page->list()->topLevelItem(0));
    EXPECT_EQ(page->nameBox()->text(), QStringLiteral("Supplier prices"));
    // The name box and the script list take turns: a source has a free name, script settings take
    // theirs from an existing script. isHidden asks about the widget itself, whatever the state of
    // its parents.
    EXPECT_FALSE(page->nameBox()->isHidden());
    EXPECT_TRUE(page->scriptList()->isHidden());
    EXPECT_EQ(memo(), QStringLiteral("[DataSource]\nName=prices.csv\n"));
    // Browsing: only the list's buttons.
    EXPECT_FALSE(page->okButton()->isEnabled());
    EXPECT_FALSE(page->cancelButton()->isEnabled());
    EXPECT_FALSE(page->kindList()->isEnabled());
    EXPECT_TRUE(page->addButton()->isEnabled());
    EXPECT_TRUE(page->deleteButton()->isEnabled());

    clickItem(QStringLiteral("Invoice tools"));
    EXPECT_TRUE(page->nameBox()->isHidden());
    EXPECT_EQ(page->scriptList()->currentText(), QStringLiteral("Invoice tools"));
    EXPECT_EQ(page->kindList()->currentText(), script);
    clickItem(QStringLiteral("Old script"));
    EXPECT_EQ(page->scriptList()->currentText(), adminText(admintext::NoScript)) << "its script is gone";
    EXPECT_EQ(memo(), QStringLiteral("[Users]\n*=1\n"));
}

TEST_P(ExtrasPageTest, NewItemsTakeTheirKindsTemplateUntilTypedAndAreStoredWithCrLf)
{
    [[maybe_unused]] const QString articles = articlesText();
    [[maybe_unused]] const QString script = scriptText();
    ScriptedAnswers answers;
    // Selecting a script item first decides the kind the new item starts with.
    clickItem(QStringLiteral("Invoice tools"));
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    EXPECT_TRUE(page->adding());
    EXPECT_FALSE(page->list()->isEnabled());
    EXPECT_FALSE(page->addButton()->isEnabled());
    EXPECT_TRUE(page->kindList()->isEnabled());
    // The template already fills the box at this point, so filling it in does not count as a
    // change.
    EXPECT_FALSE(page->okButton()->isEnabled()) << "nothing typed yet";
    EXPECT_EQ(page->kindList()->currentText(), script) << "the kind shown last";
    EXPECT_EQ(memo(), lf(extras::templateText(extras::UserScript)));
    EXPECT_TRUE(memo().startsWith(QStringLiteral("[General]\nMenu=<name in scripts menu>,Shift+F#\n")));
    // The kind chosen by keys swaps the template while nothing is typed.
    QTest::keyClick(page->kindList(), Qt::Key_Down);
    EXPECT_EQ(page->kindList()->currentText(), articles);
    EXPECT_EQ(memo(), lf(extras::templateText(extras::ArticleSource)));
    EXPECT_TRUE(memo().contains(QStringLiteral("DFields=Code,Name\n\n[Field#Code]")));
    EXPECT_FALSE(page->nameBox()->isHidden());
    QTest::keyClick(page->kindList(), Qt::Key_Up);
    EXPECT_EQ(memo(), lf(extras::templateText(extras::UserScript)));
    EXPECT_FALSE(page->scriptList()->isHidden());
    typeText(QStringLiteral("Extra=1"));
    EXPECT_TRUE(page->modified());
    QTest::keyClick(page->kindList(), Qt::Key_Down);
    EXPECT_TRUE(memo().endsWith(QStringLiteral("Extra=1"))) << "typed text stays whatever the kind";
    // Back to the script kind, so that the saves below go to the script category and meet its rule
    // about the name.
    QTest::keyClick(page->kindList(), Qt::Key_Up);

    // "(No script)" chosen: a row without a name is refused, nothing stored.
    const QStringList before = stored();
    // The answer has to be queued before the call, because the message is shown and answered
    // inside saveItem().
    answers.answer({answer::OK});
    EXPECT_FALSE(page->saveItem());
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked().front(), adminText(admintext::ExtrasScriptNeeded));
    EXPECT_EQ(stored(), before);
    // The refusal leaves the new item open with its text, so the user can choose a script and save
    // again.
    EXPECT_TRUE(page->adding());

    page->scriptList()->setFocus();
    QTest::keyClick(page->scriptList(), Qt::Key_Down);
    EXPECT_EQ(page->scriptList()->currentText(), QStringLiteral("Invoice tools"));
    ASSERT_TRUE(page->okButton()->isEnabled());
    QTest::mouseClick(page->okButton(), Qt::LeftButton);
    EXPECT_FALSE(page->adding());
    // The new row is last by ID, behind "Old script", so a second row named "Invoice tools" was
    // inserted and the seeded one was not overwritten. The template's own line ends are back,
    // though the box showed \n.
    EXPECT_EQ(stored().last(), QStringLiteral("SCRIPTS.Internal|Invoice tools|")
                                   + extras::templateText(extras::UserScript) + QStringLiteral("Extra=1"));
    EXPECT_EQ(page->list()->currentItem()->text(0), QStringLiteral("Invoice tools"));
    EXPECT_EQ(page->list()->currentItem()->text(1), script);
    EXPECT_FALSE(page->okButton()->isEnabled());
    EXPECT_TRUE(page->list()->isEnabled());

    // A source: a name of blanks keeps OK off and is refused; the name is stored trimmed.
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    EXPECT_EQ(page->kindList()->currentText(), script) << "the kind of the item shown";
    QTest::keyClick(page->kindList(), Qt::Key_Down);
    QTest::keyClicks(page->nameBox(), QStringLiteral("   "));
    EXPECT_FALSE(page->okButton()->isEnabled());
    EXPECT_FALSE(page->saveItem());
    // The box now holds three blanks, "Prices" and one more blank; the row below is stored as
    // plain "Prices".
    QTest::keyClicks(page->nameBox(), QStringLiteral("Prices "));
    ASSERT_TRUE(page->okButton()->isEnabled());
    QTest::mouseClick(page->okButton(), Qt::LeftButton);
    EXPECT_EQ(stored().last(),
              QStringLiteral("PLUGINS.ExtArticle|Prices|") + extras::templateText(extras::ArticleSource));
    EXPECT_EQ(answers.asked().size(), 1) << "a blank name only beeps";
}

TEST_P(ExtrasPageTest, EditsKeepTheRowsKindAndRefuseUnreadableLines)
{
    [[maybe_unused]] const QString articles = articlesText();
    [[maybe_unused]] const QString script = scriptText();
    ScriptedAnswers answers;
    typeText(QStringLiteral("QFields=*"));
    EXPECT_TRUE(page->okButton()->isEnabled());
    EXPECT_TRUE(page->list()->isEnabled()) << "an edit leaves the list usable";
    QTest::mouseClick(page->okButton(), Qt::LeftButton);
    // Still the first entry by ID, so the save updated the existing row instead of adding one.
    EXPECT_EQ(stored().first(),
              QStringLiteral("PLUGINS.ExtArticle|Supplier prices|[DataSource]\r\nName=prices.csv\r\nQFields=*"))
        << "the category written in its own spelling";

    // A line the settings reader passes over: told with its number, nothing stored.
    typeText(QStringLiteral("\nno equals sign"));
    answers.answer({answer::OK});
    EXPECT_FALSE(page->saveItem());
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked().front(), adminText(admintext::ExtrasLineUnreadable,
                                                 {QStringLiteral("4"), QStringLiteral("no equals sign")}));
    EXPECT_TRUE(page->modified());
    QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
    // Cancel goes back to the value saved last, with QFields in it, not to the one the page was
    // opened with.
    EXPECT_EQ(memo(), QStringLiteral("[DataSource]\nName=prices.csv\nQFields=*"));
    EXPECT_FALSE(page->modified());

    // The settings of a script that is gone keep its name.
    clickItem(QStringLiteral("Old script"));
    // The script list shows "(No script)" for this item, yet the save is accepted without a
    // message. Only a new item is refused for want of a script.
    typeText(QStringLiteral("Bob=0"));
    QTest::mouseClick(page->okButton(), Qt::LeftButton);
    EXPECT_TRUE(stored().contains(QStringLiteral("SCRIPTS.Internal|Old script|[Users]\r\n*=1\r\nBob=0")));
}

TEST_P(ExtrasPageTest, ChangesNotSavedAreAskedAboutBeforeAnotherItemIsShown)
{
    [[maybe_unused]] const QString articles = articlesText();
    [[maybe_unused]] const QString script = scriptText();
    ScriptedAnswers answers;
    const QStringList before = stored();
    struct Case {
        int32_t answer;
        const char* shownAfter;
        bool storedChanged;
    };
    // Yes comes last because it changes the stored row; the two rounds before it check that the
    // row is still as seeded.
    const Case cases[] = {
        {answer::Cancel, "Supplier prices", false},
        {answer::No, "Invoice tools", false},
        {answer::Yes, "Invoice tools", true},
    };
    for (const Case& c : cases) {
        // Nothing is unsaved at the start of a round, so this click asks nothing and uses up no
        // answer.
        clickItem(QStringLiteral("Supplier prices"));
        typeText(QStringLiteral("Mark=1"));
        answers.answer({c.answer});
        clickItem(QStringLiteral("Invoice tools"));
        EXPECT_EQ(answers.asked().last(), adminText(admintext::ExtrasSaveChangesAsk)) << c.answer;
        EXPECT_EQ(page->list()->currentItem()->text(0), QLatin1String(c.shownAfter)) << c.answer;
        EXPECT_EQ(page->modified(), c.answer == answer::Cancel) << c.answer;
        EXPECT_EQ(stored().first().endsWith(QStringLiteral("Mark=1")), c.storedChanged) << c.answer;
        if (c.answer == answer::Cancel) {
            EXPECT_TRUE(memo().endsWith(QStringLiteral("Mark=1"))) << "the changes stay";
            // Drops the kept changes; otherwise the next round would start with a modified item.
            QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
        } else {
            EXPECT_EQ(memo(), QStringLiteral("[General]\nMenu=Tools,Shift+F5\n"));
        }
    }
    // Leaves out "Supplier prices", the first by ID and the only row a Yes may change.
    EXPECT_EQ(stored().mid(1), before.mid(1));
    EXPECT_EQ(answers.left(), 0u);
}

TEST_P(ExtrasPageTest, DeletionsSelectTheItemThatFollows)
{
    [[maybe_unused]] const QString articles = articlesText();
    [[maybe_unused]] const QString script = scriptText();
    ScriptedAnswers answers;
    // No: nothing goes, the fields show the stored values again.
    clickItem(QStringLiteral("Invoice tools"));
    typeText(QStringLiteral("Mark=1"));
    // The unsaved text brings no question of its own: deleting asks once, and a No also drops the
    // typed text.
    answers.answer({answer::No});
    QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
    // Default2 makes the second button, No, the default, so a stray Enter deletes nothing.
    EXPECT_EQ(answers.lastStyle(), msgstyle::YesNo | msgstyle::Question | msgstyle::Default2);
    EXPECT_EQ(listed().size(), 3);
    EXPECT_EQ(memo(), QStringLiteral("[General]\nMenu=Tools,Shift+F5\n"));
    EXPECT_FALSE(page->modified());

    answers.answer({answer::Yes});
    QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
    // The list was Supplier prices, Invoice tools, Old script; with the middle one gone, the third
    // moves into its place. Deleting that one leaves no follower, so the selection falls back to
    // the item before it.
    EXPECT_EQ(page->list()->currentItem()->text(0), QStringLiteral("Old script")) << "the one that followed";
    answers.answer({answer::Yes});
    QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(page->list()->currentItem()->text(0), QStringLiteral("Supplier prices")) << "the new last one";
    answers.answer({answer::Yes});
    QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(page->list()->currentItem(), nullptr);
    EXPECT_FALSE(page->itemFrame()->isEnabled());
    EXPECT_FALSE(page->deleteButton()->isEnabled());
    EXPECT_TRUE(stored().isEmpty());
    // One No and three Yes; a question about unsaved changes would have made it five.
    EXPECT_EQ(answers.asked().size(), 4);
}

TEST_P(ExtrasPageTest, AClosedDatabaseShowsNothingAndTheNextOpenReloads)
{
    [[maybe_unused]] const QString articles = articlesText();
    [[maybe_unused]] const QString script = scriptText();
    QELCommands::instance().Execute(adminevent::CloseDatabase);
    // The old items are still in the list after the close, or clickItem would fail; choosing one
    // must leave the fields empty.
    clickItem(QStringLiteral("Invoice tools"));
    EXPECT_EQ(memo(), QString());
    // Inserted while the page counts as closed, through the fixture's connection, which stays
    // open. The row can only appear if the page reads the table again.
    admin->Connection()->insertRow(QStringLiteral("QELMOption"),
                                   {QStringLiteral("Category"), QStringLiteral("Name"), QStringLiteral("OptValue")},
                                   {Variant(QStringLiteral("PLUGINS.ExtArticle")), Variant(QStringLiteral("A source")),
                                    Variant(QStringLiteral("[DataSource]\r\n"))});
    QELCommands::instance().Execute(adminevent::OpenDatabase);
    page->LoadContents();
    // "A source" sorts ahead of "Supplier prices" only if the two spellings of the category count
    // as one.
    EXPECT_EQ(listed().first(), QStringLiteral("A source/") + articles);
    EXPECT_EQ(page->list()->currentItem(), page->list()->topLevelItem(0));
    EXPECT_EQ(page->nameBox()->text(), QStringLiteral("A source")) << "a page shown shows its first item";
    EXPECT_EQ(memo(), QStringLiteral("[DataSource]\n"));
    EXPECT_TRUE(page->deleteButton()->isEnabled());
}

TEST_P(ExtrasWithoutScriptsTest, OnlySourcesAreOfferedUntilAScriptExists)
{
    [[maybe_unused]] const QString articles = articlesText();
    [[maybe_unused]] const QString script = scriptText();
    EXPECT_EQ(kinds(), QStringList{articles});
    EXPECT_EQ(page->list()->topLevelItemCount(), 0);
    EXPECT_FALSE(page->itemFrame()->isEnabled());
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    // With a single kind on offer, a new item starts as a source at once.
    EXPECT_EQ(memo(), lf(extras::templateText(extras::ArticleSource)));
    QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
    admin->Connection()->insertRow(QStringLiteral("QELScript"), {QStringLiteral("Name")}, {Variant(QStringLiteral("New"))});
    // Loading the contents alone keeps the kinds read earlier; the open event below is what makes
    // the page read them anew.
    page->LoadContents();
    EXPECT_EQ(kinds(), QStringList{articles}) << "read again only after an open";
    QELCommands::instance().Execute(adminevent::OpenDatabase);
    page->LoadContents();
    EXPECT_EQ(kinds(), (QStringList{script, articles}));
}

INSTANTIATE_TEST_SUITE_P(Backends, ExtrasPageTest, dstest::backends(), dstest::backendName);
// The derived fixture is a suite of its own to the test framework, so its tests need their own
// instantiation to run on the backends.
INSTANTIATE_TEST_SUITE_P(Backends, ExtrasWithoutScriptsTest, dstest::backends(), dstest::backendName);
