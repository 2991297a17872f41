#pragma once

// Runs the benchmarks and prints how much longer one took than another, per iteration.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace tamsolen::bench {

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

// The main of a benchmark program that ends with "<label>: <ratio>" of two benchmarks' real times.
inline int run_with_ratio(int argc, char** argv, const char* slow, const char* fast, const char* label) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto a = reporter.times.find(std::string(slow) + "/real_time");
    const auto b = reporter.times.find(std::string(fast) + "/real_time");
    if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0)
        std::printf("%s: %.2f\n", label, a->second / b->second);
    benchmark::Shutdown();
    return 0;
}

// The baseline every road is timed against: one memcpy of `bytes` bytes per iteration.
inline void memcpy_baseline(benchmark::State& state, std::size_t bytes) {
    std::vector<std::byte> from(bytes, std::byte{1}), to(bytes, std::byte{2});
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

}  // namespace tamsolen::bench

// Registers the memcpy baseline under `name` for a frame of `bytes` bytes.
#define TAMSOLEN_MEMCPY_BASELINE(name, bytes)           \
    void name(benchmark::State& state) {                \
        tamsolen::bench::memcpy_baseline(state, bytes); \
    }                                                   \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()
