// The refresh schedule alone: a grid that cannot take its message does not
// keep the others from theirs, and clearing drops what was asked.
#include "client/document/refreshschedule.h"

#include "client/document/docconst.h"
#include "platform/error.h"

#include <gtest/gtest.h>

namespace {

using namespace qel;

struct LogGrid : RefreshTarget {
    std::vector<std::pair<const LogGrid*, int>>* log = nullptr;
    bool fails = false;
    void PostMsg(int message) override
    {
        if (fails)
            raise(err::Fail, QStringLiteral("LogGrid.PostMsg"), QStringLiteral("refused"));
        log->emplace_back(this, message);
    }
};

TEST(RefreshScheduleTest, AFailingGridDoesNotStopTheOthers)
{
    std::vector<std::pair<const LogGrid*, int>> log;
    LogGrid a, failing, b;
    for (LogGrid* g : {&a, &failing, &b})
        g->log = &log;
    failing.fails = true;
    RefreshSchedule s;
    s.addRowRefresh(b);
    s.addRefresh(a);
    s.addRefresh(failing);
    s.addRowRefresh(failing);
    s.addRefresh(b);
    EXPECT_EQ(s.count(), 5);
    s.post();
    const std::vector<std::pair<const LogGrid*, int>> expected = {
        {&a, doc::gridmsg::Refresh}, {&b, doc::gridmsg::Refresh}, {&b, doc::gridmsg::RefreshRow}};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(s.count(), 0);   // the failing grid waits for its next refresh
}

TEST(RefreshScheduleTest, ClearDropsBothQueues)
{
    std::vector<std::pair<const LogGrid*, int>> log;
    LogGrid a;
    a.log = &log;
    RefreshSchedule s;
    s.addRefresh(a);
    s.addRowRefresh(a);
    s.addRowRefresh(a);
    EXPECT_EQ(s.count(), 2);
    s.clear();
    s.post();
    EXPECT_TRUE(log.empty());
    // Asked again after the clearing, it is posted.
    s.addRowRefresh(a);
    s.post();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.front().second, doc::gridmsg::RefreshRow);
}

}  // namespace
