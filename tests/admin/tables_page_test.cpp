// The tables page and the user-fields dialog: the summaries of user fields
// and links, the list and its reload after a database is opened, and the
// dialog's list, moves, editors, delete and OK on both database kinds.
#include "admin_fixture.h"

#include "admin/shell/admin_database.h"
#include "admin/shell/admin_page.h"
#include "admin/shell/admin_texts.h"
#include "admin/tables/field_file.h"
#include "admin/tables/field_select_dialog.h"
#include "admin/tables/field_summary.h"
#include "admin/tables/tables_page.h"
#include "admin/tables/user_fields_dialog.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "qstring_print.h"
#include "shared/commands.h"
#include "shared/filedialogcontrol.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

#include <deque>

using namespace qel;
using namespace qel::admin;
namespace ufd = qel::ds::userfields;

namespace {

// --- the summary of a table ---------------------------------------------------------------------

ufd::FieldDescriptor field(const QString& name, bool dropped = false, bool unlisted = false)
{
    // Only the name and the two flags are set; everything else keeps the descriptor's defaults, so
    // the summary cases depend on nothing but these three values.
    ufd::FieldDescriptor f;
    f.name = name;
    f.dropped = dropped;
    f.unlisted = unlisted;
    return f;
}

// One row of the summary test. A key missing from options makes the lookup return the caller's
// fallback, and what is printed with a mismatch to tell the rows apart.
struct SummaryCase {
    const char* what;
    std::vector<ufd::FieldDescriptor> fields;
    bool document;
    std::map<QString, QString> options;   // "category/name" -> value
    const char* expect;
};

TEST(TablesFieldSummary, ElementsCaptionsLinksAndSeparators)
{
    // The first row's target " PRJ " only becomes "Projects" if it is trimmed, because the caption
    // lookup below knows just "PRJ". A link without a target in second place leaves an empty
    // element with its separators ("Color, , Size"), but in first place it leaves no leading
    // separator ("Size"). In the last row only u_low remains, which shows that the U_ prefix is
    // recognised in either case.
    const SummaryCase cases[] = {
        {"caption by the name", {field("U_Color"), field("I_Project")}, false, {{"UserLinks/T#I_Project", " PRJ "}},
         "Color, ->Projects"},
        {"caption row", {field("U_Color")}, false, {{"UserFields/T#U_Color", "Colour"}}, "Colour"},
        {"link without target", {field("U_Color"), field("I_Project"), field("U_Size")}, false, {}, "Color, , Size"},
        {"link first without target", {field("I_Project"), field("U_Size")}, false, {}, "Size"},
        {"document table's link", {field("I_Project")}, true, {{"UserLinks/L_T#I_Project", "PRJ"}}, "->Projects"},
        {"not a document table", {field("I_Project")}, false, {{"UserLinks/L_T#I_Project", "PRJ"}}, ""},
        {"dropped, schema and other columns", {field("U_Gone", true), field("U_Code", false, true), field("Code"), field("u_low")},
         false, {}, "low"},
    };
    for (const SummaryCase& c : cases) {
        ufd::TableDescriptor d;
        d.table = QStringLiteral("T");
        d.fields = c.fields;
        // The summary gets its options and table captions through two callbacks, so it is checked
        // here without a server or a database.
        const QString got = tables::fieldSummary(
            d, c.document,
            [&](const QString& category, const QString& name, const QString& fallback) {
                // The key joins category and name as the table above spells them, so "UserLinks"
                // and "T#I_Project" look for "UserLinks/T#I_Project".
                auto it = c.options.find(category + QLatin1Char('/') + name);
                return it == c.options.end() ? fallback : it->second;
            },
            [](const QString& table) { return table == QLatin1String("PRJ") ? QStringLiteral("Projects") : table; });
        EXPECT_EQ(got, QLatin1String(c.expect)) << c.what;
    }
}

TEST(TablesTypeTexts, BothWays)
{
    // This test has no fixture behind it, so it loads the admin texts itself before it compares
    // anything with them.
    AdminUIStrings::InitUIStrings();
    // Several type codes share one text: 3, 4 and 16 all show text 453, for example. The text
    // alone therefore does not tell which code a column had.
    const std::pair<int, int> shownAs[] = {{10, 452}, {18, 452}, {12, 451}, {5, 448}, {3, 453}, {4, 453}, {16, 453},
                                           {6, 450}, {7, 450}, {20, 450}, {1, 447}, {2, 447}, {8, 449}, {22, 449},
                                           {11, 454}, {23, 454}};
    for (const auto& [code, text] : shownAs)
        EXPECT_EQ(UserFieldsDialog::typeText(code), adminText(text)) << code;
    // The way back gives one code for each text, so a round trip need not return the code it began
    // with: 3 is shown as text 453, and 453 is written as 4.
    const std::pair<int, int> written[] = {{452, 10}, {451, 12}, {448, 5}, {453, 4}, {450, 7}, {447, 1}, {449, 8}, {454, 0}};
    for (const auto& [text, code] : written) {
        EXPECT_EQ(UserFieldsDialog::typeCode(adminText(text)), code) << text;
        // A text typed in capitals must find the same code, so the lookup ignores case.
        EXPECT_EQ(UserFieldsDialog::typeCode(adminText(text).toUpper()), code) << text;
    }
}

}  // namespace

namespace admintest {

// Puts the page's selection under the test's control: the chooser installed in SetUp notes what
// the page offered, then lets narrow and confirm decide the outcome. The members are read at each
// call, so a test can change them between two exports or imports.
class TablesPageTest : public AdminPageTest<TablesPage> {
protected:
    void SetUp() override
    {
        AdminPageTest<TablesPage>::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // checked here before the page is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The selection as the administrator leaves or narrows it.
        page->setSelectionChooser([this](int mode, std::vector<tables::SelectionEntry>& entries) {
            // Every call is appended, so the list also tells how many times the page asked for a
            // selection.
            modes << mode;
            // The copy is taken before narrow runs, so offered holds the entries as the page built
            // them and not as the test left them.
            offered = entries;
            if (narrow)
                narrow(entries);
            return confirm;
        });
    }
    // Finds a row by the internal name in the second column, which stays the same in every
    // language. The match is exact and the result is null when the table is not listed. The tests
    // look a row up again after a reload instead of keeping the pointer.
    QTreeWidgetItem* rowOf(const QString& table) const
    {
        for (int i = 0; i < page->list()->topLevelItemCount(); ++i)
            if (page->list()->topLevelItem(i)->text(1) == table)
                return page->list()->topLevelItem(i);
        return nullptr;
    }
    void clickHeader(int column)
    {
        // The click goes to the header's viewport, the widget that receives its mouse events, five
        // pixels inside the section's left edge as it is currently scrolled.
        QHeaderView* h = page->list()->header();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(h->sectionViewportPosition(column) + 5, 5));
    }
    // Gives GRArticle one plain field and one link to GRUnit straight through the server, not
    // through the page. A list already loaded therefore knows nothing of them until it reads the
    // fields itself.
    void addFields()
    {
        ufd::TableDescriptor d = admin->TableDescriptor(QStringLiteral("GRArticle"));
        // append returns the new descriptor, so the size is set in place. The type keeps its
        // default, which the import test later reads back as 10.
        d.append(QStringLiteral("U_Colour")).size = 20;
        d.append(QStringLiteral("I_Unit")).typeCode = 4;
        // The link's target is an option row named table#field, handed over in the same call as
        // the columns.
        admin->ApplyTableDescriptor(
            d, {{QStringLiteral("UserLinks"), QStringLiteral("GRArticle#I_Unit"), QStringLiteral("GRUnit"), true, false}});
    }
    // Ignores case because a database server may return the column names in lower case. A table's
    // own entry carries the table name in field, so "GRUnit" finds that entry. The pointer leads
    // into offered and is good only until the next selection replaces the list.
    const tables::SelectionEntry* offeredEntry(const QString& field) const
    {
        for (const tables::SelectionEntry& e : offered)
            if (e.field.compare(field, Qt::CaseInsensitive) == 0)
                return &e;
        return nullptr;
    }

    QList<int> modes;
    std::vector<tables::SelectionEntry> offered;
    // Left empty, the entries go back to the page marked just as it offered them.
    std::function<void(std::vector<tables::SelectionEntry>&)> narrow;
    // False plays the administrator cancelling the selection.
    bool confirm = true;
};

// The dialog's editors answered from a script of forms: each answer fills the
// entries named and confirms (or cancels with an empty map).
class ScriptedForms {
public:
    using Answer = std::map<QString, QString>;
    ScriptedForms()
    {
        // The input box is a program-wide hook, so the previous one is kept and put back by the
        // destructor. The new one captures this and must not be called once the script is gone.
        m_before = UserFieldsDialog::inputBox();
        UserFieldsDialog::inputBox() = [this](const ds::ParamsPtr& form, const QString& title) {
            // Noted before the script is consulted, so the count of titles is the count of forms
            // shown, cancelled ones included.
            titles << title;
            // Running out of answers fails the test and cancels the form, so a dialog that keeps
            // asking does not wait for input.
            if (m_answers.empty()) {
                ADD_FAILURE() << "a form beyond the script: " << title.toStdString();
                return false;
            }
            const Answer a = m_answers.front();
            m_answers.pop_front();
            if (a.empty())
                return false;
            // As the box writes back: every entry's text, the one shown unless answered.
            for (const ds::ParamsPtr& item : form->items()) {
                // Names are matched exactly, and an answer for an entry the form does not have is
                // simply not used.
                auto it = a.find(item->Name());
                // What an unanswered entry shows is its DefaultValue if it has one. Otherwise an
                // array value is a list of choices with none picked and gives empty text, and any
                // other value is shown as it is.
                const Variant shown = item->Exists(QStringLiteral("DefaultValue"))
                                          ? item->Item(QStringLiteral("DefaultValue"))
                                          : (item->Value().isArray() ? Variant(QString()) : item->Value());
                form->setItem(item->Name(), it != a.end() ? Variant(it->second) : shown);
            }
            return true;
        };
    }
    ~ScriptedForms() { UserFieldsDialog::inputBox() = m_before; }
    // Answers are used in the order they were added, one for each form. A refused form comes up
    // again and takes the next answer.
    void answer(Answer a) { m_answers.push_back(std::move(a)); }
    QStringList titles;

private:
    UserFieldsDialog::InputBox m_before;
    std::deque<Answer> m_answers;
};

}  // namespace admintest

using namespace admintest;

// Every table is named as a person reads it, in the program's language;
// its internal name stays in the second column.
TEST_P(TablesPageTest, TablesShowTheirCaptionsInTheProgramsLanguage)
{
    // The language is program-wide state, so it is remembered here and put back at the end for the
    // tests that follow.
    const int before = AdminUIStrings::UILanguage();
    // Marks of an internal name: an underscore, a dot with no space after it, a small letter
    // followed by a capital, or two or more capitals followed by a small letter at the start.
    // "GRArticle" is caught by the last one, while "Articles" passes.
    static const QRegularExpression internal(QStringLiteral("_|\\.\\S|[a-z][A-Z]|^[A-Z]{2,}[a-z]"));
    const std::pair<int, const char*> cases[] = {
        {lang::English, "Articles"}, {lang::Estonian, "Artiklid"}, {lang::Latvian, "Artikuli"}, {lang::Finnish, "Nimikkeet"}};
    for (const auto& [language, articles] : cases) {
        // The admin texts and the shared texts each keep their own language, so both are switched.
        AdminUIStrings::setUILanguage(language);
        UIStrings::setUILanguage(language);
        // Announcing an opened database makes the list stale, so that LoadContents reads the
        // tables again and the captions appear in the new language.
        QELCommands::instance().Execute(adminevent::OpenDatabase);
        page->LoadContents();
        ASSERT_TRUE(rowOf(QStringLiteral("GRArticle")));
        EXPECT_EQ(rowOf(QStringLiteral("GRArticle"))->text(0), QString::fromUtf8(articles));
        QTreeWidget* list = page->list();
        // Guards the loop below, which would pass without checking anything on an empty list.
        ASSERT_GT(list->topLevelItemCount(), 10);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list->topLevelItem(i);
            // A caption equal to the internal name would mean that the table has no readable name
            // in this language.
            EXPECT_NE(row->text(0), row->text(1)) << language;
            EXPECT_FALSE(internal.match(row->text(0)).hasMatch()) << language << " " << row->text(0).toStdString();
        }
    }
    AdminUIStrings::setUILanguage(before);
    UIStrings::setUILanguage(before);
}

TEST_P(TablesPageTest, ListsTablesSummariesOnTheThirdColumnAndReloadsAfterAnOpen)
{
    QTreeWidget* list = page->list();
    ASSERT_TRUE(rowOf(QStringLiteral("GRArticle")));
    EXPECT_EQ(rowOf(QStringLiteral("QELUser")), nullptr) << "system tables are not listed";
    EXPECT_EQ(list->headerItem()->text(2), adminText(admintext::UserFieldsClickToShow));
    EXPECT_TRUE(page->importButton()->isEnabled());
    EXPECT_TRUE(page->exportButton()->isEnabled());

    // The fields are made behind the page's back, so the summary column must stay empty until its
    // header is clicked.
    addFields();
    EXPECT_EQ(rowOf(QStringLiteral("GRArticle"))->text(2), QString()) << "summaries wait for the click";
    // The first click on the third column reads the summaries, changes the column's heading and
    // puts the tables with user fields on top.
    clickHeader(2);
    EXPECT_TRUE(page->summariesShown());
    EXPECT_EQ(list->headerItem()->text(2), adminText(admintext::UserFieldsColumn));
    // The link shows its target's caption in the current language, so the expected text is built
    // from shownName. Both sides are lowered because the column names may come back in lower case.
    const QString unit = tables::shownName(*admin, QStringLiteral("GRUnit"));
    EXPECT_EQ(rowOf(QStringLiteral("GRArticle"))->text(2).toLower(), QString(QStringLiteral("colour, ->") + unit).toLower());
    // Tables with user columns come first.
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("GRArticle"));
    clickHeader(1);
    // Clicking the second column sorts by the internal name, and each neighbouring pair must be in
    // ascending order.
    for (int i = 1; i < list->topLevelItemCount(); ++i)
        EXPECT_LE(list->topLevelItem(i - 1)->text(1).compare(list->topLevelItem(i)->text(1)), 0);

    // A database opened again: the list is read again at the next choice of the tab.
    QELCommands::instance().Execute(adminevent::OpenDatabase);
    // Opening only marks the page; the list is read again when LoadContents is called, and that
    // clears the mark.
    EXPECT_TRUE(page->stale());
    page->LoadContents();
    EXPECT_FALSE(page->stale());
    ASSERT_TRUE(rowOf(QStringLiteral("GRArticle")));
    EXPECT_FALSE(rowOf(QStringLiteral("GRArticle"))->text(2).isEmpty()) << "shown summaries stay shown";
}

TEST_P(TablesPageTest, TheDialogAddsAFieldAndALinkAndAppliesThemAtOk)
{
    ScriptedForms forms;
    ScriptedAnswers answers;
    const QString text = adminText(452);
    // The hyphen makes the name unacceptable, so the dialog shows its message and asks again. One
    // click on Add therefore uses up this answer and the next one.
    forms.answer({{QStringLiteral("Field"), QStringLiteral("pr-ice")}, {QStringLiteral("Type"), text}});   // refused: 460
    // Length 300 is more than the dialog accepts and is cut to 127, which is checked in the list
    // and again in the stored descriptor. The choice not to copy ends up as "False" in the field's
    // NewByOld option.
    forms.answer({{QStringLiteral("Field"), QStringLiteral("price")},
                  {QStringLiteral("Type"), text},
                  {QStringLiteral("Length"), QStringLiteral("300")},
                  {QStringLiteral("Caption"), QStringLiteral("Price")},
                  {QStringLiteral("Index"), adminText(1)},
                  {QStringLiteral("NewByOld"), adminText(admintext::DontCopyField)}});
    // The name is typed without its prefix, and the dialog makes it I_Unit. Of the target "Units
    // [GRUnit]" only the name in brackets is stored.
    forms.answer({{QStringLiteral("Field"), QStringLiteral("Unit")},
                  {QStringLiteral("Target"), QStringLiteral("Units [GRUnit]")}});
    // Answers the one message this test expects, the refusal of "pr-ice".
    answers.answer({1});
    UserFieldsDialog dialog(AdminDatabase::instance(), QStringLiteral("GRArticle"));
    ASSERT_TRUE(dialog.loaded());
    dialog.show();
    EXPECT_EQ(dialog.list()->topLevelItemCount(), 0);
    // A dialog with no changes offers nothing to confirm, and an empty list has nothing to edit.
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    EXPECT_FALSE(dialog.editButton()->isEnabled());
    QTest::mouseClick(dialog.addButton(), Qt::LeftButton);
    EXPECT_EQ(answers.asked(), QStringList{adminText(admintext::FieldNameNotAlphanumeric)});
    QTest::mouseClick(dialog.addLinkButton(), Qt::LeftButton);
    ASSERT_EQ(dialog.list()->topLevelItemCount(), 2);
    EXPECT_EQ(dialog.list()->topLevelItem(0)->text(0), QStringLiteral("Price"));
    EXPECT_EQ(dialog.list()->topLevelItem(0)->text(2), text + QStringLiteral(" (127)"));
    EXPECT_EQ(dialog.list()->topLevelItem(1)->text(1), QStringLiteral("I_Unit"));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    EXPECT_FALSE(dstest::rawColumnExists(db, QStringLiteral("GRArticle"), QStringLiteral("U_price"))) << "nothing before OK";

    // The link moved above the field, then OK.
    dialog.list()->setCurrentItem(dialog.list()->topLevelItem(1));
    // Ctrl+Up moves the current row, so the link has to be selected first.
    QTest::keyClick(dialog.list(), Qt::Key_Up, Qt::ControlModifier);
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dstest::rawColumnExists(db, QStringLiteral("GRArticle"), QStringLiteral("U_price")));
    EXPECT_TRUE(dstest::rawColumnExists(db, QStringLiteral("GRArticle"), QStringLiteral("I_Unit")));
    auto c = admin->Connection();
    // Captions, copy choices and link targets are options named after the table and field, while
    // the columns themselves are in the table. Both places are checked, because OK must write
    // both.
    EXPECT_EQ(c->ReadOption(0, QStringLiteral("UserFields"), QStringLiteral("GRArticle#U_price"), Variant()).toText(),
              QStringLiteral("Price"));
    EXPECT_EQ(c->ReadOption(0, QStringLiteral("UserFields"), QStringLiteral("GRArticle#U_price#NewByOld"), Variant()).toText(),
              QStringLiteral("False"));
    EXPECT_EQ(c->ReadOption(0, QStringLiteral("UserLinks"), QStringLiteral("GRArticle#I_Unit"), Variant()).toText(),
              QStringLiteral("GRUnit"));
    // The order is a single option value with the column names joined by semicolons. It is read
    // directly from the table, past the server's own reading of options.
    EXPECT_EQ(dstest::rawValue(db, QStringLiteral("SELECT OptValue FROM QELMOption WHERE Category = 'UF_Order'")).toString(),
              QStringLiteral("I_Unit;U_price"));
    const ufd::TableDescriptor after = admin->TableDescriptor(QStringLiteral("GRArticle"));
    EXPECT_EQ(after.field(QStringLiteral("U_price"))->size, 127);
    EXPECT_EQ(after.field(QStringLiteral("U_price"))->indexKind, 1);
    // Two forms for the field, the refused one and its repeat, and one for the link.
    EXPECT_EQ(forms.titles.size(), 3);
}

namespace {

// Runs the action on the next input box once it shows.
void onInputBox(std::function<void(QWidget* box)> act)
{
    // The box runs its own event loop and blocks the caller, so the action has to be started from
    // a timer inside that loop. Call this before the click that opens the box.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* box = QApplication::activeModalWidget();
        // Other modal windows, such as the message about a refused name, are passed by, and the
        // timer goes on looking.
        if (!box || box->objectName() != QLatin1String("frmInputBox") || !box->isVisible())
            return;
        // Stopped before the action runs, because the action may press OK and open further windows
        // whose event loops would fire this timer again. It is deleted later and not at once since
        // its own slot is still running.
        timer->stop();
        timer->deleteLater();
        act(box);
    });
    timer->start();
}

// Types as a user would: the click gives the focus, and in a line edit the old text is selected
// first so that the typing replaces it.
void typeInto(QWidget* box, const QString& text)
{
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->selectAll();
    QTest::keyClicks(box, text);
}

}  // namespace

// The program's own input box: a name refused (460) brings the form back as
// typed with its lists (type, index, "New by old") still lists, the type
// chosen still chosen; the mended name is taken with that type.
TEST_P(TablesPageTest, TheFieldEditorKeepsItsListsAfterARefusedName)
{
    ScriptedAnswers answers;
    answers.answer({1});
    UserFieldsDialog dialog(AdminDatabase::instance(), QStringLiteral("GRArticle"));
    ASSERT_TRUE(dialog.loaded());
    dialog.show();
    const QString integer = adminText(453);
    // Filled in by the actions below and checked after the click on Add returns. By then both
    // boxes have closed, so capturing these by reference is sound.
    QStringList listsAgain;
    QString typeAgain;
    bool mended = false;
    onInputBox([&](QWidget* box) {
        auto* type = box->findChild<QComboBox*>(QStringLiteral("Type"));
        ASSERT_TRUE(type && type->lineEdit());
        typeInto(box->findChild<QLineEdit*>(QStringLiteral("Field")), QStringLiteral("pie-ces"));
        typeInto(type->lineEdit(), integer);
        // Set up only after the typing and just before OK. Both boxes have the same object name,
        // so an earlier timer could take the first box for the second.
        onInputBox([&](QWidget* again) {
            // A list that had come back as a plain text entry would be missing from listsAgain.
            for (const char* name : {"Type", "Index", "NewByOld"})
                if (again->findChild<QComboBox*>(QLatin1String(name)))
                    listsAgain << QLatin1String(name);
            if (auto* t = again->findChild<QComboBox*>(QStringLiteral("Type")))
                typeAgain = t->currentText();
            // Only the name is typed again, so the type in the finished field must come from what
            // the form kept.
            typeInto(again->findChild<QLineEdit*>(QStringLiteral("Field")), QStringLiteral("pieces"));
            mended = true;
            QTest::mouseClick(again->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
        });
        QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    QTest::mouseClick(dialog.addButton(), Qt::LeftButton);
    EXPECT_EQ(answers.asked(), QStringList{adminText(admintext::FieldNameNotAlphanumeric)});
    ASSERT_TRUE(mended);
    EXPECT_EQ(listsAgain, (QStringList{QStringLiteral("Type"), QStringLiteral("Index"), QStringLiteral("NewByOld")}));
    EXPECT_EQ(typeAgain, integer);
    ASSERT_EQ(dialog.list()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.list()->topLevelItem(0)->text(1), QStringLiteral("U_pieces"));
    // An integer field shows its type alone, without a length in brackets as the text field above
    // has.
    EXPECT_EQ(dialog.list()->topLevelItem(0)->text(2), integer);
}

TEST_P(TablesPageTest, DeleteAsksAndAMoveAloneWritesOnlyTheOrder)
{
    addFields();
    ScriptedAnswers answers;
    // The two answers are for the two clicks on Delete. If the reordering asked anything, it would
    // use up the first one, which is why asked must still be empty after the first dialog.
    answers.answer({7, 6});   // No, then Yes
    {
        UserFieldsDialog dialog(AdminDatabase::instance(), QStringLiteral("GRArticle"));
        ASSERT_EQ(dialog.list()->topLevelItemCount(), 2);
        dialog.list()->setCurrentItem(dialog.list()->topLevelItem(1));
        QTest::keyClick(dialog.list(), Qt::Key_Up, Qt::ControlModifier);
        // Order and fields are tracked separately: moving a row sets only orderChanged, yet OK
        // still accepts and stores the new order.
        EXPECT_TRUE(dialog.orderChanged());
        EXPECT_FALSE(dialog.changed());
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(answers.asked().isEmpty());
    EXPECT_EQ(dstest::rawValue(db, QStringLiteral("SELECT OptValue FROM QELMOption WHERE Category = 'UF_Order'")).toString().toLower(),
              QStringLiteral("i_unit;u_colour"));
    // A new dialog on the same table, so the order it shows can only come from what the first one
    // stored.
    UserFieldsDialog dialog(AdminDatabase::instance(), QStringLiteral("GRArticle"));
    EXPECT_EQ(dialog.list()->topLevelItem(0)->text(1).toLower(), QStringLiteral("i_unit")) << "the stored order";
    dialog.list()->setCurrentItem(dialog.list()->topLevelItem(0));
    // With No the row stays and nothing counts as changed; the next click asks again and gets Yes.
    QTest::mouseClick(dialog.deleteButton(), Qt::LeftButton);   // No
    EXPECT_FALSE(dialog.changed());
    EXPECT_EQ(dialog.list()->topLevelItemCount(), 2);
    QTest::mouseClick(dialog.deleteButton(), Qt::LeftButton);   // Yes
    EXPECT_TRUE(dialog.changed());
    ASSERT_EQ(dialog.list()->topLevelItemCount(), 1);
    EXPECT_EQ(dstest::rawColumnExists(db, QStringLiteral("GRArticle"), QStringLiteral("I_Unit")), true) << "nothing before OK";
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_FALSE(dstest::rawColumnExists(db, QStringLiteral("GRArticle"), QStringLiteral("I_Unit")));
    // The default "-" comes back only when there is no such option, so this shows that the link's
    // row was removed and not just emptied.
    EXPECT_EQ(admin->Connection()->ReadOption(0, QStringLiteral("UserLinks"), QStringLiteral("GRArticle#I_Unit"), Variant(QStringLiteral("-"))).toText(),
              QStringLiteral("-"));
    ASSERT_EQ(answers.asked().size(), 2);
    EXPECT_TRUE(answers.asked()[0].startsWith(adminText(457)));
}

namespace {

// The file dialogs answer the path given (empty: cancelled) while it lives.
class ChosenFile {
public:
    explicit ChosenFile(const QString& path)
    {
        filedialog::chooser() = [path](const filedialog::Request&) {
            filedialog::Answer a;
            // With no path added the answer is empty, which the page takes as a cancelled dialog.
            if (!path.isEmpty())
                a.paths << path;
            return a;
        };
    }
    ~ChosenFile() { filedialog::chooser() = filedialog::showChooser; }
};

}  // namespace

TEST_P(TablesPageTest, ExportWritesTheChosenTablesFieldsAndImportMakesOnlyTheMissingOnes)
{
    PrivateSettings settings;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    addFields();
    page->list()->setCurrentItem(rowOf(QStringLiteral("GRArticle")));
    {
        // The name is given without an extension, and the export must add it: the file is looked
        // for below as article.qelfields.
        ChosenFile chosen(folder.filePath(QStringLiteral("article")));
        ScriptedAnswers answers;
        answers.answer({1});
        QTest::mouseClick(page->exportButton(), Qt::LeftButton);
        EXPECT_EQ(answers.asked(), QStringList{adminText(admintext::FieldsExportFinished)});
        EXPECT_TRUE(page->exportButton()->isEnabled());
    }
    QFile written(folder.filePath(QStringLiteral("article.qelfields")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file is checked through the program's own reader, so writing and reading are tested as a
    // pair.
    const tables::FieldFile::ReadResult back = tables::FieldFile::read(written.readAll());
    ASSERT_TRUE(back.ok);
    ASSERT_EQ(back.tables.size(), 1u);
    ASSERT_EQ(back.tables[0].fields.size(), 2u);
    // A database server spells the columns in lower case.
    EXPECT_EQ(back.tables[0].fields[0].name.toLower(), QStringLiteral("u_colour"));
    EXPECT_EQ(back.tables[0].fields[0].size, 20);
    EXPECT_EQ(back.tables[0].fields[1].name.toLower(), QStringLiteral("i_unit"));
    EXPECT_EQ(back.tables[0].fields[1].link, QStringLiteral("GRUnit"));

    // The same file read back into the same database: nothing to import.
    {
        ChosenFile chosen(written.fileName());
        ScriptedAnswers answers;
        answers.answer({1});
        QTest::mouseClick(page->importButton(), Qt::LeftButton);
        // Both fields in the file exist in the table already, so the import ends with this message
        // and not with the one for a finished import.
        EXPECT_EQ(answers.asked(), QStringList{adminText(admintext::NoFieldsToImport)});
    }

    // A file with a field the table has, new ones, a name that is passed over and a table the database lacks.
    tables::FileTable article{QStringLiteral("GRArticle"), {}};
    // The type here is 12 while the table's column has 10, and the caption differs too, so
    // overwriting the existing field would show in the checks below.
    article.fields.push_back({QStringLiteral("U_Colour"), 12, 0, false, QStringLiteral("Other"), {}, true});
    // The ampersand has to be escaped in the file and come back whole in the caption. The true
    // asks for an index, and the last false is the choice not to copy, stored as "False".
    article.fields.push_back({QStringLiteral("U_Weight"), 7, 0, true, QStringLiteral("Weight & size"), {}, false});
    article.fields.push_back({QStringLiteral("I_Unit2"), 4, 0, false, {}, QStringLiteral("GRUnit"), true});
    article.fields.push_back({QStringLiteral("U_Bad-name"), 10, 5, false, {}, {}, true});
    tables::FileTable missing{QStringLiteral("NoSuchTable"), {}};
    missing.fields.push_back({QStringLiteral("U_X"), 10, 5, false, {}, {}, true});
    const QString path = folder.filePath(QStringLiteral("new.qelfields"));
    {
        // The block closes the file, so its contents are written out before the import opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tables::FieldFile::write({article, missing}));
    }
    {
        ChosenFile chosen(path);
        ScriptedAnswers answers;
        answers.answer({1});
        QTest::mouseClick(page->importButton(), Qt::LeftButton);
        // The bad field name and the unknown table are passed over without stopping the rest, and
        // the import still reports that it finished.
        EXPECT_EQ(answers.asked(), QStringList{adminText(admintext::FieldsImportFinished)});
    }
    const ufd::TableDescriptor after = admin->TableDescriptor(QStringLiteral("GRArticle"));
    ASSERT_TRUE(after.field(QStringLiteral("U_Weight")));
    EXPECT_EQ(after.field(QStringLiteral("U_Weight"))->typeCode, 7);
    EXPECT_EQ(after.field(QStringLiteral("U_Weight"))->indexKind, 1);
    ASSERT_TRUE(after.field(QStringLiteral("I_Unit2")));
    EXPECT_EQ(after.field(QStringLiteral("U_Colour"))->typeCode, 10) << "a field the table has stays as it is";
    EXPECT_FALSE(after.exists(QStringLiteral("U_Bad-name")));
    auto c = admin->Connection();
    // The last row expects an empty caption for U_Colour: "Other" from the file must not be
    // written to a field the table already had.
    const struct {
        const char* category;
        const char* name;
        const char* value;
    } rows[] = {
        {"UserFields", "GRArticle#U_Weight", "Weight & size"},
        {"UserFields", "GRArticle#U_Weight#NewByOld", "False"},
        {"UserLinks", "GRArticle#I_Unit2", "GRUnit"},
        {"UserLinks", "GRArticle#I_Unit2#NewByOld", "True"},
        {"UserFields", "GRArticle#U_Colour", ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(c->ReadOption(0, QLatin1String(r.category), QLatin1String(r.name), Variant()).toText(),
                  QLatin1String(r.value))
            << r.name;
}

TEST_P(TablesPageTest, TheSelectionOffersEveryTableWithFieldsAndOnlyTheMarkedOnesAreCarried)
{
    PrivateSettings settings;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    addFields();
    {
        // A second table with a field of its own, so that the selection has more than one group to
        // offer.
        ufd::TableDescriptor d = admin->TableDescriptor(QStringLiteral("GRUnit"));
        d.append(QStringLiteral("U_Short")).size = 5;
        admin->ApplyTableDescriptor(d, {});
    }
    // The export offers both tables, each followed by its fields; the
    // administrator clears the link and the second table.
    narrow = [](std::vector<tables::SelectionEntry>& entries) {
        for (tables::SelectionEntry& e : entries)
            if (e.field.compare(QLatin1String("I_Unit"), Qt::CaseInsensitive) == 0
                || e.group.compare(QLatin1String("GRUnit"), Qt::CaseInsensitive) == 0)
                e.selected = false;
    };
    const QString path = folder.filePath(QStringLiteral("chosen.qelfields"));
    {
        ChosenFile chosen(path);
        ScriptedAnswers answers;
        answers.answer({1});
        EXPECT_TRUE(page->exportFields());
    }
    EXPECT_EQ(modes, QList<int>{selectmode::Export});
    EXPECT_TRUE(page->summariesShown());
    // Two table entries and three fields: GRArticle with U_Colour and I_Unit, and GRUnit with
    // U_Short.
    ASSERT_EQ(offered.size(), 5u);
    const tables::SelectionEntry* colour = offeredEntry(QStringLiteral("U_Colour"));
    ASSERT_TRUE(colour);
    EXPECT_FALSE(colour->table);
    // A field's line is indented by four spaces and gives its caption, then the table's caption
    // and the column in brackets. The column is taken from the entry itself because the server
    // decides how it is spelled.
    EXPECT_EQ(colour->name.toLower(), QString(QStringLiteral("    Colour (") + tables::shownName(*admin, QStringLiteral("GRArticle"))
                                              + QLatin1Char('.') + colour->field + QLatin1Char(')')).toLower());
    const tables::SelectionEntry* unit = offeredEntry(QStringLiteral("GRUnit"));
    ASSERT_TRUE(unit);
    EXPECT_TRUE(unit->table);
    EXPECT_EQ(unit->name, tables::shownName(*admin, QStringLiteral("GRUnit")).toUpper() + QStringLiteral(" (GRUnit)"));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const tables::FieldFile::ReadResult back = tables::FieldFile::read(written.readAll());
    ASSERT_TRUE(back.ok);
    // GRUnit has nothing marked and is left out of the file altogether, not written as an empty
    // table.
    ASSERT_EQ(back.tables.size(), 1u);
    ASSERT_EQ(back.tables[0].fields.size(), 1u);
    EXPECT_EQ(back.tables[0].fields[0].name.toLower(), QStringLiteral("u_colour"));

    // Cancelled: no file, nothing said.
    confirm = false;
    narrow = nullptr;
    {
        ChosenFile chosen(folder.filePath(QStringLiteral("never")));
        ScriptedAnswers answers;
        EXPECT_FALSE(page->exportFields());
        EXPECT_TRUE(answers.asked().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("never.qelfields"))));
    {
        // The file still holds only U_Colour, which the table has, so there is nothing to offer
        // and importFields returns false with a message.
        ChosenFile chosen(path);
        ScriptedAnswers answers;
        answers.answer({1});
        EXPECT_FALSE(page->importFields()) << "nothing new offered";
        EXPECT_EQ(answers.asked(), QStringList{adminText(admintext::NoFieldsToImport)});
    }

    // The import offers the fields the tables lack; only the marked one is made.
    tables::FileTable article{QStringLiteral("GRArticle"), {}};
    article.fields.push_back({QStringLiteral("U_Weight"), 7, 0, false, QStringLiteral("Weight"), {}, true});
    article.fields.push_back({QStringLiteral("U_Height"), 7, 0, false, QStringLiteral("Height"), {}, true});
    {
        // Opening for writing empties the file, so the earlier export under the same path is
        // replaced.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tables::FieldFile::write({article}));
    }
    confirm = true;
    narrow = [](std::vector<tables::SelectionEntry>& entries) {
        // The table's own entry stays marked along with U_Weight, so U_Height is the one entry
        // cleared.
        for (tables::SelectionEntry& e : entries)
            e.selected = e.table || e.field == QLatin1String("U_Weight");
    };
    {
        ChosenFile chosen(path);
        ScriptedAnswers answers;
        answers.answer({1});
        EXPECT_TRUE(page->importFields());
        EXPECT_EQ(answers.asked(), QStringList{adminText(admintext::FieldsImportFinished)});
    }
    EXPECT_EQ(modes.last(), selectmode::Import);
    // One entry for the table and one for each of the two fields, so index 1 below is U_Weight,
    // the first field in the file.
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered[1].name, QStringLiteral("    Weight (") + tables::shownName(*admin, QStringLiteral("GRArticle"))
                                   + QStringLiteral(".U_Weight)"));
    const ufd::TableDescriptor after = admin->TableDescriptor(QStringLiteral("GRArticle"));
    EXPECT_TRUE(after.exists(QStringLiteral("U_Weight")));
    EXPECT_FALSE(after.exists(QStringLiteral("U_Height")));
}

TEST_P(TablesPageTest, ImportSaysWhereAFileIsWrongAndFinishesOnlyOnSuccess)
{
    PrivateSettings settings;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const struct {
        const char* what;
        QByteArray text;
        QStringList asked;
    } cases[] = {
        {"not usable", "<qelfields>\r\n <table name=\"GRArticle\">\r\n  <field name=\"U_A\"/>\r\n  <field name=\"U_B\" caption=\"x\"/>\r\n </table>\r\n</qelfields>\r\n",
         {adminText(admintext::FieldsImportError) + QStringLiteral("\n") + adminText(admintext::FileLine, {QStringLiteral("4")})}},
        // An unknown type code is refused by the server: nothing of the table is made.
        {"refused", "<qelfields>\r\n <table name=\"GRArticle\">\r\n  <field name=\"U_Good\" type=\"dbMemo\"/>\r\n  <field name=\"U_Odd\" type=\"99\"/>\r\n </table>\r\n</qelfields>\r\n",
         {}},
        // Refused in the second table: the first table's field is not made either.
        {"refused later", "<qelfields>\r\n <table name=\"GRCompany\">\r\n  <field name=\"U_First\" type=\"dbMemo\"/>\r\n </table>\r\n"
                          " <table name=\"GRArticle\">\r\n  <field name=\"U_Odd\" type=\"99\"/>\r\n </table>\r\n</qelfields>\r\n",
         {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const QString path = folder.filePath(QLatin1String(k.what) + QStringLiteral(".qelfields"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(k.text);
        // Closed here so that the text is on disk before the import reads it.
        f.close();
        ChosenFile chosen(path);
        ScriptedAnswers answers;
        answers.answer({1});
        QTest::mouseClick(page->importButton(), Qt::LeftButton);
        // Exactly one message: an error must not be followed by the one for a finished import. The
        // later checks also read the first element, so the size is asserted first.
        ASSERT_EQ(answers.asked().size(), 1);
        if (!k.asked.isEmpty())
            EXPECT_EQ(answers.asked(), k.asked);
        else
            EXPECT_TRUE(answers.asked()[0].startsWith(adminText(admintext::CannotModifyStructure)))
                << answers.asked()[0].toStdString();
        EXPECT_NE(answers.asked()[0], adminText(admintext::FieldsImportFinished));
        // Run after every case, since a refused import must leave nothing behind: neither the good
        // field beside the refused one (U_Good) nor one from an earlier table in the file
        // (U_First).
        EXPECT_FALSE(dstest::rawColumnExists(db, QStringLiteral("GRArticle"), QStringLiteral("U_Good")));
        EXPECT_FALSE(dstest::rawColumnExists(db, QStringLiteral("GRArticle"), QStringLiteral("U_A")));
        EXPECT_FALSE(dstest::rawColumnExists(db, QStringLiteral("GRCompany"), QStringLiteral("U_First")));
    }
    // Cancelled: nothing said.
    ChosenFile cancelled{QString()};
    ScriptedAnswers answers;
    QTest::mouseClick(page->importButton(), Qt::LeftButton);
    EXPECT_TRUE(answers.asked().isEmpty());
    EXPECT_TRUE(page->importButton()->isEnabled());
}

// Runs each test of the fixture on every back end. The test below this line is included, because
// the tests are expanded when the program starts and not at this point.
INSTANTIATE_TEST_SUITE_P(Backends, TablesPageTest, dstest::backends(), dstest::backendName);

// Nothing marked in the selection: said so, and no file is written.
TEST_P(TablesPageTest, AnExportWithNothingMarkedSaysSoAndWritesNoFile)
{
    PrivateSettings settings;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    addFields();
    // Confirmed with every mark cleared, unlike a cancelled selection, which ends without a
    // message.
    narrow = [](std::vector<tables::SelectionEntry>& entries) {
        for (tables::SelectionEntry& e : entries)
            e.selected = false;
    };
    const QString path = folder.filePath(QStringLiteral("nothing.qelfields"));
    {
        ChosenFile chosen(path);
        ScriptedAnswers answers;
        answers.answer({1});
        // Writing nothing counts as not exported, so the result is false although the selection
        // was confirmed.
        EXPECT_FALSE(page->exportFields());
        EXPECT_EQ(answers.asked(), QStringList{adminText(admintext::NothingToExport)});
    }
    EXPECT_FALSE(QFile::exists(path));
}
