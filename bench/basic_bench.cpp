// The Basic engine against Lua 5.4 on the same small programs: a loop with
// arithmetic, string building, recursive calls, array fill and sort, member
// calls on a host object. Each program prints a checksum so that both sides
// are seen to do the same work. Times are CPU seconds of the run alone (both
// sides on one processor, so the CPU time is the run's own whatever else the
// machine does): the engine's compile step and Lua's start and compile are
// outside the timing (the Lua script times itself with os.clock). Seven
// rounds, Basic and Lua in random order in each; prints the medians, the
// ratio Basic / Lua and a measure line per program (measure.h; goal 2).
//
// First, the memory of arrays of records: ReDim of a million one-Long records
// against a million Variants, in bytes per element (heap in use by malloc's
// count and the growth of the resident memory) and the time of the ReDim.
//
//   qel_basic_bench [lua interpreter, default lua5.4] [--measures ...: ignored]
//   qel_basic_bench --records     the memory of arrays of records only
//   qel_basic_bench --profile N   runs program N (from 1) once in Basic only, for a profiler
#include "measure.h"

#include "components/basic/engine.h"
#include "components/basic/memorybudget.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <malloc.h>
#include <sched.h>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace qel;
using namespace qel::basic;

namespace {

// The host object of the member-call program.
class Accumulator : public Object {
public:
    double sum = 0;

protected:
    const MemberTable* memberTable() const override
    {
        static const MemberTable t(QStringLiteral("Accumulator"),
                                   {
                                       Member{QStringLiteral("Add"), nullptr, nullptr,
                                              [](Object& o, Args& a) {
                                                  static_cast<Accumulator&>(o).sum += a.at(0).toDouble();
                                                  return Variant();
                                              }},
                                       Member{QStringLiteral("Value"),
                                              [](Object& o, Args&) { return Variant(static_cast<Accumulator&>(o).sum); }},
                                   });
        return &t;
    }
};

struct Program {
    const char* name;
    const char* basic;
    const char* lua;
};

const Program kPrograms[] = {
    {"loop with arithmetic",
     "Sub Main\n"
     " Dim i, s\n"
     " s = 0\n"
     " For i = 1 To 3000000\n"
     "  s = s + i * 2 - (i Mod 7)\n"
     " Next\n"
     " Debug.Print s\n"
     "End Sub\n",
     "local s = 0\n"
     "for i = 1, 3000000 do\n"
     "  s = s + i * 2 - (i % 7)\n"
     "end\n"
     "result = string.format('%d', s)\n"},
    {"string building",
     "Sub Main\n"
     " Dim i, s\n"
     " s = \"\"\n"
     " For i = 1 To 300000\n"
     "  s = s & \"x\" & (i Mod 10)\n"
     " Next\n"
     " Debug.Print Len(s)\n"
     "End Sub\n",
     "local t = {}\n"
     "for i = 1, 300000 do\n"
     "  t[#t + 1] = 'x' .. (i % 10)\n"
     "end\n"
     "local s = table.concat(t)\n"
     "result = tostring(#s)\n"},
    {"recursive calls",
     "Function Fib(n)\n"
     " If n < 2 Then\n"
     "  Fib = n\n"
     " Else\n"
     "  Fib = Fib(n - 1) + Fib(n - 2)\n"
     " End If\n"
     "End Function\n"
     "Sub Main\n"
     " Debug.Print Fib(25)\n"
     "End Sub\n",
     "local function fib(n)\n"
     "  if n < 2 then return n else return fib(n - 1) + fib(n - 2) end\n"
     "end\n"
     "result = tostring(fib(25))\n"},
    {"array fill and sort",
     "Sub Main\n"
     " Dim a(), n, i, j, gap, t, seed\n"
     " n = 20000\n"
     " ReDim a(n - 1)\n"
     " seed = 12345\n"
     " For i = 0 To n - 1\n"
     "  seed = (seed * 1103 + 12345) Mod 65536\n"
     "  a(i) = seed\n"
     " Next\n"
     " gap = n \\ 2\n"
     " Do While gap > 0\n"
     "  For i = gap To n - 1\n"
     "   t = a(i)\n"
     "   j = i\n"
     "   Do While j >= gap\n"
     "    If a(j - gap) <= t Then Exit Do\n"
     "    a(j) = a(j - gap)\n"
     "    j = j - gap\n"
     "   Loop\n"
     "   a(j) = t\n"
     "  Next\n"
     "  gap = gap \\ 2\n"
     " Loop\n"
     " Debug.Print a(0) & \" \" & a(n \\ 2) & \" \" & a(n - 1)\n"
     "End Sub\n",
     "local a = {}\n"
     "local n = 20000\n"
     "local seed = 12345\n"
     "for i = 0, n - 1 do\n"
     "  seed = (seed * 1103 + 12345) % 65536\n"
     "  a[i] = seed\n"
     "end\n"
     "local gap = n // 2\n"
     "while gap > 0 do\n"
     "  for i = gap, n - 1 do\n"
     "    local t = a[i]\n"
     "    local j = i\n"
     "    while j >= gap do\n"
     "      if a[j - gap] <= t then break end\n"
     "      a[j] = a[j - gap]\n"
     "      j = j - gap\n"
     "    end\n"
     "    a[j] = t\n"
     "  end\n"
     "  gap = gap // 2\n"
     "end\n"
     "result = a[0] .. ' ' .. a[n // 2] .. ' ' .. a[n - 1]\n"},
    {"member calls on a host object",
     "Sub Main\n"
     " Dim i\n"
     " For i = 1 To 500000\n"
     "  Acc.Add i\n"
     " Next\n"
     " Debug.Print Acc.Value\n"
     "End Sub\n",
     "local Acc = { sum = 0 }\n"
     "function Acc:Add(x) self.sum = self.sum + x end\n"
     "function Acc:Value() return self.sum end\n"
     "for i = 1, 500000 do\n"
     "  Acc:Add(i)\n"
     "end\n"
     "result = string.format('%.0f', Acc:Value())\n"},
};

class PrintHost : public Host {
public:
    QString last;
    void debugPrint(const QString& text) override { last = text; }
};

double cpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

// One run of Main, compile excluded; -1 on an error.
double timeBasic(const Program& p, QString& checksum)
{
    PrintHost host;
    std::shared_ptr<Engine> engine = Engine::create();
    engine->setHost(&host);
    engine->addExtension(QStringLiteral("-Acc."), std::make_shared<Accumulator>());
    engine->setCode(QString::fromUtf8(p.basic));
    if (!engine->compile() || !engine->moduleInstance(QString())) {
        std::fprintf(stderr, "%s: %s\n", p.name, qPrintable(engine->errorMessage()));
        return -1;
    }
    const double t0 = cpuSeconds();
    const bool ok = engine->run();
    const double t = cpuSeconds() - t0;
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", p.name, qPrintable(engine->errorMessage()));
        return -1;
    }
    checksum = host.last.trimmed();
    return t;
}

// The Lua script of a program, timing itself.
bool writeLua(const Program& p, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write("local t0 = os.clock()\n");
    f.write(p.lua);
    f.write("io.write(string.format('%.6f %s\\n', os.clock() - t0, result))\n");
    return true;
}

// One run of the Lua script; -1 when it cannot run.
double timeLua(const QString& lua, const QString& path, QString& checksum)
{
    const QByteArray cmd = (QStringLiteral("'") + lua + QStringLiteral("' '") + path + QStringLiteral("' 2>/dev/null")).toLocal8Bit();
    FILE* pipe = popen(cmd.constData(), "r");
    if (!pipe)
        return -1;
    char line[256] = {0};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    const int rc = pclose(pipe);
    if (!got || rc != 0)
        return -1;
    const QString out = QString::fromUtf8(line).trimmed();
    const qsizetype blank = out.indexOf(u' ');
    checksum = out.mid(blank + 1);
    return out.left(blank).toDouble();
}

// Takes the heap in use and the resident memory at each Debug.Print: the
// first print is the baseline, the second is taken with the array alive.
class MemoryHost : public Host {
public:
    int64_t heap[2] = {0, 0};
    int64_t resident[2] = {0, 0};
    double cpu[2] = {0, 0};
    int prints = 0;
    void debugPrint(const QString&) override
    {
        if (prints < 2) {
            cpu[prints] = cpuSeconds();
            const struct mallinfo2 m = mallinfo2();
            heap[prints] = int64_t(m.uordblks + m.hblkhd);   // small blocks and mapped ones
            resident[prints] = MemoryBudget::processBytes();
        }
        ++prints;
    }
};

// Bytes per element of a million-element array declared as `declaration`.
void measureArray(const char* name, const char* declaration)
{
    constexpr int kElements = 1000000;
    MemoryHost host;
    std::shared_ptr<Engine> engine = Engine::create();
    engine->setHost(&host);
    engine->setCode(QStringLiteral("Type OneLong\n n As Long\nEnd Type\n"
                                   "Sub Main\n Debug.Print 0\n ReDim a(1 To %1) %2\n Debug.Print UBound(a)\nEnd Sub\n")
                        .arg(kElements)
                        .arg(QString::fromUtf8(declaration)));
    if (!engine->compile() || !engine->run() || host.prints != 2) {
        std::fprintf(stderr, "%s: %s\n", name, qPrintable(engine->errorMessage()));
        return;
    }
    std::printf("%-32s %10.1f ms %8.1f bytes per element in the heap, %8.1f resident\n", name,
                (host.cpu[1] - host.cpu[0]) * 1000, double(host.heap[1] - host.heap[0]) / kElements,
                double(host.resident[1] - host.resident[0]) / kElements);
}

void measureRecordArrays()
{
    // Variants first: memory a run frees stays resident and would hide the next one's growth.
    measureArray("ReDim a(1 To 1e6) (Variant)", "");
    measureArray("ReDim a(1 To 1e6) As OneLong", "As OneLong");
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--records") == 0) {
        measureRecordArrays();
        return 0;
    }
    if (argc > 2 && std::strcmp(argv[1], "--profile") == 0) {
        const int n = std::atoi(argv[2]);
        if (n < 1 || n > int(std::size(kPrograms)))
            return 2;
        QString sum;
        const double t = timeBasic(kPrograms[n - 1], sum);
        std::printf("%s: %.1f ms, %s\n", kPrograms[n - 1].name, t * 1000, qPrintable(sum));
        return 0;
    }
    // Options of the other benchmark programs (bench/run gives every program the same) are not an interpreter.
    const QString lua = argc > 1 && argv[1][0] != '-' ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("lua5.4");
    // Both sides on one processor (the Lua child inherits it): a shared machine's
    // load then weighs on both alike.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(std::max(0, sched_getcpu()), &one);
    sched_setaffinity(0, sizeof one, &one);
    measureRecordArrays();
    QTemporaryDir dir;
    std::printf("%-32s %10s %10s %8s  %s\n", "program", "Basic ms", "Lua ms", "ratio", "checksums");
    // Seven rounds each; in each round the two sides run in random order, so
    // that the load of a shared machine falls on both alike.
    constexpr int kRounds = 7;
    std::mt19937 order{std::random_device{}()};
    std::vector<std::tuple<qelbench::Measure, std::vector<double>, std::vector<double>>> results;
    for (const Program& p : kPrograms) {
        QString basicSum, luaSum;
        const QString path = dir.path() + QStringLiteral("/bench.lua");
        bool haveLua = dir.isValid() && writeLua(p, path);
        std::vector<double> basic, luaTimes;
        bool failed = false;
        for (int round = 0; round < kRounds && !failed; ++round) {
            const bool luaFirst = haveLua && (order() & 1u);
            for (int side = 0; side < 2 && !failed; ++side) {
                if ((side == 0) == luaFirst) {
                    if (!haveLua)
                        continue;
                    const double tl = timeLua(lua, path, luaSum);
                    if (tl < 0)
                        haveLua = false;
                    else
                        luaTimes.push_back(tl * 1000);
                } else {
                    const double tb = timeBasic(p, basicSum);
                    failed = tb < 0;
                    basic.push_back(tb * 1000);
                }
            }
        }
        if (failed)
            continue;
        const double b = qelbench::detail::median(basic);
        if (haveLua) {
            const double l = qelbench::detail::median(luaTimes);
            std::printf("%-32s %10.1f %10.1f %8.2f  %s / %s\n", p.name, b, l, b / l, qPrintable(basicSum),
                        qPrintable(luaSum));
            results.emplace_back(qelbench::Measure{std::string("Basic against Lua: ") + p.name, 2.0, "Basic", "Lua"},
                                 basic, luaTimes);
        } else {
            std::printf("%-32s %10.1f %10s %8s  %s (no Lua)\n", p.name, b, "-", "-", qPrintable(basicSum));
        }
    }
    std::printf("\n");
    for (const auto& [m, b, l] : results)
        qelbench::printMeasure(m, b, l);
    return 0;
}
