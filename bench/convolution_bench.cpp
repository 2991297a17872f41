// The Gaussian blur pass on a UHD float RGBA frame at three sigmas, against cv::GaussianBlur on the
// same pixels and against one memcpy of the frame. Every channel is blurred, as OpenCV does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "gpu/passes/convolution.h"
#include "gpu/texture.h"
#include "mtl/command.h"
#include "mtl/device.h"

namespace {

constexpr int kWidth = 3840, kHeight = 2160;
constexpr size_t kBytes = size_t(kWidth) * kHeight * 4 * sizeof(float);
constexpr int kSigmas[] = {2, 10, 40};

struct Frame {
    tamsolen::mtl::Ref<tamsolen::mtl::CommandQueue> queue =
        tamsolen::mtl::adopt(tamsolen::mtl::MTLCreateSystemDefaultDevice()->newCommandQueue());
    std::vector<float> pixels;
    cv::Mat image;
    std::shared_ptr<tamsolen::TextureHolder> source, destination;

    Frame() : pixels(size_t(kWidth) * kHeight * 4) {
        // Smooth shapes under noise, so that the blur has something to do everywhere.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> noise(0.0f, 0.25f);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 4; ++c)
                    pixels[(size_t(y) * kWidth + x) * 4 + c] =
                        0.5f + 0.4f * std::sin(0.01f * float(x * (c + 1)) + 0.013f * float(y)) +
                        noise(random);
        image = cv::Mat(kHeight, kWidth, CV_32FC4, pixels.data());
        tamsolen::TextureDesc d;
        d.width = kWidth;
        d.height = kHeight;
        source = tamsolen::TextureHolder::Make(queue.get(), d, pixels.data());
        destination = d.make(queue.get());
    }

    // Sigma is half the pass's radius.
    std::unique_ptr<tamsolen::GaussianBlur> blur(int sigma) const {
        const float r = 2.0f * float(sigma);
        return std::make_unique<tamsolen::GaussianBlur>(
            queue.get(), source, destination, std::array<float, 4>{r, r, r, r},
            tamsolen::ChannelsDesc::Transform{}, TSLN_EdgeClamp, 0.001f, true, INSTALLED_KERNEL_LIBRARY);
    }
};

Frame& frame() {
    static Frame f;
    return f;
}

void BM_GaussianBlurPass(benchmark::State& state) {
    const auto blur = frame().blur(int(state.range(0)));
    blur->process();  // the first run faults in the intermediate buffers, which later runs reuse
    for (auto _ : state) blur->process();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_GaussianBlurPass)->Arg(2)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCVGaussianBlur(benchmark::State& state) {
    cv::Mat out(kHeight, kWidth, CV_32FC4);
    cv::GaussianBlur(frame().image, out, cv::Size(0, 0), double(state.range(0)));  // warmed up alike
    for (auto _ : state) cv::GaussianBlur(frame().image, out, cv::Size(0, 0), double(state.range(0)));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_OpenCVGaussianBlur)->Arg(2)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

TAMSOLEN_MEMCPY_BASELINE(BM_Memcpy, kBytes);

// How far the pass (which works at reduced size beyond radius 17) lies from OpenCV's exact blur,
// away from the borders, where the two treat samples differently.
double largest_difference(int sigma) {
    Frame& f = frame();
    f.blur(sigma)->process();
    std::vector<float> ours;
    f.destination->get_contents(ours);
    cv::Mat theirs;
    cv::GaussianBlur(f.image, theirs, cv::Size(0, 0), double(sigma));
    const int margin = 4 * sigma + 8;
    double largest = 0.0;
    for (int y = margin; y < kHeight - margin; ++y) {
        const float* row = theirs.ptr<float>(y);
        for (int x = margin * 4; x < (kWidth - margin) * 4; ++x)
            largest = std::max(largest, double(std::fabs(ours[size_t(y) * kWidth * 4 + x] - row[x])));
    }
    return largest;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    tamsolen::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto time_of = [&](const std::string& name) {
        const auto it = reporter.times.find(name + "/real_time");
        return it == reporter.times.end() ? 0.0 : it->second;
    };
    const double copy = time_of("BM_Memcpy");
    for (int sigma : kSigmas) {
        const double ours = time_of("BM_GaussianBlurPass/" + std::to_string(sigma));
        const double theirs = time_of("BM_OpenCVGaussianBlur/" + std::to_string(sigma));
        if (ours <= 0 || theirs <= 0 || copy <= 0) continue;
        std::printf(
            "sigma %2d: pass / OpenCV %.3f (OpenCV %.1f times as long), pass / memcpy %.1f, OpenCV / memcpy "
            "%.1f, "
            "largest interior difference %.4f\n",
            sigma, ours / theirs, theirs / ours, ours / copy, theirs / copy, largest_difference(sigma));
    }
    benchmark::Shutdown();
    return 0;
}
