/*
 * Runs real shell processes through waitWhileAnswering and checks that the wait returns once the
 * process is no longer running. One script exits by itself; the other is killed and reaped inside
 * the callback, so the wait has to notice an end it did not see itself.
 */
#include "shared/processwait.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>

namespace {

using qel::waitWhileAnswering;

// A program that ends while the window answers its events (its end noticed
// there) must end the wait; a plain waitForFinished loop spun for ever then.
TEST(ProcessWait, EndsWhenTheProgramEndedDuringTheAnswerAndAfterEachKindOfEnd)
{
    struct Case {
        const char* what;
        QStringList arguments;
        bool killInAnswer;
        QProcess::ExitStatus status;
        int code;
    } cases[] = {
        {"ends by itself", {QStringLiteral("-c"), QStringLiteral("exit 3")}, false, QProcess::NormalExit, 3},
        {"ended in the answer", {QStringLiteral("-c"), QStringLiteral("read line")}, true, QProcess::CrashExit, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess p;
        p.start(QStringLiteral("/bin/sh"), c.arguments);
        ASSERT_TRUE(p.waitForStarted());
        int answers = 0;
        waitWhileAnswering(p, [&] {
            ++answers;
            if (c.killInAnswer) {
                p.kill();
                ASSERT_TRUE(p.waitForFinished(-1));
            }
        });
        EXPECT_EQ(p.state(), QProcess::NotRunning);
        EXPECT_EQ(p.exitStatus(), c.status);
        if (c.status == QProcess::NormalExit) {
            EXPECT_EQ(p.exitCode(), c.code);
        }
        if (c.killInAnswer) {
            // A second answer would mean that the wait went on after the process was reaped.
            EXPECT_EQ(answers, 1);
        }
    }
}

TEST(ProcessWait, ANeverStartedProcessIsNotWaitedFor)
{
    QProcess p;
    int answers = 0;
    waitWhileAnswering(p, [&] { ++answers; });
    // The state is checked before the first answer.
    EXPECT_EQ(answers, 0);
}

}  // namespace
