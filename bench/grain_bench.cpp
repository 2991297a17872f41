// The grain passes at their defaults, in place as the chain runs them, on float frames of 1080p and
// UHD, timed against a memcpy of the same frame spread over every core. The analogue grain
// generates its grain on the film canvas (5511 × 3100 texels at the default canvas) whatever the
// frame, so its cost falls less than the frame's from UHD to 1080p.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "gpu/texture.h"
#include "mtl/command.h"
#include "mtl/device.h"
#include "processing/passes/film_grain.h"
#include "processing/passes/scan_grain.h"

namespace {

struct Size {
    int width, height;
};
constexpr Size kHd{1920, 1080}, kUhd{3840, 2160};

size_t frame_bytes(Size s) {
    return size_t(s.width) * size_t(s.height) * 4 * sizeof(float);
}

// A picture with every level and some noise, so that no zone meets only one tone.
std::vector<float> picture(Size s) {
    std::vector<float> v(size_t(s.width) * size_t(s.height) * 4);
    unsigned n = 12345;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            float* p = &v[(size_t(y) * size_t(s.width) + size_t(x)) * 4];
            n = n * 1664525u + 1013904223u;
            const float noise = float(n >> 8) * (0.02f / 16777216.0f);
            const float u = float(x) / float(s.width), w = float(y) / float(s.height);
            p[0] = 0.01f + 1.1f * u + noise;
            p[1] = 0.02f + 0.9f * w + noise;
            p[2] = 0.05f + 0.8f * (1.0f - u) * (0.3f + 0.7f * w);
            p[3] = 1.0f;
        }
    return v;
}

struct Session {
    tamsolen::mtl::Device* device = tamsolen::mtl::MTLCreateSystemDefaultDevice();
    tamsolen::mtl::Ref<tamsolen::mtl::CommandQueue> queue = tamsolen::mtl::adopt(device->newCommandQueue());
    std::map<int, std::shared_ptr<tamsolen::TextureHolder>> frames;

    std::shared_ptr<tamsolen::TextureHolder> frame(Size s) {
        auto& f = frames[s.width];
        if (!f) {
            tamsolen::TextureDesc d;
            d.width = size_t(s.width);
            d.height = size_t(s.height);
            const std::vector<float> pixels = picture(s);
            f = d.make(queue.get(), pixels.data());
        }
        return f;
    }
};

Session& session() {
    static Session s;
    return s;
}

// The whole pass in place; each iteration waits for every dispatch.
template <class Pass>
void run_pass(benchmark::State& state, Size size) {
    Session& s = session();
    const auto frame = s.frame(size);
    Pass pass(s.queue.get(), tamsolen::State{}, nullptr, nullptr, true, KERNEL_LIBRARY);
    for (auto _ : state) pass.process(frame, frame);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame_bytes(size)));
}
void BM_AnalogueGrain(benchmark::State& state, Size size) {
    run_pass<tamsolen::FilmGrainKernel>(state, size);
}
void BM_DigitalGrain(benchmark::State& state, Size size) {
    run_pass<tamsolen::ScanGrainKernel>(state, size);
}
BENCHMARK_CAPTURE(BM_AnalogueGrain, 1080p, kHd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_AnalogueGrain, uhd, kUhd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DigitalGrain, 1080p, kHd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DigitalGrain, uhd, kUhd)->Unit(benchmark::kMillisecond)->UseRealTime();

// The generator alone on the default canvas's grain texture (the same for both frame sizes).
void BM_Generator(benchmark::State& state) {
    Session& s = session();
    const auto frame = s.frame(kHd);
    tamsolen::FilmGrainKernel pass(s.queue.get(), tamsolen::State{}, frame, frame, true, KERNEL_LIBRARY);
    const auto grain = pass.make_grain_texture();
    tamsolen::FilmGrainGenerator generator(s.queue.get(), pass.get_options(), frame, grain, true,
                                           KERNEL_LIBRARY);
    for (auto _ : state) generator.process();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(grain->get_length()));
}
BENCHMARK(BM_Generator)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: the frame copied on every core.
TAMSOLEN_MEMCPY_BASELINE(BM_Memcpy1080p, frame_bytes(kHd));
TAMSOLEN_MEMCPY_BASELINE(BM_MemcpyUhd, frame_bytes(kUhd));

}  // namespace

int main(int argc, char** argv) {
    // Each road against the all-core memcpy of its own frame; the generator against the 1080p one.
    using tamsolen::bench::Figure;
    return tamsolen::bench::run_with_ratios(
        argc, argv, "BM_Memcpy1080p",
        {
            Figure{"analogue grain 1080p / all-core memcpy", "BM_AnalogueGrain/1080p", "BM_Memcpy1080p"},
            Figure{"analogue grain UHD / all-core memcpy", "BM_AnalogueGrain/uhd", "BM_MemcpyUhd"},
            Figure{"digital grain 1080p / all-core memcpy", "BM_DigitalGrain/1080p", "BM_Memcpy1080p"},
            Figure{"digital grain UHD / all-core memcpy", "BM_DigitalGrain/uhd", "BM_MemcpyUhd"},
            Figure{"grain generator (5511 x 3100 canvas) / all-core memcpy of 1080p", "BM_Generator",
                   "BM_Memcpy1080p"},
        });
}
