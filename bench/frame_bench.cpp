// Cost of one procedure frame (enter, run, exit bookkeeping, leave) against a
// plain function call doing the same work. Every procedure of the programs
// pays it, so the ratio is what matters.
#include "shared/qelbug.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>

namespace {

__attribute__((noinline)) int plainWork(int x)
{
    benchmark::DoNotOptimize(x);
    return x + 1;
}

qel::QELBug& owner()
{
    static qel::QELBug bug;
    static bool registered = false;
    if (!registered) {
        bug.Register(QStringLiteral("BenchOwner"));
        registered = true;
    }
    return bug;
}

__attribute__((noinline)) int framedWork(int x)
{
    static const QString source = QStringLiteral("BenchOwner.framedWork");
    qel::Proc p(owner(), source);
    return p.run(0, [&] {
        benchmark::DoNotOptimize(x);
        return x + 1;
    });
}

__attribute__((noinline)) int framedWorkWithStep(int x)
{
    static const QString source = QStringLiteral("BenchOwner.framedWorkWithStep");
    qel::Proc p(owner(), source);
    p.setErrorAction(qel::action::GoOn);
    return p.run(0, [&] {
        int r = 0;
        p.step([&] {
            benchmark::DoNotOptimize(x);
            r = x + 1;
        });
        return r;
    });
}

__attribute__((noinline)) int moduleFramedWork(int x)
{
    static const QString source = QStringLiteral("BenchModule.moduleFramedWork");
    qel::Proc p(qel::Proc::Module, source);
    return p.run(0, [&] {
        benchmark::DoNotOptimize(x);
        return x + 1;
    });
}

// The frames run one level below a top-level frame, as nearly all of them do.
template <int (*Fn)(int)>
void runNested(benchmark::State& state)
{
    static const QString top = QStringLiteral("BenchOwner.top");
    qel::Proc outer(owner(), top);
    int x = 0;
    for (auto _ : state)
        x = Fn(x);
    benchmark::DoNotOptimize(x);
}

void BM_PlainCall(benchmark::State& state) { runNested<plainWork>(state); }
void BM_ObjectFrame(benchmark::State& state) { runNested<framedWork>(state); }
void BM_ObjectFrameWithStep(benchmark::State& state) { runNested<framedWorkWithStep>(state); }
void BM_ModuleFrame(benchmark::State& state) { runNested<moduleFramedWork>(state); }

BENCHMARK(BM_PlainCall);
BENCHMARK(BM_ObjectFrame);
BENCHMARK(BM_ObjectFrameWithStep);
BENCHMARK(BM_ModuleFrame);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
