// The camera profile's compute function over 3840 × 2160 RGBA frames, in place as the chain runs
// it, with a 64-point table as profile LUT files hold: 32-bit and 16-bit float frames, each timed
// against one memcpy of the 32-bit frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/pictures.h"
#include "bench/ratio_reporter.h"
#include "gpu/lut/clut.h"
#include "gpu/passes/pass_kernel.h"
#include "gpu/texture.h"
#include "mtl/command.h"
#include "mtl/device.h"
#include "processing/passes/camera_profile.h"

namespace {

constexpr int kWidth = 3840, kHeight = 2160;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 4 * sizeof(float);
constexpr uint32_t kLutSize = 64;

struct Session {
    tamsolen::mtl::Device* device = tamsolen::mtl::MTLCreateSystemDefaultDevice();
    tamsolen::mtl::Ref<tamsolen::mtl::CommandQueue> queue = tamsolen::mtl::adopt(device->newCommandQueue());
    std::shared_ptr<tamsolen::TextureHolder> frame, half_frame;
    // In 32-bit floats, as the camera profile cache holds its tables.
    tamsolen::CLut3DIdentity lut{queue.get(), kLutSize, true, KERNEL_LIBRARY,
                                 tamsolen::TextureDesc::rgba32float};

    Session() {
        // Noise over every level and hue, highlights above the tables' domain among them, so that
        // the look-ups spread over the whole table.
        const std::vector<float> pixels =
            tamsolen::bench::paint(tamsolen::bench::Picture::Noise, kWidth, kHeight);
        tamsolen::TextureDesc d;
        d.width = kWidth;
        d.height = kHeight;
        frame = d.make(queue.get(), pixels.data());
        d.pixel_format = tamsolen::TextureDesc::rgba16float;
        half_frame = d.make(queue.get());
        tamsolen::PassKernel(queue.get(), frame, half_frame, true, KERNEL_LIBRARY).process();
    }
};

Session& session() {
    static Session s;
    return s;
}

void BM_CameraProfile(benchmark::State& state, bool half) {
    Session& s = session();
    const auto& frame = half ? s.half_frame : s.frame;
    // Waits for every dispatch, so that each iteration times the whole pass.
    tamsolen::Kernel pass(s.queue.get(), tamsolen::CameraProfileKernel::kKernelName, frame, frame, true,
                          KERNEL_LIBRARY);
    pass.encoder = [&](tamsolen::CommandEncoder& e) {
        e.set(tamsolen::CameraProfileKernel::Args::profile_lut, s.lut.get_texture());
    };
    for (auto _ : state) pass.process();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}
BENCHMARK_CAPTURE(BM_CameraProfile, float, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CameraProfile, half, true)->Unit(benchmark::kMillisecond)->UseRealTime();

TAMSOLEN_MEMCPY_BASELINE(BM_FrameMemcpy, kFrameBytes);

}  // namespace

int main(int argc, char** argv) {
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
