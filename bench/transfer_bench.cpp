// The render road of one frame without film passes: host image → texture → pass-through →
// host image, at 3840 × 2160 RGBA floats, against one memcpy of the frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/ratio_reporter.h"
#include "gpu/io/transfer.h"
#include "gpu/passes/pass_kernel.h"
#include "mtl/command.h"
#include "mtl/device.h"

namespace {

constexpr int kWidth = 3840, kHeight = 2160;
// The cast comes first so that the whole product is computed in size_t.
constexpr size_t kBytes = size_t(kWidth) * kHeight * tamsolen::Image::kPixelBytes;

class FrameImage final : public tamsolen::HostImage {
  public:
    explicit FrameImage(float value) : pixels_(kBytes / sizeof(float), value) {}
    Bounds get_bounds() const override { return {0, 0, kWidth, kHeight}; }
    ptrdiff_t get_row_bytes() const override { return ptrdiff_t(kWidth) * 16; }
    // The getter is const but hands out a writable pointer, because the output image is filled
    // through it. The vector is never resized, so the pointer holds as long as the object lives.
    void* get_pixel_data() const override { return const_cast<float*>(pixels_.data()); }

  private:
    std::vector<float> pixels_;
};

void BM_HostPassHost(benchmark::State& state) {
    auto queue = tamsolen::mtl::adopt(tamsolen::mtl::MTLCreateSystemDefaultDevice()->newCommandQueue());
    const void* q = queue.get();
    // Both host images are allocated and filled before the loop, so that cost stays out of the
    // timing.
    tamsolen::Image source(std::make_shared<FrameImage>(0.5f));
    tamsolen::Image output(std::make_shared<FrameImage>(0.0f));
    for (auto _ : state) {
        tamsolen::Image2Texture upload(q, source, false, false, false, KERNEL_LIBRARY);
        // The destination takes its description from the uploaded texture, so the two match. It is
        // made anew in each iteration, so its creation is part of the measured time.
        auto destination = upload.get_texture()->get_desc().make(q);
        tamsolen::PassKernel(q, upload.get_texture(), destination, false, KERNEL_LIBRARY).process();
        tamsolen::ImageFromTexture download(q, output, destination, false, false, false, KERNEL_LIBRARY);
        if (download.get_error()) state.SkipWithError(download.get_error().message().c_str());
        benchmark::ClobberMemory();
    }
    // One frame counts once per iteration, however many steps it passes through.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
// Wall time is reported because the CPU time of this thread would leave out time spent waiting for
// the GPU.
BENCHMARK(BM_HostPassHost)->Unit(benchmark::kMillisecond)->UseRealTime();

TAMSOLEN_MEMCPY_BASELINE(BM_Memcpy, kBytes);

}  // namespace

int main(int argc, char** argv) {
    return tamsolen::bench::run_with_ratio(argc, argv, "BM_HostPassHost", "BM_Memcpy",
                                           "host -> texture -> pass -> host / memcpy time ratio");
}
