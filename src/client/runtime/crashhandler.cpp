/*
 * Records a crash of the program in a log file and lets the next start pick the record up.
 * Installation prepares everything the signal handler will need (paths, names, time offset, a
 * stack of its own) in plain static memory, because the handler must not allocate or rely on a
 * sound heap. On a crash signal the handler writes a short marker file with the log position, then
 * the full record, and then lets the signal end the process. TakeLastRunCrash later reads the
 * marker, removes it and cuts the record out of the log. The marker's fields and the blank line
 * after a record are a contract between these two sides.
 */
#include "client/runtime/crashhandler.h"

#include "client/runtime/runtimetexts.h"
#include "shared/qelbug.h"
#include "shared/uistrings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QSysInfo>
#include <QtGui/QGuiApplication>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <ucontext.h>
#include <unistd.h>

namespace qel {

namespace {

// ---------------------------------------------------------------- state prepared at installation

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = int(sizeof(kCrashSignals) / sizeof(kCrashSignals[0]));
// Room for a path with its closing zero. copyPath refuses a longer path, while the module
// functions cut it.
constexpr std::size_t kPathMax = 4096;
// A fault this close to the stack pointer is taken for a stack overflow.
constexpr uintptr_t kStackOverflowReach = 64 * 1024;

// The actions found at installation, by the index of the signal in kCrashSignals;
// RemoveCrashHandler puts them back by the same index.
struct sigaction g_previous[kSignalCount];
char g_logPath[kPathMax];
char g_markerPath[kPathMax];
char g_program[16];
char g_host[256];
// Seconds east of UTC, read at installation, because looking up the time zone inside a signal
// handler may allocate or lock.
volatile long g_utcOffset = 0;
volatile sig_atomic_t g_inHandler = 0;
// Taken at installation, so the handler reads the call stack without calling into QELBug.
const BugState* g_bugState = nullptr;
bool g_installed = false;
bool g_altStackSet = false;
bool g_crashLogSwitch = false;
QString g_logPathText;
// Static, so it exists when the normal stack is used up. The handler's larger buffers are static
// too and do not take room here.
alignas(16) char g_altStack[64 * 1024];

// ---------------------------------------------------------------- async-signal-safe output

// Buffered output through write() only.
struct SafeOut {
    // The descriptor belongs to the caller. Nothing is flushed on destruction, so flush() must be
    // called before the descriptor is closed or written to by other means.
    int fd;
    std::size_t len = 0;
    char buf[1024];

    explicit SafeOut(int f) : fd(f) {}
    void flush()
    {
        std::size_t off = 0;
        while (off < len) {
            // write() may take only part of the buffer, so the loop goes on from where it stopped,
            // and an interrupted call is repeated. On another error the rest is dropped, which
            // keeps the handler from looping forever.
            const ssize_t n = ::write(fd, buf + off, len - off);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            off += std::size_t(n);
        }
        len = 0;
    }
    void put(char c)
    {
        if (len == sizeof buf)
            flush();
        buf[len++] = c;
    }
    void str(const char* s)
    {
        while (*s)
            put(*s++);
    }
    void dec(long long v)
    {
        char tmp[24];
        int n = 0;
        // The digits come out last first and are then written backwards: -42 gives u = 42, tmp
        // "24" and the output "-42". Negating in unsigned arithmetic also works for the smallest
        // long long, whose positive value does not fit the signed type.
        unsigned long long u = v < 0 ? 0ULL - (unsigned long long)v : (unsigned long long)v;
        do {
            tmp[n++] = char('0' + u % 10);
            u /= 10;
        } while (u != 0);
        if (v < 0)
            put('-');
        while (n > 0)
            put(tmp[--n]);
    }
    void two(int v)
    {
        // Writes the last two digits with a leading zero: 7 becomes "07".
        put(char('0' + (v / 10) % 10));
        put(char('0' + v % 10));
    }
    void hex(uintptr_t v)
    {
        str("0x");
        // Goes from the highest four bits to the lowest without skipping zeros, so every address
        // has the same width: with 8 bytes, 31 is written as 0x000000000000001f.
        for (int shift = int(sizeof(v) * 8) - 4; shift >= 0; shift -= 4)
            put("0123456789abcdef"[(v >> shift) & 0xF]);
    }
    // UTF-16 text of a QString, from..to, as UTF-8; reads the string's data
    // without allocating.
    void text(const QString& s, qsizetype from, qsizetype to)
    {
        const QChar* d = s.constData();
        const qsizetype size = s.size();
        // The range is clamped because the offsets come from a state that may be damaged; an empty
        // or reversed range writes nothing.
        if (from < 0)
            from = 0;
        if (to > size)
            to = size;
        for (qsizetype i = from; i < to; ++i) {
            uint32_t c = d[i].unicode();
            // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200
            // = 0x1F600. The second unit must lie within the range as well.
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < to) {
                const uint32_t low = d[i + 1].unicode();
                if (low >= 0xDC00 && low < 0xE000) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
            // The code point's size decides the number of bytes, one to four. For example 0xE4
            // takes two: 0xC0 | 3 = 0xC3 and 0x80 | 0x24 = 0xA4.
            if (c < 0x80) {
                put(char(c));
            } else if (c < 0x800) {
                put(char(0xC0 | (c >> 6)));
                put(char(0x80 | (c & 0x3F)));
            } else if (c < 0x10000) {
                put(char(0xE0 | (c >> 12)));
                put(char(0x80 | ((c >> 6) & 0x3F)));
                put(char(0x80 | (c & 0x3F)));
            } else {
                put(char(0xF0 | (c >> 18)));
                put(char(0x80 | ((c >> 12) & 0x3F)));
                put(char(0x80 | ((c >> 6) & 0x3F)));
                put(char(0x80 | (c & 0x3F)));
            }
        }
    }
};

// "dd.mm HH:MM:SS" of a time in seconds since the epoch, shifted to local
// time by the offset prepared at installation.
void putTime(SafeOut& out, long long seconds)
{
    seconds += g_utcOffset;
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Division rounds towards zero, so a time before 1970 leaves a negative rest. Second -1
    // becomes day -1 with 86399 seconds.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01.
    days += 719468;
    // Days now count from 1 March of year 0, which puts the leap day at the end of a year, and are
    // split into eras of 400 years with 146097 days each. Done by hand because localtime() may not
    // be called in a signal handler.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March here. 1 January 1970 arrives as doy 306, which gives mp 10, hence
    // day 306 - 306 + 1 = 1 and month 10 - 9 = 1.
    const long long mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    out.two(day);
    out.put('.');
    out.two(month);
    out.put(' ');
    out.two(int(rest / 3600));
    out.put(':');
    out.two(int(rest / 60 % 60));
    out.put(':');
    out.two(int(rest % 60));
}

// The beginning of a crash-log line.
void putLinePrefix(SafeOut& out, long long seconds)
{
    // Must keep the same form as logLinePrefix, which writes the ordinary lines of the same log:
    // name[dd.mm HH:MM:SS](host) and a space, without the brackets when there is no host name.
    out.str(g_program);
    out.put('[');
    putTime(out, seconds);
    out.put(']');
    if (g_host[0] != '\0') {
        out.put('(');
        out.str(g_host);
        out.str(") ");
    } else {
        out.put(' ');
    }
}

// Returns literals, as strsignal() is not meant for use inside a signal handler.
const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    case SIGINT: return "SIGINT";
    default: return "signal";
    }
}

// The program's exception names, by signal and code.
const char* crashName(int sig, int code, bool nearStackPointer)
{
    // The same code number means different things for different signals, so the signal is looked
    // at first. An empty result means no known name, and the record then leaves the name out.
    switch (sig) {
    case SIGSEGV:
        return nearStackPointer ? "Stack Overflow" : "Access violation";
    case SIGBUS:
        return code == BUS_ADRALN ? "Datatype misalignment" : "In Page Error";
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV: return "Integer Divide By Zero";
        case FPE_INTOVF: return "Integer Overflow";
        case FPE_FLTDIV: return "Divide By Zero";
        case FPE_FLTOVF: return "Float Overflow";
        case FPE_FLTUND: return "Float Underflow";
        case FPE_FLTRES: return "Floating Point Inexact Result";
        case FPE_FLTINV: return "Invalid Operation";
        case FPE_FLTSUB: return "Array bounds exceeded";
        default: return "";
        }
    case SIGILL:
        return (code == ILL_PRVOPC || code == ILL_PRVREG) ? "Privileged Instruction" : "Illegal Instruction";
    case SIGABRT:
        return "Non Continuable Exception";
    case SIGTRAP:
        return code == TRAP_TRACE ? "Single step" : "Breakpoint";
    case SIGINT:
        return "Control-C Exit";
    default:
        return "";
    }
}

// ---------------------------------------------------------------- /proc/self/maps

struct MapsScratch {
    // Over 12 KB together, too much to put on the handler's small stack: the handler uses a static
    // one, the normal callers one on the heap. The line buffer leaves 256 bytes for the fields
    // before the path.
    char chunk[4096];
    char line[kPathMax + 256];
    char current[kPathMax];
};

using ModuleFn = void (*)(void* ctx, uintptr_t start, uintptr_t end, const char* path);

// Moves p past the digits and stops at the first other character; false when there was no digit at
// all.
bool parseHex(const char*& p, uintptr_t& value)
{
    value = 0;
    const char* start = p;
    for (;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9')
            value = value * 16 + uintptr_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + uintptr_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value = value * 16 + uintptr_t(c - 'A' + 10);
        else
            break;
    }
    return p != start;
}

// One line "start-end perms offset dev inode   path": the range, whether it
// holds code, and the path (nullptr when the mapping has no file).
bool parseMapsLine(const char* p, uintptr_t& start, uintptr_t& end, bool& executable, const char*& path)
{
    // For "1000-5000 r-xp 0 08:01 77  /lib/a.so" this gives the range 0x1000 to 0x5000,
    // executable, and the path from the slash on.
    if (!parseHex(p, start) || *p != '-')
        return false;
    ++p;
    if (!parseHex(p, end))
        return false;
    executable = false;
    for (int field = 0; field < 4; ++field) {   // perms, offset, dev, inode
        while (*p == ' ')
            ++p;
        while (*p != ' ' && *p != '\0') {
            // Only the permissions field is searched for an x.
            if (field == 0 && *p == 'x')
                executable = true;
            ++p;
        }
    }
    while (*p == ' ')
        ++p;
    // Names such as [heap] or [stack] do not start with a slash and count as having no file. The
    // pointer leads into the line's own buffer, so it holds only until the next line is read.
    path = *p == '/' ? p : nullptr;
    return true;
}

// Calls fn once for every file with code mapped into the process (the
// program and its libraries), with the range from its first mapping to the
// end of its last. Uses only open, read and close.
void forEachModule(MapsScratch& s, ModuleFn fn, void* ctx)
{
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    std::size_t lineLen = 0;
    bool haveCurrent = false;
    bool curCode = false;
    uintptr_t curStart = 0, curEnd = 0;
    auto finishLine = [&] {
        s.line[lineLen] = '\0';
        lineLen = 0;
        uintptr_t start = 0, end = 0;
        bool code = false;
        const char* path = nullptr;
        if (!parseMapsLine(s.line, start, end, code, path) || !path)
            return;   // anonymous mappings (a library's data) do not end a module
        // Successive mappings of one file are merged: 1000-2000, 2000-5000 with code and 5000-6000
        // become one module 1000-6000. One mapping with code is enough to make it a module.
        if (haveCurrent && std::strcmp(path, s.current) == 0) {
            if (end > curEnd)
                curEnd = end;
            curCode = curCode || code;
            return;
        }
        // A module is reported only when the next file begins, as its end is not known earlier.
        // Files mapped without code, such as data files, are passed over.
        if (haveCurrent && curCode)
            fn(ctx, curStart, curEnd, s.current);
        std::size_t n = std::strlen(path);
        if (n >= sizeof s.current)
            n = sizeof s.current - 1;
        std::memcpy(s.current, path, n);
        s.current[n] = '\0';
        curStart = start;
        curEnd = end;
        curCode = code;
        haveCurrent = true;
    };
    for (;;) {
        // A chunk may end in the middle of a line; the part read so far waits in s.line for the
        // next chunk. Characters beyond the line buffer are dropped, so an overlong line is cut.
        const ssize_t got = ::read(fd, s.chunk, sizeof s.chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            const char c = s.chunk[i];
            if (c == '\n') {
                finishLine();
            } else if (lineLen + 1 < sizeof s.line) {
                s.line[lineLen++] = c;
            }
        }
    }
    // The last line may lack its line break, and the last module has no successor to trigger its
    // report, so both are finished here.
    if (lineLen > 0)
        finishLine();
    if (haveCurrent && curCode)
        fn(ctx, curStart, curEnd, s.current);
    ::close(fd);
}

// A search for the module that holds an address. The caller must set out to an empty string first,
// because a filled one means "already found".
struct FindModule {
    uintptr_t address;
    char* out;
    std::size_t cap;
};

void findModuleFn(void* ctx, uintptr_t start, uintptr_t end, const char* path)
{
    auto* f = static_cast<FindModule*>(ctx);
    // The end of a range is exclusive, and the first match stays.
    if (f->out[0] != '\0' || f->address < start || f->address >= end)
        return;
    std::size_t n = std::strlen(path);
    if (n >= f->cap)
        n = f->cap - 1;
    std::memcpy(f->out, path, n);
    f->out[n] = '\0';
}

void writeModuleFn(void* ctx, uintptr_t start, uintptr_t end, const char* path)
{
    auto* out = static_cast<SafeOut*>(ctx);
    out->str("  ");
    out->hex(start);
    out->put('-');
    out->hex(end);
    out->put(' ');
    out->str(path);
    out->put('\n');
}

// For the normal side only: it allocates, which the handler must not do.
void listModuleFn(void* ctx, uintptr_t start, uintptr_t end, const char* path)
{
    auto* list = static_cast<std::vector<ModuleEntry>*>(ctx);
    list->push_back(ModuleEntry{QString::fromLocal8Bit(path), quint64(start), quint64(end - start)});
}

// ---------------------------------------------------------------- the handler

MapsScratch g_scratch;
char g_faultModule[kPathMax];

void machineRegisters(void* context, uintptr_t& pc, uintptr_t& sp)
{
    // Both stay 0 without a context or on another processor type. The handler then uses the fault
    // address for the program counter and doesn't take the fault for a stack overflow.
    pc = 0;
    sp = 0;
    if (!context)
        return;
#if defined(__x86_64__)
    const auto* uc = static_cast<const ucontext_t*>(context);
    pc = uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
    sp = uintptr_t(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    const auto* uc = static_cast<const ucontext_t*>(context);
    pc = uintptr_t(uc->uc_mcontext.pc);
    sp = uintptr_t(uc->uc_mcontext.sp);
#endif
}

// The program's own call stack, as the error frames keep it. Written last:
// should the state be damaged, everything before it is already in the log.
void writeProcedures(SafeOut& out)
{
    const BugState* st = g_bugState;
    if (!st)
        return;
    const int depth = st->StackDepth;
    // The depth can be larger than the stored array, so the listing stops at the smaller of the
    // limits while the heading still gives the full depth. Entries start at index 1, hence the
    // size less one.
    int shown = depth < BugState::StackSize ? depth : BugState::StackSize;
    const int stored = int(st->CallStack.size()) - 1;
    if (shown > stored)
        shown = stored;
    out.str("Call stack (");
    out.dec(depth < 0 ? 0 : depth);
    out.str(" calls):\n");
    for (int i = 1; i <= shown; ++i) {
        const CallStackEntry& e = st->CallStack[std::size_t(i)];
        out.str("  ");
        out.dec(i);
        out.put(' ');
        if (e.EntryKind == 2) {
            out.str("Start DoEvents\n");
            continue;
        }
        out.str(e.EntryKind == 1 ? "L_Enter " : "_Enter ");
        // The offset is where the procedure's name starts in the source text. With "Mod.Run" and
        // offset 4, a module's entry without an object name prints "Mod", a space and "Run",
        // dropping the character between them.
        const qsizetype offset = e.procOffset;
        if (!e.ObjectName.isEmpty()) {
            out.text(e.ObjectName, 0, e.ObjectName.size());
        } else if (e.IsModule && offset > 0) {
            out.text(e.source, 0, offset - 1);
            out.put(' ');
        }
        out.text(e.source, offset, e.source.size());
        out.put('\n');
    }
}

void restoreDefault(int sig)
{
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
}

// Finds out what happened and where, writes marker and record, then raises the signal again with
// its default action. The process therefore ends as from an unhandled signal, also when the log
// could not be opened.
void crashHandler(int sig, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    if (g_inHandler) {
        // A fault while the log was being written: end at once.
        restoreDefault(sig);
        ::raise(sig);
        return;
    }
    g_inHandler = 1;

    uintptr_t pc = 0, sp = 0;
    machineRegisters(context, pc, sp);
    const int code = info ? info->si_code : 0;
    // A signal sent by a process (kill, raise, abort) carries the sender
    // instead of a fault address.
    const bool sent = !info || code <= 0;
    // For a sent signal the address field shares its memory with the sender's data and would be
    // meaningless, so 0 is used.
    const uintptr_t dataAddress = sent ? 0 : uintptr_t(info->si_addr);
    if (pc == 0)
        pc = dataAddress;
    // Taken as an absolute distance, since the fault may lie on either side of the stack pointer.
    // An address 8 bytes below it counts as an overflow; a null pointer, far away from it, stays
    // an access violation.
    const bool nearStack = sig == SIGSEGV && !sent && sp != 0
        && (dataAddress > sp ? dataAddress - sp : sp - dataAddress) < kStackOverflowReach;
    const char* name = crashName(sig, code, nearStack);

    g_faultModule[0] = '\0';
    // Looked up before any file is opened, because both the marker and the record's first line
    // name the module.
    FindModule find{pc, g_faultModule, sizeof g_faultModule};
    forEachModule(g_scratch, &findModuleFn, &find);

    const int fd = ::open(g_logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        // The log's end before writing is where this record starts; the marker carries it so that
        // the next start can find the record among older lines.
        const off_t offset = ::lseek(fd, 0, SEEK_END);

        // The marker first: the next start must learn of the crash even when
        // writing the record fails half-way.
        const int mfd = ::open(g_markerPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (mfd >= 0) {
            // One line: offset, signal, code, near-stack flag and module, as in "5120 11 1 0
            // /usr/lib/a.so". The module comes last because a path may contain spaces.
            // TakeLastRunCrash depends on this order.
            SafeOut m(mfd);
            m.dec(offset < 0 ? 0 : offset);
            m.put(' ');
            m.dec(sig);
            m.put(' ');
            m.dec(code);
            m.put(' ');
            m.dec(nearStack ? 1 : 0);
            m.put(' ');
            m.str(g_faultModule);
            m.put('\n');
            m.flush();
            ::close(mfd);
        }

        SafeOut out(fd);
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        putLinePrefix(out, now.tv_sec);
        out.str("GPF: ");
        if (*name != '\0') {
            out.str(name);
            out.put(' ');
        }
        if (g_faultModule[0] != '\0') {
            out.str("in ");
            out.str(g_faultModule);
            out.put(' ');
        }
        out.put('(');
        out.str(signalName(sig));
        out.str(" code ");
        out.dec(code);
        out.str(" at ");
        out.hex(pc);
        if (sent) {
            out.str(" sent by process ");
            out.dec(info ? info->si_pid : 0);
        } else {
            out.str(" address ");
            out.hex(dataAddress);
        }
        out.str(")\n");

        out.str("Backtrace:\n");
        // backtrace_symbols_fd writes straight to the descriptor, so the buffered text must go out
        // first or it would land after the frames.
        out.flush();
        void* frames[64];
        const int n = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, n, fd);

        out.str("Modules:\n");
        forEachModule(g_scratch, &writeModuleFn, &out);
        // Everything so far is put into the file before the program's own state is read, which may
        // itself fault.
        out.flush();

        writeProcedures(out);
        // The blank line marks the end of the record for TakeLastRunCrash.
        out.put('\n');
        out.flush();
        ::close(fd);
    }

    restoreDefault(sig);
    errno = savedErrno;
    // Delivered with the default action as soon as the handler returns (the
    // signal is blocked while it runs); a real fault would also recur.
    ::raise(sig);
}

// ---------------------------------------------------------------- helpers of the normal side

bool copyPath(char* target, std::size_t cap, const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    // An overlong path is refused, not cut, as a cut path would name another file. With a cap of
    // 4096, 4095 bytes still fit.
    if (bytes.isEmpty() || std::size_t(bytes.size()) >= cap)
        return false;
    std::memcpy(target, bytes.constData(), std::size_t(bytes.size()));
    target[bytes.size()] = '\0';
    return true;
}

void copyText(char* target, std::size_t cap, const QString& text)
{
    QByteArray bytes = text.toUtf8();
    if (std::size_t(bytes.size()) >= cap)
        bytes.truncate(qsizetype(cap) - 1);
    std::memcpy(target, bytes.constData(), std::size_t(bytes.size()));
    target[bytes.size()] = '\0';
}

QString programFilePath()
{
    // Qt knows the program's path only once an application object exists; before that the system's
    // link to the running program is used.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

// The names the crash-log lines begin with.
void prepareNames()
{
    // At most nine characters, and the cap of 10 also limits them to nine bytes with the closing
    // zero.
    copyText(g_program, 10, QFileInfo(programFilePath()).completeBaseName().left(9));
    QString host = QSysInfo::machineHostName();
    // A line break in the host name would split the log line.
    host.remove(QLatin1Char('\n'));
    copyText(g_host, sizeof g_host, host);
    g_utcOffset = QDateTime::currentDateTime().offsetFromUtc();
}

}  // namespace

// ---------------------------------------------------------------- QELErrorHandler

QString QELErrorHandler::dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

bool QELErrorHandler::InstallCrashHandler(const QString& folder)
{
    // Removing first matters: otherwise g_previous would take over crashHandler itself, and a
    // later removal would restore it instead of the original actions.
    if (g_installed)
        RemoveCrashHandler();
    const QString dir = folder.isEmpty() ? dataFolder() : folder;
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return false;
    const QString logPath = QDir(dir).filePath(QString::fromLatin1(LogFileName));
    const QString markerPath = QDir(dir).filePath(QString::fromLatin1(MarkerFileName));
    // Both paths must fit before any handler is set; on failure the answer is false and no signal
    // action has been changed by this installation.
    if (!copyPath(g_logPath, sizeof g_logPath, logPath) || !copyPath(g_markerPath, sizeof g_markerPath, markerPath))
        return false;
    g_logPathText = logPath;
    prepareNames();

    // backtrace() loads its unwinder on first use, which allocates: do that
    // now rather than inside the handler.
    void* warm[2];
    ::backtrace(warm, 2);
    g_bugState = &QELBug::state();

    // A stack of its own, so that a stack overflow can still be logged.
    if (!g_altStackSet) {
        // sigaltstack applies to the calling thread, so installation belongs on the thread whose
        // stack overflow is to be logged. Once set, the stack stays in place after a removal; a
        // failed attempt is repeated at the next installation.
        stack_t ss{};
        ss.ss_sp = g_altStack;
        ss.ss_size = sizeof g_altStack;
        ss.ss_flags = 0;
        g_altStackSet = ::sigaltstack(&ss, nullptr) == 0;
    }

    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = &crashHandler;
    // SA_SIGINFO supplies the code and fault address the record needs; SA_ONSTACK makes the
    // handler run on the stack set above.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    // The crash signals are blocked in the thread while its handler runs, which also holds back
    // the raise() at its end until the handler returns.
    for (int sig : kCrashSignals)
        sigaddset(&sa.sa_mask, sig);
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kCrashSignals[i], &sa, &g_previous[i]);
    g_inHandler = 0;
    g_installed = true;
    return true;
}

void QELErrorHandler::RemoveCrashHandler()
{
    // Without this check a second removal would write the old actions over handlers set by others
    // since. The log path is kept, so WriteGPFLog goes on working afterwards.
    if (!g_installed)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kCrashSignals[i], &g_previous[i], nullptr);
    g_installed = false;
}

bool QELErrorHandler::CrashHandlerInstalled()
{
    return g_installed;
}

QString QELErrorHandler::GPFLogPath()
{
    // Empty until the first successful installation.
    return g_logPathText;
}

void QELErrorHandler::setCrashLogSwitch(bool on)
{
    g_crashLogSwitch = on;
}

QString QELErrorHandler::logLinePrefix(const QDateTime& time)
{
    QString out = QString::fromUtf8(g_program) + QLatin1Char('[')
        + time.toString(QStringLiteral("dd.MM HH:mm:ss")) + QLatin1Char(']');
    if (g_host[0] != '\0')
        out += QLatin1Char('(') + QString::fromUtf8(g_host) + QStringLiteral(") ");
    else
        out += QLatin1Char(' ');
    return out;
}

void QELErrorHandler::WriteGPFLog(const QString& message, bool conditional)
{
    // Without an installed log path nothing is written. A conditional message also needs the
    // crash-log switch; an unconditional one ignores it.
    if (g_logPathText.isEmpty() || (conditional && !g_crashLogSwitch))
        return;
    // Opened anew for each message and always appended, so the file's end is the right start for a
    // crash record at any time.
    QFile f(g_logPathText);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    f.write((logLinePrefix(QDateTime::currentDateTime()) + message + QLatin1Char('\n')).toUtf8());
}

QString QELErrorHandler::ExceptionName(int signal, int code, bool nearStackPointer)
{
    return QString::fromLatin1(crashName(signal, code, nearStackPointer));
}

std::vector<ModuleEntry> QELErrorHandler::GetModuleList()
{
    std::vector<ModuleEntry> list;
    auto scratch = std::make_unique<MapsScratch>();
    forEachModule(*scratch, &listModuleFn, &list);
    return list;
}

QString QELErrorHandler::moduleOfAddress(quint64 address)
{
    // On the heap because of its size; the handler's static scratch is left alone, as a crash
    // could need it at this very moment.
    auto scratch = std::make_unique<MapsScratch>();
    char out[kPathMax];
    out[0] = '\0';
    FindModule find{uintptr_t(address), out, sizeof out};
    forEachModule(*scratch, &findModuleFn, &find);
    // Empty when no module with code holds the address.
    return QString::fromLocal8Bit(out);
}

QString QELErrorHandler::OSVersionText()
{
    return QSysInfo::prettyProductName() + QStringLiteral(" (build ") + QSysInfo::kernelVersion()
        + QLatin1Char(')');
}

QString QELErrorHandler::HWInfo()
{
    // The facts are read once; the labels follow the current language.
    struct Fact {
        RuntimeTextId label;
        const char* english;
        QString value;
    };
    static const std::vector<Fact> facts = [] {
        std::vector<Fact> f{
            {RuntimeTextId::SystemOperatingSystem, "Operating system", OSVersionText()},
            {RuntimeTextId::SystemKernel, "Kernel", QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion()},
            {RuntimeTextId::SystemArchitecture, "Architecture", QSysInfo::currentCpuArchitecture()},
        };
        // The display system is known only with a GUI application. As the facts are gathered at
        // the first call, one made before that object exists leaves this line out for the whole
        // run.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            f.push_back({RuntimeTextId::SystemDisplay, "Display system", QGuiApplication::platformName()});
        return f;
    }();
    QStringList lines;
    for (const Fact& f : facts)
        lines << UIStrings::textOr(int(f.label), QLatin1String(f.english)) + QStringLiteral(": ") + f.value;
    lines << QStringLiteral("Qt: ") + QString::fromLatin1(qVersion());
    return lines.join(QStringLiteral("\r\n"));
}

std::optional<CrashRecord> QELErrorHandler::TakeLastRunCrash(const QString& folder)
{
    const QString dir = folder.isEmpty() ? dataFolder() : folder;
    if (dir.isEmpty())
        return std::nullopt;
    QFile marker(QDir(dir).filePath(QString::fromLatin1(MarkerFileName)));
    if (!marker.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = marker.readLine(kPathMax + 64).trimmed();
    marker.close();
    // Removed as soon as it is read, so a crash is reported at one start only, even if the rest
    // below fails.
    marker.remove();

    CrashRecord record;
    const QList<QByteArray> fields = line.split(' ');
    qint64 offset = 0;
    bool overflow = false;
    // A marker cut short by the crash still yields a record, only with its default values and the
    // log text from offset 0.
    if (fields.size() >= 4) {
        offset = fields[0].toLongLong();
        record.signal = fields[1].toInt();
        record.code = fields[2].toInt();
        overflow = fields[3] == "1";
        // The path starts after the four fields and their four spaces: for "5120 11 1 0
        // /usr/lib/a.so" at 4 + 2 + 1 + 1 + 4 = 12. Cutting there instead of using the split
        // fields keeps spaces in the path.
        const qsizetype pathAt = fields[0].size() + fields[1].size() + fields[2].size() + fields[3].size() + 4;
        record.source = QString::fromLocal8Bit(line.mid(pathAt));
    }
    record.description = ExceptionName(record.signal, record.code, overflow);

    // The record runs from the offset to the first empty line, which ends it.
    constexpr qint64 kMaxRecord = 256 * 1024;
    QFile log(QDir(dir).filePath(QString::fromLatin1(LogFileName)));
    // The log may have been deleted or shortened since; an offset beyond its end leaves the text
    // empty but still returns the record.
    if (log.open(QIODevice::ReadOnly) && offset >= 0 && offset < log.size() && log.seek(offset)) {
        QByteArray bytes = log.read(kMaxRecord);
        const qsizetype end = bytes.indexOf("\n\n");
        // Keeps the closing blank line and drops messages logged later. Without one, as when the
        // handler was stopped half-way, what was read is kept up to the limit.
        if (end >= 0)
            bytes.truncate(end + 2);
        record.text = QString::fromUtf8(bytes);
    }
    return record;
}

}  // namespace qel
