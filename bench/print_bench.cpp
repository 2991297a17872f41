// The shipped configuration at its defaults through our host, 3840 × 2160 float RGBA, on a smooth
// picture and on noise: the render action alone (the plug-in's own time) and the whole render
// through the host; in "half" precision; at 7680 × 4320. Then the passes of the shipped render
// alone (the three film breath drives and the gate weave), some in both float widths, the host's
// rows into and out of a texture of either width, and the set-up of the chain for a frame. Every
// time is held against one all-core memcpy of the frame, measured in the same run.
// Before any timing, the render's peak memory beyond the host's own source and output images.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/pictures.h"
#include "bench/ratio_reporter.h"
#include "gpu/texture.h"
#include "host/host.h"
#include "mtl/command.h"
#include "mtl/device.h"
#include "processing/film.h"
#include "processing/passes/color_head.h"
#include "processing/passes/film_print.h"
#include "processing/passes/film_saturation.h"
#include "processing/passes/gate_weave.h"

namespace {

using tamsolen::bench::Picture;

constexpr int kWidth = 3840, kHeight = 2160;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 4 * sizeof(float);
constexpr ptrdiff_t kRowBytes = ptrdiff_t(kWidth) * 4 * sizeof(float);
constexpr size_t kLargeFrameBytes = kFrameBytes * 4;
constexpr int kMemoryRenders = 24;  // as the figure's label says
// The most frames of its own a 4K render may hold beyond the host's images.
constexpr double kPeakFramesGoal = 3.0;

long peak_kilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The bundle, loaded once; instances of its plug-in at the shipped defaults.
struct HostSession {
    tamsolen::host::Host host;

    HostSession() {
        const auto home = std::filesystem::temp_directory_path() / "tamsolen-print-bench";
        std::filesystem::create_directories(home);
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        auto opened = host.open_bundle(PLUGIN_BUNDLE);
        if (!opened || host.plugin_count() != 1) {
            std::fprintf(stderr, "cannot open %s\n", PLUGIN_BUNDLE);
            std::exit(1);
        }
        auto& plugin = host.plugin(0);
        plugin.load();
        plugin.describe();
        plugin.describe_in_context();
    }
};

HostSession& host_session() {
    static HostSession s;
    return s;
}

// One instance and its source image of one size and picture.
struct Render {
    std::unique_ptr<tamsolen::host::Instance> instance;
    tamsolen::host::Image source;
    double time = 0;

    Render(int width, int height, Picture picture) : source(OfxRectI{0, 0, width, height}) {
        instance = host_session().host.plugin(0).create_instance();
        if (!instance) std::exit(1);
        // Host images run bottom-up; the picture runs top-down: both are the same bytes here.
        tamsolen::bench::paint(picture, width, height, source.data(),
                               size_t(source.row_bytes()) / sizeof(float));
        instance->set_clip_image("Source", &source);
    }
    tamsolen::host::Instance& operator*() { return *instance; }
    // The plug-in's own seconds of one render.
    double render() {
        instance->render(time++);
        return instance->render_seconds();
    }
};

Render& render_4k(Picture picture) {
    static Render smooth(kWidth, kHeight, Picture::Smooth), noise(kWidth, kHeight, Picture::Noise);
    return picture == Picture::Smooth ? smooth : noise;
}

// The render action alone: what the plug-in costs a host.
void BM_ShippedRenderAction(benchmark::State& state, Picture picture) {
    Render& r = render_4k(picture);
    r.render();
    for (auto _ : state) state.SetIterationTime(r.render());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}
BENCHMARK_CAPTURE(BM_ShippedRenderAction, smooth, Picture::Smooth)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_ShippedRenderAction, noise, Picture::Noise)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The whole render through our host: its own work around the action included.
void BM_ShippedRenderHost(benchmark::State& state, Picture picture) {
    Render& r = render_4k(picture);
    r.render();
    for (auto _ : state) r.render();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}
BENCHMARK_CAPTURE(BM_ShippedRenderHost, noise, Picture::Noise)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with "half" precision: textures of 16-bit floats.
void BM_ShippedRenderActionHalf(benchmark::State& state) {
    Render& r = render_4k(Picture::Noise);
    (*r).set_text("precisionComputation", "half");
    r.render();
    for (auto _ : state) state.SetIterationTime(r.render());
    (*r).set_text("precisionComputation", "normal");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}
BENCHMARK(BM_ShippedRenderActionHalf)->Unit(benchmark::kMillisecond)->UseManualTime();

// Twice the width and height: a render should cost four times as much, not more.
void BM_ShippedRenderAction8K(benchmark::State& state) {
    auto r = std::make_unique<Render>(2 * kWidth, 2 * kHeight, Picture::Noise);
    r->render();
    for (auto _ : state) state.SetIterationTime(r->render());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLargeFrameBytes));
}
BENCHMARK(BM_ShippedRenderAction8K)->Unit(benchmark::kMillisecond)->UseManualTime();

// The same road with one switch off, to show what each part costs: the print, head and saturation
// (film breath) and the weave.
void BM_RenderActionWithout(benchmark::State& state, const char* param) {
    Render& r = render_4k(Picture::Noise);
    (*r).set_value(param, {0.0});
    r.render();
    for (auto _ : state) state.SetIterationTime(r.render());
    (*r).set_value(param, {1.0});
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}
BENCHMARK_CAPTURE(BM_RenderActionWithout, film_breath, "filmBreathEnabled")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_RenderActionWithout, gate_weave, "gateWeaveEnabled")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

struct PassSession {
    tamsolen::mtl::Device* device = tamsolen::mtl::MTLCreateSystemDefaultDevice();
    tamsolen::mtl::Ref<tamsolen::mtl::CommandQueue> queue = tamsolen::mtl::adopt(device->newCommandQueue());
    // The noise frame's host rows, and the frame in textures of both float widths, each with a
    // destination of its own for the passes that do not run in place.
    std::vector<float> noise_rows = tamsolen::bench::paint(Picture::Noise, kWidth, kHeight);
    std::vector<float> rows_back = std::vector<float>(noise_rows.size());
    std::shared_ptr<tamsolen::TextureHolder> smooth, noise, noise_half, apart, apart_half;
    tamsolen::State state;

    PassSession() {
        tamsolen::TextureDesc d;
        d.width = kWidth;
        d.height = kHeight;
        smooth = d.make(queue.get(), tamsolen::bench::paint(Picture::Smooth, kWidth, kHeight).data());
        noise = d.make(queue.get(), noise_rows.data());
        apart = d.make(queue.get());
        d.pixel_format = tamsolen::TextureDesc::rgba16float;
        noise_half = d.make(queue.get());
        if (noise_half->set_float_rows(noise_rows.data(), kRowBytes)) std::exit(1);
        apart_half = d.make(queue.get());
        // A breathing frame: every correction a little off neutral.
        state.film_breath.present = state.film_breath.enabled = true;
        state.print.exposure = 0.01f;
        state.print.tonal_contrast.value = 0.2f;
        state.print.color_head.yellow.value = 0.3f;
        state.print.color_head.magenta.value = -0.2f;
        state.print.color_head.cyan.value = 0.1f;
        state.print.saturation.value = 90;
    }
};

PassSession& pass_session() {
    static PassSession s;
    return s;
}

// The frame a pass runs on: a picture in float textures, or the noise in half ones.
enum class Frame { smooth, noise, noise_half };

const std::shared_ptr<tamsolen::TextureHolder>& frame_of(Frame frame) {
    PassSession& s = pass_session();
    return frame == Frame::smooth ? s.smooth : frame == Frame::noise ? s.noise : s.noise_half;
}

// In place, as the chain runs them; the weave from the frame into another texture, as it runs
// there.
template <class Pass>
void run_pass(benchmark::State& state, Frame frame, bool in_place = true,
              const tamsolen::State& settings = pass_session().state) {
    PassSession& s = pass_session();
    const auto& source = frame_of(frame);
    const auto& destination = in_place ? source : frame == Frame::noise_half ? s.apart_half : s.apart;
    // Waits for every dispatch, so that each iteration times the whole pass.
    Pass pass(s.queue.get(), settings, nullptr, nullptr, true, KERNEL_LIBRARY);
    for (auto _ : state) pass.process(source, destination);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}
void BM_FilmPrint(benchmark::State& state, Frame frame) {
    run_pass<tamsolen::FilmPrintKernel>(state, frame);
}
void BM_ColorHead(benchmark::State& state, Frame frame) {
    run_pass<tamsolen::ColorHeadKernel>(state, frame);
}
void BM_FilmSaturation(benchmark::State& state, Frame frame) {
    run_pass<tamsolen::FilmSaturationKernel>(state, frame);
}
void BM_GateWeave(benchmark::State& state, Frame frame) {
    // A frame moved in the gate: zoomed, shifted and turned a little.
    tamsolen::State moved = pass_session().state;
    moved.gate_weave.scale = 0.98f;
    moved.gate_weave.translate_x = 0.003f;
    moved.gate_weave.translate_y = -0.002f;
    moved.gate_weave.angle = 0.002f;
    run_pass<tamsolen::GateWeaveKernel>(state, frame, false, moved);
}
BENCHMARK_CAPTURE(BM_FilmPrint, smooth, Frame::smooth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FilmPrint, noise, Frame::noise)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FilmPrint, noise_half, Frame::noise_half)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ColorHead, noise, Frame::noise)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ColorHead, noise_half, Frame::noise_half)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FilmSaturation, noise, Frame::noise)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_GateWeave, noise, Frame::noise)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_GateWeave, noise_half, Frame::noise_half)->Unit(benchmark::kMillisecond)->UseRealTime();

// The host's float rows into the frame's texture and back out of it, in both float widths: a copy,
// or a conversion to and from halves.
void BM_RowsIn(benchmark::State& state, Frame frame) {
    PassSession& s = pass_session();
    const auto& texture = frame_of(frame);
    for (auto _ : state)
        if (texture->set_float_rows(s.noise_rows.data(), kRowBytes)) state.SkipWithError("rows not taken");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}
void BM_RowsOut(benchmark::State& state, Frame frame) {
    PassSession& s = pass_session();
    const auto& texture = frame_of(frame);
    for (auto _ : state)
        if (texture->get_float_rows(s.rows_back.data(), kRowBytes, kWidth, kHeight))
            state.SkipWithError("rows not given");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}
BENCHMARK_CAPTURE(BM_RowsIn, noise, Frame::noise)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_RowsIn, noise_half, Frame::noise_half)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_RowsOut, noise, Frame::noise)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_RowsOut, noise_half, Frame::noise_half)->Unit(benchmark::kMillisecond)->UseRealTime();

// The set-up of the shipped chain for one frame: a chain built for it, as a render with a queue of
// the host's own does, and the chain kept from the last frame brought to it, as the other renders
// do; with film breath moving the print at every frame, and with a still state.
tamsolen::State shipped_frame(bool moving, int frame) {
    tamsolen::State s = pass_session().state;
    // The pages of the shipped plug-in: the print, film breath and gate weave.
    s.input.present = s.film.present = s.film_compression.present = s.expand.present = false;
    s.print.print_media.present = s.output.false_colors.present = s.grain.present = false;
    s.halation.present = s.bloom.present = s.vignette.present = s.output.present = false;
    s.gate_weave.present = s.gate_weave.enabled = true;
    if (moving) {
        s.print.exposure = 0.01f * float(frame % 7);
        s.gate_weave.translate_x = 0.1f * float(frame % 5);
    }
    return s;
}
void BM_ShippedChainBuild(benchmark::State& state, bool moving) {
    PassSession& s = pass_session();
    int frame = 0;
    for (auto _ : state) {
        tamsolen::processor::Film film(s.queue.get(), shipped_frame(moving, frame++), false, nullptr, nullptr,
                                       {}, false, KERNEL_LIBRARY);
        benchmark::DoNotOptimize(film);
    }
}
void BM_ShippedChainKept(benchmark::State& state, bool moving) {
    PassSession& s = pass_session();
    tamsolen::processor::KeptFilm kept(KERNEL_LIBRARY);
    int frame = 0;
    kept.give_back(kept.take(s.queue.get(), shipped_frame(moving, frame++)), false);
    for (auto _ : state) kept.give_back(kept.take(s.queue.get(), shipped_frame(moving, frame++)), false);
}
BENCHMARK_CAPTURE(BM_ShippedChainBuild, moving, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ShippedChainKept, moving, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ShippedChainBuild, still, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ShippedChainKept, still, false)->Unit(benchmark::kMillisecond)->UseRealTime();

TAMSOLEN_MEMCPY_BASELINE(BM_Memcpy, kFrameBytes);

// Measured before anything else grows the process: the source image is painted, the first render
// brings the output image (both the host's), and whatever the peak rises by beyond those two is
// the render's own.
double peak_memory_frames() {
    Render& r = render_4k(Picture::Noise);
    const long before = peak_kilobytes();
    for (int i = 0; i < kMemoryRenders; ++i) r.render();
    // The host's output image, one more frame, is not the plug-in's.
    return double(peak_kilobytes() - before) * 1024.0 / double(kFrameBytes) - 1.0;
}

}  // namespace

int main(int argc, char** argv) {
    const double frames = peak_memory_frames();
    using tamsolen::bench::Figure;
    return tamsolen::bench::run_with_ratios(
        argc, argv, "BM_Memcpy",
        {
            {"4K render action (shipped defaults, smooth) / memcpy", "BM_ShippedRenderAction/smooth",
             "BM_Memcpy", 8.0},
            {"4K render action (shipped defaults, noise) / memcpy", "BM_ShippedRenderAction/noise",
             "BM_Memcpy", 8.0},
            {"4K render through our host (noise) / memcpy", "BM_ShippedRenderHost/noise", "BM_Memcpy", 9.0},
            {"render action half / float", "BM_ShippedRenderActionHalf", "BM_ShippedRenderAction/noise", 1.0},
            {"render action 8K / 4K", "BM_ShippedRenderAction8K", "BM_ShippedRenderAction/noise", 4.5},
        },
        [&](const tamsolen::bench::RatioReporter&) {
            tamsolen::bench::print_figure(
                {"4K render peak memory beyond the host's images over 24 renders, in frames", "", "",
                 kPeakFramesGoal},
                frames);
        });
}
