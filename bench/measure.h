// Measures: ratios the project is held to, each the time of the project's
// side of some work over the time of the same work done plainly (or over a
// fixed time, such as one frame of the screen). Every benchmark program
// registers its sides with `timed` (wall time: a statement that waits on a
// database server costs the user its whole duration), names its measures
// with `addMeasure` and runs through `runMeasures`, which by default repeats
// every benchmark 5 times with the repetitions of all benchmarks interleaved
// at random, and prints after Google Benchmark's own report one line per
// measure:
//
//   measure<TAB>name<TAB>goal<TAB>median ratio<TAB>lowest<TAB>highest<TAB>project ms<TAB>plain ms<TAB>repetitions
//
// ("-" for the figures when a side has no time: it failed or was not run).
// The ratio is the median of the project's repetitions over the median of
// the plain side's; lowest and highest are the spread of the ratios of the
// repetitions taken in pairs (the k-th of each side). `--measures` runs only
// the benchmarks that measures name. bench/run collects these lines from
// every program into one table.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace qelbench {

struct Measure {
    std::string name;            // as the table shows it
    double goal = 0;             // the ratio must stay at or below it
    std::string project;         // the benchmark of the project's side
    std::string plain;           // the benchmark of the plain side; empty: plainMs
    double projectPer = 1;       // each side's time is divided by its count (rows, calls)
    double plainPer = 1;
    double plainMs = 0;          // a fixed time instead of a plain side
};

inline std::vector<Measure>& measures()
{
    static std::vector<Measure> all;
    return all;
}

inline void addMeasure(Measure m)
{
    measures().push_back(std::move(m));
}

// One frame of a 60 Hz screen, in milliseconds: the longest a step that the
// user waits on may take without being seen.
constexpr double kFrameMs = 1000.0 / 60.0;

// A benchmark timed by the wall clock and reported in milliseconds.
template <class Fn, class... Args>
benchmark::internal::Benchmark* timed(const std::string& name, Fn&& fn, Args&&... args)
{
    return benchmark::RegisterBenchmark(name.c_str(), std::forward<Fn>(fn), std::forward<Args>(args)...)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

// A benchmark that times itself (state.SetIterationTime), in milliseconds.
template <class Fn, class... Args>
benchmark::internal::Benchmark* manuallyTimed(const std::string& name, Fn&& fn, Args&&... args)
{
    return benchmark::RegisterBenchmark(name.c_str(), std::forward<Fn>(fn), std::forward<Args>(args)...)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

namespace detail {

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The name a benchmark was registered under, with its arguments.
inline std::string registeredName(const benchmark::BenchmarkReporter::Run& r)
{
    return r.run_name.args.empty() ? r.run_name.function_name : r.run_name.function_name + "/" + r.run_name.args;
}

inline std::string regexQuoted(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (std::strchr("\\^$.|?*+()[]{}", c))
            out += '\\';
        out += c;
    }
    return out;
}

// Google Benchmark's console report, keeping the time of each repetition.
class Reporter : public benchmark::ConsoleReporter {
public:
    // In colour on a terminal only (a custom reporter is not told the flag).
    Reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    std::map<std::string, std::vector<double>> times;   // ms per iteration, in the order run

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.iterations > 0)
                times[registeredName(r)].push_back(r.real_accumulated_time * 1000.0 / double(r.iterations));
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace detail

// Prints the line of one measure from the times of the repetitions of each
// side (ms). When a side has none (it failed, or was left out) the line has
// "-" for the figures, so that a measure never drops out of the table
// unseen.
inline void printMeasure(const Measure& m, const std::vector<double>& project, const std::vector<double>& plain)
{
    const bool fixed = m.plain.empty();
    if (project.empty() || (!fixed && plain.empty())) {
        std::printf("measure\t%s\t%.3g\t-\t-\t-\t-\t-\t0\n", m.name.c_str(), m.goal);
        std::fflush(stdout);
        return;
    }
    const double p = detail::median(project) / m.projectPer;
    const double b = fixed ? m.plainMs : detail::median(plain) / m.plainPer;
    double lo = 1e300, hi = 0;
    const std::size_t pairs = fixed ? project.size() : std::min(project.size(), plain.size());
    for (std::size_t k = 0; k < pairs; ++k) {
        const double r = (project[k] / m.projectPer) / (fixed ? m.plainMs : plain[k] / m.plainPer);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    std::printf("measure\t%s\t%.3g\t%.3f\t%.3f\t%.3f\t%.4g\t%.4g\t%zu\n", m.name.c_str(), m.goal, p / b, lo, hi,
                p, b, pairs);
    std::fflush(stdout);
}

// Runs the benchmarks (Google Benchmark's flags apply; 5 repetitions
// interleaved at random unless told otherwise) and prints the measures.
inline int runMeasures(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    bool onlyMeasures = false, repetitions = false, interleaving = false, filter = false;
    for (auto it = args.begin() + 1; it != args.end();) {
        const std::string a = *it;
        if (a == "--measures") {
            onlyMeasures = true;
            it = args.erase(it);
            continue;
        }
        repetitions = repetitions || a.rfind("--benchmark_repetitions", 0) == 0;
        interleaving = interleaving || a.rfind("--benchmark_enable_random_interleaving", 0) == 0;
        filter = filter || a.rfind("--benchmark_filter", 0) == 0;
        ++it;
    }
    static std::string repetitionsFlag = "--benchmark_repetitions=5";
    static std::string interleavingFlag = "--benchmark_enable_random_interleaving=true";
    static std::string filterFlag;
    if (!repetitions)
        args.push_back(repetitionsFlag.data());
    if (!interleaving)
        args.push_back(interleavingFlag.data());
    if (onlyMeasures && !filter) {
        std::string names;
        for (const Measure& m : measures())
            for (const std::string* side : {&m.project, &m.plain})
                if (!side->empty()) {
                    if (!names.empty())
                        names += '|';
                    names += detail::regexQuoted(*side);
                }
        filterFlag = "--benchmark_filter=^(";
        filterFlag += names.empty() ? std::string("-") : names;
        filterFlag += ")(/|$)";
        args.push_back(filterFlag.data());
    }
    int n = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data()))
        return 1;
    detail::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");
    for (const Measure& m : measures()) {
        static const std::vector<double> none;
        auto side = [&](const std::string& name) -> const std::vector<double>& {
            auto it = reporter.times.find(name);
            return it == reporter.times.end() ? none : it->second;
        };
        printMeasure(m, side(m.project), side(m.plain));
    }
    return 0;
}

}  // namespace qelbench
