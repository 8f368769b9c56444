// Helper of the crash-handler tests: installs the crash handler with the log
// in the folder given, enters two procedures and then faults as asked:
//     qel_runtime_crash_child <folder> segv|abort|fpe|ill|stack
#include "client/runtime/crashhandler.h"
#include "shared/qelbug.h"

#include <QtCore/QCoreApplication>

#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace {

// The compiler cannot know what these hold, so the faults stay in the code.
int* volatile g_nowhere = nullptr;
volatile int g_zero = 0;
volatile int g_seven = 7;
volatile int g_sink = 0;

// Each frame hands its buffer to the next, so no frame can be reused.
__attribute__((noinline)) int recurse(int n, volatile char* previous)
{
    volatile char buffer[512];
    buffer[0] = char(previous[0] + 1);
    if (g_zero != 0)   // never: the recursion only ends with the stack
        return n;
    return recurse(n + 1, buffer) + buffer[0];
}

// The faults are the point: a build with the undefined-behaviour sanitizer
// leaves them to the crash handler instead of reporting them itself.
__attribute__((no_sanitize("undefined"))) void crash(const char* kind)
{
    volatile char start[1] = {0};
    if (std::strcmp(kind, "segv") == 0)
        *g_nowhere = 42;
    else if (std::strcmp(kind, "abort") == 0)
        std::abort();
    else if (std::strcmp(kind, "fpe") == 0)
        g_sink = g_seven / g_zero;
    else if (std::strcmp(kind, "ill") == 0)
        __builtin_trap();
    else if (std::strcmp(kind, "stack") == 0)
        g_sink = recurse(0, start);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    // No core files from the faults on purpose.
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    if (!qel::QELErrorHandler::InstallCrashHandler(QString::fromLocal8Bit(argv[1])))
        return 3;

    qel::QELBug owner;
    owner.Register(QStringLiteral("CrashChild"));
    qel::Proc outer(owner, QStringLiteral("CrashChild.Run"));
    qel::Proc inner(qel::Proc::Module, QStringLiteral("ChildModule.CrashNow"), 0, QStringLiteral("on purpose"));
    crash(argv[2]);
    return 0;   // no fault happened
}
