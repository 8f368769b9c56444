// The hits list: the rows of a result read in blocks as they are shown,
// opened at a bookmark, read again keeping the current record, closed empty.
#include "../grid/grid_fixture.h"

#include "client/search/hitsview.h"

#include <QtTest/QTest>

namespace gridtest {
namespace {

using namespace qel;

// Adds nothing to the grid fixture; the name of its own keeps these tests in a suite apart.
class HitsViewTest : public GridTest {};

TEST_F(HitsViewTest, ShowsTheResultsRowsAndReadsEachBlockOnceWhileScrolling)
{
    // Three full blocks of rows, so the reads can be counted against a known number of blocks.
    const int extra = 3 * grid::GridModel::BlockSize;
    QStringList codes;
    // The numbers are padded to four digits so that the order by text is also the order by number:
    // row 0 is H0000 and row 10 is H0010. Unpadded, H10 would come before H2 and the row checks
    // below would fail.
    for (int i = 0; i < extra; ++i)
        codes << QStringLiteral("H%1").arg(i, 4, 10, QLatin1Char('0'));
    addPriceLists(codes, {});
    SDObjectPtr data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code LIKE 'H*'"),
                                  QStringLiteral("Code"));
    const ds::CachePtr rows = data->Data();
    search::HitsView view;
    view.setColumns({{QStringLiteral("Code"), QStringLiteral("Code")}, {QStringLiteral("Name"), QStringLiteral("Name")}});
    view.resize(400, 300);
    view.show();
    view.open(rows);
    EXPECT_EQ(view.rows(), extra);
    // Opened without a bookmark, the list has no current record.
    EXPECT_TRUE(view.currentBookmark().isEmpty());
    EXPECT_EQ(view.model()->data(view.model()->index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("H0000"));
    EXPECT_EQ(view.model()->data(view.model()->index(extra - 1, 0), Qt::DisplayRole).toString(),
              QStringLiteral("H%1").arg(extra - 1, 4, 10, QLatin1Char('0')));
    // Steps of seven rows come back to the same block many times. The row count below must still
    // equal the number of rows, so a block read twice would show at once.
    for (int r = 0; r < extra; r += 7)
        view.scrollTo(view.model()->index(r, 0));
    // Lets pending events, painting among them, run before the counters are looked at.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.hitsModel()->rowsRead(), int64_t(extra));
    // Three blocks hold the rows; the limit leaves room for one more read.
    EXPECT_LE(view.hitsModel()->blockReads(), 4);
}

TEST_F(HitsViewTest, OpensAtABookmarkKeepsTheRecordWhenReadAgainAndClosesEmpty)
{
    addPriceLists({QStringLiteral("HA"), QStringLiteral("HB"), QStringLiteral("HC")}, {});
    SDObjectPtr data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code LIKE 'H*'"),
                                  QStringLiteral("Code"));
    const ds::CachePtr rows = data->Data();
    // Move counts from the current record, so the start is fixed first; one step on then stands at
    // HB, which is row 1 of the list.
    rows->MoveFirst();
    rows->Move(1);
    const Variant second = rows->Bookmark();
    search::HitsView view;
    view.setColumns({{QStringLiteral("Code"), QStringLiteral("Code")}});
    view.show();
    view.open(rows, second);
    EXPECT_EQ(view.currentBookmark().toText(), second.toText());
    EXPECT_EQ(view.currentIndex().row(), 1);
    // Reading again must find the record by its bookmark and make it current once more.
    view.reread();
    EXPECT_EQ(view.currentBookmark().toText(), second.toText());

    Variant chosen;
    QObject::connect(&view, &search::HitsView::chosen, [&](const Variant& b) { chosen = b; });
    view.setFocus();
    // Down goes from HB to HC and Return chooses it. HC is the last record, so MoveLast gives the
    // bookmark to compare with.
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Return);
    rows->MoveLast();
    EXPECT_EQ(chosen.toText(), rows->Bookmark().toText());

    view.clearCurrent();
    EXPECT_TRUE(view.currentBookmark().isEmpty());
    view.close();
    EXPECT_EQ(view.rows(), 0);
    // A null cache is accepted and shows as an empty list.
    view.open(nullptr);
    EXPECT_EQ(view.rows(), 0);
}

}  // namespace
}  // namespace gridtest
