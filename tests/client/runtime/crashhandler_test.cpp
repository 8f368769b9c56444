/*
 * Tests the crash handler from outside and from inside. For real faults a helper process is
 * started and dies; the parent then reads the log it left and takes the crash record through the
 * marker. The other tests call QELErrorHandler directly in this process. Its log path, its switch
 * and the signal handlers are shared by the whole process, as is the UI language, so a test that
 * changes the switch, the language or a signal's handler puts it back. Files go into a temporary
 * folder per test, except where the default folder itself is tested.
 */
#include "client/runtime/crashhandler.h"

#include "shared/uistrings.h"

#include "support/qstring_print.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QSysInfo>
#include <QtCore/QTemporaryDir>

#include <csignal>

using namespace qel;

namespace {

// A log that cannot be opened gives the same empty text as an empty log, so callers can check that
// nothing was written without asking whether the file exists.
QString crashLogText(const QString& folder)
{
    QFile f(QDir(folder).filePath(QStringLiteral("GPFlog.txt")));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Runs the helper program, which faults as asked; true when it ended by a signal.
bool runCrashingChild(const QString& folder, const QString& kind)
{
    QProcess child;
    child.start(QStringLiteral(QEL_CRASH_CHILD), {folder, kind});
    // Also false when the program could not be started. After a timeout the QProcess destructor
    // kills the child, so none is left running.
    if (!child.waitForFinished(60000))
        return false;
    // The helper's own early returns (2, 3 or 0) count as normal exits and give false. The handler
    // must therefore let the signal end the process after logging; leaving through exit() would
    // fail here.
    return child.exitStatus() == QProcess::CrashExit;
}

// Symbolic links are resolved, because the result is compared for equality with the paths in the
// module list.
QString executablePath()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
}

struct ChildCrashCase {
    const char* kind;
    const char* description;
    // Not enough to identify a case: "segv" and "stack" both end with SIGSEGV and differ only in
    // the description.
    int signal;
    bool inProgram;   // the fault lies in the helper's own code
};

// GoogleTest finds this by argument-dependent lookup and names the case by its kind instead of
// dumping the bytes of the struct.
void PrintTo(const ChildCrashCase& c, std::ostream* os)
{
    *os << c.kind;
}

class ChildCrash : public ::testing::TestWithParam<ChildCrashCase> {};

TEST_P(ChildCrash, LeavesARecordInTheCrashLogAndAMarkerForTheNextStart)
{
    const ChildCrashCase& c = GetParam();
    QTemporaryDir dir;
    // The log's time has whole seconds.
    QDateTime before = QDateTime::currentDateTime();
    // Without this, a start at 10:15:30.700 would lie after a crash logged as 10:15:30 in the same
    // second, and the comparison below would fail.
    before.setTime(QTime(before.time().hour(), before.time().minute(), before.time().second()));
    ASSERT_TRUE(runCrashingChild(dir.path(), QString::fromLatin1(c.kind)));
    const QDateTime after = QDateTime::currentDateTime();

    const QString log = crashLogText(dir.path());
    const QStringList lines = log.split(QLatin1Char('\n'));
    // Stops here if the log is missing or cut short, since lines[0] and lines[1] are read below.
    ASSERT_GT(lines.size(), 3) << log.toStdString();

    // First line: program name (9 characters), local time, computer, message.
    static const QRegularExpression head(
        QStringLiteral(R"(^qel_runti\[(\d\d\.\d\d \d\d:\d\d:\d\d)\](\(.+\) | )GPF: (.*) \((SIG\w+) code -?\d+ at 0x[0-9a-f]{16} (address 0x[0-9a-f]{16}|sent by process \d+)\)$)"));
    // Group 1 is the time, group 3 the message with its place. The code may be negative: Linux
    // reports a signal sent by a thread, as abort() does, with SI_TKILL, which is -6, and with a
    // sender instead of a fault address.
    const QRegularExpressionMatch m = head.match(lines[0]);
    ASSERT_TRUE(m.hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(m.captured(3).startsWith(QString::fromLatin1(c.description))) << lines[0].toStdString();
    // The time of the crash: while the child ran.
    QDateTime logged = QDateTime::fromString(m.captured(1), QStringLiteral("dd.MM HH:mm:ss"));
    // The log line carries no year, so the parsed date gets the year in which the child was
    // started.
    logged.setDate(QDate(before.date().year(), logged.date().month(), logged.date().day()));
    EXPECT_LE(before, logged) << m.captured(1).toStdString();
    EXPECT_LE(logged, after) << m.captured(1).toStdString();
    // abort() raises its signal inside the C library, so for that case no fixed path can be
    // expected.
    if (c.inProgram) {
        EXPECT_TRUE(m.captured(3).contains(QStringLiteral(" in ") + QFileInfo(QStringLiteral(QEL_CRASH_CHILD)).canonicalFilePath()))
            << lines[0].toStdString();
    }

    EXPECT_EQ(lines[1], QStringLiteral("Backtrace:"));
    EXPECT_TRUE(log.contains(QStringLiteral("\nModules:\n")));
    EXPECT_TRUE(log.contains(QStringLiteral(" ") + QFileInfo(QStringLiteral(QEL_CRASH_CHILD)).canonicalFilePath()
                             + QLatin1Char('\n')));
    // The call stack must close the record, followed by one blank line. The outer procedure comes
    // first; the one entered with an owner shows a number in brackets, the module procedure none.
    // The dot of "ChildModule.CrashNow" appears as a space.
    static const QRegularExpression calls(
        QStringLiteral(R"(\nCall stack \(2 calls\):\n  1 _Enter CrashChild \[\d+\] Run\n  2 _Enter ChildModule CrashNow\n\n$)"));
    EXPECT_TRUE(calls.match(log).hasMatch()) << log.right(300).toStdString();

    // Taking the record uses up the marker, so everything that needs it is checked on this one
    // result.
    const std::optional<CrashRecord> record = QELErrorHandler::TakeLastRunCrash(dir.path());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->signal, c.signal);
    EXPECT_EQ(record->description, QString::fromLatin1(c.description));
    // Holds because the folder has seen a single crash; after several, the record is only the tail
    // of the log.
    EXPECT_EQ(record->text, log);
    if (c.inProgram) {
        EXPECT_EQ(record->source, QFileInfo(QStringLiteral(QEL_CRASH_CHILD)).canonicalFilePath());
    } else {
        EXPECT_FALSE(record->source.isEmpty());
    }
    // Taken once.
    EXPECT_FALSE(QELErrorHandler::TakeLastRunCrash(dir.path()).has_value());
}

// The "stack" case needs a handler that runs on a stack of its own, since the faulting one is
// full. "ill" relies on __builtin_trap raising SIGILL, as it does on x86.
INSTANTIATE_TEST_SUITE_P(Faults, ChildCrash,
                         ::testing::Values(ChildCrashCase{"segv", "Access violation", SIGSEGV, true},
                                           ChildCrashCase{"fpe", "Integer Divide By Zero", SIGFPE, true},
                                           ChildCrashCase{"ill", "Illegal Instruction", SIGILL, true},
                                           ChildCrashCase{"abort", "Non Continuable Exception", SIGABRT, false},
                                           ChildCrashCase{"stack", "Stack Overflow", SIGSEGV, true}));

TEST(CrashHandler, TheNextStartGetsOnlyTheLastOfSeveralCrashes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(runCrashingChild(dir.path(), QStringLiteral("segv")));
    // The second child finds the log and the marker of the first: it must append to the log but
    // make the marker point to its own record.
    ASSERT_TRUE(runCrashingChild(dir.path(), QStringLiteral("fpe")));
    const QString log = crashLogText(dir.path());
    EXPECT_TRUE(log.contains(QStringLiteral("GPF: Access violation")));

    const std::optional<CrashRecord> record = QELErrorHandler::TakeLastRunCrash(dir.path());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->description, QStringLiteral("Integer Divide By Zero"));
    EXPECT_FALSE(record->text.contains(QStringLiteral("Access violation")));
    // The record's text is exactly the end of the log, so the earlier crash stays in the file but
    // is not reported.
    EXPECT_TRUE(log.endsWith(record->text));
}

TEST(CrashHandler, NoMarkerNoRecord)
{
    QTemporaryDir dir;
    EXPECT_FALSE(QELErrorHandler::TakeLastRunCrash(dir.path()).has_value());
    // A marker whose log is gone still tells of the crash.
    QFile marker(QDir(dir.path()).filePath(QStringLiteral("GPFlog.pending")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    // The 7 and 2 are SIGBUS and BUS_ADRERR on x86 Linux, which give "In Page Error" as in the
    // name table below. The path at the end of the line becomes the source.
    marker.write("0 7 2 0 /usr/lib/libfoo.so\n");
    // Closing writes out the buffered line; before that the reader could find an empty marker.
    marker.close();
    const std::optional<CrashRecord> record = QELErrorHandler::TakeLastRunCrash(dir.path());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->description, QStringLiteral("In Page Error"));
    EXPECT_EQ(record->source, QStringLiteral("/usr/lib/libfoo.so"));
    EXPECT_TRUE(record->text.isEmpty());
    // The marker goes even though there was no log to read, so the same crash is not reported at
    // each start.
    EXPECT_FALSE(marker.exists());
}

struct NameCase {
    int signal;
    int code;
    // Tells a stack overflow from another access violation, as both arrive as SIGSEGV.
    bool nearStack;
    const char* name;
};

// Signal and code are looked up together, because the code numbers repeat from one signal to the
// next. A pair without a name, such as SIGFPE with code 0, gives an empty text.
TEST(CrashHandler, ExceptionNamesOfSignals)
{
    const NameCase cases[] = {
        {SIGSEGV, SEGV_MAPERR, false, "Access violation"},
        {SIGSEGV, SEGV_ACCERR, true, "Stack Overflow"},
        {SIGBUS, BUS_ADRALN, false, "Datatype misalignment"},
        {SIGBUS, BUS_ADRERR, false, "In Page Error"},
        {SIGFPE, FPE_INTDIV, false, "Integer Divide By Zero"},
        {SIGFPE, FPE_INTOVF, false, "Integer Overflow"},
        {SIGFPE, FPE_FLTDIV, false, "Divide By Zero"},
        {SIGFPE, FPE_FLTOVF, false, "Float Overflow"},
        {SIGFPE, FPE_FLTUND, false, "Float Underflow"},
        {SIGFPE, FPE_FLTRES, false, "Floating Point Inexact Result"},
        {SIGFPE, FPE_FLTINV, false, "Invalid Operation"},
        {SIGFPE, FPE_FLTSUB, false, "Array bounds exceeded"},
        {SIGFPE, 0, false, ""},
        {SIGILL, ILL_PRVOPC, false, "Privileged Instruction"},
        {SIGILL, ILL_ILLOPN, false, "Illegal Instruction"},
        {SIGABRT, 0, false, "Non Continuable Exception"},
        {SIGTRAP, TRAP_BRKPT, false, "Breakpoint"},
        {SIGTRAP, TRAP_TRACE, false, "Single step"},
        {SIGINT, 0, false, "Control-C Exit"},
        {SIGUSR1, 0, false, ""},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(QELErrorHandler::ExceptionName(c.signal, c.code, c.nearStack), QString::fromLatin1(c.name))
            << c.signal << "/" << c.code;
}

// Never called; only its address is used, as a place known to lie in this program's code.
__attribute__((noinline)) int someFunctionOfThisProgram(int x)
{
    return x * 3;
}

TEST(CrashHandler, ModuleListHoldsTheProgramAndItsLibraries)
{
    const std::vector<ModuleEntry> modules = QELErrorHandler::GetModuleList();
    const auto address = quint64(reinterpret_cast<quintptr>(&someFunctionOfThisProgram));
    bool program = false;
    bool qtCore = false;
    for (const ModuleEntry& m : modules) {
        if (m.Name == executablePath()) {
            program = true;
            // The module's range is half open: the base address belongs to it, base plus size no
            // longer does.
            EXPECT_LE(m.BAddr, address);
            EXPECT_LT(address, m.BAddr + m.Size);
        }
        // Only part of the name is compared, since the library's file name goes on with a version.
        qtCore = qtCore || m.Name.contains(QStringLiteral("libQt6Core"));
    }
    EXPECT_TRUE(program);
    EXPECT_TRUE(qtCore);
    EXPECT_EQ(QELErrorHandler::moduleOfAddress(address), executablePath());
    EXPECT_TRUE(QELErrorHandler::moduleOfAddress(quint64(reinterpret_cast<quintptr>(&qVersion)))
                    .contains(QStringLiteral("libQt6Core")));
    // An address in no module gives an empty name.
    EXPECT_EQ(QELErrorHandler::moduleOfAddress(0), QString());
}

// Only its address matters: it marks the handler that was in place before the installation.
void dummyHandler(int) {}

TEST(CrashHandler, InstallAndRemoveKeepThePreviousHandlers)
{
    struct sigaction mine {};
    // The struct is zeroed, so SA_SIGINFO is not set and sa_handler is the member that counts.
    mine.sa_handler = &dummyHandler;
    sigemptyset(&mine.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGBUS, &mine, &before), 0);

    // By default the log lies in the per-user data folder, which is created.
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // Removed first, so that the check for the folder below proves that the installation created
    // it.
    QDir(dataDir).removeRecursively();
    ASSERT_TRUE(QELErrorHandler::InstallCrashHandler());
    EXPECT_TRUE(QELErrorHandler::CrashHandlerInstalled());
    EXPECT_EQ(QELErrorHandler::GPFLogPath(), QDir(dataDir).filePath(QStringLiteral("GPFlog.txt")));
    EXPECT_TRUE(QFileInfo(dataDir).isDir());
    struct sigaction now {};
    // With a null second argument sigaction only reads the current handler.
    sigaction(SIGBUS, nullptr, &now);
    EXPECT_TRUE(now.sa_flags & SA_SIGINFO);
    EXPECT_NE(reinterpret_cast<void*>(now.sa_sigaction), reinterpret_cast<void*>(&dummyHandler));

    // A second installation replaces the first without losing the original.
    QTemporaryDir dir;
    // If this call saved the handler it finds in place, it would save the crash handler itself,
    // and removing would then not bring dummyHandler back.
    ASSERT_TRUE(QELErrorHandler::InstallCrashHandler(dir.path()));
    QELErrorHandler::RemoveCrashHandler();
    EXPECT_FALSE(QELErrorHandler::CrashHandlerInstalled());
    sigaction(SIGBUS, nullptr, &now);
    EXPECT_EQ(reinterpret_cast<void*>(now.sa_handler), reinterpret_cast<void*>(&dummyHandler));
    // Gives SIGBUS back the handler it had before this test.
    sigaction(SIGBUS, &before, nullptr);
}

TEST(CrashHandler, WriteGPFLogWritesConditionalLinesOnlyWithTheSwitch)
{
    QTemporaryDir dir;
    // Installed only to set the log path; removed at once so that no signal handlers stay behind.
    ASSERT_TRUE(QELErrorHandler::InstallCrashHandler(dir.path()));
    QELErrorHandler::RemoveCrashHandler();   // the path stays
    // The switch is off, so this conditional line must not reach the file. The next call is
    // unconditional and is written all the same.
    QELErrorHandler::WriteGPFLog(QStringLiteral("GPF"), true);
    EXPECT_TRUE(crashLogText(dir.path()).isEmpty());
    QELErrorHandler::WriteGPFLog(QStringLiteral("first"), false);
    QELErrorHandler::setCrashLogSwitch(true);
    QELErrorHandler::WriteGPFLog(QStringLiteral("second"), true);
    QELErrorHandler::setCrashLogSwitch(false);

    const QStringList lines = crashLogText(dir.path()).split(QLatin1Char('\n'));
    // Two written lines and the empty piece that split leaves after the last line break.
    ASSERT_EQ(lines.size(), 3);
    static const QRegularExpression line(QStringLiteral(R"(^qel_runti\[\d\d\.\d\d \d\d:\d\d:\d\d\](\(.+\) | )(\w+)$)"));
    EXPECT_EQ(line.match(lines[0]).captured(2), QStringLiteral("first"));
    EXPECT_EQ(line.match(lines[1]).captured(2), QStringLiteral("second"));
    EXPECT_TRUE(lines[2].isEmpty());
    // A fixed time shows the day before the month and the zeros in front: 5 March, 7:08:09 becomes
    // "05.03 07:08:09".
    const QDateTime t(QDate(2024, 3, 5), QTime(7, 8, 9));
    EXPECT_TRUE(QELErrorHandler::logLinePrefix(t).startsWith(QStringLiteral("qel_runti[05.03 07:08:09]")));
}

TEST(CrashHandler, SystemInformation)
{
    // The name and the build stand apart.
    const QString os = QELErrorHandler::OSVersionText();
    EXPECT_TRUE(os.endsWith(QStringLiteral(" (build ") + QSysInfo::kernelVersion() + QLatin1Char(')'))) << os.toStdString();
    EXPECT_FALSE(os.startsWith(QLatin1Char(' ')));

    UIStrings::InitUIStrings();
    // Remembered and set back at the end, as the language holds for the whole process.
    const int saved = UIStrings::UILanguage();
    UIStrings::setUILanguage(lang::English);
    const QString info = QELErrorHandler::HWInfo();
    EXPECT_TRUE(info.startsWith(QStringLiteral("Operating system: ") + os));
    // These lines are separated by "\r\n", unlike those of the log, and the last one has no line
    // break after it.
    EXPECT_TRUE(info.contains(QStringLiteral("\r\nArchitecture: ")));
    EXPECT_FALSE(info.endsWith(QStringLiteral("\r\n")));
    UIStrings::setUILanguage(lang::Finnish);
    // The text is built anew at each call, so the changed language shows at once.
    EXPECT_TRUE(QELErrorHandler::HWInfo().contains(QStringLiteral("\r\nArkkitehtuuri: ")));
    UIStrings::setUILanguage(saved);
}

}  // namespace
