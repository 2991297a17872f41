// A render through our host and the plug-in of a UHD float frame with every page switched off: the
// render action alone and the whole render through the host, each against one all-core memcpy of
// the frame; then the peak memory of successive renders, which must not grow.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "host/host.h"

namespace {

constexpr int kWidth = 3840, kHeight = 2160;
constexpr size_t kBytes = size_t(kWidth) * kHeight * 4 * sizeof(float);
constexpr int kMemoryRenders = 100;
const std::string kSwitchSuffix = "Enabled";

struct Session {
    tamsolen::host::Host host;
    std::unique_ptr<tamsolen::host::Instance> instance;
    tamsolen::host::Image source{OfxRectI{0, 0, kWidth, kHeight}};

    Session() {
        // The plug-in's data folder stays out of the user's home.
        const auto home = std::filesystem::temp_directory_path() / "tamsolen-render-bench";
        std::filesystem::create_directories(home);
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        if (auto opened = host.open_bundle(PLUGIN_BUNDLE); !opened || host.plugin_count() != 1) {
            std::fprintf(stderr, "cannot open %s\n", PLUGIN_BUNDLE);
            std::exit(1);
        }
        auto& plugin = host.plugin(0);
        plugin.load();
        plugin.describe();
        plugin.describe_in_context();
        instance = plugin.create_instance();
        if (!instance) std::exit(1);
        source.fill(0.25f, 0.5f, 0.75f, 1.0f);
        instance->set_clip_image("Source", &source);
        instance->set_text("precisionComputation", "normal");
        // Every page off: each page's switch is a boolean named after the page, ending in "Enabled".
        for (const auto& param : plugin.params()) {
            const std::string& name = param.name;
            if (param.type == kOfxParamTypeBoolean && name.size() > kSwitchSuffix.size() &&
                name.compare(name.size() - kSwitchSuffix.size(), kSwitchSuffix.size(), kSwitchSuffix) == 0)
                instance->set_value(name, {0.0});
        }
    }
};

Session& session() {
    static Session s;
    return s;
}

long peak_kilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The plug-in's own time: the upload, the copy and the download of a frame.
void BM_RenderAction(benchmark::State& state) {
    Session& s = session();
    double time = 0;
    s.instance->render(time++);
    for (auto _ : state) {
        s.instance->render(time++);
        state.SetIterationTime(s.instance->render_seconds());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_RenderAction)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_Render(benchmark::State& state) {
    Session& s = session();
    double time = 0;
    s.instance->render(time++);
    for (auto _ : state) s.instance->render(time++);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_Render)->Unit(benchmark::kMillisecond)->UseRealTime();

TAMSOLEN_MEMCPY_BASELINE(BM_Memcpy, kBytes);

// The peak after the first render and after each tenth; a render that leaks a frame shows at once.
void report_peak_memory() {
    Session& s = session();
    s.instance->render(0);
    const long first = peak_kilobytes();
    long last = first;
    std::printf("peak memory of %d renders (MiB):", kMemoryRenders);
    for (int i = 1; i <= kMemoryRenders; ++i) {
        s.instance->render(double(i));
        if (i % 10 == 0) {
            last = peak_kilobytes();
            std::printf(" %.0f", double(last) / 1024.0);
        }
    }
    std::printf("\npeak growth over %d renders: %.1f MiB (one frame is %.1f MiB)\n", kMemoryRenders,
                double(last - first) / 1024.0, double(kBytes) / (1024.0 * 1024.0));
}

}  // namespace

int main(int argc, char** argv) {
    const int status = tamsolen::bench::run_with_ratios(
        argc, argv, "BM_Memcpy",
        {{"render through our host / render action, every page off", "BM_Render", "BM_RenderAction"}});
    report_peak_memory();
    return status;
}
