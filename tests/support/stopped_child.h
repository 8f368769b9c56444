// The test's side of a helper process that stops at a named moment and
// waits there to be killed (stop_point.h): started and waited for until it
// says the moment, then killed.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace qeltest {

// Starts the helper and reads its lines until one starts with `moment`;
// any other line (such as "finished: ...") fails the test, and so does the
// helper ending first.
inline void startAndWaitFor(QProcess& child, const QString& program, const QStringList& arguments,
                            const QString& moment)
{
    child.start(program, arguments);
    ASSERT_TRUE(child.waitForStarted(-1)) << child.errorString().toStdString();
    for (;;) {
        while (child.canReadLine()) {
            const QString line = QString::fromUtf8(child.readLine()).trimmed();
            if (line.startsWith(moment))
                return;
            ADD_FAILURE() << "the child said: " << line.toStdString();
        }
        if (!child.waitForReadyRead(-1) && !child.canReadLine()) {
            child.waitForFinished(-1);
            FAIL() << "the child ended before \"" << moment.toStdString()
                   << "\": " << child.readAllStandardOutput().toStdString()
                   << child.readAllStandardError().toStdString();
        }
    }
}

// Ends the helper with SIGKILL where it waits; it must die of it.
inline void killChild(QProcess& child)
{
    child.kill();
    ASSERT_TRUE(child.waitForFinished(-1));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
}

}  // namespace qeltest
