// Row and cell styles: the style code of a row's flags (and of its place
// against the tree's selected node), the looks of the named styles, and a
// full-cache grid painting its rows by their flags and style scripts, each
// row's style worked out once a paint.
#include "components/dataserver/core/registry_names.h"
#include "grid_fixture.h"

#include "client/document/cellstyles.h"
#include "client/grid/gridstyle.h"
#include "client/grid/gridview.h"

#include <QtGui/QBrush>
#include <QtGui/QFont>
#include <QtGui/QImage>

#include <map>

namespace gridtest {
namespace {

using namespace qel;
using grid::RowState;

// A grid paints with the program's colours (colour values: red in the low byte).
TEST(GridStyles, ColoursAreTheProgramsOwn)
{
    cellstyle::CellStyles& program = cellstyle::CellStyles::program();
    const cellstyle::CellStyles before = program;
    program.setErrorColor(0x0000FFu);
    program.setRequiredColor(0x00FF00u);
    program.setAlternateColor(0xFF0000u);
    const grid::StyleColours c = grid::StyleColours::program();
    program = before;
    EXPECT_EQ(c.error, QColor(255, 0, 0));
    EXPECT_EQ(c.required, QColor(0, 255, 0));
    EXPECT_EQ(c.alternate, QColor(0, 0, 255));
}

TEST(GridStyles, RowStyleCodeTable)
{
    struct Case {
        bool valid, deleted, added, whenFalse, tree;
        int pos;
        const char* expected;
    } cases[] = {
        {true, false, false, false, false, 0, ""},
        {false, false, false, false, false, 0, "Error"},
        {false, true, false, false, false, 0, "ErrDeleted"},
        {false, false, true, false, false, 0, "ErrAdded"},
        {false, true, true, false, false, 0, "ErrDelAdded"},
        {true, true, false, false, false, 0, "Deleted"},
        {true, true, true, false, false, 0, "DelAdded"},
        {true, false, true, false, false, 0, "Added"},
        {true, false, false, true, false, 0, "Locked"},     // When False locks an unflagged row only
        {false, false, false, true, false, 0, "Error"},
        // Tree mode: outside the selected branch dark, below it dim, whatever the other flags.
        {false, true, true, false, true, grid::treepos::Elsewhere, "NormalDarkDel"},
        {false, false, true, false, true, grid::treepos::Elsewhere, "NormalDark"},
        {true, false, false, false, true, grid::treepos::NoNode, "NormalDark"},
        {true, true, false, false, true, grid::treepos::Below, "NormalDimDel"},
        {true, false, false, false, true, grid::treepos::Below, "NormalDim"},
        {false, true, false, false, true, grid::treepos::Same, "ErrDeleted"},   // the node itself keeps E/D/A
    };
    for (const Case& c : cases) {
        RowState r;
        r.valid = c.valid;
        r.deleted = c.deleted;
        r.added = c.added;
        r.whenFalse = c.whenFalse;
        r.treeMode = c.tree;
        r.treePos = c.pos;
        EXPECT_EQ(grid::rowStyleName(r), QString::fromLatin1(c.expected))
            << c.valid << c.deleted << c.added << c.whenFalse << c.tree << " " << c.pos;
    }
    EXPECT_EQ(grid::compareTreePath(QStringLiteral("1#4"), QStringLiteral("1#4")), grid::treepos::Same);
    EXPECT_EQ(grid::compareTreePath(QStringLiteral("1#4"), QStringLiteral("1#4#9")), grid::treepos::Below);
    EXPECT_EQ(grid::compareTreePath(QStringLiteral("1#4"), QStringLiteral("1#41")), grid::treepos::Elsewhere);
    EXPECT_EQ(grid::compareTreePath(QStringLiteral("1#4"), QStringLiteral("1")), grid::treepos::Elsewhere);
    EXPECT_EQ(grid::compareTreePath(QStringLiteral("1#4"), QString()), grid::treepos::NoNode);
    EXPECT_EQ(grid::compareTreePath(QString(), QStringLiteral("1")), grid::treepos::Same);
}

TEST(GridStyles, NamedStyleLooks)
{
    grid::StyleColours colours;
    colours.error = QColor(1, 2, 3);
    colours.required = QColor(4, 5, 6);
    const QPalette palette;
    struct Case {
        const char* name;
        QColor back;
        bool strike;
        bool greyText;
    } cases[] = {
        {"Error", QColor(1, 2, 3), false, false},     {"errdeleted", QColor(1, 2, 3), true, false},
        {"ErrDelAdded", QColor(1, 2, 3), true, true}, {"Error2", QColor(4, 5, 6), false, false},
        {"Deleted", QColor(), true, true},            {"Locked", QColor(), false, true},
        {"Normal", QColor(), false, false},
    };
    for (const Case& c : cases) {
        const auto look = grid::lookOfStyle(QString::fromLatin1(c.name), colours, palette);
        ASSERT_TRUE(look) << c.name;
        EXPECT_EQ(look->back, c.back) << c.name;
        EXPECT_EQ(look->strike, c.strike) << c.name;
        EXPECT_EQ(look->fore.isValid(), c.greyText) << c.name;
    }
    EXPECT_FALSE(grid::lookOfStyle(QStringLiteral("NoSuchStyle"), colours, palette));
}

class GridStyleTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        addPriceLists({QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3"), QStringLiteral("P4")});
    }
};

TEST_F(GridStyleTest, FullCacheRowsPaintByTheirFlagsAndScripts)
{
    SDObjectPtr data = fullCacheOf(QStringLiteral("GRPriceList"), QStringLiteral("Code LIKE 'P%'"));
    auto g = makeGrid(data, {makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Name"))}, Mode::Plain);
    ASSERT_TRUE(g->FullCache());
    grid::StyleColours colours;
    colours.error = QColor(250, 250, 0);
    g->setStyleColours(colours);
    const ds::CachePtr cache = data->Data();
    cache->setBookmark(g->model()->bookmarkAt(0));
    cache->SetProp(ds::cacheprop::Deleted, Variant(true));
    cache->SetProp(ds::cacheprop::RowValid, Variant(false));
    cache->setBookmark(g->model()->bookmarkAt(1));
    cache->SetProp(ds::cacheprop::RowValid, Variant(false));
    cache->setBookmark(g->model()->bookmarkAt(2));
    cache->setField(QLatin1String(grid::pseudo::When), Variant(false));
    g->model()->reload();
    EXPECT_EQ(g->rowStyleAt(0), QStringLiteral("ErrDeleted"));
    EXPECT_EQ(g->rowStyleAt(1), QStringLiteral("Error"));
    EXPECT_EQ(g->rowStyleAt(2), QStringLiteral("Locked"));
    EXPECT_EQ(g->rowStyleAt(3), QString());
    const grid::GridModel& m = *g->model();
    EXPECT_EQ(m.data(m.index(0, 1), Qt::BackgroundRole).value<QBrush>().color(), QColor(250, 250, 0));
    EXPECT_TRUE(m.data(m.index(0, 1), Qt::FontRole).value<QFont>().strikeOut());
    EXPECT_FALSE(m.data(m.index(1, 1), Qt::FontRole).isValid());
    EXPECT_TRUE(m.data(m.index(2, 0), Qt::ForegroundRole).isValid());   // grey text
    EXPECT_FALSE(m.data(m.index(3, 0), Qt::BackgroundRole).isValid());

    // A style script names a style; a name the grid does not know changes nothing.
    QString answer = QStringLiteral("Updated");
    scripts[QStringLiteral("RowLook")] = [&] { return Variant(answer); };
    g->OnGetStyle = QStringLiteral("RowLook");
    g->model()->reload();
    EXPECT_EQ(m.data(m.index(3, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(128, 0, 0));
    answer = QStringLiteral("NoSuchStyle");
    g->model()->reload();
    EXPECT_FALSE(m.data(m.index(3, 0), Qt::ForegroundRole).isValid());
    g->OnGetStyle.clear();
    // Every other row in the alternate colour, unless it has a style of its own.
    g->setAlternateRows(true);
    EXPECT_EQ(m.data(m.index(3, 0), Qt::BackgroundRole).value<QBrush>().color(), colours.alternate);
    EXPECT_EQ(m.data(m.index(1, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(250, 250, 0));
    EXPECT_FALSE(m.data(m.index(2, 0), Qt::BackgroundRole).isValid());
}

// One paint works a row's style out once, whatever its columns; outside a
// paint, and in the next paint, it is worked out afresh: a row flagged
// between two paints is painted by its new flags.
TEST_F(GridStyleTest, APaintWorksEachRowsStyleOutOnce)
{
    SDObjectPtr data = fullCacheOf(QStringLiteral("GRPriceList"), QStringLiteral("Code LIKE 'P%'"));
    auto g = makeGrid(
        data,
        {makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Name")), makeCell(1, QStringLiteral("Code"))},
        Mode::Plain);
    grid::GridView& view = *g->GridCtrl();
    grid::GridModel& m = *g->model();
    const int rows = m.rowCount();
    ASSERT_GE(rows, 4);

    // Works out through the view as the grid's styles do, counting each row.
    std::map<int, int> worked;
    const auto style = [&](int row) {
        return view.rowStyle(row, [&] {
            ++worked[row];
            return QString();
        });
    };
    m.setStyleHook([&](int row, int) -> std::optional<grid::CellLook> {
        style(row);
        return std::nullopt;
    });
    view.viewport()->grab();
    ASSERT_FALSE(worked.empty());
    for (const auto& [row, times] : worked)
        EXPECT_EQ(times, 1) << "row " << row;
    worked.clear();
    style(0);
    style(0);
    EXPECT_EQ(worked[0], 2);  // no paint: each question reads the row

    // The grid's own styles: row 3 flagged between two paints.
    g->setAlternateRows(false);
    grid::StyleColours colours;
    colours.error = QColor(250, 250, 0);
    g->setStyleColours(colours);
    const auto backOf = [&](int row) {
        const QImage shot = view.viewport()->grab().toImage();
        return shot.pixelColor(view.visualRect(m.index(row, 1)).topLeft() + QPoint(2, 2));
    };
    EXPECT_NE(backOf(3), colours.error);
    const ds::CachePtr cache = data->Data();
    cache->setBookmark(m.bookmarkAt(3));
    cache->SetProp(ds::cacheprop::RowValid, Variant(false));
    m.reload();
    EXPECT_EQ(backOf(3), colours.error);
    EXPECT_NE(backOf(2), colours.error);
}

}  // namespace
}  // namespace gridtest
