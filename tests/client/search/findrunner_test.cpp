// The find runner's actions on a real record cache and form descriptor:
// find (directions, find next, not found, a find filter), filter by
// selection (joined, taken back when it finds nothing), undo, remove the
// filter, order and remove the order; the wait message around each and the
// messages shown with it lowered.
#include "find_fixture.h"

#include "client/search/findcodes.h"
#include "client/search/findrunner.h"
#include "client/shell/shellservices.h"
#include "shared/uistrings.h"

namespace findtest {
namespace {

using namespace qel::search;

// Every helper here builds a runner of its own, so nothing of one action reaches the next through
// the runner. What carries over is the document: the record its data stand on, and the filter,
// order and history in its FormInfo. Results a test needs are copied into the members before the
// runner goes out of scope.
class FindRunnerTest : public FindTest {
protected:
    void SetUp() override
    {
        FindTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked about here before the articles are added and a document is made over them.
        if (IsSkipped() || HasFatalFailure())
            return;
        addArticles();
        doc = documentOver(QStringLiteral("GRArticle"));
    }

    // A find in the document's data (action Find, or FindNext).
    bool find(const QString& field, const QString& text, int match, int direction, int action = FindRunner::Find,
              const ObjectPtr& cell = nullptr, int findFilter = findfilter::None)
    {
        // The fields are set before Show, which runs the action; the condition and found() are
        // read after it. Since the runner is new, a FindNext goes on from the record the document
        // stands on, with the field, text and direction given again.
        FindRunner r;
        r.Action = action;
        r.OB = doc;
        r.FindField = field;
        r.FindText = text;
        r.FindMatch = match;
        r.FindDir = direction;
        r.FindFilter = findFilter;
        r.CI = cell;
        r.Show();
        lastCondition = r.FilterCondition;
        return r.found();
    }

    // The context is "ctx" for every filter made here, so a test of undo can tell whether it was
    // handed back.
    void filterBy(const QString& condition, const ObjectPtr& cell = nullptr, const QString& part = QString())
    {
        FindRunner r;
        r.Action = FindRunner::FilterBySelection;
        r.OB = doc;
        r.FilterCondition = condition;
        r.ActiveCell() = cell;
        r.CIContext = QStringLiteral("ctx");
        r.ActiveControlName = part;
        r.Show();
    }

    void act(int action, const QString& order = QString())
    {
        FindRunner r;
        r.Action = action;
        r.OB = doc;
        r.Order = order;
        r.Show();
        // Undo answers through the same two fields that filterBy fills. Both copies are
        // overwritten by each act, so check them before the next one.
        undone = r.CI;
        undoneContext = r.CIContext;
    }

    // The codes of the rows, the data left on their record.
    QStringList rowCodes()
    {
        const ds::CachePtr c = doc->DataOB()->Data();
        // Before the first or after the last record there is no record to mark. The position is
        // then not put back after the rows are read, so a test that goes on to ask for the current
        // record must stand on one first.
        const bool onRow = !c->isBOF() && !c->isEOF();
        const Variant at = onRow ? c->Bookmark() : Variant();
        const QStringList codes = datatest::fieldTexts(c, QStringLiteral("Code"));
        if (onRow)
            c->setBookmark(at);
        return codes;
    }
    FormInfo& info() { return *doc->FInfo(); }

    DocObjectPtr doc;
    // The condition the last find() made, empty when that find made none.
    QString lastCondition;
    ObjectPtr undone;
    QString undoneContext;
};

TEST_F(FindRunnerTest, FindsByEachDirectionFromWhereTheDataStand)
{
    const int any = findmatch::AnyPart;
    // "b" is in the names of FX01, FX03, FX04, FX05 and FX07.
    moveTo(doc, QStringLiteral("FX04"));
    // The search for All begins at the first record and not at the current one: from FX04 it goes
    // back to FX01. Last takes the last match, FX07.
    EXPECT_TRUE(find(QStringLiteral("Name"), QStringLiteral("b"), any, finddir::All));
    EXPECT_EQ(currentCode(doc), QStringLiteral("FX01"));
    EXPECT_TRUE(find(QStringLiteral("Name"), QStringLiteral("b"), any, finddir::Last));
    EXPECT_EQ(currentCode(doc), QStringLiteral("FX07"));
    // The find before left the data on FX07, so the start has to be set again.
    moveTo(doc, QStringLiteral("FX04"));
    EXPECT_TRUE(find(QStringLiteral("Name"), QStringLiteral("b"), any, finddir::Down));
    EXPECT_EQ(currentCode(doc), QStringLiteral("FX05"));   // the record after the current one
    moveTo(doc, QStringLiteral("FX04"));
    EXPECT_TRUE(find(QStringLiteral("Name"), QStringLiteral("b"), any, finddir::Up));
    EXPECT_EQ(currentCode(doc), QStringLiteral("FX03"));
    // Find next goes on downwards after "All", upwards after "Last".
    moveTo(doc, QStringLiteral("FX01"));
    QStringList walked;
    // The loop ends at the first find that fails, so each FindNext must leave the current record
    // behind; one that matched it again would loop for ever. That is also why FX01, the start, is
    // missing from the walk.
    while (find(QStringLiteral("Name"), QStringLiteral("b"), any, finddir::All, FindRunner::FindNext))
        walked << currentCode(doc);
    EXPECT_EQ(walked.join(QLatin1Char(',')), QStringLiteral("FX03,FX04,FX05,FX07"));
    EXPECT_EQ(currentCode(doc), QStringLiteral("FX07"));   // the failed one left it there
    walked.clear();
    // This walk starts from FX07, where the failed find left the data, and so lists the other four
    // backwards.
    while (find(QStringLiteral("Name"), QStringLiteral("b"), any, finddir::Last, FindRunner::FindNext))
        walked << currentCode(doc);
    EXPECT_EQ(walked.join(QLatin1Char(',')), QStringLiteral("FX05,FX04,FX03,FX01"));
    EXPECT_EQ(prompts.size(), 2);   // "Record not found." at each end
}

TEST_F(FindRunnerTest, TypedWildcardsAndQuotesAreFoundLiterally)
{
    EXPECT_TRUE(find(QStringLiteral("Name"), QStringLiteral("a*b"), findmatch::Whole, finddir::All));
    EXPECT_EQ(currentCode(doc), QStringLiteral("FX04"));
    // Taken as a wildcard, "%" would fit the name of FX01 as well, and the find would stop there
    // instead of at FX02.
    EXPECT_TRUE(find(QStringLiteral("Name"), QStringLiteral("%"), findmatch::AnyPart, finddir::All));
    EXPECT_EQ(currentCode(doc), QStringLiteral("FX02"));
    // The quote must not end the text inside the condition, and the lower-case "o'b" must still
    // match a name written with capitals.
    EXPECT_TRUE(find(QStringLiteral("Name"), QStringLiteral("o'b"), findmatch::Start, finddir::All));
    EXPECT_EQ(currentCode(doc), QStringLiteral("FX01"));
    // The number comes with a point as its decimal sign, the form in which the dialog hands over
    // "1.234,5" typed under a German locale.
    EXPECT_TRUE(find(QStringLiteral("Cost"), QStringLiteral("1234.5"), findmatch::Whole, finddir::All));
    EXPECT_EQ(currentCode(doc), QStringLiteral("FX02"));
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join(QLatin1Char('|')).toStdString();
}

TEST_F(FindRunnerTest, AFailedFindSaysSoWithTheWaitLoweredAndGoesBackToTheBookmark)
{
    moveTo(doc, QStringLiteral("FX03"));
    const Variant here = doc->DataOB()->Bookmark();
    // The data are moved off the bookmarked record, so that ending on FX03 shows a return to the
    // bookmark and not merely that the find moved nothing.
    moveTo(doc, QStringLiteral("FX06"));
    FindRunner r;
    r.Action = FindRunner::Find;
    r.OB = doc;
    r.FindField = QStringLiteral("Name");
    // As a pattern this would fit both "a*b" and "a_b", which are among the names; as plain text
    // it fits none.
    r.FindText = QStringLiteral("a?b");
    r.FindMatch = findmatch::Whole;
    r.Bookmark = here;
    r.Show();
    EXPECT_FALSE(r.found());
    EXPECT_EQ(prompts, QStringList{UIStrings::GetUIString(466)});
    // One depth is noted for each prompt. Zero means that no wait message was up while the user
    // was being asked to read this one.
    ASSERT_EQ(waitDepthAtPrompt.size(), 1u);
    EXPECT_EQ(waitDepthAtPrompt[0], 0);
    EXPECT_EQ(waits, (QStringList{UIStrings::GetUIString(703), QStringLiteral("-")}));
    EXPECT_EQ(currentCode(doc), QStringLiteral("FX03"));
}

TEST_F(FindRunnerTest, ANameThatIsNoFieldOrATextThatIsNoNumberIsRefusedWithAMessage)
{
    moveTo(doc, QStringLiteral("FX02"));
    // The name becomes part of a condition, so an expression, a stray parenthesis and an empty
    // name are all refused before the data move, and the message repeats the name as it was given.
    for (const QString& field : {QStringLiteral("Nonsense"), QStringLiteral("Name = 'x' OR 1"),
                                 QStringLiteral("Name) OR (1=1"), QStringLiteral("")}) {
        prompts.clear();
        EXPECT_FALSE(find(field, QStringLiteral("x"), findmatch::Whole, finddir::All)) << field.toStdString();
        ASSERT_EQ(prompts.size(), 1) << field.toStdString();
        EXPECT_EQ(prompts[0], UIStrings::GetUIString(1300, {Variant(field)})) << field.toStdString();
        EXPECT_EQ(currentCode(doc), QStringLiteral("FX02"));
    }
    prompts.clear();
    EXPECT_FALSE(find(QStringLiteral("Cost"), QStringLiteral("12,5x"), findmatch::Whole, finddir::All));
    // The message names the field by its English caption, so the expected text is translated from
    // the identifier first.
    const QString cost = QELDataMap::instance().Translate(QStringLiteral("Cost"), lang::Identifiers, lang::English, 1).toText();
    EXPECT_EQ(prompts, QStringList{UIStrings::GetUIString(1215, {Variant(cost), Variant(UIStrings::GetUIString(1200))})});
    EXPECT_EQ(currentCode(doc), QStringLiteral("FX02"));
    // A cell's own expression needs no check against the fields.
    auto cell = gridtest::makeCell(1, QStringLiteral("Code"));
    EXPECT_TRUE(find(QStringLiteral("Code"), QStringLiteral("FX05"), findmatch::Whole, finddir::All, FindRunner::Find, cell));
}

TEST_F(FindRunnerTest, AFindFilterMakesTheConditionOfTheRecordFound)
{
    auto cell = gridtest::makeCell(1, QStringLiteral("Name"));
    EXPECT_TRUE(find(QStringLiteral("Name"), QStringLiteral("a*b"), findmatch::Whole, finddir::All, FindRunner::Find,
                     cell, findfilter::Documents));
    // A whole match compares with "=", where "*" is an ordinary character, so the text goes in
    // unchanged.
    EXPECT_EQ(lastCondition, QStringLiteral("(Name = 'a*b')"));
    EXPECT_EQ(cell->text(layout::CellInfo::SelFilter), lastCondition);
    // Rows: the condition, and the cell keeps no filter text of it.
    auto rowCell = gridtest::makeCell(1, QStringLiteral("Name"));
    EXPECT_TRUE(find(QStringLiteral("Name"), QStringLiteral("a_b"), findmatch::Start, finddir::All, FindRunner::Find,
                     rowCell, findfilter::Rows));
    // A match at the start needs Like. The typed "_" is bracketed to stand for itself, and the "*"
    // added at the end is the one real wildcard: "a_b" becomes "a[_]b*".
    EXPECT_EQ(lastCondition, QStringLiteral("(Name Like 'a[_]b*')"));
    EXPECT_TRUE(rowCell->text(layout::CellInfo::SelFilter).isEmpty());
    // With no find filter the record is found all the same, but no condition is made.
    EXPECT_TRUE(find(QStringLiteral("Name"), QStringLiteral("a_b"), findmatch::Whole, finddir::All));
    EXPECT_TRUE(lastCondition.isEmpty());

    // A find in the rows makes one only for the rows' filter.
    const SDObjectPtr rows = dataObject(QStringLiteral("GRArticle"), QStringLiteral("Code Like 'FX*'"), QStringLiteral("Code"));
    for (const auto& [filter, made] : {std::pair{findfilter::DocumentsAndRows, false}, {findfilter::Documents, false},
                                       {findfilter::Rows, true}}) {
        FindRunner r;
        r.Action = FindRunner::FindInRows;
        r.OB = doc;
        // The search runs in these rows and moves their position, though OB still names the
        // document.
        r.DataOB = rows;
        r.FindField = QStringLiteral("Name");
        r.FindText = QStringLiteral("#1 item");
        r.FindMatch = findmatch::Whole;
        r.FindFilter = filter;
        r.Show();
        EXPECT_TRUE(r.found());
        EXPECT_EQ(rows->Data()->Field(QStringLiteral("Code")).toText(), QStringLiteral("FX06"));
        EXPECT_EQ(!r.FilterCondition.isEmpty(), made) << filter;
    }
}

TEST_F(FindRunnerTest, TheTextShownBecomesTheValueStoredBeforeTheFind)
{
    auto cell = gridtest::makeCell(8, QStringLiteral("ArticleType"));
    // The list pairs the stored value with the text shown for it. The typed "goods" matches
    // "Goods" whatever its case and is replaced by "G", which is what the records hold.
    gridtest::addListItem(cell, Variant(QStringLiteral("G")), QStringLiteral("Goods"));
    gridtest::addListItem(cell, Variant(QStringLiteral("S")), QStringLiteral("Service"));
    // FX03 is a service, so reaching FX01 proves that the find moved the data.
    moveTo(doc, QStringLiteral("FX03"));
    FindRunner r;
    r.Action = FindRunner::Find;
    r.OB = doc;
    r.FindField = QStringLiteral("ArticleType");
    r.FindText = QStringLiteral("goods");
    r.FindMatch = findmatch::Whole;
    r.FindDir = finddir::All;
    r.CI = cell;
    r.Show();
    EXPECT_EQ(r.FindText, QStringLiteral("G"));
    EXPECT_TRUE(r.found());
    EXPECT_EQ(currentCode(doc), QStringLiteral("FX01"));
}

TEST_F(FindRunnerTest, FilterBySelectionJoinsTheRunTimeFilterAndPushesTheHistory)
{
    auto cell = gridtest::makeCell(1, QStringLiteral("Name"));
    moveTo(doc, QStringLiteral("FX04"));
    filterBy(QStringLiteral("(ArticleType = 'S')"), cell);
    EXPECT_EQ(info().RTFilter, QStringLiteral("(ArticleType = 'S')"));
    EXPECT_EQ(rowCodes().join(QLatin1Char(',')), QStringLiteral("FX03,FX04,FX05,FX06,FX07,FX08"));
    // An ID is put in by hand so that its return to 0 can be seen: once another condition is
    // joined, the filter is no longer the one the ID stood for.
    info().RTFilterID = 7;
    filterBy(QStringLiteral("(Cost > 2)"), cell);
    // Both sides get parentheses of their own before the AND, so an OR inside either of them could
    // not reach into the other.
    EXPECT_EQ(info().RTFilter, QStringLiteral("((ArticleType = 'S')) AND ((Cost > 2))"));
    EXPECT_EQ(info().RTFilterID, 0);
    EXPECT_EQ(rowCodes().join(QLatin1Char(',')), QStringLiteral("FX04,FX05,FX06"));
    EXPECT_EQ(info().FilterCount(), 2);
    EXPECT_FALSE(shellValues().filterRestored);
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(waits, (QStringList{UIStrings::GetUIString(698), QStringLiteral("-"), UIStrings::GetUIString(698),
                                  QStringLiteral("-")}));
}

TEST_F(FindRunnerTest, AFilterThatFindsNothingOrCannotBeReadIsTakenBack)
{
    filterBy(QStringLiteral("(ArticleType = 'S')"));
    // A filter that succeeds sets the ID to 0, so finding 3 again below shows that the ID is put
    // back along with the text.
    info().RTFilterID = 3;
    const QString before = info().RTFilter;
    filterBy(QStringLiteral("(Name = 'none of these')"));
    EXPECT_EQ(prompts, QStringList{UIStrings::GetUIString(699)});
    ASSERT_EQ(waitDepthAtPrompt.size(), 1u);
    EXPECT_EQ(waitDepthAtPrompt[0], 0);
    EXPECT_TRUE(shellValues().filterRestored);
    EXPECT_EQ(info().RTFilter, before);
    EXPECT_EQ(info().RTFilterID, 3);
    // The failed filter leaves no entry in the history, so a later undo takes back the one before
    // it.
    EXPECT_EQ(info().FilterCount(), 1);
    EXPECT_EQ(rowCodes().size(), 6);

    // A condition the data refuse: taken back, and the user is told which.
    prompts.clear();
    // The flag is still true from the first refusal and would hide a missing one here.
    shellValues().filterRestored = false;
    filterBy(QStringLiteral("(Name = )"));
    EXPECT_EQ(prompts, QStringList{UIStrings::GetUIString(1302, {Variant(QStringLiteral("(Name = )"))})});
    EXPECT_TRUE(shellValues().filterRestored);
    EXPECT_EQ(info().RTFilter, before);
    EXPECT_EQ(rowCodes().size(), 6);
}

TEST_F(FindRunnerTest, UndoGivesBackTheCellOfTheFilterTakenBackAndKeepsTheRecord)
{
    auto cost = gridtest::makeCell(1, QStringLiteral("Cost"));
    filterBy(QStringLiteral("(ArticleType = 'S')"), gridtest::makeCell(1, QStringLiteral("ArticleType")));
    filterBy(QStringLiteral("(Cost > 2)"), cost);
    // The last filter comes from a named part of the form and has no cell. FX06 passes all three
    // filters, so the record can be kept through both undos.
    filterBy(QStringLiteral("(Cost < 100)"), nullptr, QStringLiteral("DocHead"));
    moveTo(doc, QStringLiteral("FX06"));
    act(FindRunner::UndoFilter);
    EXPECT_FALSE(undone);   // the header's filter has no cell
    // filterBy passed "ctx" with this filter too, so the empty context shows that none is handed
    // back where there is no cell.
    EXPECT_TRUE(undoneContext.isEmpty());
    EXPECT_EQ(info().RTFilter, QStringLiteral("((ArticleType = 'S')) AND ((Cost > 2))"));
    EXPECT_EQ(rowCodes().join(QLatin1Char(',')), QStringLiteral("FX04,FX05,FX06"));
    EXPECT_EQ(currentCode(doc), QStringLiteral("FX06"));
    act(FindRunner::UndoFilter);
    // The cell belongs to the filter just taken back, Cost > 2, and not to the one that now
    // stands.
    EXPECT_EQ(undone, ObjectPtr(cost));
    EXPECT_EQ(undoneContext, QStringLiteral("ctx"));
    EXPECT_EQ(info().RTFilter, QStringLiteral("(ArticleType = 'S')"));
    EXPECT_EQ(currentCode(doc), QStringLiteral("FX06"));
}

TEST_F(FindRunnerTest, RemovingTheFilterEmptiesTheHistoryAndKeepsTheRecord)
{
    filterBy(QStringLiteral("(ArticleType = 'S')"));
    filterBy(QStringLiteral("(Cost > 2)"));
    info().RTFilterID = 5;
    moveTo(doc, QStringLiteral("FX05"));
    act(FindRunner::RemoveFilter);
    EXPECT_TRUE(info().RTFilter.isEmpty());
    EXPECT_EQ(info().RTFilterID, 0);
    EXPECT_EQ(info().FilterCount(), 0);
    EXPECT_EQ(rowCodes().size(), 8);   // the system filter stays
    EXPECT_EQ(currentCode(doc), QStringLiteral("FX05"));
    EXPECT_EQ(waits.first(), UIStrings::GetUIString(698));
    // The two filters logged their own waits before, so only the last pair belongs to the removal.
    EXPECT_EQ(waits.mid(waits.size() - 2), (QStringList{UIStrings::GetUIString(701), QStringLiteral("-")}));
}

TEST_F(FindRunnerTest, OrdersKeepingTheRecordAndRefusesAnOrderTheParserRejects)
{
    moveTo(doc, QStringLiteral("FX05"));
    act(FindRunner::SetOrder, QStringLiteral("Cost DESC"));
    EXPECT_EQ(doc->DataOB()->Data()->Order(), QStringLiteral("Cost DESC"));
    // Equal costs by the key going down, as the order's last term goes.
    EXPECT_EQ(rowCodes().join(QLatin1Char(',')), QStringLiteral("FX02,FX04,FX01,FX06,FX05,FX07,FX08,FX03"));
    EXPECT_EQ(currentCode(doc), QStringLiteral("FX05"));
    // A misspelt direction, a second statement and an unknown field are refused alike, and the
    // order and record from before stay.
    for (const QString& bad : {QStringLiteral("Cost DESK DESC"), QStringLiteral("Cost; DELETE FROM GRArticle"),
                               QStringLiteral("NoSuchField")}) {
        prompts.clear();
        act(FindRunner::SetOrder, bad);
        EXPECT_EQ(prompts, QStringList{UIStrings::GetUIString(1301, {Variant(bad)})}) << bad.toStdString();
        EXPECT_EQ(doc->DataOB()->Data()->Order(), QStringLiteral("Cost DESC")) << bad.toStdString();
        EXPECT_EQ(currentCode(doc), QStringLiteral("FX05"));
    }
    // All eight articles are still in the table, so the DELETE in the refused order was not run.
    // This query goes to the database itself, hence "%" where the data's own filters write "*".
    EXPECT_EQ(dbValue(QStringLiteral("SELECT COUNT(*) FROM GRArticle WHERE Code Like 'FX%'")), QStringLiteral("8"));

    // The run-time order and its ID are set by hand, to give the removal something to clear.
    info().RTOrder = QStringLiteral("Cost DESC");
    info().RTOrderID = 4;
    act(FindRunner::RemoveOrder);
    EXPECT_TRUE(info().RTOrder.isEmpty());
    EXPECT_EQ(info().RTOrderID, 0);
    EXPECT_TRUE(doc->DataOB()->Data()->Order().isEmpty());
    EXPECT_EQ(currentCode(doc), QStringLiteral("FX05"));
}

TEST_F(FindRunnerTest, WaitTextsOfTheActions)
{
    const std::pair<int, int> texts[] = {{FindRunner::FilterBySelection, 698}, {FindRunner::Find, 703},
                                         {FindRunner::FindNext, 703},          {FindRunner::FindInRows, 703},
                                         {FindRunner::FindNextInRows, 703},    {FindRunner::SetOrder, 697},
                                         {FindRunner::RemoveOrder, 701},       {FindRunner::NoAction, 0},
                                         {FindRunner::RemoveFilter, 701},      {FindRunner::UndoFilter, 701},
                                         {42, 0}};
    // The unknown action 42 answers 0 just as NoAction does, and 0 stands for no wait message, as
    // the run below shows.
    for (const auto& [action, text] : texts)
        EXPECT_EQ(FindRunner::waitTextOf(action), text) << action;
    act(FindRunner::NoAction);
    EXPECT_TRUE(waits.isEmpty());
}

}  // namespace
}  // namespace findtest
