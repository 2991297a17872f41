// Halation, bloom and their mixer at the state's defaults, 3840 × 2160 float RGBA, in place as the
// chain runs them, each timed against one memcpy of the frame spread over every core. The picture
// has ramps, highlights above both effects' thresholds and noise.
#include <benchmark/benchmark.h>
#include <tbb/parallel_for.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/ratio_reporter.h"
#include "gpu/texture.h"
#include "mtl/command.h"
#include "mtl/device.h"
#include "processing/passes/bloom.h"
#include "processing/passes/halation.h"
#include "processing/passes/halation_bloom_mixer.h"

namespace {

constexpr int kWidth = 3840, kHeight = 2160;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 4 * sizeof(float);

struct Session {
    tamsolen::mtl::Device* device = tamsolen::mtl::MTLCreateSystemDefaultDevice();
    tamsolen::mtl::Ref<tamsolen::mtl::CommandQueue> queue = tamsolen::mtl::adopt(device->newCommandQueue());
    std::vector<float> pixels;
    std::shared_ptr<tamsolen::TextureHolder> frame;
    tamsolen::State state;

    Session() : pixels(size_t(kWidth) * kHeight * 4) {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                float* p = &pixels[(size_t(y) * kWidth + x) * 4];
                const float u = float(x) / float(kWidth), v = float(y) / float(kHeight);
                // Lights above the thresholds every 97 texels.
                const float light = (x % 97 < 5 && y % 97 < 5) ? 3.0f : 0.0f;
                p[0] = 0.02f + 1.1f * u + light + noise(random);
                p[1] = 0.03f + 0.9f * v + light + noise(random);
                p[2] = 0.05f + 0.8f * (1.0f - u) * (0.3f + 0.7f * v) + light + noise(random);
                p[3] = 1.0f;
            }
        tamsolen::TextureDesc d;
        d.width = kWidth;
        d.height = kHeight;
        frame = d.make(queue.get(), pixels.data());
        state.halation.enabled = true;
        state.bloom.enabled = true;
    }
};

Session& session() {
    static Session s;
    return s;
}

template <class Pass>
void BM_Pass(benchmark::State& bench) {
    Session& s = session();
    // Waits for every dispatch, so that each iteration times the whole pass.
    Pass pass(s.queue.get(), s.state, nullptr, nullptr, true, KERNEL_LIBRARY);
    for (auto _ : bench) pass.process(s.frame, s.frame);
    bench.SetBytesProcessed(int64_t(bench.iterations()) * int64_t(kFrameBytes));
}
BENCHMARK_TEMPLATE(BM_Pass, tamsolen::HalationKernel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Pass, tamsolen::FilmBloomKernel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Pass, tamsolen::HalationBloomMixer)->Unit(benchmark::kMillisecond)->UseRealTime();

// One copy of the frame on every core, in slices of whole rows.
void BM_AllCoreMemcpy(benchmark::State& bench) {
    std::vector<std::byte> from(kFrameBytes, std::byte{1}), to(kFrameBytes, std::byte{2});
    const size_t row = size_t(kWidth) * 4 * sizeof(float);
    for (auto _ : bench) {
        tbb::parallel_for(tbb::blocked_range<size_t>(0, kHeight), [&](const tbb::blocked_range<size_t>& r) {
            std::memcpy(to.data() + r.begin() * row, from.data() + r.begin() * row, r.size() * row);
        });
        benchmark::ClobberMemory();
    }
    bench.SetBytesProcessed(int64_t(bench.iterations()) * int64_t(kFrameBytes));
}
BENCHMARK(BM_AllCoreMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    tamsolen::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto memcpy_time = reporter.times.find("BM_AllCoreMemcpy/real_time");
    if (memcpy_time != reporter.times.end() && memcpy_time->second > 0) {
        for (const auto& [name, time] : reporter.times)
            if (name != memcpy_time->first)
                std::printf("%s / all-core memcpy time ratio: %.2f\n", name.c_str(),
                            time / memcpy_time->second);
    }
    benchmark::Shutdown();
    return 0;
}
