// The Gaussian blur pass and the fast blur on a UHD float RGBA frame at three sigmas (the same
// radius for both), against cv::GaussianBlur on the same pixels, run in row strips on every core,
// and against one all-core memcpy of the frame. Every channel is blurred, as OpenCV does.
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
#include "processing/passes/fast_blur.h"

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

void BM_FastBlurPass(benchmark::State& state) {
    Frame& f = frame();
    tamsolen::FastBlur blur(f.queue.get(), f.source, f.destination, 2.0f * float(state.range(0)), true,
                            INSTALLED_KERNEL_LIBRARY);
    blur.process();
    for (auto _ : state) blur.process();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_FastBlurPass)->Arg(2)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

// OpenCV blurs one image on one core: each strip of rows is a call of its own, on every core. A
// strip is a view into the whole frame, so its borders read the real neighbouring rows, and the
// result is the same as one call's.
void opencv_blur(const cv::Mat& in, cv::Mat& out, double sigma) {
    tamsolen::bench::parallel_rows(in.rows, [&](int first, int end) {
        cv::Mat strip = out.rowRange(first, end);
        cv::GaussianBlur(in.rowRange(first, end), strip, cv::Size(0, 0), sigma);
    });
}

void BM_OpenCVGaussianBlur(benchmark::State& state) {
    cv::Mat out(kHeight, kWidth, CV_32FC4);
    opencv_blur(frame().image, out, double(state.range(0)));  // warmed up alike
    for (auto _ : state) opencv_blur(frame().image, out, double(state.range(0)));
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
    cv::Mat theirs(kHeight, kWidth, CV_32FC4);
    opencv_blur(f.image, theirs, double(sigma));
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
    using tamsolen::bench::Figure;
    std::vector<Figure> figures;
    for (int sigma : kSigmas) {
        const std::string s = std::to_string(sigma);
        figures.push_back({"fast blur / Gaussian blur, sigma " + s, "BM_FastBlurPass/" + s,
                           "BM_GaussianBlurPass/" + s, 1.0});
    }
    return tamsolen::bench::run_with_ratios(
        argc, argv, "BM_Memcpy", figures, [](const tamsolen::bench::RatioReporter& reporter) {
            for (int sigma : kSigmas) {
                const auto ours = reporter.time("BM_GaussianBlurPass/" + std::to_string(sigma));
                const auto theirs = reporter.time("BM_OpenCVGaussianBlur/" + std::to_string(sigma));
                if (!ours || !theirs) continue;
                std::printf(
                    "sigma %2d: Gaussian blur pass / OpenCV on all cores %.3f, largest interior "
                    "difference %.4f\n",
                    sigma, *ours / *theirs, largest_difference(sigma));
            }
        });
}
