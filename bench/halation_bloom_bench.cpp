// Halation, bloom and their mixer at the state's defaults, 3840 × 2160 float RGBA, in place as the
// chain runs them, on a smooth picture and on noise, each with small lights above both effects'
// thresholds, timed against the all-core memcpy of the frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/pictures.h"
#include "bench/ratio_reporter.h"
#include "gpu/texture.h"
#include "mtl/command.h"
#include "mtl/device.h"
#include "processing/passes/bloom.h"
#include "processing/passes/halation.h"
#include "processing/passes/halation_bloom_mixer.h"

namespace {

using tamsolen::bench::Picture;

constexpr int kWidth = 3840, kHeight = 2160;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 4 * sizeof(float);

struct Session {
    tamsolen::mtl::Device* device = tamsolen::mtl::MTLCreateSystemDefaultDevice();
    tamsolen::mtl::Ref<tamsolen::mtl::CommandQueue> queue = tamsolen::mtl::adopt(device->newCommandQueue());
    tamsolen::State state;

    Session() {
        state.halation.enabled = true;
        state.bloom.enabled = true;
    }
    // The picture with a light of 3 every 97 texels each way.
    std::shared_ptr<tamsolen::TextureHolder> frame(Picture picture) const {
        std::vector<float> pixels = tamsolen::bench::paint(picture, kWidth, kHeight);
        for (int y = 0; y < kHeight; y += 97)
            for (int x = 0; x < kWidth; x += 97)
                for (int k = 0; k < 3; ++k) pixels[(size_t(y) * kWidth + x) * 4 + k] = 3.0f;
        tamsolen::TextureDesc d;
        d.width = kWidth;
        d.height = kHeight;
        return d.make(queue.get(), pixels.data());
    }
};

Session& session() {
    static Session s;
    return s;
}

template <class Pass>
void BM_Pass(benchmark::State& bench, Picture picture) {
    Session& s = session();
    const auto frame = s.frame(picture);
    // Waits for every dispatch, so that each iteration times the whole pass.
    Pass pass(s.queue.get(), s.state, nullptr, nullptr, true, KERNEL_LIBRARY);
    for (auto _ : bench) pass.process(frame, frame);
    bench.SetBytesProcessed(int64_t(bench.iterations()) * int64_t(kFrameBytes));
}
void BM_Halation(benchmark::State& bench, Picture picture) {
    BM_Pass<tamsolen::HalationKernel>(bench, picture);
}
void BM_Bloom(benchmark::State& bench, Picture picture) {
    BM_Pass<tamsolen::FilmBloomKernel>(bench, picture);
}
void BM_HalationBloomMixer(benchmark::State& bench, Picture picture) {
    BM_Pass<tamsolen::HalationBloomMixer>(bench, picture);
}
BENCHMARK_CAPTURE(BM_Halation, smooth, Picture::Smooth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Halation, noise, Picture::Noise)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Bloom, smooth, Picture::Smooth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Bloom, noise, Picture::Noise)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_HalationBloomMixer, noise, Picture::Noise)->Unit(benchmark::kMillisecond)->UseRealTime();

TAMSOLEN_MEMCPY_BASELINE(BM_Memcpy, kFrameBytes);

}  // namespace

int main(int argc, char** argv) {
    // Both passes analyse at 1080 lines and touch the UHD frame in a few full-size functions only.
    return tamsolen::bench::run_with_ratios(
        argc, argv, "BM_Memcpy",
        {{"halation / memcpy (noise)", "BM_Halation/noise", "BM_Memcpy", 0},
         {"bloom / memcpy (noise)", "BM_Bloom/noise", "BM_Memcpy", 0}});
}
