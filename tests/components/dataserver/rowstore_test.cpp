// The rows of a record cache: store indices, the order and the positions it
// gives, the in-memory rows, bookmarks across a reset, the key index.
#include "components/dataserver/cache/row_store.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qel;
using namespace qel::ds;

namespace {

// n rows with the keys 100.., in the order given by store index.
void fill(RowStore& s, int n)
{
    for (int i = 0; i < n; ++i) {
        const int32_t st = s.add(RowStore::Loaded);
        s.row(st).key = 100 + i;
        s.order().push_back(st);
        s.all().push_back(st);
    }
    s.orderChanged();
}

}  // namespace

TEST(RowStoreTest, PositionsFollowTheOrderAsItChanges)
{
    RowStore s;
    fill(s, 5);
    for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(s.storeAt(p), p);
        EXPECT_EQ(s.positionOf(p), p);
    }
    // Reversed in place: the positions are computed again.
    std::reverse(s.order().begin(), s.order().end());
    s.orderChanged();
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(s.positionOf(s.storeAt(p)), p);
    EXPECT_EQ(s.positionOf(4), 0);
    // A row made but not placed has no position; nor has a store out of range.
    const int32_t loose = s.add(RowStore::Added);
    EXPECT_EQ(loose, 5);
    EXPECT_EQ(s.positionOf(loose), -1);
    EXPECT_EQ(s.positionOf(-1), -1);
    EXPECT_EQ(s.positionOf(99), -1);
    EXPECT_TRUE(s.row(loose).has(RowStore::Added));
    EXPECT_FALSE(s.row(loose).has(RowStore::Loaded));
}

TEST(RowStoreTest, RemovingFromTheOrderAnswersTheFormerPosition)
{
    struct Case {
        int32_t store;
        bool inMemory;
        int position;                    // answered
        std::vector<int32_t> order;      // after
        std::vector<int32_t> all;        // after
    };
    const Case cases[] = {
        {2, false, 2, {0, 1, 3, 4}, {0, 1, 2, 3, 4}},
        {2, true, 2, {0, 1, 3, 4}, {0, 1, 3, 4}},
        {0, true, 0, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {4, false, 4, {0, 1, 2, 3}, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "store " << c.store << (c.inMemory ? " in memory" : ""));
        RowStore s;
    fill(s, 5);
        EXPECT_EQ(s.removeFromOrder(c.store, c.inMemory), c.position);
        EXPECT_EQ(s.order(), c.order);
        EXPECT_EQ(s.all(), c.all);
        EXPECT_EQ(s.positionOf(c.store), -1);
        for (int p = 0; p < s.known(); ++p)
            EXPECT_EQ(s.positionOf(s.storeAt(p)), p);
        // Once out, a second removal finds nothing.
        EXPECT_EQ(s.removeFromOrder(c.store, c.inMemory), -1);
    }
}

TEST(RowStoreTest, BookmarksNameTheirRowsAndNoRowOfALaterSet)
{
    RowStore s;
    fill(s, 3);
    const int32_t b1 = s.bookmarkOf(1);
    EXPECT_EQ(s.storeOfBookmark(Variant(int(b1))), 1);
    EXPECT_EQ(s.storeOfBookmark(Variant(double(b1))), 1);

    // Not bookmarks: empty, Null, fractions, out of range, a removed row.
    EXPECT_EQ(s.storeOfBookmark(Variant()), -1);
    EXPECT_EQ(s.storeOfBookmark(Variant::null()), -1);
    EXPECT_EQ(s.storeOfBookmark(Variant(double(b1) + 0.5)), -1);
    EXPECT_EQ(s.storeOfBookmark(Variant(int(s.bookmarkOf(3)))), -1);
    EXPECT_EQ(s.storeOfBookmark(Variant(0)), -1);
    s.row(2).flags |= RowStore::Removed;
    EXPECT_EQ(s.storeOfBookmark(Variant(int(s.bookmarkOf(2)))), -1);

    // After a reset the old bookmarks name nothing, though store 1 exists again.
    s.reset();
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(s.known(), 0);
    EXPECT_TRUE(s.all().empty());
    EXPECT_TRUE(s.byKey().isEmpty());
    for (int i = 0; i < 3; ++i)
        s.add(RowStore::Loaded);
    EXPECT_EQ(s.storeOfBookmark(Variant(int(b1))), -1);
    EXPECT_NE(s.bookmarkOf(1), b1);
    EXPECT_EQ(s.storeOfBookmark(Variant(int(s.bookmarkOf(1)))), 1);
}

TEST(RowStoreTest, KeyIndexTakesAddedKeysWhenFirstAsked)
{
    RowKeyIndex k;
    EXPECT_TRUE(k.isEmpty());
    k.add(7, 0);
    k.add(9, 1);
    EXPECT_FALSE(k.isEmpty());
    // Keys added in bulk are not at hand until the index is asked.
    EXPECT_EQ(k.ifAtHand(7), -1);
    EXPECT_EQ(k.value(9, -1), 1);
    EXPECT_EQ(k.ifAtHand(7), 0);
    k.insert(11, 2);
    k.remove(7);
    EXPECT_FALSE(k.contains(7));
    EXPECT_TRUE(k.contains(11));
    EXPECT_EQ(k.all().size(), 2);
    k.clear();
    EXPECT_TRUE(k.isEmpty());
}
