// The keys of a keyed record cache on their own: the change marks rows are
// read under, and the sizes of the blocks read while a caller reads on.
#include "components/dataserver/cache/keyset.h"

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::ds;

TEST(KeysetTest, ChangeMarksAreIndexedOnceAndAnswerWhetherARowNeedsACheck)
{
    RowStore rows;
    Keyset keys(rows);
    const ChangeMark a{1, 0}, b{1, 1}, c{2, 1};
    const uint16_t ia = keys.markOf(a);
    EXPECT_NE(ia, 0);                   // 0 stands for "no mark"
    EXPECT_EQ(keys.markOf(a), ia);      // the same mark again: the same index
    const uint16_t ib = keys.markOf(b);
    EXPECT_NE(ib, ia);
    struct Case {
        uint16_t mark;
        ChangeMark now;
        bool unchecked;
    };
    const Case cases[] = {
        {ia, a, true},    // read under the mark that still holds
        {ib, b, true},
        {ia, b, false},   // another mark since
        {ib, c, false},
        {0, a, false},    // read without a mark (inside a transaction)
        {uint16_t(ib + 5), b, false},   // not a mark it gave
    };
    for (const Case& k : cases)
        EXPECT_EQ(keys.readUnder(k.mark, k.now), k.unchecked) << k.mark << " " << k.now.others << "/" << k.now.own;
    // No session: no mark.
    EXPECT_EQ(keys.markNow(nullptr), 0);
}

TEST(KeysetTest, BlocksGrowWhileTheReadsGoOnWhereTheLastEnded)
{
    RowStore rows;
    Keyset keys(rows);
    keys.restartBlocks(100);
    // position asked, where the read then ended, the block size expected
    struct Step {
        int position;
        int endedAt;
        int block;
    };
    const Step steps[] = {
        {100, 228, 128},  {228, 484, 256}, {484, 996, 512}, {996, 2020, 1024}, {2020, 4068, 2048},
        {4068, 6116, 2048},   // no larger than the largest block
        {10, 74, 64},         // elsewhere: small again
        {74, 202, 128},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(keys.nextBlock(s.position), s.block) << s.position;
        keys.setLastLoadEnd(s.endedAt);
    }
    keys.reset();
    EXPECT_EQ(keys.lastLoadEnd(), -1);
    EXPECT_FALSE(keys.pending());
    EXPECT_FALSE(keys.streaming());
}
