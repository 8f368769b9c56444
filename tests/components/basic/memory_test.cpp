// The memory budget of an engine: scripts that would take gigabytes end with
// error 7 "Out of memory" while the engine (and the program) go on; ordinary
// scripts under the same budget are not refused.
#include "basic_test_support.h"

#include "components/basic/memorybudget.h"

#include <gtest/gtest.h>

using namespace basictest;
using qel::basic::MemoryBudget;
using qel::basic::setArrayTooLargeText;

namespace {

// Small enough that no case below fits, large enough for ordinary work (and
// for what a sanitizer adds to each allocation).
constexpr int64_t kBudget = int64_t(256) << 20;

struct Runaway {
    const char* name;
    const char* source;   // each would take 0.8 to 2 GB without the budget
};

const Runaway kRunaways[] = {
    {"OneReDimOfMillionsOfRecords",
     "Type Item\r\n n As Long\r\nEnd Type\r\nSub Main\r\n Dim a() As Item\r\n ReDim a(9999999)\r\nEnd Sub\r\n"},
    {"RecordsHoldingArraysOfThemselvesGrownInALoop",
     "Type Node\r\n n As Long\r\n Kids() As Node\r\nEnd Type\r\nSub Main\r\n Dim m As Node, all() As Node, i\r\n"
     " For i = 0 To 60\r\n  ReDim m.Kids(99999)\r\n  ReDim Preserve all(i)\r\n  all(i) = m\r\n Next\r\nEnd Sub\r\n"},
    {"RecordsMadeOneByOne",
     "Type Item\r\n n As Long\r\n s As String\r\nEnd Type\r\nSub Main\r\n Dim a() As Item, i As Long\r\n"
     " ReDim a(0)\r\n For i = 1 To 6000000\r\n  If i Mod 100000 = 0 Then ReDim Preserve a(i)\r\n Next\r\nEnd Sub\r\n"},
    {"StringsKeptInALoop",
     "Sub Main\r\n Dim a(), i\r\n ReDim a(40000)\r\n For i = 0 To 40000\r\n  a(i) = Space(20000)\r\n Next\r\nEnd Sub\r\n"},
    {"StringsJoinedInALoop",
     "Sub Main\r\n Dim a(), i, s\r\n ReDim a(100)\r\n s = String(1000000, \"x\")\r\n For i = 0 To 100\r\n"
     "  a(i) = s & s & s & s\r\n Next\r\nEnd Sub\r\n"},
};

class MemoryRunaway : public ::testing::TestWithParam<Runaway> {};

TEST_P(MemoryRunaway, EndsWithOutOfMemoryAndTheEngineGoesOn)
{
    std::shared_ptr<Engine> engine = Engine::create();
    engine->setMemoryLimit(kBudget);
    const Outcome o = runMain(QString::fromUtf8(GetParam().source), nullptr, engine.get());
    EXPECT_EQ(o.error, 7) << o;
    EXPECT_EQ(o.text, QStringLiteral("Out of memory"));
    // The same engine runs the next script.
    const Outcome next = runMain(
        QStringLiteral("Sub Main\r\n Dim a(): ReDim a(1000)\r\n a(1000) = \"ok\"\r\n Debug.Print a(1000)\r\nEnd Sub\r\n"),
        nullptr, engine.get());
    EXPECT_EQ(next.error, 0) << next;
    EXPECT_EQ(next.output, QStringLiteral("ok"));
}

INSTANTIATE_TEST_SUITE_P(Scripts, MemoryRunaway, ::testing::ValuesIn(kRunaways),
                         [](const ::testing::TestParamInfo<Runaway>& info) { return std::string(info.param.name); });

// An array larger than scripts may make fails with error 7, saying so rather
// than "Out of memory", whatever the memory (64 MB here, or no limit); the
// program's text replaces the English one. The engine goes on.
TEST(MemoryBudget, AnArrayBeyondTheEnginesSizeSaysSo)
{
    const struct {
        const char* what;
        const char* statement;
    } cases[] = {{"one dimension", "ReDim a(10000000)"}, {"two dimensions", "ReDim a(9999, 1000)"},
                 {"grown", "ReDim a(10): ReDim Preserve a(10000000)"}};
    for (const int64_t limit : {int64_t(64) << 20, int64_t(0)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " limit " + std::to_string(limit));
            std::shared_ptr<Engine> engine = Engine::create();
            engine->setMemoryLimit(limit);
            const QString source = QStringLiteral("Sub Main\r\n Dim a()\r\n ") + QLatin1String(c.statement)
                                   + QStringLiteral("\r\nEnd Sub\r\n");
            const Outcome o = runMain(source, nullptr, engine.get());
            EXPECT_EQ(o.error, 7) << o;
            EXPECT_EQ(o.text, QStringLiteral("The array is larger than scripts may make (at most 10000000 elements)."));
            setArrayTooLargeText([](const QString& most) -> QString { return QStringLiteral("Massiiv > ") + most; });
            EXPECT_EQ(runMain(source, nullptr, engine.get()).text, QStringLiteral("Massiiv > 10000000"));
            setArrayTooLargeText({});
        }
    }
}

TEST(MemoryBudget, OrdinaryWorkFitsAndNoLimitMeansNone)
{
    const QString work = QStringLiteral(
        "Type Item\r\n n As Long\r\n s As String\r\nEnd Type\r\nSub Main\r\n Dim a() As Item, v(), i As Long, s\r\n"
        " ReDim a(99999)\r\n ReDim v(99999)\r\n For i = 0 To 99999\r\n  a(i).n = i\r\n  v(i) = CStr(i)\r\n  s = s & \"x\"\r\n Next\r\n"
        " Debug.Print a(99999).n; v(5); Len(s)\r\nEnd Sub\r\n");
    for (const int64_t limit : {kBudget, int64_t(0)}) {
        std::shared_ptr<Engine> engine = Engine::create();
        engine->setMemoryLimit(limit);
        EXPECT_EQ(engine->memoryLimit(), limit);
        const Outcome o = runMain(work, nullptr, engine.get());
        EXPECT_EQ(o.error, 0) << o << " limit " << limit;
        EXPECT_EQ(o.output, QStringLiteral(" 99999 5 100000 "));
    }
}

TEST(MemoryBudget, DefaultIsAQuarterOfTheMachineAtMostFourGigabytes)
{
    const int64_t machine = MemoryBudget::machineDefault();
    EXPECT_GT(machine, 0);
    EXPECT_LE(machine, int64_t(4) << 30);
    EXPECT_EQ(Engine::create()->memoryLimit(), machine);
    // The program's setting changes what new engines take.
    Engine::setDefaultMemoryLimit(kBudget);
    EXPECT_EQ(Engine::create()->memoryLimit(), kBudget);
    MemoryBudget::setDefaultLimit(machine);
    EXPECT_EQ(Engine::create()->memoryLimit(), machine);
}

}  // namespace
