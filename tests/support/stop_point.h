// For a test's helper process that runs some work and stops, still alive,
// at a named moment, so that the test can end it with SIGKILL there (see
// stopped_child.h for the test's side). Exit codes: 2 the helper itself
// failed, 3 the work ended before the moment came.
#pragma once

#include <QtCore/QString>

#include <cstdio>
#include <unistd.h>

namespace qeltest::stoppoint {

// The helper could not do its work: "<who>: <what>" on stderr.
inline int fail(const char* who, const QString& what)
{
    std::fprintf(stderr, "%s: %s\n", who, what.toUtf8().constData());
    return 2;
}

// Tells the test the moment has come (one line) and waits to be killed.
[[noreturn]] inline void stopHere(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
    for (;;)
        ::pause();
}

// The work ran to its end, the moment never came: "finished: <why>".
inline int finished(const QString& why)
{
    std::printf("finished: %s\n", why.toUtf8().constData());
    std::fflush(stdout);
    return 3;
}

}  // namespace qeltest::stoppoint
