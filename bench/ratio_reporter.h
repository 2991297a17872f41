#pragma once

// What every benchmark program shares: the yardstick and the report.
//
// The yardstick is one memcpy of the frame on every core (`parallel_memcpy`), measured in the same
// run as what it measures, so that a ratio says how far a road lies from memory speed on this
// machine as it is loaded now. A benchmark program registers it with TAMSOLEN_MEMCPY_BASELINE and
// ends with run_with_ratios(), which prints every benchmark's time over the baseline's and then the
// program's own figures: ratios of two benchmarks, each with the goal it is held to.
//
//     TAMSOLEN_MEMCPY_BASELINE(BM_Memcpy, kFrameBytes);
//     int main(int argc, char** argv) {
//         return tamsolen::bench::run_with_ratios(argc, argv, "BM_Memcpy",
//             {{"halation / memcpy", "BM_Halation", "BM_Memcpy", 4.0}});
//     }
//
// Benchmark names are google-benchmark's own, without "/iterations:N" and the "/real_time" or
// "/manual_time" suffix.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tamsolen::bench {

// Copies `bytes` in chunks spread over every core.
void parallel_memcpy(void* to, const void* from, std::size_t bytes);
// Runs body(first_row, end_row) over one strip of [0, rows) per core, in parallel: a one-thread
// library call (OpenCV on one image) becomes an all-core baseline when each strip is a call of its own.
void parallel_rows(int rows, const std::function<void(int, int)>& body);

// The baseline every road is timed against: an all-core memcpy of `bytes` bytes per iteration.
void memcpy_baseline(benchmark::State& state, std::size_t bytes);

// Records each benchmark's time per iteration (real or manual), by name.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // The time of a benchmark by its name; nothing when it did not run.
    std::optional<double> time(const std::string& name) const;
    std::map<std::string, double> times;
};

// One figure a program prints: numerator's time over denominator's, with the goal it is held to
// (printed beside it; nothing fails). A goal of 0 prints the ratio alone.
struct Figure {
    std::string label;
    std::string numerator;
    std::string denominator;
    double goal = 0;
    // "at most" (the figure must not exceed the goal) or "at least".
    bool at_most = true;
};

// Prints "figure: <label>: <ratio> (goal <= <goal>)", or "... not measured" when a side is missing.
void print_figure(const Figure& figure, std::optional<double> ratio);
void print_figure(const Figure& figure, const RatioReporter& reporter);

// The main of a benchmark program: runs the benchmarks, prints "<name> / memcpy time ratio: <r>" for
// each against `baseline`, then each figure. `after` runs last, with the times, for figures a
// program computes itself.
int run_with_ratios(int argc, char** argv, const std::string& baseline,
                    const std::vector<Figure>& figures = {},
                    const std::function<void(const RatioReporter&)>& after = {});

// The older form: one ratio of two benchmarks, "<label>: <ratio>", after the ratios to "BM_Memcpy".
int run_with_ratio(int argc, char** argv, const char* slow, const char* fast, const char* label);

}  // namespace tamsolen::bench

// Registers the all-core memcpy baseline under `name` for a frame of `bytes` bytes.
#define TAMSOLEN_MEMCPY_BASELINE(name, bytes)           \
    void name(benchmark::State& state) {                \
        tamsolen::bench::memcpy_baseline(state, bytes); \
    }                                                   \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()
