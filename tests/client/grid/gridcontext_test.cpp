// What the grid's collaborators share (grid::GridContext): where a row's
// edits go in each data mode, the cells by column, the row being edited and
// its view row, and the shown data put on a row.
#include "grid_fixture.h"

#include "client/grid/gridcontext.h"

namespace gridtest {
namespace {

using namespace qel;

class GridContextTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        addPriceLists({QStringLiteral("CX1"), QStringLiteral("CX2"), QStringLiteral("CX3")});
    }
    std::unique_ptr<QELGrid> grid(Mode mode)
    {
        const SDObjectPtr data = mode == Mode::FullCache
                                     ? fullCacheOf(QStringLiteral("GRPriceList"), QStringLiteral("Code LIKE 'CX%'"))
                                     : dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code LIKE 'CX%'"),
                                                  QStringLiteral("Code"));
        return makeGrid(data, {makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Name"))}, mode);
    }
};

TEST_F(GridContextTest, EditsGoToTheRowEditCacheOnlyInRowCacheMode)
{
    const struct Case {
        const char* what;
        Mode mode;
        bool rowEditCache;
    } cases[] = {
        {"row cache", Mode::RowCache, true},
        {"full cache", Mode::FullCache, false},
        {"list cache", Mode::ListCache, false},
        {"plain", Mode::Plain, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto g = grid(c.mode);
        grid::GridContext& ctx = g->context();
        ASSERT_TRUE(ctx.rowData());
        EXPECT_EQ(bool(g->rowEditData()), c.rowEditCache);
        EXPECT_EQ(ctx.rowData(), c.rowEditCache ? g->rowEditData()->Data() : g->SheetOB()->Data());
        // The cells by column; none outside the columns.
        EXPECT_EQ(ctx.cellAt(0), g->cells().at(0));
        EXPECT_EQ(ctx.cellAt(1), g->cells().at(1));
        EXPECT_FALSE(ctx.cellAt(-1));
        EXPECT_FALSE(ctx.cellAt(g->cellCount()));
    }
}

TEST_F(GridContextTest, TheRowBeingEditedIsTheCurrentRowOrTheNewRow)
{
    auto g = grid(Mode::RowCache);
    grid::GridContext& ctx = g->context();
    g->setCurrentCell(1, 1);
    EXPECT_EQ(ctx.viewRowOfEdit(), -1);   // nothing edited yet
    ASSERT_TRUE(g->commitCellText(1, QStringLiteral("Changed")));
    EXPECT_EQ(ctx.viewRowOfEdit(), 1);
    EXPECT_EQ(ctx.editedRowBookmark().toText(), g->Bookmark().toText());
    ASSERT_TRUE(g->CancelUpdate(false));
    EXPECT_EQ(ctx.viewRowOfEdit(), -1);

    // A new row: the row after the cache's rows while it is being added.
    const int addNew = g->model()->rowCount() - 1;
    g->setCurrentCell(addNew, 0);
    ASSERT_TRUE(g->commitCellText(0, QStringLiteral("CX9")));
    EXPECT_EQ(g->AddNewMode(), grid::addnew::Pending);
    EXPECT_EQ(ctx.viewRowOfEdit(), g->model()->cacheRows());
}

TEST_F(GridContextTest, PositionSheetMovesTheShownDataOnlyToARowItHolds)
{
    auto g = grid(Mode::RowCache);
    grid::GridContext& ctx = g->context();
    const ds::CachePtr rows = g->SheetOB()->Data();
    const Variant second = g->model()->bookmarkAt(1);
    const Variant third = g->model()->bookmarkAt(2);
    ctx.positionSheet(third);
    EXPECT_EQ(rows->Field(QStringLiteral("Code")).toText(), QStringLiteral("CX3"));
    ctx.positionSheet(second);
    EXPECT_EQ(rows->Field(QStringLiteral("Code")).toText(), QStringLiteral("CX2"));
    // Empty, Null and a row the cache does not hold leave it where it is.
    for (const Variant& none : {Variant(), Variant::null(), Variant(QStringLiteral("no such row"))}) {
        ctx.positionSheet(none);
        EXPECT_EQ(rows->Field(QStringLiteral("Code")).toText(), QStringLiteral("CX2"));
    }
}

}  // namespace
}  // namespace gridtest
