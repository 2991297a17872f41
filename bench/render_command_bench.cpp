// tamsolen-render over 24 frames of a 3840 × 2160 float EXR at the shipped defaults, writing PFM
// frames and half EXR frames, against the render actions of the same 24 frames in this process:
// how much of the plug-in's frame rate the command keeps. The command's frame rate is the one it
// reports, from its first render to its last frame on disk, writing included; the whole process,
// its start (loading the image library and the plug-in, reading the source) and its end included,
// is printed beside it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/pictures.h"
#include "bench/ratio_reporter.h"
#include "host/host.h"
#include "host/image_io.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 3840, kHeight = 2160;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 4 * sizeof(float);
constexpr int kFrames = 24;
const std::string kFrameRange = "1-24";
// The fastest lossless compression the command offers; and piz, meant for grainy pictures such as
// film's, whose coding costs about twice as much on noise and is shown beside it.
constexpr const char* kExrCompression = "rle";
constexpr const char* kGrainyExrCompression = "piz";

// The folder of the input frame and the outputs, and the plug-in's data folder, out of the user's
// home; removed at the end.
struct Folder {
    fs::path dir = fs::temp_directory_path() / ("tamsolen-render-command-bench-" + std::to_string(getpid()));
    std::string input = (dir / "source.exr").string();

    Folder() {
        fs::create_directories(dir / "data");
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        tamsolen::host::Image source(OfxRectI{0, 0, kWidth, kHeight});
        tamsolen::bench::paint(tamsolen::bench::Picture::Noise, kWidth, kHeight, source.data(),
                               size_t(source.row_bytes()) / sizeof(float));
        tamsolen::host::WriteOptions options;
        options.compression = "none";
        if (auto written = tamsolen::host::write_image(input, source, options); !written) {
            std::fprintf(stderr, "%s\n", written.error().c_str());
            std::exit(1);
        }
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    void clear_outputs() const {
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().starts_with("out.")) fs::remove(entry.path());
    }
};

Folder& folder() {
    static Folder f;
    return f;
}

// The plug-in's own seconds for the 24 frames, in this process, from the same file.
void BM_RenderActions(benchmark::State& state) {
    Folder& f = folder();
    tamsolen::host::Host host;
    if (auto opened = host.open_bundle(PLUGIN_BUNDLE); !opened || host.plugin_count() != 1) {
        state.SkipWithError("cannot open the bundle");
        return;
    }
    auto& plugin = host.plugin(0);
    plugin.load();
    plugin.describe();
    plugin.describe_in_context();
    auto instance = plugin.create_instance();
    auto source = tamsolen::host::read_image(f.input);
    if (!instance || !source) {
        state.SkipWithError("cannot render");
        return;
    }
    instance->set_clip_image("Source", &*source);
    instance->render(0);
    for (auto _ : state) {
        double seconds = 0;
        for (int frame = 1; frame <= kFrames; ++frame) {
            instance->render(frame);
            seconds += instance->render_seconds();
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * int64_t(kFrameBytes));
}
BENCHMARK(BM_RenderActions)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// One run of the command: the seconds it reports for its frames, and the whole process's; nothing
// when it failed or reported no time. What it prints goes to a file, read back once it has ended.
struct CommandTimes {
    double frames = 0;
    double whole = 0;
};
std::optional<CommandTimes> run_command(const std::vector<std::string>& args, const fs::path& report) {
    std::vector<char*> argv;
    std::string program = RENDER_COMMAND;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return std::nullopt;
    CommandTimes times;
    times.whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    // "rendered 24 frames in 1.234 s (...)"
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(report.c_str(), "r"), &std::fclose);
    char line[256];
    while (file && std::fgets(line, sizeof line, file.get()))
        if (long long frames = 0;
            std::sscanf(line, "rendered %lld frames in %lf s", &frames, &times.frames) == 2)
            return times;
    return std::nullopt;
}

// The whole process's milliseconds (the unit the benchmarks report in) of each command, by its
// benchmark's name, for the figures printed after the runs.
std::map<std::string, double>& whole_milliseconds() {
    static std::map<std::string, double> milliseconds;
    return milliseconds;
}

void BM_Command(benchmark::State& state, const char* name, const char* extension,
                std::vector<std::string> options) {
    Folder& f = folder();
    std::vector<std::string> args{"--bundle", PLUGIN_BUNDLE,
                                  "--input",  f.input,
                                  "--output", (f.dir / (std::string("out.%04d.") + extension)).string(),
                                  "--frames", kFrameRange};
    args.insert(args.end(), options.begin(), options.end());
    double whole = 0;
    for (auto _ : state) {
        // Every run starts with the earlier runs' frames on the disk: frames still waiting in the
        // page cache would hold this run's writes back once the system's share of unwritten pages
        // is reached, and time the disk instead of the command. (Over a sequence long enough to
        // reach that share, the disk's own speed bounds any writer.)
        ::sync();
        auto times = run_command(args, f.dir / "report.txt");
        if (!times) {
            state.SkipWithError("tamsolen-render failed");
            break;
        }
        state.SetIterationTime(times->frames);
        whole += times->whole;
        f.clear_outputs();
    }
    if (state.iterations() > 0)
        whole_milliseconds()[std::string("BM_Command/") + name] = 1e3 * whole / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * int64_t(kFrameBytes));
}
BENCHMARK_CAPTURE(BM_Command, pfm, "pfm", "pfm", {"--depth", "float"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_Command, exr_half, "exr_half", "exr",
                  {"--depth", "half", "--compression", kExrCompression})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_Command, exr_half_grainy, "exr_half_grainy", "exr",
                  {"--depth", "half", "--compression", kGrainyExrCompression})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    folder();
    using tamsolen::bench::Figure;
    // A frame rate is frames over time: the command's over the plug-in's is the plug-in's time over
    // the command's.
    return tamsolen::bench::run_with_ratios(
        argc, argv, "",
        {
            {"tamsolen-render frame rate, 24 frames of 4K to PFM / render action's", "BM_RenderActions",
             "BM_Command/pfm", 2.0 / 3.0, false},
            {std::string("tamsolen-render frame rate, 24 frames of 4K to half EXR (") + kExrCompression +
                 ") / render action's",
             "BM_RenderActions", "BM_Command/exr_half", 1.0 / 3.0, false},
            {std::string("tamsolen-render frame rate, 24 frames of 4K to half EXR (") +
                 kGrainyExrCompression + ") / render action's",
             "BM_RenderActions", "BM_Command/exr_half_grainy", 0, false},
        },
        [](const tamsolen::bench::RatioReporter& reporter) {
            const auto actions = reporter.time("BM_RenderActions");
            for (const auto& [name, label] :
                 {std::pair{"BM_Command/pfm", std::string("PFM")},
                  std::pair{"BM_Command/exr_half", std::string("half EXR (") + kExrCompression + ")"},
                  std::pair{"BM_Command/exr_half_grainy",
                            std::string("half EXR (") + kGrainyExrCompression + ")"}}) {
                const auto whole = whole_milliseconds().find(name);
                std::optional<double> ratio;
                if (actions && whole != whole_milliseconds().end() && whole->second > 0)
                    ratio = *actions / whole->second;
                tamsolen::bench::print_figure(
                    {std::string("tamsolen-render frame rate with its start and end, 24 frames of 4K to ") +
                         label + " / render action's",
                     "", "", 0, false},
                    ratio);
            }
        });
}
