// Building the demo database (an SQLite file with the setup and demo
// templates, its users' hashes at the real cost): what a user waits for on
// the client's first start.
#include "shared/templatebuild.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace {

void BM_BuildDemoDatabase(benchmark::State& state)
{
    QTemporaryDir dir;
    int n = 0;
    for (auto _ : state) {
        const QString file = dir.filePath(QStringLiteral("demo%1.sqlite").arg(++n));
        qel::createDemoDatabase(file, 1);
        state.PauseTiming();
        QFile::remove(file);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildDemoDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
