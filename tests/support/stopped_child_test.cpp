#include "support/stopped_child.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// What waiting for a helper's moment makes of helpers that say it, end
// first or hang without a word; none of them stalls the test.
TEST(StoppedChild, TheMomentComesTheHelperEndsOrTheWaitRunsOut)
{
    struct Case {
        const char* script;
        const char* failure;  // empty: no failure
        int waitMs;  // short only where the wait is to run out
    };
    const Case cases[] = {
        {"echo ready; exec sleep 60", "", qeltest::kChildWaitMs},
        {"echo finished: early", "the child said: finished: early", qeltest::kChildWaitMs},
        {"exec sleep 60", "did not say \"ready\" within", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        QProcess child;
        ::testing::TestPartResultArray results;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            qeltest::startAndWaitFor(child, QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QLatin1String(c.script)},
                                     QStringLiteral("ready"), c.waitMs);
        }
        std::string said;
        for (int i = 0; i < results.size(); ++i)
            said += results.GetTestPartResult(i).message();
        if (*c.failure)
            EXPECT_NE(said.find(c.failure), std::string::npos) << said;
        else
            EXPECT_EQ(said, std::string());
        if (child.state() != QProcess::NotRunning)
            qeltest::killChild(child);
        EXPECT_EQ(child.state(), QProcess::NotRunning);
    }
}

}  // namespace
