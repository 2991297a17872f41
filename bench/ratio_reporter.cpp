/*
 * Runs a program's benchmarks, keeps one time per benchmark name and prints ratios between those
 * times. While the benchmarks run, the reporter strips the library's decorations from each name
 * and stores the time in a map; once they have finished, that map is read to print the ratios to
 * the baseline, then the figures. A name missing from the map makes a figure "not measured"
 * instead of an error. The copy and strip helpers split work over TBB's threads, and the baseline
 * benchmark uses both.
 */
#include "bench/ratio_reporter.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tamsolen::bench {

namespace {

// Large enough that a chunk's call costs nothing beside its bytes, small enough that every core
// gets several.
constexpr std::size_t kChunkBytes = std::size_t(1) << 20;

// The size check comes first because the subtraction would wrap on a shorter name. A name without
// the suffix comes back unchanged, so calls can be chained.
std::string without_suffix(std::string name, const std::string& suffix) {
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    return name;
}

}  // namespace

void parallel_memcpy(void* to, const void* from, std::size_t bytes) {
    auto* target = static_cast<std::byte*>(to);
    const auto* source = static_cast<const std::byte*>(from);
    // Rounded up so that a partial last chunk is copied too: a 3840 × 2160 float RGBA frame is
    // 132710400 bytes, hence 127 chunks, the last of 589824 bytes. Zero bytes give no chunks.
    const std::size_t chunks = (bytes + kChunkBytes - 1) / kChunkBytes;
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, chunks),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                          const std::size_t begin = r.begin() * kChunkBytes;
                          // Clipped because the last chunk may reach past the end of the buffers.
                          const std::size_t end = std::min(bytes, r.end() * kChunkBytes);
                          std::memcpy(target + begin, source + begin, end - begin);
                      });
}

void parallel_rows(int rows, const std::function<void(int, int)>& body) {
    // One strip per core: a strip's call may read rows beyond its own (a filter's borders), so the
    // fewer strips, the less is done twice.
    const int strips = std::max(1, std::min(rows, tbb::this_task_arena::max_concurrency()));
    tbb::parallel_for(0, strips, [&](int strip) {
        // Each strip ends where the next begins, so no row is missed or done twice: 10 rows in 4
        // strips give 0-2, 2-5, 5-7 and 7-10. The product is 64-bit because rows times strips
        // could overflow an int. With no rows, body still runs once, with (0, 0).
        body(int(int64_t(rows) * strip / strips), int(int64_t(rows) * (strip + 1) / strips));
    });
}

void memcpy_baseline(benchmark::State& state, std::size_t bytes) {
    // Both frames touched first, on every core, so that no page fault is timed.
    std::vector<std::byte> from(bytes), to(bytes);
    // Here a "row" is one chunk, so the strips' bounds are scaled back to bytes.
    parallel_rows(int((bytes + kChunkBytes - 1) / kChunkBytes), [&](int first, int end) {
        const std::size_t begin = std::size_t(first) * kChunkBytes;
        const std::size_t stop = std::min(bytes, std::size_t(end) * kChunkBytes);
        std::memset(from.data() + begin, 1, stop - begin);
        std::memset(to.data() + begin, 2, stop - begin);
    });
    for (auto _ : state) {
        parallel_memcpy(to.data(), from.data(), bytes);
        // Makes the compiler treat the copied bytes as read, so the copy can't be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const auto& run : runs) {
        std::string name = run.benchmark_name();
        if (run.run_type == Run::RT_Aggregate) {
            // With repetitions the median stands for the benchmark.
            if (run.aggregate_name != "median") continue;
            name = without_suffix(name, "_median");
        }
        // The time suffix goes before the iteration count:
        // "BM_Command/pfm/iterations:2/manual_time" ends up as "BM_Command/pfm".
        name = without_suffix(without_suffix(name, "/real_time"), "/manual_time");
        // A fixed count of iterations is not part of what a benchmark is called.
        if (const auto at = name.find("/iterations:"); at != std::string::npos) {
            const auto end = name.find('/', at + 1);
            name.erase(at, end == std::string::npos ? std::string::npos : end - at);
        }
        // The time is in the benchmark's own unit, so two benchmarks put in a ratio must be
        // registered with the same one. A later run of the same name replaces the earlier time.
        times[name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
}

std::optional<double> RatioReporter::time(const std::string& name) const {
    const auto it = times.find(name);
    // A zero time counts as not measured, which also keeps it from becoming a divisor.
    if (it == times.end() || it->second <= 0) return std::nullopt;
    return it->second;
}

void print_figure(const Figure& figure, std::optional<double> ratio) {
    if (!ratio) {
        std::printf("figure: %s: not measured\n", figure.label.c_str());
    } else if (figure.goal > 0) {
        const bool met = figure.at_most ? *ratio <= figure.goal : *ratio >= figure.goal;
        std::printf("figure: %s: %.2f (goal %s %.2f: %s)\n", figure.label.c_str(), *ratio,
                    figure.at_most ? "<=" : ">=", figure.goal, met ? "met" : "not met");
    } else {
        std::printf("figure: %s: %.2f\n", figure.label.c_str(), *ratio);
    }
}

void print_figure(const Figure& figure, const RatioReporter& reporter) {
    const auto a = reporter.time(figure.numerator);
    const auto b = reporter.time(figure.denominator);
    print_figure(figure, a && b ? std::optional<double>(*a / *b) : std::nullopt);
}

int run_with_ratios(int argc, char** argv, const std::string& baseline, const std::vector<Figure>& figures,
                    const std::function<void(const RatioReporter&)>& after) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // An empty or filtered-out baseline has no time, and this block of ratios is then left out.
    if (const auto copy = reporter.time(baseline)) {
        for (const auto& [name, time] : reporter.times)
            if (name != baseline) std::printf("%s / memcpy time ratio: %.2f\n", name.c_str(), time / *copy);
    }
    for (const auto& figure : figures) print_figure(figure, reporter);
    if (after) after(reporter);
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}

int run_with_ratio(int argc, char** argv, const char* slow, const char* fast, const char* label) {
    // The figure's goal stays 0, so its ratio is printed without a verdict.
    return run_with_ratios(argc, argv, fast, {{label, slow, fast}});
}

}  // namespace tamsolen::bench
