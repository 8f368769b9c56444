// The test's side of a helper process that stops at a named moment and
// waits there to be killed (stop_point.h): started and waited for until it
// says the moment, then killed.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace qeltest {

// Longer than a helper takes to reach its moment on a busy machine, and
// shorter than a test's time in CTest: a helper that hangs (on a lock, say)
// fails the test with what it said instead of stalling it without a word.
constexpr int kChildWaitMs = 90 * 1000;

// Starts the helper and reads its lines until one starts with `moment`;
// any other line (such as "finished: ...") fails the test, and so do the
// helper ending first and the moment not coming within waitMs (the helper
// is killed then).
inline void startAndWaitFor(QProcess& child, const QString& program, const QStringList& arguments,
                            const QString& moment, int waitMs = kChildWaitMs)
{
    child.start(program, arguments);
    ASSERT_TRUE(child.waitForStarted(waitMs)) << child.errorString().toStdString();
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        while (child.canReadLine()) {
            const QString line = QString::fromUtf8(child.readLine()).trimmed();
            if (line.startsWith(moment))
                return;
            ADD_FAILURE() << "the child said: " << line.toStdString();
        }
        if (child.state() == QProcess::NotRunning) {
            FAIL() << "the child ended before \"" << moment.toStdString()
                   << "\": " << child.readAllStandardOutput().toStdString()
                   << child.readAllStandardError().toStdString();
        }
        if (deadline.hasExpired()) {
            child.kill();
            child.waitForFinished(waitMs);
            FAIL() << "the child did not say \"" << moment.toStdString() << "\" within " << waitMs / 1000
                   << " s: " << child.readAllStandardOutput().toStdString()
                   << child.readAllStandardError().toStdString();
        }
        child.waitForReadyRead(int(deadline.remainingTime()));
    }
}

// Ends the helper with SIGKILL where it waits; it must die of it.
inline void killChild(QProcess& child)
{
    child.kill();
    ASSERT_TRUE(child.waitForFinished(kChildWaitMs));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
}

}  // namespace qeltest
