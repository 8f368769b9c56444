// Where the view's list of rows grows and how a part of rows is cut there:
// the growth as Qt's lists grow (the row header's sections are such a list
// of 8-byte entries), and the cut as a table of cases.
#include "client/grid/rowgrowth.h"

#include <QtCore/QList>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace qel::grid;

// The row header's list is made for the first rows (a resize) and grows by
// parts put at its end; after each, the block holds what capacityFor says.
TEST(RowGrowth, CapacityIsWhereQtsListOfEightByteEntriesGrows)
{
    static_assert(sizeof(qint64) == rowgrowth::EntryBytes);
    const std::vector<std::vector<int>> runs = {
        {100, 12500, 25000, 50000, 100000, 200000, 200000, 40000},
        {1, 1, 2, 3, 126, 1, 127, 255, 1000},
        {130000, 1, 131070, 1, 262143},
    };
    for (const std::vector<int>& run : runs) {
        QList<qint64> rows;
        rows.resize(run.front());
        EXPECT_EQ(rows.capacity(), rowgrowth::capacityFor(rows.size())) << "made for " << run.front();
        for (std::size_t i = 1; i < run.size(); ++i) {
            rows.insert(rows.size(), run[i], qint64(0));
            EXPECT_EQ(rows.capacity(), rowgrowth::capacityFor(rows.size())) << "after a part of " << run[i]
                                                                              << " at " << rows.size();
        }
    }
}

TEST(RowGrowth, APartEndsAtTheBlocksEndAndTheNextIsSmall)
{
    struct Case {
        const char* name;
        int shown, part, small, least;
        int expected;
    };
    const Case cases[] = {
        {"a block smaller than the largest part moves with the part", 300, 1000, 10, 100000, 1000},
        {"a part within the block", 200000, 50000, 12500, 200000, 50000},
        {"a part that fills the block to its end", 212142, 50000, 12500, 200000, 50000},
        {"a part past the block's end ends there", 250000, 50000, 12500, 200000, 12142},
        {"a full block takes a small part", 262142, 50000, 12500, 200000, 12500},
        {"a full block takes a part smaller than the small one as it is", 262142, 5000, 12500, 200000, 5000},
        {"past the growth the parts are whole again", 262143, 50000, 12500, 200000, 50000},
        {"a million rows", 1000000, 200000, 12500, 200000, 48574},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowgrowth::partAfter(c.shown, c.part, c.small, c.least), c.expected) << c.name;
}

}  // namespace
