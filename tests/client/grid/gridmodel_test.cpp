// The grid's model over a real record cache: the model tester, rows read in
// blocks (each once while scrolling), columns from a demo layout and what
// the cells show; and a look at the grid bound to the demo articles.
#include "grid_fixture.h"

#include "client/grid/rowgrowth.h"

#include "components/layout/layout_run.h"
#include "support/test_support.h"

#include "components/layout/sheetinfo.h"

#include <QtCore/QDir>

#include <algorithm>
#include <QtTest/QAbstractItemModelTester>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProxyStyle>
#include <QtTest/QTest>

namespace gridtest {
namespace {

using namespace qel;
using layout::CellInfo;

class GridModelTest : public GridTest {
protected:
    // The demo's list layout of a register, as its window runs it.
    std::shared_ptr<layout::DSInfo> listLayout(const QString& form)
    {
        const QString text = QString::fromUtf8(
            qeltest::readAll(qeltest::dataDir() + QStringLiteral("/templates/setup/forms/") + form + QStringLiteral(".bas")));
        static const bool registered = (layout::registerLayoutClasses(), true);
        (void)registered;
        const layouttest::RunResult r = layouttest::runLayout(text, layout::LayoutWindow::List);
        EXPECT_TRUE(layouttest::ranWell(r));
        return std::static_pointer_cast<layout::DSInfo>(r.layout);
    }
};

// Binding and reading rows on SQLite and on the run's PostgreSQL cluster.
using GridModelDbTest = OnBothBackends<GridModelTest>;
QEL_DATA_BACKENDS(GridModelDbTest);

TEST_P(GridModelDbTest, ModelTesterAndScrollingReadEveryRowOnce)
{
    SDObjectPtr data = dataObject(QStringLiteral("GRArticle"));
    const int rows = data->Data()->RecordCount();
    ASSERT_GT(rows, 200);
    auto grid = makeGrid(data, {makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Name")),
                                makeCell(12, QStringLiteral("Cost"))});
    grid::GridModel& model = *grid->model();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.cacheRows(), rows);
    EXPECT_EQ(model.rowCount(), rows + 1);   // the add-new row
    // The first paint read the first block only.
    EXPECT_LE(model.rowsRead(), int64_t(grid::GridModel::BlockSize) * 2);
    const int64_t before = model.rowsRead();
    QStringList codes;
    for (int r = 0; r < rows; ++r) {
        grid->GridCtrl()->scrollTo(model.index(r, 0));
        codes << model.shownText(r, 0);
    }
    EXPECT_EQ(model.rowsRead(), int64_t(rows)) << "read twice: " << (model.rowsRead() - before);
    EXPECT_EQ(codes.first(), dbValue(QStringLiteral("SELECT Code FROM GRArticle ORDER BY ID LIMIT 1")));
    EXPECT_EQ(codes.last(), dbValue(QStringLiteral("SELECT Code FROM GRArticle ORDER BY ID DESC LIMIT 1")));
    // The cache's own position is where the grid's current row is.
    EXPECT_EQ(data->Data()->Bookmark().toText(), grid->Bookmark().toText());
}

TEST_P(GridModelDbTest, ALargeSetShowsItsFirstRowsBeforeItsKeysAreCounted)
{
    const int total = dbValue(QStringLiteral("SELECT COUNT(*) FROM GRArticle")).toInt();
    SDObjectPtr data = dataObject(QStringLiteral("GRArticle"));
    ASSERT_TRUE(data->Data()->CountPending());   // the cache read its first block only
    const int known = data->Data()->KnownCount();
    ASSERT_LT(known, total);
    auto grid = std::make_unique<QELGrid>();
    grid->resize(900, 420);
    grid->setAllowAddNew(true);
    ASSERT_TRUE(grid->InitLayout(cellArray({makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Name"))})));
    grid::GridModel& model = *grid->model();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    grid->show();
    ASSERT_TRUE(grid->Init(data, Variant()));
    // Init and the first paint leave the rest of the keys to the event loop;
    // the add-new row waits for them, so it never stands among the rows.
    grid->GridCtrl()->viewport()->grab();
    EXPECT_TRUE(model.countPending());
    EXPECT_TRUE(data->Data()->CountPending());
    EXPECT_EQ(model.rowCount(), known);
    EXPECT_FALSE(model.isAddNewRow(known));
    EXPECT_EQ(grid->SheetOB()->XCount, known);
    EXPECT_EQ(model.shownText(0, 0), dbValue(QStringLiteral("SELECT Code FROM GRArticle ORDER BY ID LIMIT 1")));
    const int64_t read = model.rowsRead();
    settle();
    EXPECT_FALSE(model.countPending());
    EXPECT_EQ(model.cacheRows(), total);
    EXPECT_EQ(model.rowCount(), total + 1);
    EXPECT_TRUE(model.isAddNewRow(total));
    EXPECT_EQ(grid->SheetOB()->XCount, total);
    // The rows shown are not read again (the model tester looks at the new last rows).
    const int64_t afterCount = model.rowsRead();
    EXPECT_LE(afterCount - read, int64_t(grid::GridModel::BlockSize));
    for (int r = 0; r < grid::GridModel::BlockSize; ++r)
        model.shownText(r, 0);
    EXPECT_EQ(model.rowsRead(), afterCount);
    EXPECT_EQ(model.shownText(total - 1, 0),
              dbValue(QStringLiteral("SELECT Code FROM GRArticle ORDER BY ID DESC LIMIT 1")));

    // A command that needs every row completes the count at once.
    auto again = std::make_unique<QELGrid>();
    again->setAllowAddNew(true);
    ASSERT_TRUE(again->InitLayout(cellArray({makeCell(1, QStringLiteral("Code"))})));
    again->show();
    ASSERT_TRUE(again->Init(dataObject(QStringLiteral("GRArticle")), Variant()));
    ASSERT_TRUE(again->model()->countPending());
    EXPECT_EQ(again->model()->allRows(), total);
    EXPECT_EQ(again->model()->rowCount(), total + 1);
    // So does looking for a row past the known ones (the data moved there).
    auto third = std::make_unique<QELGrid>();
    ASSERT_TRUE(third->InitLayout(cellArray({makeCell(1, QStringLiteral("Code"))})));
    third->show();
    ASSERT_TRUE(third->Init(dataObject(QStringLiteral("GRArticle")), Variant()));
    ASSERT_TRUE(third->model()->countPending());
    const ds::CachePtr rows = third->SheetOB()->Data();
    rows->MoveLast();
    EXPECT_EQ(third->model()->rowOf(rows->Bookmark()), total - 1);
    EXPECT_FALSE(third->model()->countPending());
}

// The rows after the counted keys come into the view in parts, one a pass of
// the event loop: the count grows to the whole set, the add-new row comes with
// the last part, an edit begun in a shown row stays where it is; a key that
// goes to the last row in the middle of the parts takes the rest at once.
TEST_P(GridModelDbTest, TheRowsAfterTheCountComeInPartsBetweenPasses)
{
    const int total = dbValue(QStringLiteral("SELECT COUNT(*) FROM GRArticle")).toInt();
    const QString lastCode = dbValue(QStringLiteral("SELECT Code FROM GRArticle ORDER BY ID DESC LIMIT 1"));
    const QString name2 = dbValue(QStringLiteral("SELECT Name FROM GRArticle ORDER BY ID LIMIT 1 OFFSET 2"));
    std::vector<int> parts;   // the rows of each insertion into the first grid
    auto open = [&](int* known, bool noteParts) {
        SDObjectPtr data = dataObject(QStringLiteral("GRArticle"));
        *known = data->Data()->KnownCount();
        auto grid = std::make_unique<QELGrid>();
        grid->resize(900, 420);
        grid->setAllowAddNew(true);
        EXPECT_TRUE(grid->InitLayout(cellArray({makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Name"))})));
        grid->model()->setRowsPerPass(std::max(1, (total - *known) / 4));
        if (noteParts)
            QObject::connect(grid->model(), &QAbstractItemModel::rowsInserted, grid.get(),
                             [&](const QModelIndex&, int first, int last) { parts.push_back(last - first + 1); });
        grid->show();
        EXPECT_TRUE(grid->Init(data, Variant()));
        grid->GridCtrl()->viewport()->grab();
        return grid;
    };
    // One pass of the event loop (a count in progress always has one queued).
    auto pass = [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); };

    int known = 0;
    auto grid = open(&known, true);
    ASSERT_LT(known + 8, total);
    grid::GridModel& model = *grid->model();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(model.countPending());
    clickCell(*grid, 2, 1);
    typeKeys(QStringLiteral("Edited"));
    while (model.countPending())
        pass();
    const int step = std::max(1, (total - known) / 4);
    int inserted = 0;
    for (const int n : parts) {
        EXPECT_LE(n, step + 1) << "rows inserted at once";
        inserted += n;
    }
    EXPECT_GE(parts.size(), 4u);
    EXPECT_EQ(known + inserted, total + 1);
    EXPECT_EQ(model.rowCount(), total + 1);
    EXPECT_TRUE(model.isAddNewRow(total));
    EXPECT_EQ(grid->SheetOB()->XCount, total);
    EXPECT_EQ(model.shownText(total - 1, 0), lastCode);
    // The edit stayed in its row, not yet saved.
    EXPECT_EQ(grid->GridCtrl()->currentIndex().row(), 2);
    auto* line = qobject_cast<QLineEdit*>(grid->GridCtrl()->openEditor());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("Edited"));
    EXPECT_EQ(dbValue(QStringLiteral("SELECT Name FROM GRArticle ORDER BY ID LIMIT 1 OFFSET 2")), name2);
    pressKey(Qt::Key_Escape);

    // Ctrl+Shift+End in the middle of the parts goes to the last row of the set.
    auto second = open(&known, false);
    grid::GridModel& model2 = *second->model();
    while (model2.countPending() && model2.rowCount() <= known)
        pass();
    ASSERT_TRUE(model2.countPending());
    ASSERT_LT(model2.rowCount(), total);
    QTest::keyClick(second->GridCtrl(), Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(model2.countPending());
    EXPECT_EQ(model2.rowCount(), total + 1);
    EXPECT_EQ(second->GridCtrl()->currentIndex().row(), total - 1);
    EXPECT_EQ(model2.shownText(total - 1, 0), lastCode);
    EXPECT_TRUE(second->GridCtrl()->visualRect(model2.index(total - 1, 0)).intersects(second->GridCtrl()->viewport()->rect()));
}

// The parts of rows put into the view are sized by what the last part took
// (a clock the test moves as the view takes rows): a slow view gets parts that
// fit a pass, a fast one parts that grow to the most allowed. Keys that need
// no row past the known ones (Ctrl+Home, Ctrl+Shift+Home) leave the count to
// its passes.
TEST_P(GridModelDbTest, TheRowsPerPassFollowWhatTheLastPartTook)
{
    const int total = dbValue(QStringLiteral("SELECT COUNT(*) FROM GRArticle")).toInt();
    struct Case {
        const char* name;
        int fitsAPass;   // the rows the slow view takes in one pass; 0: rows cost nothing
    };
    int known = 0;
    {
        SDObjectPtr probe = dataObject(QStringLiteral("GRArticle"));
        known = probe->Data()->KnownCount();
    }
    const int rest = total - known;
    ASSERT_GE(rest, 64);
    for (const Case& c : {Case{"slow view", rest / 8}, Case{"fast view", 0}}) {
        SCOPED_TRACE(c.name);
        SDObjectPtr data = dataObject(QStringLiteral("GRArticle"));
        auto grid = std::make_unique<QELGrid>();
        grid->resize(900, 420);
        grid->setAllowAddNew(true);
        ASSERT_TRUE(grid->InitLayout(cellArray({makeCell(1, QStringLiteral("Code"))})));
        grid::GridModel& model = *grid->model();
        int64_t clock = 0;
        const int64_t perRow = c.fitsAPass > 0 ? grid::GridModel::PassBudgetNs / c.fitsAPass : 0;
        model.setClock([&clock] { return clock; });
        model.setRowsPerPass(rest);
        std::vector<int> parts;
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, grid.get(),
                         [&](const QModelIndex&, int first, int last) {
                             parts.push_back(last - first + 1);
                             clock += perRow * (last - first + 1);
                         });
        grid->show();
        ASSERT_TRUE(grid->Init(data, Variant()));
        grid->GridCtrl()->viewport()->grab();
        ASSERT_TRUE(model.countPending());
        grid->GridCtrl()->setFocus();
        QTest::keyClick(grid->GridCtrl(), Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(grid->GridCtrl(), Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(model.countPending()) << "a key counted every row at once";
        EXPECT_EQ(grid->GridCtrl()->currentIndex().row(), 0);
        while (model.countPending())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ASSERT_FALSE(parts.empty());
        int inserted = 0;
        for (const int n : parts)
            inserted += n;
        EXPECT_EQ(known + inserted, total + 1);
        EXPECT_EQ(model.rowCount(), total + 1);
        EXPECT_LE(parts.front(), rest / 16 + 1) << "the first part is the smallest allowed";
        const int largest = *std::max_element(parts.begin(), parts.end());
        if (c.fitsAPass > 0) {
            EXPECT_LE(largest, c.fitsAPass + 1) << "a part took longer than a pass";
            EXPECT_GE(parts.size(), 8u);
        } else {
            EXPECT_GT(largest, rest / 8) << "the parts did not grow";
            EXPECT_LE(parts.size(), 6u);
        }
    }
}

// Where the view's list of rows must grow, a part ends, and the part that
// takes the rows past it is the smallest allowed: a full part and the move of
// the list never fall into one pass. Blocks smaller than the largest part are
// not minded. The row header ends with a section per row, the current row
// where the user left it.
TEST_P(GridModelDbTest, APartEndsWhereTheViewsListOfRowsGrows)
{
    const int total = dbValue(QStringLiteral("SELECT COUNT(*) FROM GRArticle")).toInt();
    constexpr int most = 128;   // the largest part; blocks of fewer rows move with a part
    SDObjectPtr data = dataObject(QStringLiteral("GRArticle"));
    const int known = data->Data()->KnownCount();
    ASSERT_LT(grid::rowgrowth::capacityFor(std::max(known, most)), total - 1) << "no growth to cut at";
    auto grid = std::make_unique<QELGrid>();
    grid->resize(900, 420);
    grid->setAllowAddNew(true);
    ASSERT_TRUE(grid->InitLayout(cellArray({makeCell(1, QStringLiteral("Code"))})));
    grid::GridModel& model = *grid->model();
    model.setClock([] { return int64_t(0); });   // rows cost nothing: the parts grow to the most
    model.setRowsPerPass(most);
    struct Part {
        int before, after;
    };
    std::vector<Part> parts;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, grid.get(),
                     [&](const QModelIndex&, int first, int last) {
                         parts.push_back({first, std::min(last + 1, total)});   // the add-new row left out
                     });
    grid->show();
    ASSERT_TRUE(grid->Init(data, Variant()));
    grid->GridCtrl()->viewport()->grab();
    ASSERT_TRUE(model.countPending());
    grid->GridCtrl()->setCurrentIndex(model.index(3, 0));
    while (model.countPending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    int cuts = 0;
    for (const Part& p : parts) {
        const int64_t block = grid::rowgrowth::capacityFor(p.before);
        if (block < most)
            continue;
        SCOPED_TRACE(QStringLiteral("rows %1 to %2").arg(p.before).arg(p.after).toStdString());
        if (p.before < block) {
            EXPECT_LE(p.after, block) << "a part went past the end of the view's list";
            cuts += p.after == block ? 1 : 0;
        } else {
            EXPECT_LE(p.after - p.before, most / 16) << "a full part moved the view's list";
        }
    }
    EXPECT_GE(cuts, 1);
    EXPECT_EQ(known + [&] {
        int n = 0;
        for (const Part& p : parts)
            n += p.after - p.before;
        return n;
    }(), total);
    EXPECT_EQ(model.rowCount(), total + 1);
    EXPECT_TRUE(model.isAddNewRow(total));
    EXPECT_EQ(grid->GridCtrl()->verticalHeader()->count(), total + 1);
    EXPECT_EQ(grid->GridCtrl()->currentIndex().row(), 3);
}

// The row selectors have one width: laying out many rows measures none of
// them (a view asks its row header for its size at every layout, and a header
// that works it out measures up to 200 of its sections each time), and the
// selectors keep their width and the rows' height.
TEST_P(GridModelDbTest, LayingOutManyRowsMeasuresNoRowSelector)
{
    // Counts the sections the header measures: each goes through its style.
    class MeasuringStyle : public QProxyStyle {
    public:
        QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                               const QWidget* widget) const override
        {
            if (type == CT_HeaderSection)
                ++measured;
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        }
        mutable int measured = 0;
    };
    MeasuringStyle style;  // outlives the grid
    const int total = dbValue(QStringLiteral("SELECT COUNT(*) FROM GRArticle")).toInt();
    ASSERT_GT(total, 200);
    auto grid = std::make_unique<QELGrid>();
    grid->resize(900, 420);
    grid->setAllowAddNew(true);
    ASSERT_TRUE(
        grid->InitLayout(cellArray({makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Name"))})));
    QHeaderView* selectors = grid->GridCtrl()->verticalHeader();
    selectors->setStyle(&style);
    grid->show();
    const int width = selectors->width();
    style.measured = 0;
    ASSERT_TRUE(grid->Init(dataObject(QStringLiteral("GRArticle")), Variant()));
    settle();
    grid->GridCtrl()->scrollToBottom();
    grid->GridCtrl()->viewport()->grab();
    ASSERT_EQ(selectors->count(), total + 1);
    EXPECT_EQ(style.measured, 0);
    EXPECT_EQ(selectors->width(), width);
    EXPECT_GT(width, 0);
    EXPECT_EQ(grid->GridCtrl()->rowHeight(total), selectors->defaultSectionSize());
}

TEST_P(GridModelDbTest, ColumnsFromTheDemoListLayout)
{
    SDObjectPtr data = dataObject(QStringLiteral("GRArticle"));
    auto layout = listLayout(QStringLiteral("QELGRArticleList"));
    auto grid = std::make_unique<QELGrid>();
    grid->resize(1000, 400);
    ASSERT_TRUE(grid->InitLayout(Variant(ObjectPtr(layout))));
    grid->show();
    ASSERT_TRUE(grid->Init(data, Variant()));
    settle();
    ASSERT_EQ(grid->cellCount(), 6);
    const grid::GridModel& model = *grid->model();
    // The template's base captions are Estonian.
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Kood"));
    EXPECT_EQ(model.headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Omahind"));
    EXPECT_EQ(grid->GridCtrl()->columnWidth(0), 1500 / 15);
    EXPECT_EQ(grid->cells()[0]->dataType(), 10);                      // text, from the field
    EXPECT_EQ(grid->cells()[0]->number(CellInfo::MaxLength), 50);
    EXPECT_EQ(grid->cells()[5]->dataType(), 5);                       // currency
    // A dotted path reads through the link.
    const QString unit = dbValue(QStringLiteral("SELECT U.Code FROM GRArticle A JOIN GRUnit U ON U.ID = A.IDGRUnit "
                                                "ORDER BY A.ID LIMIT 1"));
    EXPECT_EQ(grid->model()->shownText(0, 2), unit);
    // The list is locked: no cell edits, no add-new row.
    EXPECT_FALSE(grid->model()->flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid->beginCellEdit(1));

    // A look at it: a readable grid with its captions and rows.
    const QString dir = QStringLiteral(QEL_GRID_MADE_ONCE_DIR) + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    const QImage shot = grid->grab().toImage();
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/grid_articles.png")));
    const int header = grid->GridCtrl()->horizontalHeader()->height();
    EXPECT_GT(header, grid->fontMetrics().height());
    EXPECT_GE(grid->GridCtrl()->verticalHeader()->defaultSectionSize(), grid->fontMetrics().height());
}

TEST_P(GridModelDbTest, CellsShowByTheirRules)
{
    const int list = m_admin->QELConnect()->insertRow(
        QStringLiteral("GRPriceList"), {QStringLiteral("Code"), QStringLiteral("IsBruto"), QStringLiteral("record_state")},
        {Variant(QStringLiteral("ZZ")), Variant(true), Variant(QStringLiteral("A"))});
    SDObjectPtr data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(list));
    auto state = makeCell(8, QStringLiteral("record_state"));
    addListItem(state, Variant(QStringLiteral("A")), QStringLiteral("Archived"));
    auto grid = makeGrid(data, {makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("BeginDate")),
                                makeCell(2, QStringLiteral("IsBruto")), state});
    const grid::GridModel& model = *grid->model();
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), QString());   // no date: empty
    EXPECT_EQ(model.data(model.index(0, 2), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(model.data(model.index(0, 3), Qt::DisplayRole).toString(), QStringLiteral("Archived"));
    EXPECT_EQ(grid::GridModel::displayText(*grid->cells()[1], Variant::fromDate(dateSerial(2025, 3, 14))),
              QStringLiteral("14.03.2025"));
    EXPECT_EQ(grid::GridModel::displayText(*grid->cells()[1], Variant::fromDate(0)), QString());
}


// The next part's size from what the last took: scaled to the budget,
// at most doubled, never below the floor or above the ceiling.
TEST(PassSizerTest, SizesTheNextPartByWhatTheLastTook)
{
    struct Case {
        const char* name;
        int done;
        int64_t ns;
        int expected;
    };
    // First part 1,000 (floor 100, ceiling 10,000); a pass may take 4,000 ns.
    const Case cases[] = {
        {"twice the budget halves it", 1000, 8000, 500},
        {"a tenth of the budget at most doubles it", 1000, 400, 2000},
        {"no measurable time doubles it", 1000, 0, 2000},
        {"far too slow stops at the floor", 1000, 4000000, 100},
        {"nothing done keeps it", 0, 4000000, 1000},
        {"just the budget keeps it", 1000, 4000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid::PassSizer sizer(1000, 100, 10000);
        sizer.took(c.done, c.ns, 4000);
        EXPECT_EQ(sizer.next(), c.expected);
    }
    grid::PassSizer growing(1000, 100, 3000);
    growing.took(1000, 0, 4000);
    growing.took(2000, 0, 4000);
    EXPECT_EQ(growing.next(), 3000) << "above the ceiling";
}

}  // namespace
}  // namespace gridtest
