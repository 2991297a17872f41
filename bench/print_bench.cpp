// The shipped configuration at its defaults, 3840 × 2160 float RGBA through our host, and the three
// passes film breath drives, each timed against one memcpy of the frame. Before any timing, the
// render's peak memory beyond the host's own source and output images, in frame sizes.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "gpu/texture.h"
#include "host/host.h"
#include "mtl/command.h"
#include "mtl/device.h"
#include "processing/passes/color_head.h"
#include "processing/passes/film_print.h"
#include "processing/passes/film_saturation.h"

namespace {

constexpr int kWidth = 3840, kHeight = 2160;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 4 * sizeof(float);
constexpr int kMemoryRenders = 24;

// A picture with every level and hue, so that no pass meets only one colour.
void paint(float* p, int x, int y) {
    const float u = float(x) / float(kWidth), v = float(y) / float(kHeight);
    p[0] = 0.02f + 1.1f * u;
    p[1] = 0.03f + 0.9f * v;
    p[2] = 0.05f + 0.8f * (1.0f - u) * (0.3f + 0.7f * v);
    p[3] = 1.0f;
}

long peak_kilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct HostSession {
    tamsolen::host::Host host;
    std::unique_ptr<tamsolen::host::Instance> instance;
    tamsolen::host::Image source{OfxRectI{0, 0, kWidth, kHeight}};
    double time = 0;

    HostSession() {
        const auto home = std::filesystem::temp_directory_path() / "tamsolen-print-bench";
        std::filesystem::create_directories(home);
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        auto opened = host.open_bundle(PLUGIN_BUNDLE);
        if (!opened || host.plugin_count() != 1) {
            std::fprintf(stderr, "cannot open %s\n", PLUGIN_BUNDLE);
            std::exit(1);
        }
        auto& plugin = host.plugin(0);
        plugin.load();
        plugin.describe();
        plugin.describe_in_context();
        instance = plugin.create_instance();
        if (!instance) std::exit(1);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) paint(source.pixel(x, y), x, y);
        instance->set_clip_image("Source", &source);
    }
    void render() { instance->render(time++); }
};

HostSession& host_session() {
    static HostSession s;
    return s;
}

// The shipped defaults: film breath and gate weave on, precision "normal".
void BM_ShippedRender(benchmark::State& state) {
    HostSession& s = host_session();
    for (auto _ : state) s.render();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}
BENCHMARK(BM_ShippedRender)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same road with one switch off, to show what each part costs: the print, head and saturation
// (film breath) and the weave.
void BM_RenderWithout(benchmark::State& state, const char* param) {
    HostSession& s = host_session();
    s.instance->set_value(param, {0.0});
    for (auto _ : state) s.render();
    s.instance->set_value(param, {1.0});
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}
BENCHMARK_CAPTURE(BM_RenderWithout, film_breath, "filmBreathEnabled")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RenderWithout, gate_weave, "gateWeaveEnabled")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

struct PassSession {
    tamsolen::mtl::Device* device = tamsolen::mtl::MTLCreateSystemDefaultDevice();
    tamsolen::mtl::Ref<tamsolen::mtl::CommandQueue> queue = tamsolen::mtl::adopt(device->newCommandQueue());
    std::shared_ptr<tamsolen::TextureHolder> frame;
    tamsolen::State state;

    PassSession() {
        std::vector<float> pixels(size_t(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) paint(&pixels[(size_t(y) * kWidth + x) * 4], x, y);
        tamsolen::TextureDesc d;
        d.width = kWidth;
        d.height = kHeight;
        frame = d.make(queue.get(), pixels.data());
        // A breathing frame: every correction a little off neutral.
        state.film_breath.present = state.film_breath.enabled = true;
        state.print.exposure = 0.01f;
        state.print.tonal_contrast.value = 0.2f;
        state.print.color_head.yellow.value = 0.3f;
        state.print.color_head.magenta.value = -0.2f;
        state.print.color_head.cyan.value = 0.1f;
        state.print.saturation.value = 90;
    }
    // In place, as the chain runs them.
    void run(tamsolen::Kernel& pass) { pass.process(frame, frame); }
};

PassSession& pass_session() {
    static PassSession s;
    return s;
}

template <class Pass>
void BM_Pass(benchmark::State& state) {
    PassSession& s = pass_session();
    // Waits for every dispatch, so that each iteration times the whole pass.
    Pass pass(s.queue.get(), s.state, nullptr, nullptr, true, KERNEL_LIBRARY);
    for (auto _ : state) s.run(pass);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}
BENCHMARK_TEMPLATE(BM_Pass, tamsolen::FilmPrintKernel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Pass, tamsolen::ColorHeadKernel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Pass, tamsolen::FilmSaturationKernel)->Unit(benchmark::kMillisecond)->UseRealTime();

TAMSOLEN_MEMCPY_BASELINE(BM_FrameMemcpy, kFrameBytes);

// Measured before anything else grows the process: the source image is painted, the first render
// brings the output image (both the host's), and whatever the peak rises by beyond those two is
// the render's own.
void report_peak_memory() {
    HostSession& s = host_session();
    const long before = peak_kilobytes();
    for (int i = 0; i < kMemoryRenders; ++i) s.render();
    const double frames = double(peak_kilobytes() - before) * 1024.0 / double(kFrameBytes);
    std::printf(
        "render peak memory beyond the host's images over %d renders: %.2f frames "
        "(the host's output image, one more frame, not counted)\n",
        kMemoryRenders, frames - 1.0);
}

}  // namespace

int main(int argc, char** argv) {
    report_peak_memory();
    benchmark::Initialize(&argc, argv);
    tamsolen::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto memcpy_time = reporter.times.find("BM_FrameMemcpy/real_time");
    if (memcpy_time != reporter.times.end() && memcpy_time->second > 0) {
        for (const auto& [name, time] : reporter.times)
            if (name != memcpy_time->first)
                std::printf("%s / memcpy time ratio: %.2f\n", name.c_str(), time / memcpy_time->second);
    }
    benchmark::Shutdown();
    return 0;
}
