// Rows of the grid over real record caches: the row save through the
// row-edit cache with its link-table rows in one transaction (and nothing
// written when any part fails), adding, cancelling and deleting rows with the
// delete right, leaving a changed row, the full-cache save, required cells,
// the refresh stamps and the deferred messages.
#include "grid_fixture.h"

#include "client/data/uiglobaldata.h"
#include "client/document/docconst.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/registry_names.h"
#include "shared/msgbox.h"
#include "platform/error.h"
#include "shared/uistrings.h"

#include <QtCore/QFile>
#include <QtTest/QTest>

namespace gridtest {
namespace {

using namespace qel;
using layout::CellInfo;

// Helpers for lists in GRPriceList. A new list gets only its Code, so its Name reads as empty
// until a save writes it, and the tests use that to tell a kept change from a written one.
class GridRowsTest : public GridTest {
protected:
    int32_t newList(const QString& code)
    {
        return m_admin->QELConnect()->insertRow(QStringLiteral("GRPriceList"), {QStringLiteral("Code")}, {Variant(code)});
    }
    QString listValue(const QString& column, int32_t id)
    {
        // Reads the database and not the grid's cache, so it shows only what was really written. A
        // null value and a deleted row both read as empty text. The column goes into the statement
        // as it is, so pass plain column names only.
        return dbValue(QStringLiteral("SELECT %1 FROM GRPriceList WHERE ID = %2").arg(column).arg(id));
    }
    std::vector<CellPtr> listCells()
    {
        // The order matters: the tests address Code as column 0 and Name as column 1 in
        // setCurrentCell and commitCellText.
        return {makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Name"))};
    }
};

// The rows' main paths on SQLite and on the run's PostgreSQL cluster.
using GridRowsDbTest = OnBothBackends<GridRowsTest>;
// Each TEST_P of this suite runs once per backend, so conditions and expected texts have to hold
// on both.
QEL_DATA_BACKENDS(GridRowsDbTest);

TEST_P(GridRowsDbTest, LeavingAChangedRowSavesItAndStampsTheTable)
{
    const int32_t a = newList(QStringLiteral("A")), b = newList(QStringLiteral("B"));
    SDObjectPtr data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code IN ('A','B')"), QStringLiteral("Code"));
    auto grid = makeGrid(data, listCells());
    int saved = 0;
    QObject::connect(grid.get(), &QELGrid::AfterUpdate, [&] { ++saved; });
    // Taken before the edit, so that the later comparison shows a stamp set by this save and not
    // by an earlier one.
    const int64_t before = QELRefreshHandler::Last(QStringLiteral("GRPriceList"));
    grid->setCurrentCell(0, 1);
    ASSERT_TRUE(grid->commitCellText(1, QStringLiteral("First")));
    EXPECT_EQ(listValue(QStringLiteral("Name"), a), QString());   // not yet
    // Moving to another row is what triggers the save: the grid writes row 0 first and only then
    // makes row 1 current.
    grid->setCurrentCell(1, 1);
    EXPECT_EQ(grid->Row(), 1);
    // One save for the move; a second AfterUpdate would mean that the row was written twice.
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(listValue(QStringLiteral("Name"), a), QStringLiteral("First"));
    EXPECT_EQ(listValue(QStringLiteral("Name"), b), QString());
    // An existing row's save is stamped like a new one's.
    EXPECT_GT(QELRefreshHandler::Last(QStringLiteral("GRPriceList")), before);
    EXPECT_EQ(grid->model()->shownText(0, 1), QStringLiteral("First"));
}

TEST_P(GridRowsDbTest, AValueTheColumnCannotHoldIsDumpedAndTheRowStaysInEdit)
{
    const int32_t a = newList(QStringLiteral("A"));
    auto grid = makeGrid(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(a)),
                         listCells());
    const QString dump = UIGlobalData::dumpFilePath();
    ASSERT_FALSE(dump.isEmpty());
    // A dump left by an earlier run would satisfy the checks below, so it is removed first.
    QFile::remove(dump);
    grid->setCurrentCell(0, 1);
    ASSERT_TRUE(grid->commitCellText(1, QStringLiteral("Fits")));
    // A script wrote past the cell's own check.
    grid->rowEditData()->setField(QStringLiteral("Code"), Variant(QString(60, QLatin1Char('9'))));
    // The failure concerns Code, but the row is saved as a whole, so the fitting Name is not
    // written either.
    EXPECT_FALSE(grid->Update(false, false));
    EXPECT_FALSE(grid->statusText().isEmpty());
    EXPECT_EQ(listValue(QStringLiteral("Name"), a), QString());
    EXPECT_EQ(grid->AddNewMode(), grid::addnew::None);
    // The change is still pending after the failure, so the user can correct the value and save
    // again without typing the rest anew.
    EXPECT_TRUE(grid->DataChangedFlag());
    QFile file(dump);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The dump names the error by its number and the table it happened in, and the number is the
    // data server's overflow error whatever the backend.
    EXPECT_TRUE(text.contains(QStringLiteral("Error number: %1").arg(ds::err::ValueOverflow))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("GRPriceList"), Qt::CaseInsensitive));
}

// A report whose query found more rows than it may show.
TEST_P(GridRowsDbTest, AReportsHeldBackRowsAreShownOnlyWhenTheUserSaysSo)
{
    // The question needs both the report's wish and the user's option; only then does the answer
    // count. The first two cases answer Yes on purpose, to show that the answer is not used when
    // nothing is asked.
    struct Case {
        const char* name;
        bool wanted;       // the report asks for the question (bShowTooManyRowsDialog and allowed)
        bool option;       // the user's "DisplayRowsDlg"
        int answer;
        bool asked, shown, manyRows;
        bool filters;      // the window's run-time filter and an extended row filter are set
    } cases[] = {
        {"not wanted", false, true, qel::answer::Yes, false, false, false, false},
        {"option off", true, false, qel::answer::Yes, false, false, true, false},
        {"answered no", true, true, qel::answer::No, true, false, true, false},
        {"answered yes", true, true, qel::answer::Yes, true, true, false, false},
        {"answered yes, filtered", true, true, qel::answer::Yes, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The option is stored per user as the text True or False, and it is written before Init,
        // where the grid decides whether to ask.
        m_admin->QELConnect()->WriteOption(m_admin->UserID(), QStringLiteral("Reports"), QStringLiteral("DisplayRowsDlg"),
                                           Variant(c.option ? QStringLiteral("True") : QStringLiteral("False")));
        SDObjectPtr data = dataObject(QStringLiteral("GRArticle"));
        // The full count has to be taken before the limit is set, because the refresh below leaves
        // the cache empty.
        const int all = data->Data()->RecordCount();
        data->Data()->SetProp(ds::cacheprop::RowLimit, Variant(10));
        data->Data()->Refresh(true, true);
        // Above the limit the cache holds back all the rows and does not cut them to the first
        // ten. This also proves that the table has more than ten rows, without which no case would
        // test anything.
        ASSERT_EQ(data->Data()->RecordCount(), 0);
        // Built by hand and not by makeGrid, because the report flags and the form with its filter
        // have to be in place before Init binds the rows.
        auto grid = std::make_unique<QELGrid>();
        grid->DocOB()->setIsReport(true);
        grid->DocOB()->bShowTooManyRowsDialog = c.wanted;
        grid->DocOB()->bAllowShowTooManyRowsDialog = true;
        auto form = std::make_shared<FormInfo>();
        form->RTFilter = c.filters ? QStringLiteral("Code <> ''") : QString();
        grid->DocOB()->setFInfo(form);
        grid->DocOB()->isExRowFilterActive = c.filters;
        ASSERT_TRUE(grid->InitLayout(cellArray({makeCell(1, QStringLiteral("Code"))})));
        grid->show();
        // The fixture's collectors are shared by all the cases, so they are emptied just before
        // Init; otherwise the counts would include the previous case.
        prompts.clear();
        status.clear();
        panels.clear();
        answer = c.answer;
        ASSERT_TRUE(grid->Init(data, Variant()));
        // The question and the panel update come through the event loop, so nothing can be checked
        // before it has run.
        settle();
        EXPECT_EQ(prompts.size(), c.asked ? 1 : 0);
        EXPECT_EQ(grid->model()->cacheRows(), c.shown ? all : 0);
        // The flag stays set where the report wanted the question but the rows remain hidden, by
        // option or by answer. A report that never asked for it leaves the flag unset.
        EXPECT_EQ(grid->DocOB()->isManyRows, c.manyRows);
        // The status message appears whenever the rows are held back, also in the case where the
        // report does not want the question.
        EXPECT_EQ(status.contains(UIStrings::GetUIString(716)), !c.shown);
        // Shown: the record panel counts the rows now there against what the query found.
        ASSERT_EQ(panels.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            const RecordPanel& r = panels.front();
            EXPECT_EQ(r.data, data);
            EXPECT_EQ(r.rowCount, all);
            EXPECT_EQ(r.rowActualCount, all);
            // The panel reports both filters as they were set on the form and the document before
            // Init.
            EXPECT_EQ(r.filtered, c.filters);
            EXPECT_EQ(r.rowFiltered, c.filters);
            EXPECT_FALSE(r.delayed);
            EXPECT_EQ(r.selCount, 0);
        }
        // Asked once per run of the report.
        grid->Rebind();
        settle();
        EXPECT_EQ(prompts.size(), c.asked ? 1 : 0);
    }
}

TEST_P(GridRowsDbTest, AutoSaveOffKeepsTheRowUntilUpdateOrVeto)
{
    const int32_t a = newList(QStringLiteral("A"));
    newList(QStringLiteral("B"));
    SDObjectPtr data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code IN ('A','B')"), QStringLiteral("Code"));
    auto grid = makeGrid(data, listCells());
    // Without auto-save a changed row cannot be left by moving: the move is refused and nothing is
    // written until Update is called.
    grid->setAutoSave(false);
    grid->setCurrentCell(0, 1);
    ASSERT_TRUE(grid->commitCellText(1, QStringLiteral("Kept")));
    grid->setCurrentCell(1, 1);
    EXPECT_EQ(grid->Row(), 0);   // the changed row stays current
    EXPECT_EQ(listValue(QStringLiteral("Name"), a), QString());
    bool veto = true;
    // The lambda holds veto by reference, so changing the variable below changes the answer
    // without connecting again.
    QObject::connect(grid.get(), &QELGrid::BeforeUpdate, [&](bool& cancel) { cancel = veto; });
    EXPECT_FALSE(grid->Update(true, false));
    EXPECT_EQ(listValue(QStringLiteral("Name"), a), QString());
    veto = false;
    // The edit survived the vetoed attempt: the same text is saved now without being entered
    // again.
    EXPECT_TRUE(grid->Update(true, false));
    EXPECT_EQ(listValue(QStringLiteral("Name"), a), QStringLiteral("Kept"));
    // The host may refuse leaving a row too.
    QObject::connect(grid.get(), &QELGrid::BeforeRowChange, [](const Variant&, bool& cancel) { cancel = true; });
    // The row was saved just above, so no pending change holds it; only the refusal in
    // BeforeRowChange keeps row 0 current.
    grid->setCurrentCell(1, 1);
    EXPECT_EQ(grid->Row(), 0);
}

TEST_P(GridRowsDbTest, ListValidationRefusesTheSave)
{
    const int32_t a = newList(QStringLiteral("A"));
    SDObjectPtr data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(a));
    auto grid = makeGrid(data, listCells());
    // Valid holds the name of a script, and the fixture's scripts map supplies its answer. The
    // lambda reads ok by reference, so the second Update gets the other answer.
    grid->Valid = QStringLiteral("ListValid");
    bool ok = false;
    scripts[QStringLiteral("ListValid")] = [&] { return Variant(ok); };
    grid->setCurrentCell(0, 1);
    ASSERT_TRUE(grid->commitCellText(1, QStringLiteral("Checked")));
    EXPECT_FALSE(grid->Update(false, false));
    // The refusal is also marked on the row in the row-edit cache, not just returned by Update.
    EXPECT_FALSE(grid->rowEditData()->Data()->GetProp(ds::cacheprop::RowValid).isTrue());
    EXPECT_EQ(listValue(QStringLiteral("Name"), a), QString());
    ok = true;
    EXPECT_TRUE(grid->Update(false, false));
    EXPECT_EQ(listValue(QStringLiteral("Name"), a), QStringLiteral("Checked"));
}

// Runs the same edit through three data modes with a passing and a refusing script. The answer of
// Update follows the script in each mode, while whether the row reaches the database depends on
// the mode.
TEST_P(GridRowsDbTest, ASaveAskedOfTheGridAnswersTheListsValidOfTheRowItCommitted)
{
    struct Case {
        const char* name;
        Mode mode;
        bool valid;     // the list's Valid answers
        bool saved;     // Update(true) answers
        bool written;   // the row is in the database afterwards
    } cases[] = {
        {"row cache, refused", Mode::RowCache, false, false, false},
        {"row cache, passed", Mode::RowCache, true, true, true},
        // A full cache keeps the row until the save without asking writes them all.
        {"full cache, refused", Mode::FullCache, false, false, false},
        {"full cache, passed", Mode::FullCache, true, true, false},
        // A plain list writes the row as it commits it; the answer says it did not pass.
        {"plain, refused", Mode::Plain, false, false, true},
        {"plain, passed", Mode::Plain, true, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case makes a list of its own, V1 to V6, so a Name written by one case cannot be
        // taken for the result of another.
        const int32_t id = newList(QStringLiteral("V%1").arg(++n));
        const QString byId = QStringLiteral("ID=") + QString::number(id);
        SDObjectPtr data = c.mode == Mode::FullCache ? fullCacheOf(QStringLiteral("GRPriceList"), byId)
                                                     : dataObject(QStringLiteral("GRPriceList"), byId);
        auto grid = makeGrid(data, listCells(), c.mode);
        grid->Valid = QStringLiteral("ListValid");
        // c is held by reference, which is fine because each round replaces the script, and the
        // part after the loop replaces it once more before saving.
        scripts[QStringLiteral("ListValid")] = [&] { return Variant(c.valid); };
        scriptsRun.clear();
        grid->setCurrentCell(0, 1);
        ASSERT_TRUE(grid->commitCellText(1, QStringLiteral("Checked")));
        EXPECT_EQ(grid->Update(true, false), c.saved);
        EXPECT_EQ(scriptsRun.count(QStringLiteral("ListValid")), 1);   // once per save
        EXPECT_EQ(listValue(QStringLiteral("Name"), id), c.written ? QStringLiteral("Checked") : QString());
        if (c.mode == Mode::FullCache) {
            // RowValid belongs to the cache's current row, so the cache is put on the row before
            // the mark is read.
            data->Data()->MoveFirst();
            EXPECT_EQ(data->Data()->GetProp(ds::cacheprop::RowValid).isTrue(), c.valid);
            // Nothing was committed since: the next save asks nothing more.
            EXPECT_TRUE(grid->Update(true, false));
            // This holds for the refused row too: its mark stays, yet a save with nothing newly
            // committed answers true and does not run the script again.
            EXPECT_EQ(scriptsRun.count(QStringLiteral("ListValid")), 1);
        }
    }
    // A row checked as it was left is not checked again by the next save.
    const int32_t a = newList(QStringLiteral("W1"));
    newList(QStringLiteral("W2"));
    SDObjectPtr data = fullCacheOf(QStringLiteral("GRPriceList"), QStringLiteral("Code IN ('W1','W2')"));
    auto grid = makeGrid(data, listCells(), Mode::FullCache);
    grid->Valid = QStringLiteral("ListValid");
    scripts[QStringLiteral("ListValid")] = [] { return Variant(false); };
    scriptsRun.clear();
    grid->setCurrentCell(0, 1);
    ASSERT_TRUE(grid->commitCellText(1, QStringLiteral("Left")));
    // Leaving row 0 commits it to the full cache and runs the script once; the refusal does not
    // stop this move.
    grid->setCurrentCell(1, 1);
    EXPECT_EQ(scriptsRun.count(QStringLiteral("ListValid")), 1);
    EXPECT_TRUE(grid->Update(true, false));
    EXPECT_EQ(scriptsRun.count(QStringLiteral("ListValid")), 1);
    // The grid now stands on the other row, so the cache is moved back to the first list by its ID
    // before its mark is read.
    ASSERT_TRUE(data->Data()->Find(QStringLiteral("ID=") + QString::number(a), 0));
    EXPECT_FALSE(data->Data()->GetProp(ds::cacheprop::RowValid).isTrue());   // its mark stays
}

// The categories of an article as a link-table column: GRArticleCATREL holds
// (IDGRArticle, IDGRArticleCat); the list row carries the link row's ID and
// the category as pseudo-fields, as a query over both tables would.
class GridLinkTableTest : public GridRowsTest {
protected:
    // Makes an article without categories and picks two different ones, so that a link can be set,
    // changed and removed in turn.
    void SetUp() override
    {
        GridRowsTest::SetUp();
        if (HasFatalFailure())
            return;
        m_article = m_admin->QELConnect()->insertRow(QStringLiteral("GRArticle"), {QStringLiteral("Code")},
                                                     {Variant(QStringLiteral("LT1"))});
        m_cat1 = dbValue(QStringLiteral("SELECT MIN(ID) FROM GRArticleCat")).toInt();
        m_cat2 = dbValue(QStringLiteral("SELECT MAX(ID) FROM GRArticleCat")).toInt();
        // The tests change a link from one category to the other; with a single category in the
        // table that change would be no change at all.
        ASSERT_NE(m_cat1, m_cat2);
        m_data = dataObject(QStringLiteral("GRArticle"), QStringLiteral("ID=") + QString::number(m_article));
    }
    // The link-table cell at index 0 (the first column takes part too).
    std::unique_ptr<QELGrid> grid(const QString& tableField = QStringLiteral("IDGRArticleCat"))
    {
        auto link = makeCell(20, QStringLiteral("CatLink"));
        // The slots tell the grid which table holds the links, which fields of the list row carry
        // the link row's ID and the category's ID, and which column of the link table receives the
        // choice.
        link->setSlot(CellInfo::ValueFilter, Variant(QStringLiteral("ID>0")));
        link->setSlot(CellInfo::LinkTable, Variant(QStringLiteral("GRArticleCATREL")));
        link->setSlot(CellInfo::LinkRowIDField, Variant(QStringLiteral("CatRelID")));
        link->setSlot(CellInfo::LinkIDField, Variant(QStringLiteral("CatID")));
        // Passed in so that a test can name a column that does not exist and make only the link
        // statement fail.
        link->setSlot(CellInfo::LinkTableField, Variant(tableField));
        auto g = makeGrid(m_data, {link, makeCell(1, QStringLiteral("Name"))});
        g->setCurrentCell(0, 1);
        return g;
    }
    // A choice in the link cell as the look-up leaves it in the row-edit cache.
    void choose(QELGrid& g, int32_t category, const QString& name = QStringLiteral("Linked"))
    {
        // An ordinary cell is changed first, so the article's own row has something to save next
        // to its link row.
        ASSERT_TRUE(g.commitCellText(1, name));
        const SDObjectPtr edit = g.rowEditData();
        // The pseudo-fields are named after the link cell, CatLink: one says that the choice was
        // touched, the other gives the category's ID, where 0 stands for no category.
        edit->setField(QStringLiteral("@@nnl@changed@CatLink"), Variant(true));
        edit->setField(QStringLiteral("@@nnl@id@CatLink"), Variant(int(category)));
    }
    QString relations()
    {
        // Read straight from the link table and empty when the article has no link row, so it
        // shows the link as stored and not as the grid has it.
        return dbValue(QStringLiteral("SELECT IDGRArticleCat FROM GRArticleCATREL WHERE IDGRArticle = ")
                       + QString::number(m_article) + QStringLiteral(" ORDER BY ID"));
    }
    int32_t m_article = 0, m_cat1 = 0, m_cat2 = 0;
    SDObjectPtr m_data;
};

using GridLinkTableDbTest = OnBothBackends<GridLinkTableTest>;
QEL_DATA_BACKENDS(GridLinkTableDbTest);

TEST_P(GridLinkTableDbTest, InsertUpdateDeleteWithTheRow)
{
    auto g = grid();
    // Zero in both fields says that the article has no link yet, so the save has to insert a link
    // row.
    m_data->setField(QStringLiteral("CatID"), Variant(0));
    m_data->setField(QStringLiteral("CatRelID"), Variant(0));
    choose(*g, m_cat1);
    ASSERT_TRUE(g->Update(false, false)) << g->statusText().toStdString();
    EXPECT_EQ(relations(), QString::number(m_cat1));
    const int relId = dbValue(QStringLiteral("SELECT ID FROM GRArticleCATREL WHERE IDGRArticle = ")
                              + QString::number(m_article)).toInt();
    // The list row does not come from a query over both tables, so the test itself fills in what
    // such a query would now return: the stored category and its link row's ID.
    m_data->setField(QStringLiteral("CatID"), Variant(int(m_cat1)));
    m_data->setField(QStringLiteral("CatRelID"), Variant(relId));
    choose(*g, m_cat2, QStringLiteral("Changed"));
    ASSERT_TRUE(g->Update(false, false)) << g->statusText().toStdString();
    EXPECT_EQ(relations(), QString::number(m_cat2));
    m_data->setField(QStringLiteral("CatID"), Variant(int(m_cat2)));
    choose(*g, m_cat2, QStringLiteral("Unchanged link"));   // the same: nothing issued
    ASSERT_TRUE(g->Update(false, false));
    EXPECT_EQ(relations(), QString::number(m_cat2));
    // Category 0 against a stored link removes the link row, while the article stays and gets its
    // new name.
    choose(*g, 0, QStringLiteral("Cleared"));
    ASSERT_TRUE(g->Update(false, false)) << g->statusText().toStdString();
    EXPECT_EQ(relations(), QString());
    EXPECT_EQ(dbValue(QStringLiteral("SELECT Name FROM GRArticle WHERE ID = ") + QString::number(m_article)),
              QStringLiteral("Cleared"));
}

TEST_P(GridLinkTableDbTest, AFailingLinkStatementRollsTheRowBack)
{
    auto g = grid(QStringLiteral("NoSuchColumn"));   // the catalogue refuses the column
    m_data->setField(QStringLiteral("CatID"), Variant(0));
    m_data->setField(QStringLiteral("CatRelID"), Variant(0));
    choose(*g, m_cat1, QStringLiteral("Never saved"));
    // The article's own change is valid; the save fails only through the link row's statement, and
    // both belong to one transaction.
    EXPECT_FALSE(g->Update(false, false));
    EXPECT_FALSE(g->statusText().isEmpty());
    EXPECT_GE(beeps, 1);
    EXPECT_EQ(dbValue(QStringLiteral("SELECT Name FROM GRArticle WHERE ID = ") + QString::number(m_article)), QString());
    EXPECT_EQ(relations(), QString());
    // The failed save has to close its transaction; one left open would take in whatever is
    // written next on this connection.
    EXPECT_EQ(m_admin->QELConnect()->transactionDepth(), 0);
}

TEST_P(GridRowsDbTest, AddNewSavesANewRowAndCancelDropsOne)
{
    newList(QStringLiteral("A"));
    // The condition also admits codes starting with N, so the new row belongs to the list after it
    // is saved, and ordering by ID puts it last, at index 1.
    SDObjectPtr data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code LIKE 'A%' OR Code LIKE 'N%'"),
                                  QStringLiteral("ID"));
    auto grid = makeGrid(data, listCells());
    // The OnAddNew script decides whether a new row may start: true lets it begin, and the next
    // test shows that false refuses it.
    scripts[QStringLiteral("StartRow")] = [] { return Variant(true); };
    grid->OnAddNew = QStringLiteral("StartRow");
    ASSERT_TRUE(grid->AddNew());
    EXPECT_EQ(grid->AddNewMode(), grid::addnew::Pending);
    EXPECT_TRUE(scriptsRun.contains(QStringLiteral("StartRow")));
    // The text is committed directly and not typed, so a cell editor left open by AddNew is closed
    // first.
    grid->GridCtrl()->closeCellEditor(false);
    ASSERT_TRUE(grid->commitCellText(0, QStringLiteral("N1")));
    ASSERT_TRUE(grid->Update(false, false)) << grid->statusText().toStdString();
    EXPECT_EQ(dbValue(QStringLiteral("SELECT COUNT(*) FROM GRPriceList WHERE Code = 'N1'")), QStringLiteral("1"));
    EXPECT_EQ(grid->model()->cacheRows(), 2);
    EXPECT_EQ(grid->model()->shownText(1, 0), QStringLiteral("N1"));
    // A second new row, cancelled: nothing is written and the rows stay.
    ASSERT_TRUE(grid->AddNew());
    grid->GridCtrl()->closeCellEditor(false);
    ASSERT_TRUE(grid->commitCellText(0, QStringLiteral("N2")));
    EXPECT_TRUE(grid->CancelUpdate(false));
    // After a cancel the grid stands on the empty new row and is not back in the mode for existing
    // rows, which is None.
    EXPECT_EQ(grid->AddNewMode(), grid::addnew::Current);
    EXPECT_FALSE(grid->DocOB()->isChanged);
    EXPECT_EQ(dbValue(QStringLiteral("SELECT COUNT(*) FROM GRPriceList WHERE Code = 'N2'")), QStringLiteral("0"));
    EXPECT_EQ(grid->model()->cacheRows(), 2);
}

TEST_P(GridRowsDbTest, AddNewThatCannotStartSaysSo)
{
    newList(QStringLiteral("A"));
    SDObjectPtr data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code = 'A'"));
    auto grid = makeGrid(data, listCells());
    // EditOnly refuses the new row before any script is asked, and the grid says so with a text of
    // its own.
    grid->EditOnly = true;
    EXPECT_FALSE(grid->AddNew());
    EXPECT_EQ(grid->statusText(), UIStrings::GetUIString(grid::textid::CannotAddNew));
    grid->EditOnly = false;
    scripts[QStringLiteral("NoRow")] = [] { return Variant(false); };
    grid->OnAddNew = QStringLiteral("NoRow");
    status.clear();
    EXPECT_FALSE(grid->AddNew());   // the OnAddNew script refused it
    EXPECT_FALSE(grid->statusText().isEmpty());
    // Neither refusal leaves a half-started row behind.
    EXPECT_EQ(grid->model()->cacheRows(), 1);
}

TEST_P(GridRowsDbTest, DeleteNeedsTheRightAndTheAnswer)
{
    const int32_t a = newList(QStringLiteral("A"));
    newList(QStringLiteral("B"));
    SDObjectPtr data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code IN ('A','B')"), QStringLiteral("Code"));
    auto grid = makeGrid(data, listCells());
    grid->setCurrentCell(0, 0);
    // Change and Add do not include Delete; the right has to be given by itself.
    grid->DocOB()->setURights(ds::right::Read | ds::right::Change | ds::right::Add);
    EXPECT_FALSE(grid->Delete(false));
    EXPECT_EQ(grid->statusText(), UIStrings::GetUIString(grid::textid::NoDeleteRight));
    // Ctrl+Y asks for the right too before the delete command is posted.
    EXPECT_TRUE(grid->handleKeyDown(keys::vk::letter('Y'), keys::shift::Ctrl));
    EXPECT_EQ(listValue(QStringLiteral("Code"), a), QStringLiteral("A"));
    grid->DocOB()->setURights(ds::right::Read | ds::right::Change | ds::right::Delete);
    answer = 7;   // No
    // The argument says whether to ask. The earlier Delete(false) added no prompt, so exactly one
    // is expected here.
    EXPECT_FALSE(grid->Delete(true));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0], UIStrings::GetUIString(grid::textid::DeleteRecords));
    answer = 6;
    scripts[QStringLiteral("MayDelete")] = [] { return Variant(false); };
    grid->OnDelete = QStringLiteral("MayDelete");
    // With the right given and no question asked, the OnDelete script can still refuse by
    // answering false.
    EXPECT_FALSE(grid->Delete(false));
    // Without clearing the script the next deletion would be refused as well.
    grid->OnDelete.clear();
    ASSERT_TRUE(grid->Delete(true));
    EXPECT_EQ(listValue(QStringLiteral("Code"), a), QString());
    EXPECT_EQ(grid->model()->cacheRows(), 1);
    EXPECT_EQ(grid->model()->shownText(0, 0), QStringLiteral("B"));
}

TEST_P(GridRowsDbTest, FullCacheSavesEveryRowAndTogglesDeletion)
{
    const int32_t a = newList(QStringLiteral("A"));
    const int32_t b = newList(QStringLiteral("B"));
    SDObjectPtr data = fullCacheOf(QStringLiteral("GRPriceList"), QStringLiteral("Code IN ('A','B')"));
    auto grid = makeGrid(data, listCells(), Mode::FullCache);
    ASSERT_TRUE(grid->FullCache());
    grid->setCurrentCell(0, 1);
    ASSERT_TRUE(grid->commitCellText(1, QStringLiteral("One")));
    // In a full cache, leaving a changed row only commits it to the cache, where the row cache of
    // the first test would have written it.
    grid->setCurrentCell(1, 1);
    ASSERT_TRUE(grid->commitCellText(1, QStringLiteral("Two")));
    EXPECT_EQ(listValue(QStringLiteral("Name"), a), QString());   // kept in the cache until Update
    // A single Update writes both rows, the one left earlier and the one still current.
    ASSERT_TRUE(grid->Update(false, false)) << grid->statusText().toStdString();
    EXPECT_EQ(listValue(QStringLiteral("Name"), a), QStringLiteral("One"));
    EXPECT_EQ(listValue(QStringLiteral("Name"), b), QStringLiteral("Two"));
    // Deleting marks the row; a second deletion restores it; Update deletes.
    grid->DocOB()->setURights(ds::right::Read | ds::right::Change | ds::right::Delete);
    grid->setCurrentCell(0, 0);
    EXPECT_TRUE(grid->handleKeyDown(keys::vk::letter('Y'), keys::shift::Ctrl));
    // The row stays in the cache with a mark, which is why the same key can take the deletion
    // back.
    EXPECT_TRUE(data->Data()->GetProp(ds::cacheprop::Deleted).isTrue());
    EXPECT_TRUE(grid->handleKeyDown(keys::vk::letter('Y'), keys::shift::Ctrl));
    EXPECT_FALSE(data->Data()->GetProp(ds::cacheprop::Deleted).isTrue());
    // The third press sets the mark again, so that Update has a deletion to carry out.
    EXPECT_TRUE(grid->handleKeyDown(keys::vk::letter('Y'), keys::shift::Ctrl));
    ASSERT_TRUE(grid->Update(false, false)) << grid->statusText().toStdString();
    EXPECT_EQ(listValue(QStringLiteral("Code"), a), QString());
    // Without the right, not even the mark is set.
    grid->DocOB()->setURights(ds::right::Read | ds::right::Change);
    grid->setCurrentCell(0, 0);
    // The key is still taken when the right is missing, so the unset mark is the only sign of the
    // refusal.
    EXPECT_TRUE(grid->handleKeyDown(keys::vk::letter('Y'), keys::shift::Ctrl));
    EXPECT_FALSE(data->Data()->GetProp(ds::cacheprop::Deleted).isTrue());
}

TEST_P(GridRowsDbTest, ReInitDecidesTheDataModeAgain)
{
    newList(QStringLiteral("A"));
    // Plain is asked for here, yet the grid works as a full cache, because the data object decides
    // that.
    auto grid = makeGrid(fullCacheOf(QStringLiteral("GRPriceList"), QStringLiteral("Code = 'A'")), listCells(),
                         Mode::Plain);
    EXPECT_TRUE(grid->FullCache());
    // The grid is given an ordinary data object without being built again; a mode kept from the
    // first Init would hold changes back instead of writing them.
    ASSERT_TRUE(grid->Init(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code = 'A'")), Variant()));
    EXPECT_FALSE(grid->FullCache());
    EXPECT_EQ(grid->model()->shownText(0, 0), QStringLiteral("A"));
}

TEST_P(GridRowsDbTest, HiddenGridBindsWhenShownAndRefreshKeepsTheRow)
{
    for (const char* code : {"A", "B", "C"})
        newList(QString::fromLatin1(code));
    SDObjectPtr data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code IN ('A','B','C')"),
                                  QStringLiteral("Code"));
    // Built by hand so that Init runs while the grid is still hidden.
    QELGrid grid;
    grid.resize(600, 300);
    ASSERT_TRUE(grid.InitLayout(cellArray(listCells())));
    ASSERT_TRUE(grid.Init(data, Variant()));
    EXPECT_EQ(grid.model()->rowCount(), 0);   // hidden: the bind waits
    grid.show();
    settle();
    EXPECT_EQ(grid.model()->cacheRows(), 3);
    grid.setCurrentCell(2, 0);
    // The bookmark is taken on the third row and the grid then goes back to the first, so ending
    // on row 2 can only come from the bookmark given to Refresh.
    const Variant third = grid.Bookmark();
    grid.setCurrentCell(0, 0);
    ASSERT_TRUE(grid.Refresh(nullptr, third, Variant()));
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.Bookmark().toText(), third.toText());
}

TEST_P(GridRowsDbTest, RequiredCellsRefuseTheUpdate)
{
    const int32_t a = newList(QStringLiteral("A"));
    SDObjectPtr data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(a));
    // The flags on Name make it a required cell, and the new list has no Name yet.
    auto grid = makeGrid(data, {makeCell(1, QStringLiteral("Code")),
                                makeCell(1, QStringLiteral("Name"), true, true, false, true)});
    grid->setCurrentCell(0, 0);
    ASSERT_TRUE(grid->commitCellText(0, QStringLiteral("A2")));
    // The changed cell, Code, is filled in properly; the row is refused because of another cell,
    // which the user has not touched.
    EXPECT_FALSE(grid->Update(false, false));
    EXPECT_EQ(grid->statusText(), UIStrings::GetUIString(grid::textid::RequiredFields));
    EXPECT_EQ(listValue(QStringLiteral("Code"), a), QStringLiteral("A"));
    // Code is not entered again: its pending change waited in the row and is saved together with
    // Name.
    ASSERT_TRUE(grid->commitCellText(1, QStringLiteral("Named")));
    EXPECT_TRUE(grid->Update(false, false));
    EXPECT_EQ(listValue(QStringLiteral("Code"), a), QStringLiteral("A2"));
}

TEST_P(GridRowsDbTest, DeferredMessagesArriveAfterTheEventChain)
{
    newList(QStringLiteral("A"));
    newList(QStringLiteral("B"));
    SDObjectPtr data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code IN ('A','B')"), QStringLiteral("Code"));
    auto grid = makeGrid(data, listCells());
    std::vector<int> events;
    QObject::connect(grid.get(), &QELGrid::PostEvent, [&](int m) { events.push_back(m); });
    // Posting only queues the messages. They arrive when the event loop runs, in the order in
    // which they were posted, and 0 is delivered like any other number.
    grid->PostHostMsg(0);
    grid->PostHostMsg(21);
    EXPECT_TRUE(events.empty());
    settle();
    EXPECT_EQ(events, (std::vector<int>{0, 21}));
    // RowChange follows a move, once per chain; the host may move on.
    std::vector<QString> seen;
    const Variant second = grid->model()->bookmarkAt(1);
    // The bookmark is passed by reference, so the host can send the grid elsewhere. It does so
    // only the first time; the move it asks for raises RowChange again.
    QObject::connect(grid.get(), &QELGrid::RowChange, [&](Variant& bookmark, int) {
        seen.push_back(bookmark.toText());
        if (seen.size() == 1)
            bookmark = second;
    });
    // Three moves in one chain raise a single RowChange. The host's redirection to the second row
    // adds one more, which makes two events and not four.
    grid->setCurrentCell(0, 0);
    grid->setCurrentCell(1, 0);
    grid->setCurrentCell(0, 0);
    settle();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], second.toText());
    // A move asked while the grid is closed waits for the next bind.
    grid->setRequestedBookmark(second);
    grid->PostMsg(grid::msg::MoveTo);
    settle();
    EXPECT_EQ(grid->Row(), 1);
}

}  // namespace
}  // namespace gridtest
