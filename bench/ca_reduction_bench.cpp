// The defringe pass over 3840 × 2160 RGBA frames at its defaults, in place as the chain runs it: its
// analysis at 1280 × 720 and its correction at full size. A smooth picture has no edges to correct;
// noise has edges everywhere, so that the correction works on every texel. 32-bit and 16-bit float
// frames, each timed against one all-core memcpy of the 32-bit frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/pictures.h"
#include "bench/ratio_reporter.h"
#include "gpu/passes/pass_kernel.h"
#include "gpu/texture.h"
#include "mtl/command.h"
#include "mtl/device.h"
#include "processing/passes/ca_reduction.h"

namespace {

using tamsolen::bench::Picture;

constexpr int kWidth = 3840, kHeight = 2160;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 4 * sizeof(float);

struct Session {
    tamsolen::mtl::Device* device = tamsolen::mtl::MTLCreateSystemDefaultDevice();
    tamsolen::mtl::Ref<tamsolen::mtl::CommandQueue> queue = tamsolen::mtl::adopt(device->newCommandQueue());

    // The picture in a frame of `format`.
    std::shared_ptr<tamsolen::TextureHolder> frame(Picture picture,
                                                   tamsolen::TextureDesc::PixelFormat format) {
        const std::vector<float> pixels = tamsolen::bench::paint(picture, kWidth, kHeight);
        tamsolen::TextureDesc d;
        d.width = kWidth;
        d.height = kHeight;
        auto full = d.make(queue.get(), pixels.data());
        if (format == tamsolen::TextureDesc::rgba32float) return full;
        d.pixel_format = format;
        auto converted = d.make(queue.get());
        tamsolen::PassKernel(queue.get(), full, converted, true, KERNEL_LIBRARY).process();
        return converted;
    }
};

Session& session() {
    static Session s;
    return s;
}

void BM_Defringe(benchmark::State& state, Picture picture, tamsolen::TextureDesc::PixelFormat format) {
    Session& s = session();
    // The picture changes with every run in place; the time does not depend on it beyond its edges.
    const auto frame = s.frame(picture, format);
    tamsolen::State defaults;
    defaults.input.ca_reduction.enabled = true;
    // Waits for every dispatch, so that each iteration times the whole pass.
    tamsolen::CAReductionKernel pass(s.queue.get(), defaults, nullptr, nullptr, true, KERNEL_LIBRARY);
    for (auto _ : state) pass.process(frame, frame);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}
BENCHMARK_CAPTURE(BM_Defringe, smooth_float, Picture::Smooth, tamsolen::TextureDesc::rgba32float)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Defringe, noise_float, Picture::Noise, tamsolen::TextureDesc::rgba32float)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Defringe, noise_half, Picture::Noise, tamsolen::TextureDesc::rgba16float)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

TAMSOLEN_MEMCPY_BASELINE(BM_FrameMemcpy, kFrameBytes);

}  // namespace

int main(int argc, char** argv) {
    return tamsolen::bench::run_with_ratios(argc, argv, "BM_FrameMemcpy", {});
}
