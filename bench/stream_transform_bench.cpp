// The colour-space conversion of every frame: a 3840 × 2160 RGBA float texture from the working
// space into ACEScct through its 65-point table, against one memcpy of the frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/ratio_reporter.h"
#include "gpu/colour/colour_spaces.h"
#include "gpu/colour/stream_transform.h"
#include "mtl/command.h"
#include "mtl/device.h"

namespace {

constexpr size_t kWidth = 3840, kHeight = 2160;
constexpr size_t kBytes = kWidth * kHeight * 16;

void BM_StreamTransform(benchmark::State& state) {
    using namespace tamsolen;
    auto queue = mtl::adopt(mtl::MTLCreateSystemDefaultDevice()->newCommandQueue());
    const void* q = queue.get();
    // A smooth picture, as frames are: neighbouring texels read neighbouring table entries.
    std::vector<float> pixels;
    pixels.reserve(kWidth * kHeight * 4);
    for (size_t y = 0; y < kHeight; ++y)
        for (size_t x = 0; x < kWidth; ++x)
            pixels.insert(pixels.end(),
                          {float(x) / kWidth, float(y) / kHeight, float(x + y) / (kWidth + kHeight), 1});
    TextureDesc desc;
    desc.width = kWidth;
    desc.height = kHeight;
    auto source = TextureHolder::Make(q, desc, pixels.data());
    auto destination = desc.make(q);
    _TSLN_StreamSpace_ space;
    space.id.assign("aces_cct_ap1");
    space.transform_lut.is_identity = false;
    space.transform_lut.forward = ocio::forward_params(ocio::Space::aces_cct_ap1);
    space.transform_lut.inverse = ocio::inverse_params(ocio::Space::aces_cct_ap1);
    StreamTransform transform(q, source, destination, space, TSLN_ToStream, 1.0f, true, KERNEL_LIBRARY);
    transform.process();  // the table is computed and loaded once, outside the timing
    for (auto _ : state) {
        transform.process();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_StreamTransform)->Unit(benchmark::kMillisecond)->UseRealTime();

TAMSOLEN_MEMCPY_BASELINE(BM_Memcpy, kBytes);

}  // namespace

int main(int argc, char** argv) {
    return tamsolen::bench::run_with_ratio(argc, argv, "BM_StreamTransform", "BM_Memcpy",
                                           "stream transform / memcpy time ratio");
}
