// A full-frame copy dispatched on all cores against memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/ratio_reporter.h"
#include "gpu/command.h"
#include "gpu/texture.h"
#include "mtl/command.h"
#include "mtl/device.h"

namespace {

constexpr size_t kWidth = 3840, kHeight = 2160;
// Four floats of 4 bytes per texel: 3840 × 2160 × 16 = 132,710,400 bytes, the size used for both
// the dispatch and the memcpy.
constexpr size_t kBytes = kWidth * kHeight * 4 * sizeof(float);

struct Frame {
    // Declared first, so that it is built before the textures and the kernel that take it, and
    // destroyed after them.
    tamsolen::mtl::Ref<tamsolen::mtl::CommandQueue> queue =
        tamsolen::mtl::adopt(tamsolen::mtl::MTLCreateSystemDefaultDevice()->newCommandQueue());
    std::shared_ptr<tamsolen::TextureHolder> source, destination;
    std::unique_ptr<tamsolen::Kernel> copy;

    Frame() {
        tamsolen::TextureDesc d;
        d.width = kWidth;
        d.height = kHeight;
        d.pixel_format = tamsolen::TextureDesc::rgba32float;
        std::vector<float> pixels(kWidth * kHeight * 4, 0.5f);
        source = tamsolen::TextureHolder::Make(queue.get(), d, pixels.data());
        destination = tamsolen::TextureHolder::Make(queue.get(), d, pixels.data());
        // The true makes process() wait for its dispatch, so that an iteration times the finished
        // copy and not just its submission.
        copy = std::make_unique<tamsolen::Kernel>(queue.get(), "kernel_bench_copy", source, destination, true,
                                                  BENCH_KERNEL_LIBRARY);
    }
};

void BM_DispatchCopy(benchmark::State& state) {
    // Static, so that the setup runs once, outside the timed loop, even though the library may
    // call this function several times to settle the iteration count.
    static Frame frame;
    for (auto _ : state) frame.copy->process();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_DispatchCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

TAMSOLEN_MEMCPY_BASELINE(BM_Memcpy, kBytes);

}  // namespace

int main(int argc, char** argv) {
    return tamsolen::bench::run_with_ratio(argc, argv, "BM_DispatchCopy", "BM_Memcpy",
                                           "dispatch copy / memcpy time ratio");
}
