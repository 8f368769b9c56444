// The sheet's two splitters alone: the shares they take and keep, and the
// header that is as high as its cells.
#include "client/sheet/sheetsplit.h"

#include <gtest/gtest.h>

#include <QtWidgets/QSplitter>

#include <memory>

using namespace qel;

namespace {

// A pane that asks for a fixed height (and least height).
class Pane : public QWidget {
public:
    Pane(int hint, int least) : m_hint(hint), m_least(least) {}
    QSize sizeHint() const override { return {100, m_hint}; }
    QSize minimumSizeHint() const override { return {50, m_least}; }

private:
    int m_hint;
    int m_least;
};

struct Splitters {
    explicit Splitters(int height, int headHint = 120, int rowsLeast = 100)
    {
        for (QSplitter* s : {&list, &head}) {
            s->setOrientation(Qt::Vertical);
            s->setHandleWidth(4);
            s->resize(300, height);
        }
        list.addWidget(new Pane(50, 20));
        list.addWidget(new Pane(50, 20));
        head.addWidget(new Pane(headHint, 20));
        head.addWidget(new Pane(50, rowsLeast));
        list.show();
        head.show();
    }
    int room(const QSplitter& s) const { return s.contentsRect().height() - s.handleWidth(); }

    QSplitter list;
    QSplitter head;
    SheetSplit split{&list, &head};
};

}  // namespace

TEST(SheetSplitSharesTest, TheListTakesASharedSplitAndIgnoresTheSmallOnes)
{
    struct Case {
        int before;   // a share set first
        int given;
        int shown;    // the list's share afterwards
    } cases[] = {
        {0, 40, 40},    // a share in percent
        {40, 0, 30},    // none: the default
        {40, 5, 40},    // 5 and less keep the splitter
        {40, 101, 40},  // above 100 too
        {40, 6, 6},     // the least share taken
    };
    for (const Case& c : cases) {
        Splitters s(400);
        if (c.before)
            s.split.setListShare(c.before);
        s.split.setListShare(c.given);
        EXPECT_NEAR(s.split.listShown(), c.shown, 1) << "share " << c.given << " after " << c.before;
        EXPECT_EQ(s.list.sizes().value(0) + s.list.sizes().value(1), s.room(s.list));
    }
}

TEST(SheetSplitSharesTest, AHeaderWithoutAShareIsAsHighAsItsCellsWhileTheRowsKeepTheirLeastHeight)
{
    struct Case {
        int height;     // the splitter's; the room is 4 less (the handle)
        int headShare;
        int rowsLeast;
        int expected;   // the header's height (its cells ask for 120)
    } cases[] = {
        {400, 0, 100, 120},   // room enough: the cells' height
        {150, 0, 60, 86},     // too low: the rows keep their least height (146 - 60)
        {400, 25, 100, 99},   // a share wins over the cells (a quarter of 396)
    };
    for (const Case& c : cases) {
        Splitters s(c.height, 120, c.rowsLeast);
        ASSERT_EQ(s.room(s.head), c.height - 4);
        s.split.setHeadShare(c.headShare);
        EXPECT_EQ(s.head.sizes().value(0), c.expected) << "height " << c.height << " share " << c.headShare;
        EXPECT_EQ(s.head.sizes().value(1), c.height - 4 - c.expected);
    }
}

TEST(SheetSplitSharesTest, TheUsersDragHoldsAtEverySizeUnlessItIsTooSmall)
{
    Splitters s(400);
    s.split.setListShare(40);
    const int room = s.room(s.list);

    s.list.setSizes({room / 4, room - room / 4});
    const int moved = s.split.userMoved(&s.list);
    EXPECT_NEAR(moved, 25, 1);
    s.list.resize(300, 800);
    s.split.place(&s.list);
    EXPECT_NEAR(s.split.listShown(), moved, 1);

    // A drag to 3 percent is told, but the split held before comes back.
    s.list.setSizes({s.room(s.list) * 3 / 100, s.room(s.list) - s.room(s.list) * 3 / 100});
    EXPECT_LE(s.split.userMoved(&s.list), 5);
    s.list.resize(300, 600);
    s.split.place(&s.list);
    EXPECT_NEAR(s.split.listShown(), moved, 1);
}

TEST(SheetSplitSharesTest, OnlyItsOwnSplittersAreTheSheets)
{
    Splitters s(300);
    QSplitter other;
    EXPECT_TRUE(s.split.isSplitter(&s.list));
    EXPECT_TRUE(s.split.isSplitter(&s.head));
    EXPECT_FALSE(s.split.isSplitter(&other));
    EXPECT_FALSE(s.split.isSplitter(nullptr));
}
