// The rows of a record cache: store indices, the order and the positions it
// gives, the in-memory rows, bookmarks across a reset, the key index.
#include "components/dataserver/cache/row_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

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
    RowStore s;
    RowKeyIndex& k = s.byKey();
    EXPECT_TRUE(k.isEmpty());
    s.rows().addKey(7);
    k.add(0);
    s.rows().addKey(9);
    k.add(1);
    EXPECT_FALSE(k.isEmpty());
    // Keys added in bulk are not at hand until the index is asked, or
    // taken in; indexed() looks only at what was taken in.
    EXPECT_EQ(k.ifAtHand(7), -1);
    EXPECT_EQ(k.indexed(9), -1);
    k.takePending();
    EXPECT_EQ(k.indexed(9), 1);
    s.rows().addKey(13);
    k.add(2);
    EXPECT_EQ(k.indexed(13), -1);
    EXPECT_EQ(k.value(9, -1), 1);
    EXPECT_EQ(k.ifAtHand(7), 0);
    EXPECT_EQ(k.indexed(13), 2);
    k.insert(11, 2);
    k.remove(7);
    EXPECT_FALSE(k.contains(7));
    EXPECT_TRUE(k.contains(11));
    EXPECT_EQ(k.byKeyOrder().size(), 3u);
    k.clear();
    EXPECT_TRUE(k.isEmpty());
}

// The index answers as a map of key to store whether the keys are one dense
// run (kept in a table by key), scattered (hashed) or both, through bulk
// adds, inserts, removals and keys that come twice (the later store holds).
TEST(RowStoreTest, KeyIndexAnswersAsAMapWhateverTheKeysLookLike)
{
    struct Case {
        const char* name;
        std::function<int32_t(int32_t)> keyOfStore;  // the key of the n-th bulk store
        int32_t stores;
    };
    const std::vector<Case> cases{
        {"a dense run", [](int32_t n) { return n + 1; }, 20000},
        {"a run read backwards", [](int32_t n) { return 30000 - n; }, 20000},
        {"scattered", [](int32_t n) { return n * 1009 - 7000000; }, 20000},
        {"a run with far keys", [](int32_t n) { return n % 97 == 0 ? 50000000 + n : n + 3; }, 20000},
        {"too few for a table", [](int32_t n) { return n + 1; }, 100},
        {"a key twice", [](int32_t n) { return n / 2; }, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowStore s;
        RowKeyIndex& k = s.byKey();
        std::map<int32_t, int32_t> expected;
        auto bulk = [&](int32_t from, int32_t to) {
            for (int32_t n = from; n < to; ++n) {
                const int32_t key = c.keyOfStore(n);
                s.rows().addKey(key);
                k.add(int32_t(s.size()) - 1);
                expected[key] = int32_t(s.size()) - 1;
            }
        };
        bulk(0, c.stores / 2);
        EXPECT_EQ(k.value(c.keyOfStore(0), -1), expected[c.keyOfStore(0)]);
        // Removals, inserts inside and outside what is known, then more in bulk.
        for (int32_t n = 0; n < c.stores / 2; n += 13) {
            k.remove(c.keyOfStore(n));
            expected.erase(c.keyOfStore(n));
        }
        for (int32_t key : {-5, 0, 17, 123456789, c.keyOfStore(c.stores - 1) + 1}) {
            k.insert(key, 1000000 + key % 1000);
            expected[key] = 1000000 + key % 1000;
        }
        bulk(c.stores / 2, c.stores);
        for (const auto& [key, store] : expected)
            ASSERT_EQ(k.value(key, -1), store) << key;
        for (int32_t key : {-6, 18, 999999999}) {
            if (!expected.count(key)) {
                EXPECT_FALSE(k.contains(key)) << key;
            }
        }
        const std::vector<std::pair<int32_t, int32_t>> all(expected.begin(), expected.end());
        EXPECT_EQ(k.byKeyOrder(), all);
    }
}

// Rows whose key alone a count read are held as keys: their chunk's rows
// are made when one of them is first asked for, as plain rows of those
// keys; asking a key, walking the rows made or hashing the keys makes none.
TEST(RowStoreTest, RowsCountedByKeyAreMadeWhenFirstAsked)
{
    constexpr auto chunk = int32_t(RowChunks::ChunkSize);
    RowStore s;
    // Three rows read whole, then keys alone (10 apart) up to three chunks
    // and a part; one made row amid them.
    for (int i = 0; i < 3; ++i)
        s.row(s.add(RowStore::Loaded)).key = 5 + i;
    CacheRow& first = s.row(0);
    auto keyAt = [](int32_t st) { return 1000 + 10 * st; };
    for (int32_t st = 3; st < 3 * chunk + 10; ++st) {
        if (st == 2 * chunk + 1) {
            s.row(s.add(RowStore::Added)).key = 0;   // a new row, made at once
            continue;
        }
        s.rows().addKey(keyAt(st));
        s.byKey().add(st);
    }
    const auto stores = int32_t(s.size());
    ASSERT_EQ(stores, 3 * chunk + 10);
    // The first chunk had rows: the keys added to it became rows at once;
    // the chunk holding the new row was made for it.
    EXPECT_EQ(s.rows().madeRows(), std::size_t(2 * chunk));
    EXPECT_FALSE(s.rows().made(std::size_t(chunk)));
    EXPECT_TRUE(s.rows().made(std::size_t(2 * chunk)));
    EXPECT_FALSE(s.rows().made(std::size_t(3 * chunk)));
    for (int32_t st : {3, chunk - 1, chunk, 2 * chunk - 1, 2 * chunk, 3 * chunk + 9})
        EXPECT_EQ(s.rows().keyOf(std::size_t(st)), keyAt(st)) << st;
    // The key index finds every key, in made and unmade chunks alike.
    for (int32_t st : {3, chunk + 17, 2 * chunk + 2, 3 * chunk + 9})
        EXPECT_EQ(s.byKey().value(keyAt(st), -1), st) << st;
    EXPECT_EQ(s.byKey().value(keyAt(2 * chunk + 1), -1), -1);
    int walked = 0;
    s.rows().forEachMade([&](int32_t st, const CacheRow&) {
        EXPECT_TRUE(st < chunk || (st >= 2 * chunk && st < 3 * chunk)) << st;
        ++walked;
    });
    EXPECT_EQ(walked, 2 * chunk);
    EXPECT_EQ(s.rows().madeRows(), std::size_t(2 * chunk));

    // A row asked for: a plain row of its key, its chunk made with it.
    const CacheRow& asked = s.row(chunk + 17);
    EXPECT_EQ(asked.key, keyAt(chunk + 17));
    EXPECT_EQ(asked.flags, 0);
    EXPECT_TRUE(asked.values.empty());
    EXPECT_EQ(s.rows().madeRows(), std::size_t(3 * chunk));
    EXPECT_EQ(s.row(2 * chunk - 1).key, keyAt(2 * chunk - 1));
    EXPECT_TRUE(s.row(2 * chunk + 1).has(RowStore::Added));
    // Rows made or added later move none: references stay good.
    for (int i = 0; i < chunk; ++i)
        s.rows().addKey(-i);
    s.add(RowStore::Added);
    EXPECT_EQ(&first, &s.row(0));
    EXPECT_EQ(&asked, &s.row(chunk + 17));
    EXPECT_EQ(s.row(stores + chunk - 1).key, -(chunk - 1));
}

// An order handed over with the positions made for it answers positions
// from them; positions made for fewer stores are made again.
TEST(RowStoreTest, AnOrderTakenWithItsPositions)
{
    RowStore s;
    fill(s, 5);
    s.takeOrder({4, 2, 0}, {2, -1, 1, -1, 0});
    EXPECT_EQ(s.known(), 3);
    EXPECT_EQ(s.positionOf(4), 0);
    EXPECT_EQ(s.positionOf(0), 2);
    EXPECT_EQ(s.positionOf(3), -1);
    // Positions short of the stores: made from the order when asked.
    s.takeOrder({3, 1}, {-1, 1});
    EXPECT_EQ(s.positionOf(3), 0);
    EXPECT_EQ(s.positionOf(1), 1);
    EXPECT_EQ(s.positionOf(4), -1);
}
