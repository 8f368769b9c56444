// The find dialog: its filter entries and codes per mode, the fields of a
// cell array, the completion while typing at each caret place (over real
// rows), the date typing, what OK takes and refuses, the kept dialog that
// starts each showing cancelled, and its look.
#include "find_fixture.h"

#include "client/search/findcodes.h"
#include "client/search/finddialog.h"
#include "shared/settings.h"
#include "shared/uistrings.h"
#include "support/look.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace findtest {
namespace {

using namespace qel::search;
using gridtest::makeCell;

// A cell of a field of the data type, shown as its expression.
gridtest::CellPtr fieldCell(const QString& expr, int dataType, int type = 1)
{
    auto c = makeCell(type, expr);
    c->setSlot(layout::CellInfo::DataType, Variant(dataType));
    return c;
}

// The text box as "text|caret|selection length".
QString stateOf(const QLineEdit* e)
{
    const int caret = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    return e->text() + QLatin1Char('|') + QString::number(caret) + QLatin1Char('|') +
           QString::number(e->hasSelectedText() ? e->selectedText().size() : 0);
}

void showActive(QWidget& w)
{
    w.show();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    QCoreApplication::processEvents();
}

class FindDialogTest : public ::testing::Test {
protected:
    void SetUp() override { gridtest::initTextsAndDates(); }
};

TEST_F(FindDialogTest, FindFilterPerMode)
{
    struct Case {
        int mode;
        int entries;
        int codes[6];   // what FindFilter reads after letting -1, 0, 1, 2, 4, 9 (each after the previous)
    } const cases[] = {
        {findmode::Browser, 4, {0, 0, 1, 2, 4, 4}},
        {findmode::Header, 2, {0, 0, 1, 0, 0, 0}},
        {findmode::List, 2, {0, 0, 1, 0, 0, 0}},
        {findmode::FirstRows, 2, {0, 0, 0, 2, 0, 0}},
        {findmode::OtherRows, 0, {0, 0, 0, 0, 0, 0}},
    };
    const int lets[] = {-1, 0, 1, 2, 4, 9};
    for (const Case& c : cases) {
        FindDialog d;
        d.setMode(c.mode);
        d.InitFilter();
        EXPECT_EQ(d.filterBox()->count(), c.entries) << c.mode;
        EXPECT_EQ(d.filterBox()->currentIndex(), -1) << c.mode;
        EXPECT_EQ(d.filterBox()->isEnabled(), c.entries > 0) << c.mode;
        for (int i = 0; i < 6; ++i) {
            d.setFindFilter(lets[i]);
            EXPECT_EQ(d.FindFilter(), c.codes[i]) << "mode " << c.mode << " let " << lets[i];
        }
    }
    FindDialog d;
    d.setMode(findmode::Browser);
    d.InitFilter();
    EXPECT_EQ(d.filterBox()->itemText(3), UIStrings::GetUIString(434));
    d.setFindFilter(findfilter::Rows);
    d.setFindFilter(-1);   // unset: nothing changes
    EXPECT_EQ(d.FindFilter(), findfilter::Rows);
}

TEST_F(FindDialogTest, DirectionAndMatchEntriesAndCodes)
{
    FindDialog d;
    QStringList directions;
    for (int i = 0; i < d.directionBox()->count(); ++i)
        directions << d.directionBox()->itemText(i);
    EXPECT_EQ(directions, (QStringList{QStringLiteral("All"), QStringLiteral("Down"), QStringLiteral("Up"),
                                       QStringLiteral("Last")}));
    const std::pair<int, int> dir[] = {{2, 2}, {3, 3}, {1, 1}, {0, 0}, {7, 0}, {-1, 0}};
    for (const auto& [let, get] : dir) {
        d.setDirection(let);
        EXPECT_EQ(d.Direction(), get) << let;
    }
    EXPECT_EQ(d.matchBox()->itemText(0), QStringLiteral("Whole Field"));
    const std::pair<int, int> match[] = {{0, 0}, {1, 1}, {3, 3}, {5, 3}, {-1, 3}};
    for (const auto& [let, get] : match) {
        d.setMatchMode(let);
        EXPECT_EQ(d.MatchMode(), get) << let;
    }
}

// A dialog made before a switch of the language shows every text in the new
// language: its title (Find in rows here), labels, choices and buttons.
TEST_F(FindDialogTest, AnOpenDialogFollowsASwitchOfTheLanguage)
{
    const int before = UIStrings::UILanguage();
    FindDialog d;
    d.setTitleText(425);   // "Find in rows"
    d.setMode(findmode::Browser);
    d.InitFilter();
    d.show();
    for (int language : {lang::Finnish, lang::Estonian, lang::English}) {
        SCOPED_TRACE(language);
        UIStrings::setUILanguage(language);
        const auto text = [](int id) { return UIStrings::GetUIString(id); };
        EXPECT_EQ(d.windowTitle(), text(425));
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("Label1"))->text(), text(426) + QLatin1Char(':'));
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lblFilter"))->text(), text(430) + QLatin1Char(':'));
        EXPECT_EQ(d.directionBox()->itemText(0), text(435));
        EXPECT_EQ(d.matchBox()->itemText(0), text(439));
        EXPECT_EQ(d.filterBox()->itemText(3), text(434));
        EXPECT_EQ(d.okButton()->text(), text(4));
        EXPECT_EQ(d.cancelButton()->text(), text(5));
    }
    // The codes behind the choices stay.
    d.setDirection(finddir::Up);
    EXPECT_EQ(d.Direction(), finddir::Up);
    UIStrings::setUILanguage(before);
}

TEST_F(FindDialogTest, ListsTheFieldsOfTheCellsAndTellsTheChosenOne)
{
    FindDialog d;
    auto code = fieldCell(QStringLiteral("Code"), 10);
    auto label = fieldCell(QStringLiteral("Title"), 10, 0);
    auto script = fieldCell(QStringLiteral("Shown"), 10, 3);
    auto date = fieldCell(QStringLiteral("DocDate"), 8);
    auto twin = fieldCell(QStringLiteral("code"), 4);   // the same name shown
    // Two dimensions, as a header's cells come, with an Empty element.
    VariantArray a({{0, 2}, {0, 3}});
    a.at({0, 0}) = Variant(ObjectPtr(code));
    a.at({0, 1}) = Variant(ObjectPtr(label));
    a.at({0, 2}) = Variant(ObjectPtr(script));
    a.at({1, 0}) = Variant(ObjectPtr(date));
    a.at({1, 2}) = Variant(ObjectPtr(twin));
    d.CellArray(Variant(std::move(a)));
    ASSERT_EQ(d.fieldBox()->count(), 3);
    EXPECT_EQ(d.fieldBox()->itemText(1), QStringLiteral("Date"));

    d.FindField(QStringLiteral("CODE"));
    EXPECT_EQ(d.fieldBox()->currentIndex(), 0);   // the first of the two
    EXPECT_EQ(d.Cell(), ObjectPtr(code));
    EXPECT_EQ(d.DataType(), 10);
    EXPECT_EQ(d.FieldExpr(), QStringLiteral("Code"));
    EXPECT_FALSE(d.dateMode());
    d.FindField(QStringLiteral("DocDate"));
    EXPECT_EQ(d.Cell(), ObjectPtr(date));
    EXPECT_TRUE(d.dateMode());
    d.FindField(QStringLiteral("NotListed"));
    EXPECT_EQ(d.fieldBox()->currentIndex(), 0);
    // A typed name: no cell, no type, the name itself, no date typing.
    d.FindField(QStringLiteral("DocDate"));
    d.fieldBox()->setEditText(QStringLiteral("Typed.Path"));
    EXPECT_FALSE(d.Cell());
    EXPECT_EQ(d.DataType(), 0);
    EXPECT_EQ(d.FieldExpr(), QStringLiteral("Typed.Path"));
    EXPECT_FALSE(d.dateMode());
}

// The fields are listed as a person reads them, never as their paths: a
// cell's own caption, else the path's caption in the user's language; a
// caption two cells share names its path beside it. A path typed as shown
// is the path.
TEST_F(FindDialogTest, ListsTheFieldsByTheirCaptionsInTheUsersLanguage)
{
    const int before = UIStrings::UILanguage();
    struct Case {
        int language;
        QStringList shown;
    } cases[] = {
        {lang::English, {"Partner > Name", "Record state", "Code", "Short", "Short (Partner > Code)"}},
        {lang::Estonian, {"Partner > Nimetus", "Kirje olek", "Kood", "Short", "Short (Partner > Kood)"}},
        {lang::Latvian, {"Partneris > Nosaukums", "Ieraksta stāvoklis", "Kods", "Short", "Short (Partneris > Kods)"}},
        {lang::Finnish, {"Kumppani > Nimi", "Tietueen tila", "Koodi", "Short", "Short (Kumppani > Koodi)"}},
    };
    for (const Case& c : cases) {
        UIStrings::setUILanguage(c.language);
        FindDialog d;
        auto article = fieldCell(QStringLiteral("Article.Code"), 10);
        article->setCaption(QStringLiteral("Short"));
        auto partner = fieldCell(QStringLiteral("Partner.Code"), 10);
        partner->setCaption(QStringLiteral("Short"));
        d.setCells({fieldCell(QStringLiteral("Partner.Name"), 10), fieldCell(QStringLiteral("record_state"), 4),
                    fieldCell(QStringLiteral("Code"), 10), article, partner});
        QStringList shown;
        for (int i = 0; i < d.fieldBox()->count(); ++i)
            shown << d.fieldBox()->itemText(i);
        EXPECT_EQ(shown, c.shown) << c.language;
        d.FindField(QStringLiteral("Partner.Code"));
        EXPECT_EQ(d.Cell(), ObjectPtr(partner));
        EXPECT_EQ(d.FieldExpr(), QStringLiteral("Partner.Code"));
        d.fieldBox()->setEditText(QStringLiteral("Typed > Path"));
        EXPECT_FALSE(d.Cell());
        EXPECT_EQ(d.FieldExpr(), QStringLiteral("Typed.Path"));
    }
    UIStrings::setUILanguage(before);
}

TEST_F(FindDialogTest, OKWaitsForATextAndTheDialogIsKeptStartingCancelled)
{
    FindDialog d;
    d.setCells({fieldCell(QStringLiteral("Code"), 10)});
    d.FindField(QStringLiteral("Code"));
    showActive(d);
    EXPECT_FALSE(d.okButton()->isEnabled());
    QTest::keyClicks(d.textBox(), QStringLiteral("A1"));
    EXPECT_TRUE(d.okButton()->isEnabled());
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    EXPECT_TRUE(d.Result());
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.FindTxt(), QStringLiteral("A1"));

    // Shown again: cancelled until OK; Cancel, Ctrl+F4 and Esc hide it cancelled.
    for (int way = 0; way < 3; ++way) {
        showActive(d);
        EXPECT_FALSE(d.Result()) << way;
        if (way == 0)
            QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
        else if (way == 1)
            QTest::keyClick(d.textBox(), Qt::Key_F4, Qt::ControlModifier);
        else
            QTest::keyClick(d.textBox(), Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible()) << way;
        EXPECT_FALSE(d.Result()) << way;
    }
    // The modal show answers the result.
    QTimer::singleShot(0, &d, [&] { QTest::mouseClick(d.okButton(), Qt::LeftButton); });
    EXPECT_TRUE(d.Show());
}

TEST_F(FindDialogTest, DateFieldsTakeTheDateTyping)
{
    FindDialog d;
    d.setCells({fieldCell(QStringLiteral("DocDate"), 8)});
    d.FindField(QStringLiteral("DocDate"));
    d.dateTyping().setToday([] { return QDate(2026, 12, 12); });
    d.dateTyping().setPattern(DatePattern::fromRegionalText(QStringLiteral("31.12.1899")));
    showActive(d);
    QLineEdit* t = d.textBox();
    QTest::keyClick(t, Qt::Key_7);
    EXPECT_EQ(stateOf(t), QStringLiteral("72.12.2026|1|9"));
    t->clear();
    QTest::keyClicks(t, QStringLiteral("1503"));
    EXPECT_EQ(stateOf(t), QStringLiteral("15.03.2026|6|4"));
    QTest::keyClick(t, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(stateOf(t), QStringLiteral("12.12.2026|0|10"));
    QTest::keyClick(t, Qt::Key_Plus);
    EXPECT_EQ(stateOf(t), QStringLiteral("13.12.2026|0|10"));
    QTest::keyClick(t, Qt::Key_M);
    QTest::keyClick(t, Qt::Key_M);
    EXPECT_EQ(stateOf(t), QStringLiteral("11.12.2026|0|10"));
    QTest::keyClick(t, Qt::Key_A);   // letters are refused
    EXPECT_EQ(t->text(), QStringLiteral("11.12.2026"));
    // A complete date, caret at the end: the separator is typed (11 characters).
    t->setCursorPosition(10);
    QTest::keyClick(t, Qt::Key_Period);
    EXPECT_EQ(t->text(), QStringLiteral("11.12.2026."));
}

// --- over real rows -------------------------------------------------------------------------------------------

class FindDialogDataTest : public FindTest {
protected:
    void SetUp() override
    {
        FindTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addArticles();
        rows = dataObject(QStringLiteral("GRArticle"), QStringLiteral("Code Like 'FX*'"), QStringLiteral("Code"))->Data();
        QELSettings::instance().setValue(QStringLiteral("Superseek"), Variant(true));
    }
    void TearDown() override
    {
        QELSettings::instance().Delete(QStringLiteral("Superseek"));
        FindTest::TearDown();
    }
    // A dialog over the rows with the cells, the first chosen, shown.
    void open(FindDialog& d, const std::vector<gridtest::CellPtr>& cells, int match = findmatch::Whole)
    {
        d.setServerID(1);
        d.setOB(rows);
        d.setCells(cells);
        d.FindField(cells.front()->expr());
        d.setMatchMode(match);
        showActive(d);
    }
    ds::CachePtr rows;
};

TEST_F(FindDialogDataTest, TypedKeysCompleteFromTheFieldsValuesAtEachCaretPlace)
{
    FindDialog d;
    open(d, {fieldCell(QStringLiteral("Name"), 10)});
    ASSERT_TRUE(d.typeAheadOn());
    QLineEdit* t = d.textBox();
    rows->MoveLast();
    const Variant at = rows->Bookmark();
    struct Step {
        int key;                 // a character, or Qt::Key_Backspace
        int caretBefore;         // -1: where the last step left it; -2: all selected
        const char* state;       // text|caret|selection after
    } const steps[] = {
        {'a', -1, "a_b|1|2"},        // the first value beginning with "a"
        {'*', -1, "a*b|2|1"},        // "*" is a character: "a*b", not "a_b"
        {'x', -1, "a*x|3|0"},        // no value: the text as typed
        {Qt::Key_Backspace, -1, "a*b|2|1"},   // back one: "a*" completes again
        {Qt::Key_Backspace, 1, "a*b|0|3"},    // caret after the first character: all selected
        {Qt::Key_Backspace, 0, "a*b|0|0"},    // at the start: nothing
        {'[', -2, "[x] box|1|6"},     // typed over the selection
        {'o', -2, "O'Brien|1|6"},
        {'\'', -1, "O'Brien|2|5"},
        {'%', -2, "%|1|0"},
    };
    for (const Step& s : steps) {
        if (s.caretBefore == -2)
            t->selectAll();
        else if (s.caretBefore >= 0)
            t->setCursorPosition(s.caretBefore);
        if (s.key == Qt::Key_Backspace)
            QTest::keyClick(t, Qt::Key_Backspace);
        else
            QTest::keyClicks(t, QString(QChar(s.key)));
        EXPECT_EQ(stateOf(t), QString::fromUtf8(s.state)) << char(s.key) << " from " << s.caretBefore;
    }
    // Ctrl+C copies and changes nothing; the rows stay where they stood.
    t->setText(QStringLiteral("a*b"));
    t->selectAll();
    QTest::keyClick(t, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(stateOf(t), QStringLiteral("a*b|0|3"));
    EXPECT_EQ(rows->Bookmark().toText(), at.toText());
}

TEST_F(FindDialogDataTest, NoCompletionForAnyPartAMemoATypedNameOrWithoutTheSetting)
{
    {
        FindDialog d;
        open(d, {fieldCell(QStringLiteral("Name"), 10)}, findmatch::AnyPart);
        QTest::keyClicks(d.textBox(), QStringLiteral("a"));
        EXPECT_EQ(stateOf(d.textBox()), QStringLiteral("a|1|0"));
        d.setMatchMode(findmatch::Start);
        d.textBox()->clear();
        QTest::keyClicks(d.textBox(), QStringLiteral("a"));
        EXPECT_EQ(stateOf(d.textBox()), QStringLiteral("a_b|1|2"));
    }
    {
        FindDialog d;
        open(d, {fieldCell(QStringLiteral("Name"), 12)});
        QTest::keyClicks(d.textBox(), QStringLiteral("a"));
        EXPECT_EQ(d.textBox()->text(), QStringLiteral("a"));
    }
    {
        FindDialog d;
        open(d, {fieldCell(QStringLiteral("Code"), 10)});
        d.fieldBox()->setEditText(QStringLiteral("Name"));
        QTest::keyClicks(d.textBox(), QStringLiteral("a"));
        EXPECT_EQ(d.textBox()->text(), QStringLiteral("a"));
    }
    {
        // Without rows nothing completes: the key text shows as typed.
        FindDialog d;
        open(d, {fieldCell(QStringLiteral("Name"), 10)});
        d.setOB(nullptr);
        QTest::keyClicks(d.textBox(), QStringLiteral("ab"));
        EXPECT_EQ(stateOf(d.textBox()), QStringLiteral("ab|2|0"));
    }
    QELSettings::instance().setValue(QStringLiteral("Superseek"), Variant(false));
    FindDialog d;
    open(d, {fieldCell(QStringLiteral("Name"), 10)});
    EXPECT_FALSE(d.typeAheadOn());
    QTest::keyClicks(d.textBox(), QStringLiteral("a"));
    EXPECT_EQ(d.textBox()->text(), QStringLiteral("a"));
}

TEST_F(FindDialogDataTest, ALinkedFieldCompletesFromTheLinkedTable)
{
    m_admin->QELConnect()->insertRow(QStringLiteral("GRUnit"), {QStringLiteral("Code")}, {Variant(QStringLiteral("FXUNIT"))});
    FindDialog d;
    open(d, {fieldCell(QStringLiteral("GRUnit.Code"), 10)});
    QTest::keyClicks(d.textBox(), QStringLiteral("fxu"));
    EXPECT_EQ(stateOf(d.textBox()), QStringLiteral("FXUNIT|3|3"));
    EXPECT_EQ(d.typeAhead().lookupField(), QStringLiteral("Code"));
    ASSERT_TRUE(d.typeAhead().lookupRows());
    EXPECT_EQ(d.typeAhead().lookupRows()->TypeName(), QStringLiteral("GRUnit"));
}

TEST_F(FindDialogDataTest, OKRefusesANameThatIsNoFieldAndANumberFieldsTextThatIsNoNumber)
{
    FindDialog d;
    open(d, {fieldCell(QStringLiteral("Code"), 10), fieldCell(QStringLiteral("Cost"), 5)});
    d.fieldBox()->setEditText(QStringLiteral("Name) OR (1=1"));
    QTest::keyClicks(d.textBox(), QStringLiteral("x"));
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    EXPECT_EQ(prompts, QStringList{UIStrings::GetUIString(1300, {Variant(QStringLiteral("Name) OR (1=1"))})});
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.Result());

    // A typed name of a field, or a path through a link, is taken as it is.
    for (const QString& name : {QStringLiteral("Name"), QStringLiteral("GRUnit.Code")}) {
        showActive(d);
        d.fieldBox()->setEditText(name);
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
        EXPECT_TRUE(d.Result()) << name.toStdString();
        EXPECT_EQ(d.FieldExpr(), name);
    }

    // A number field: the user's locale reads the number, and only a number.
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    prompts.clear();
    showActive(d);
    d.FindField(QStringLiteral("Cost"));
    d.textBox()->setText(QStringLiteral("1.234,5x"));
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_FALSE(d.Result());
    d.textBox()->setText(QStringLiteral("1.234,5"));
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    EXPECT_TRUE(d.Result());
    EXPECT_EQ(d.FindTxt(), QStringLiteral("1234.5"));
    QLocale::setDefault(before);
}

// --- look ---------------------------------------------------------------------------------------------------

class FindDialogLook : public qeltest::look::LookTest {};

TEST_P(FindDialogLook, TheDialog)
{
    FindDialog d;
    d.setMode(findmode::Browser);
    d.InitFilter();
    d.setCells({fieldCell(QStringLiteral("Partner.Name"), 10), fieldCell(QStringLiteral("DocDate"), 8)});
    d.FindField(QStringLiteral("Partner.Name"));
    d.setFindText(QStringLiteral("Kovare"));
    d.setFindFilter(findfilter::DocumentsAndRows);
    d.setMatchMode(findmatch::AnyPart);
    look(&d, "find-dialog");
    FindDialog rows;
    rows.setWindowTitle(UIStrings::GetUIString(425));
    rows.setMode(findmode::FirstRows);
    rows.InitFilter();
    rows.setCells({fieldCell(QStringLiteral("Article.Code"), 10)});
    look(&rows, "find-in-rows-dialog");
}

QEL_LOOK_TEST_SUITE(FindDialogLook);

}  // namespace
}  // namespace findtest
