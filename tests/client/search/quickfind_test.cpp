// The quick find: its conditions from typed text (words joined by any text,
// every other character a literal, numbers and dates compared as values),
// checked by the rows they select on both databases; the dialog driven by
// keys and clicks (type, Return, Down, Select, New, Esc, Ctrl+F4), its kept
// instance, its place, and its look.
#include "../grid/grid_fixture.h"
#include "support/modal_drive.h"

#include "client/document/cellvalue.h"
#include "client/search/hitsview.h"
#include "client/search/quickfindcondition.h"
#include "client/search/quickfinddialog.h"
#include "shared/settings.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"
#include "support/look.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace gridtest {
namespace {

using namespace qel;
using search::QuickFindDialog;

// ---------------------------------------------------------------- conditions

TEST(QuickFindCondition, WordsAreJoinedByAnyTextAndEveryOtherCharacterIsLiteral)
{
    initTextsAndDates();
    // The expected patterns follow the typed text character by character. For "[#]" the opening
    // bracket becomes [[], the hash becomes [#] and the closing bracket stays bare, which gives
    // [[][#]] between the outer stars. An apostrophe is doubled so that it cannot end the quoted
    // literal, so the text with OR in it stays one LIKE pattern.
    struct Case {
        const char* typed;
        int type;
        const char* condition;   // "" with error: refused
        bool error;
    } cases[] = {
        {"ab cd", datatype::Text, "Name LIKE '*ab*cd*'", false},
        {"O'Brien", datatype::Text, "Name LIKE '*O''Brien*'", false},
        {"a   b", datatype::Text, "Name LIKE '*a**b*'", false},   // two blanks make one, the third is one more
        {"a  b", datatype::Text, "Name LIKE '*a*b*'", false},
        {"  x  ", datatype::Memo, "Name LIKE '*x*'", false},      // trimmed first
        {"50%", datatype::Text, "Name LIKE '*50[%]*'", false},     // typed wildcards are characters
        {"5_1", datatype::Text, "Name LIKE '*5[_]1*'", false},
        {"a*b?", datatype::Text, "Name LIKE '*a[*]b[?]*'", false},
        {"[#]", datatype::Text, "Name LIKE '*[[][#]]*'", false},
        {"x' OR '1'='1", datatype::Text, "Name LIKE '*x''*OR*''1''=''1*'", false},
        {"", datatype::Text, "", false},                            // every row
        {"   ", datatype::Text, "", false},
        {"12", datatype::Long, "Name = 12", false},                 // a number is compared whole
        {"1,5", datatype::Double, "Name = 1.5", false},
        {"abc", datatype::Long, "", true},                          // a non-number in a number field
        {"12 OR 1=1", datatype::Long, "", true},
        {"31.12.2024", datatype::Date, "Name = #12/31/2024#", false},
        {"someday", datatype::Date, "", true},
    };
    // The field is Name in every case; only the type and the typed text vary. The type decides the
    // form: a LIKE pattern for Text and Memo, an equality with an unquoted number or a
    // #month/day/year# date for the others.
    for (const Case& c : cases) {
        const search::QuickFindCondition q =
            search::quickFindCondition(QStringLiteral("Name"), c.type, QString::fromUtf8(c.typed));
        EXPECT_EQ(q.text, QString::fromUtf8(c.condition)) << c.typed;
        // An empty typed text and a refused one both give an empty condition, so ok() is what
        // tells "every row" from "not a value of this type".
        EXPECT_EQ(!q.ok(), c.error) << c.typed << " " << q.error.toStdString();
    }
    // Within the caller's base filter.
    EXPECT_EQ(search::withinFilter(QStringLiteral("X=1"), QStringLiteral("Name LIKE '*ab*cd*'")),
              QStringLiteral("(X=1) AND (Name LIKE '*ab*cd*')"));
    // With one side empty the other comes back as it is, without parentheses or AND. Later tests
    // rely on this when they compare the rows' filter with m_base exactly.
    EXPECT_EQ(search::withinFilter(QString(), QStringLiteral("A=1")), QStringLiteral("A=1"));
    EXPECT_EQ(search::withinFilter(QStringLiteral("X=1"), QString()), QStringLiteral("X=1"));
}

// ---------------------------------------------------------------- the search on real rows

class QuickFindFixture : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here before rows are added to a database that may not be open.
        if (HasFatalFailure())
            return;
        // The tests name these rows by their index in m_ids: 0 O'Brien, 1 50%off, 2 5x_1, 3 ab cd,
        // 4 abXcd, 5 a*b, 6 cd ab. Adding or moving a code shifts the expected IDs all through the
        // file.
        m_ids = addPriceLists({QStringLiteral("O'Brien"), QStringLiteral("50%off"), QStringLiteral("5x_1"),
                               QStringLiteral("ab cd"), QStringLiteral("abXcd"), QStringLiteral("a*b"),
                               QStringLiteral("cd ab")});
        // Keeps rows that were in the table before out of the hits, so that counts can be compared
        // with m_ids.size(). This needs the first ID added to be the lowest of the new ones.
        m_base = QStringLiteral("ID >= %1").arg(m_ids.first());
        m_log = m_dir.filePath(QStringLiteral("silent.log"));
    }
    void TearDown() override
    {
        // Silent mode is set through a static call and would outlast the test that turned it on.
        // Turning it off here also covers a test that an assertion ended early.
        UIGlobal::setSilentMode(false);
        GridTest::TearDown();
    }
    // The codes the hits show, top to bottom.
    static QStringList hitCodes(const QuickFindDialog& d)
    {
        // Read from the model's first column, so the result is the code only while the dialog
        // searches by Code and shows it there. The order is the order of the hits and is part of
        // what the callers compare.
        QStringList codes;
        const QAbstractItemModel* m = d.hits()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            codes << m->data(m->index(r, 0), Qt::DisplayRole).toString();
        return codes;
    }
    // The dialog over the price lists by their code, within the test's rows.
    void open(QuickFindDialog& d, const ds::CachePtr& rows, const QString& field = QStringLiteral("Code"))
    {
        // Field and filter go in before the rows, because setDataOB() puts the filter on the rows
        // at once.
        d.setFieldName(field);
        d.setFilter(m_base);
        d.setDataOB(rows);
    }
    QString silentLog() const
    {
        // A log that cannot be opened, as when nothing was written yet, reads as an empty text, so
        // a check for a message then fails in the ordinary way.
        QFile f(m_log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QList<int> m_ids;
    // The filter that limits every search to this test's rows; it is also the value the rows'
    // filter must return to.
    QString m_base;
    // Holds the silent log, and removes its directory when the fixture is destroyed.
    QTemporaryDir m_dir;
    QString m_log;
};

using QuickFindDbTest = OnBothBackends<QuickFindFixture>;
QEL_DATA_BACKENDS(QuickFindDbTest);

TEST_P(QuickFindDbTest, TheConditionSelectsTheRowsThatHoldTheTypedText)
{
    SDObjectPtr data = dataObject(QStringLiteral("GRPriceList"), QString(), QStringLiteral("Code"));
    const ds::CachePtr rows = data->Data();
    QuickFindDialog d;
    open(d, rows);
    // Given the rows, they have the base filter at once and every one is a hit.
    EXPECT_EQ(rows->Filter(), m_base);
    // All seven added rows count as hits before anything is searched.
    EXPECT_EQ(d.hits()->rows(), m_ids.size());
    struct Case {
        const char* typed;
        QStringList codes;
    } cases[] = {
        {"o'b", {QStringLiteral("O'Brien")}},                     // an apostrophe, case ignored
        {"50%", {QStringLiteral("50%off")}},
        {"5%", {}},                                                // a typed percent sign is no wildcard
        {"x_", {QStringLiteral("5x_1")}},
        {"5_", {}},                                                // nor an underscore
        {"a*b", {QStringLiteral("a*b")}},
        {"ab cd", {QStringLiteral("ab cd"), QStringLiteral("abXcd")}},   // a blank: any text, in that order
        {"ab   cd", {QStringLiteral("ab cd"), QStringLiteral("abXcd")}},
        {" cd ", {QStringLiteral("ab cd"), QStringLiteral("abXcd"), QStringLiteral("cd ab")}},
        {"'", {QStringLiteral("O'Brien")}},
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        // One dialog runs all the cases in turn, so each search must replace the condition of the
        // one before. If conditions piled up, the case after "zzz" or "5%" could find nothing.
        d.setSearchString(QString::fromUtf8(c.typed));
        d.search();
        QStringList expected = c.codes;
        // The hits come in code order, while the table above may list codes in any order. Sorting
        // without regard to case puts "ab cd" before "abXcd", since a blank sorts before a letter.
        expected.sort(Qt::CaseInsensitive);
        EXPECT_EQ(hitCodes(d), expected) << c.typed << " " << d.searchCondition().toStdString();
        // The base filter stands first in its own parentheses, so the condition made from the
        // typed text can only narrow it.
        EXPECT_TRUE(d.searchCondition().startsWith(QLatin1Char('(') + m_base + QLatin1Char(')')));
        // No hits: nothing to select, the hits are off.
        EXPECT_EQ(d.selectButton()->isEnabled(), !c.codes.isEmpty()) << c.typed;
        EXPECT_EQ(d.hits()->isEnabled(), !c.codes.isEmpty()) << c.typed;
    }
    // An empty text: the base filter alone, every row again.
    d.setSearchString(QString());
    d.search();
    // An empty text adds no condition, so the filter is m_base itself, without the parentheses a
    // joined condition has.
    EXPECT_EQ(rows->Filter(), m_base);
    EXPECT_EQ(d.hits()->rows(), m_ids.size());
}

TEST_P(QuickFindDbTest, ANumberFieldTakesOnlyANumberAndARefusedFilterKeepsTheRowsBefore)
{
    SDObjectPtr data = dataObject(QStringLiteral("GRPriceList"), QString(), QStringLiteral("Code"));
    const ds::CachePtr rows = data->Data();
    QuickFindDialog d;
    open(d, rows, QStringLiteral("ID"));
    // The refusal raises a message; in silent mode it is written to the log, where the test can
    // look for it.
    UIGlobal::setSilentMode(true, m_log);
    d.setSearchString(QStringLiteral("abc"));
    d.search();
    EXPECT_TRUE(silentLog().contains(QStringLiteral("MsgBox:"))) << silentLog().toStdString();
    EXPECT_EQ(rows->Filter(), m_base);   // untouched
    EXPECT_EQ(d.hits()->rows(), m_ids.size());
    // A whole ID gives an equality, so exactly one row is a hit even if the same digits also occur
    // inside another ID.
    d.setSearchString(QString::number(m_ids.at(2)));
    d.search();
    EXPECT_EQ(d.hits()->rows(), 1);
    EXPECT_EQ(d.ID(), m_ids.at(2));

    // A field the rows do not have: nothing is searched.
    d.setFieldName(QStringLiteral("NoSuchField"));
    // At this point the rows still have the filter of the successful ID search, not m_base, so the
    // value to compare with is taken from the rows.
    const QString before = rows->Filter();
    d.setSearchString(QStringLiteral("a"));
    d.search();
    EXPECT_EQ(rows->Filter(), before);

    // A base filter the rows refuse: they keep the filter they had.
    QuickFindDialog refused;
    refused.setFromRegister(true);
    refused.setFieldName(QStringLiteral("Code"));
    refused.setFilter(QStringLiteral("NoSuchColumn = 1"));
    // Both dialogs work on the same rows, so they are first put back to a known filter. Any change
    // made by the second dialog would then show against m_base.
    rows->setFilter(m_base);
    refused.setDataOB(rows);
    EXPECT_EQ(rows->Filter(), m_base);   // the caller's own list: left as it is
    refused.setSearchString(QStringLiteral("ab"));
    // The typed text is joined to the refused base filter, so this search is refused as well. The
    // old filter stays and the hits still show all seven rows.
    refused.search();
    EXPECT_EQ(rows->Filter(), m_base);
    EXPECT_EQ(refused.hits()->rows(), m_ids.size());
}

TEST_P(QuickFindDbTest, TheChosenHitMovesTheRowsToItsRecord)
{
    SDObjectPtr data = dataObject(QStringLiteral("GRPriceList"), QString(), QStringLiteral("Code"));
    const ds::CachePtr rows = data->Data();
    QuickFindDialog d;
    // Started on a record: its row is current.
    d.setFieldName(QStringLiteral("Code"));
    d.setFilter(m_base);
    // The second argument is the record to start on. "abXcd" is not the first row in code order,
    // so its being current must come from the ID given.
    d.setDataOB(rows, Variant(m_ids.at(4)));
    EXPECT_EQ(d.ID(), m_ids.at(4));
    d.show();
    d.setSearchString(QStringLiteral("ab"));
    d.search();
    // Three hits in code order ("a*b" holds no "ab"); the first is current.
    ASSERT_EQ(hitCodes(d), (QStringList{QStringLiteral("ab cd"), QStringLiteral("abXcd"), QStringLiteral("cd ab")}));
    // A search makes its first hit current. The record started on, index 4, is among the hits, yet
    // "ab cd" at index 3 is taken.
    EXPECT_EQ(d.ID(), m_ids.at(3));
    // Ctrl+End goes to the last hit, "cd ab" at index 6, and Up then goes back to "abXcd" at index
    // 4. ID() follows each move without a selection being confirmed.
    QTest::keyClick(d.hits(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(d.ID(), m_ids.at(6));
    QTest::keyClick(d.hits(), Qt::Key_Up);
    EXPECT_EQ(d.ID(), m_ids.at(4));
    // Moves the shared rows away from the chosen hit behind the dialog's back. ID() still answers
    // with the hit and puts the rows back on it, which is why the Code read after it is "abXcd";
    // the two checks must stay in this order.
    rows->MoveFirst();
    EXPECT_EQ(d.ID(), m_ids.at(4));
    EXPECT_EQ(rows->Field(QStringLiteral("Code")).toText(), QStringLiteral("abXcd"));
    // No rows: no ID.
    d.setDataOB(nullptr);
    // Zero stands for "no record" here, so a caller can ask for the ID without knowing whether
    // there are rows.
    EXPECT_EQ(d.ID(), 0);
    EXPECT_EQ(d.hits()->rows(), 0);
}

// ---------------------------------------------------------------- the dialog by keys and clicks

class QuickFindDialogTest : public QuickFindFixture {
protected:
    static void whileShown(const std::function<void()>& start, const std::function<void(QuickFindDialog&)>& drive)
    {
        // start opens the dialog and does not return until it closes, while drive acts on it in
        // the meantime. Each drive therefore has to end with something that closes the dialog.
        qeltest::whileShown<QuickFindDialog>(start, drive);
    }
    grid::QuickFindRequest request(const ds::CachePtr& rows)
    {
        // Leaves allowAddNew, startId and searchText at their defaults; a test that needs one of
        // them sets it on the returned request.
        grid::QuickFindRequest r;
        r.caption = QStringLiteral("Find: Price list.Code");
        r.field = QStringLiteral("Code");
        r.fieldCaption = QStringLiteral("Code");
        r.filter = m_base;
        r.rows = rows;
        return r;
    }
};

TEST_F(QuickFindDialogTest, TypeReturnDownReturnChoosesAHit)
{
    SDObjectPtr data = dataObject(QStringLiteral("GRPriceList"), QString(), QStringLiteral("Code"));
    // Declared outside the callbacks because it is filled only when runQuickFind() returns, after
    // the driving callback has closed the dialog.
    grid::QuickFindAnswer answer;
    whileShown([&] { answer = search::runQuickFind(request(data->Data())); },
               [&](QuickFindDialog& d) {
                   // The keys below are sent without naming a widget, so the text box must have
                   // the focus from the start.
                   EXPECT_EQ(QApplication::focusWidget(), d.searchBox());
                   EXPECT_FALSE(d.newButton()->isVisible());   // not offered
                   typeKeys(QStringLiteral("ab cd"));
                   // Search is the default button while text is being typed, so the first Return
                   // searches instead of selecting a hit.
                   EXPECT_TRUE(d.searchButton()->isDefault());
                   pressKey(Qt::Key_Return);
                   EXPECT_EQ(hitCodes(d), (QStringList{QStringLiteral("ab cd"), QStringLiteral("abXcd")}));
                   // Finding hits moves the focus to them. That lets the next Down go from "ab cd"
                   // to "abXcd", and the second Return choose it.
                   EXPECT_EQ(QApplication::focusWidget(), d.hits());
                   pressKey(Qt::Key_Down);
                   pressKey(Qt::Key_Return);
               });
    ASSERT_TRUE(answer.isChosen());
    EXPECT_EQ(answer.id.toLongOr(0), m_ids.at(4));
}

// A hit found by its code shows the record's name beside it, under the
// name's caption in the user's language.
TEST_F(QuickFindDialogTest, HitsFoundByTheirCodeShowTheNameBeside)
{
    // The second list gives the names, matched to the codes by position: QF-1 is Wholesale and
    // QF-2 is Retail.
    const QList<int> ids = addPriceLists({QStringLiteral("QF-1"), QStringLiteral("QF-2")},
                                         {QStringLiteral("Wholesale"), QStringLiteral("Retail")});
    // The language is set for the whole program, so it is remembered here and put back after the
    // loop for the tests that follow.
    const int before = UIStrings::UILanguage();
    const std::pair<int, const char*> languages[] = {{lang::English, "Name"}, {lang::Estonian, "Nimetus"},
                                                     {lang::Latvian, "Nosaukums"}, {lang::Finnish, "Nimi"}};
    for (const auto& [language, nameCaption] : languages) {
        // Set before the rows are opened and the dialog is shown, so that both are made in this
        // language. Each round opens its own rows and asks anew.
        UIStrings::setUILanguage(language);
        SDObjectPtr data = dataObject(QStringLiteral("GRPriceList"), QString(), QStringLiteral("Code"));
        grid::QuickFindRequest r = request(data->Data());
        // Replaces the fixture's base filter, so the seven rows added in SetUp fall outside the
        // search and only the two new ones remain.
        r.filter = QStringLiteral("ID >= %1").arg(ids.first());
        grid::QuickFindAnswer answer;
        whileShown([&] { answer = search::runQuickFind(r); },
                   [&](QuickFindDialog& d) {
                       typeKeys(QStringLiteral("QF"));
                       pressKey(Qt::Key_Return);
                       const QAbstractItemModel* m = d.hits()->model();
                       // The columns are the code and the name; the count is settled first because
                       // the checks below read column 1.
                       ASSERT_EQ(m->columnCount(), 2);
                       EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
                                 QString::fromUtf8(nameCaption));
                       ASSERT_EQ(m->rowCount(), 2);
                       EXPECT_EQ(m->data(m->index(0, 0)).toString(), QStringLiteral("QF-1"));
                       EXPECT_EQ(m->data(m->index(0, 1)).toString(), QStringLiteral("Wholesale"));
                       // From QF-1 to QF-2, so the answer must be the second ID; taking the first
                       // hit by default would be noticed.
                       pressKey(Qt::Key_Down);
                       pressKey(Qt::Key_Return);
                   });
        ASSERT_TRUE(answer.isChosen());
        EXPECT_EQ(answer.id.toLongOr(0), ids.at(1));
    }
    UIStrings::setUILanguage(before);
}

TEST_F(QuickFindDialogTest, DownFromTheTextGoesToTheHitsAndSelectTakesTheCurrentOne)
{
    SDObjectPtr data = dataObject(QStringLiteral("GRPriceList"), QString(), QStringLiteral("Code"));
    grid::QuickFindRequest r = request(data->Data());
    r.startId = Variant(m_ids.at(1));   // "50%off"
    // The blanks are trimmed, so the box shows "5". As a text field is searched for any part, both
    // "50%off" and "5x_1" are hits.
    r.searchText = QStringLiteral("  5  ");   // typed in the cell: searched at once
    grid::QuickFindAnswer answer;
    whileShown([&] { answer = search::runQuickFind(r); },
               [&](QuickFindDialog& d) {
                   EXPECT_EQ(d.searchBox()->text(), QStringLiteral("5"));
                   EXPECT_EQ(hitCodes(d), (QStringList{QStringLiteral("50%off"), QStringLiteral("5x_1")}));
                   // The search at opening had hits, and hits take the focus, so the text box is
                   // given it back to try Down from there.
                   d.searchBox()->setFocus();
                   // This Down only moves the focus and leaves "50%off" current. The next one
                   // moves to "5x_1", so the answer is index 2; if the first Down also moved the
                   // row, the answer could not show that the step counts are right.
                   pressKey(Qt::Key_Down);
                   EXPECT_EQ(QApplication::focusWidget(), d.hits());
                   pressKey(Qt::Key_Down);
                   QTest::mouseClick(d.selectButton(), Qt::LeftButton);
               });
    ASSERT_TRUE(answer.isChosen());
    EXPECT_EQ(answer.id.toLongOr(0), m_ids.at(2));
}

TEST_F(QuickFindDialogTest, NewIsOfferedForATypedTextAndAnswersIt)
{
    SDObjectPtr data = dataObject(QStringLiteral("GRPriceList"), QString(), QStringLiteral("Code"));
    grid::QuickFindRequest r = request(data->Data());
    r.allowAddNew = true;
    grid::QuickFindAnswer answer;
    whileShown([&] { answer = search::runQuickFind(r); },
               [&](QuickFindDialog& d) {
                   EXPECT_TRUE(d.newButton()->isVisible());
                   // New is visible because the request allows it, but it stays disabled until
                   // there is a text to hand back.
                   EXPECT_FALSE(d.newButton()->isEnabled());   // nothing typed yet
                   typeKeys(QStringLiteral(" Brand new "));
                   EXPECT_TRUE(d.newButton()->isEnabled());
                   pressKey(Qt::Key_Return);   // searched: no hits, nothing to select
                   EXPECT_EQ(d.hits()->rows(), 0);
                   EXPECT_FALSE(d.selectButton()->isEnabled());
                   // The text stays selected for another try.
                   EXPECT_EQ(QApplication::focusWidget(), d.searchBox());
                   EXPECT_EQ(d.searchBox()->selectedText(), d.searchBox()->text());
                   // New can be used after a search that found nothing, which is the usual moment
                   // to want it.
                   QTest::mouseClick(d.newButton(), Qt::LeftButton);
               });
    ASSERT_TRUE(answer.isNew());
    // The answer carries the text without its outer blanks, though " Brand new " was typed.
    EXPECT_EQ(answer.text, QStringLiteral("Brand new"));
}

TEST_F(QuickFindDialogTest, EscCtrlF4AndTheCloseBoxCancelAndAKeptDialogStartsEachShowingCancelled)
{
    SDObjectPtr data = dataObject(QStringLiteral("GRPriceList"), QString(), QStringLiteral("Code"));
    const ds::CachePtr rows = data->Data();
    // One instance is used for all the showings below, as a kept dialog would be. Its rows, filter
    // and last text carry over from one showing to the next, but its answer must not.
    QuickFindDialog d;
    d.setWindowTitle(QStringLiteral("Find: Code"));
    open(d, rows);
    // exec() blocks until act has closed the dialog, so the answer is read only after the showing
    // has ended.
    const auto showAndAnswer = [&](const std::function<void()>& act) {
        whileShown([&] { d.exec(); }, [&](QuickFindDialog&) { act(); });
        return d.answer();
    };
    // Chosen first: Return takes the current hit.
    grid::QuickFindAnswer a = showAndAnswer([&] {
        // The text finds only "5x_1". The first Return searches and moves to the hits, and the
        // second takes that hit.
        typeKeys(QStringLiteral("x_"));
        pressKey(Qt::Key_Return);
        pressKey(Qt::Key_Return);
    });
    EXPECT_TRUE(a.isChosen());
    EXPECT_EQ(a.id.toLongOr(0), m_ids.at(2));
    // Shown again with its text: searched again at once; Esc cancels.
    a = showAndAnswer([&] {
        EXPECT_EQ(d.searchBox()->text(), QStringLiteral("x_"));
        // The showing before ended with a choice, so this holds only if the answer is reset when
        // the dialog is shown.
        EXPECT_TRUE(d.canceled());   // each showing starts cancelled
        EXPECT_EQ(d.hits()->rows(), 1);
        pressKey(Qt::Key_Escape);
    });
    EXPECT_TRUE(a.isCancelled());
    a = showAndAnswer([&] { pressKey(Qt::Key_F4, Qt::ControlModifier); });
    EXPECT_TRUE(a.isCancelled());
    a = showAndAnswer([&] { d.close(); });   // the close box
    EXPECT_TRUE(a.isCancelled());
    // Closing hides the dialog but does not destroy it, so the instance can be shown again.
    EXPECT_TRUE(d.isHidden());
}

TEST_F(QuickFindDialogTest, KeepsItsPlaceAndIsNeverSmallerThanItsLeast)
{
    SDObjectPtr data = dataObject(QStringLiteral("GRPriceList"), QString(), QStringLiteral("Code"));
    {
        // Destroyed at the end of this block, so the dialog made after it can know the size only
        // from the settings.
        QuickFindDialog d;
        open(d, data->Data());
        // The least size is given in twips and widgets measure in pixels, so the pixels are
        // converted before they are compared.
        EXPECT_GE(d.minimumWidth() * TwipsPerPixel, QuickFindDialog::MinWidthTwips);
        EXPECT_GE(d.minimumHeight() * TwipsPerPixel, QuickFindDialog::MinHeightTwips);
        d.show();
        // Larger than the minimum in both directions, so the size is not clamped and the stored
        // values differ from the least ones.
        d.resize(d.minimumWidth() + 120, d.minimumHeight() + 80);
        d.move(140, 90);
        const QSize size = d.size();
        d.reject();
        // Read while the dialog still exists, which shows that reject() stores the size and not
        // the destructor.
        EXPECT_EQ(QELSettings::instance().Value(QStringLiteral("QFWidth")).toInt(), size.width() * TwipsPerPixel);
        EXPECT_EQ(QELSettings::instance().Value(QStringLiteral("QFHeight")).toInt(), size.height() * TwipsPerPixel);
    }
    // Never shown: the stored size is already taken up on construction.
    QuickFindDialog again;
    EXPECT_EQ(again.width() * TwipsPerPixel, QELSettings::instance().Value(QStringLiteral("QFWidth")).toInt());
    EXPECT_EQ(again.height() * TwipsPerPixel, QELSettings::instance().Value(QStringLiteral("QFHeight")).toInt());
    // A stored size below the least is raised to it.
    QELSettings::instance().setValue(QStringLiteral("QFWidth"), Variant(int32_t(300)));
    QELSettings::instance().setValue(QStringLiteral("QFHeight"), Variant(int32_t(300)));
    QuickFindDialog small;
    EXPECT_GE(small.width() * TwipsPerPixel, QuickFindDialog::MinWidthTwips);
    EXPECT_GE(small.height() * TwipsPerPixel, QuickFindDialog::MinHeightTwips);
}

// ---------------------------------------------------------------- the look

class QuickFindLook : public qeltest::look::LookOf<GridTest> {
protected:
    // Makes the demo data follow the language of the test parameter, the same one used for the
    // captions below.
    int demoLanguage() const override { return GetParam().language; }
};

TEST_P(QuickFindLook, TheDialogWithHitsAndNew)
{
    SDObjectPtr data = dataObject(QStringLiteral("GRCurrency"), QString(), QStringLiteral("Code"));
    QuickFindDialog d;
    d.setWindowTitle(UIStrings::GetUIString(424) + QStringLiteral(": ")
                     + m_admin->Translate(QStringLiteral("GRCurrency.Code"), 2, GetParam().language));
    d.setFieldName(QStringLiteral("Code"), m_admin->Translate(QStringLiteral("Code"), 2, GetParam().language));
    // No base filter is set here, so the search runs over all the currencies.
    d.setDataOB(data->Data());
    d.setAllowAddNew(true);
    d.setSearchString(QStringLiteral("E"));
    // The search text was set beforehand and search() is not called: showing the dialog runs the
    // search, as the check below needs.
    d.show();
    // Stops the test before the picture is taken if the list is empty, since the look is meant to
    // include hits.
    ASSERT_GT(d.hits()->rows(), 0);
    look(&d, QStringLiteral("quick-find"));
}

QEL_LOOK_TEST_SUITE(QuickFindLook);

}  // namespace
}  // namespace gridtest
