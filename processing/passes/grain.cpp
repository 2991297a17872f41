/*
 * Derives what the grain passes need from the effect state: random numbers, generator options, and
 * a softening radius that depends on the frame's size. The radius comes from the ratio of the film
 * canvas to the destination texture, so a destination must be set before softening has any effect
 * to compute. The random source is guarded by a mutex, while a pass's own state and options have
 * no lock.
 */
#include "processing/passes/grain.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "gpu/passes/convolution.h"
#include "processing/passes/fast_blur.h"

namespace tamsolen {

namespace {

std::uint32_t system_seed() {
    try {
        std::random_device device("/dev/urandom");
        return device();
    } catch (...) {
        // A system without a random device still gets a grain that changes from run to run.
        return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
}

// The softening keeps every channel apart in linear values; alpha is never softened.
const ChannelsDesc::Transform kSofteningTransform{
    0, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}, TSLN_NoTransform, true};
constexpr TSLN_EdgeMode kSofteningEdges = TSLN_EdgeClamp;
// Radius per unit of film resolution over the scale factor.
constexpr float kRadiusPerResolution = 1.87f;

}  // namespace

GrainRandom::GrainRandom() : _grain_gen(system_seed()) {}

float GrainRandom::draw() {
    std::lock_guard lock(mutex_);
    return static_cast<float>(_grain_dis(_grain_gen));
}

void GrainRandom::seed(std::uint32_t seed) {
    std::lock_guard lock(mutex_);
    _grain_gen.seed(seed);
    // Clears anything the distribution may have kept from earlier draws, so the sequence depends
    // on the seed alone.
    _grain_dis.reset();
}

namespace grain {

float segment_position(const State::Segment& s) {
    return (s.value - s.min) / (s.max - s.min) + s.min;
}

float zone_response(float t) {
    return 0.68f * t + 0.12f * t * t + 0.2f;
}

CanvasSize sane_canvas(const CanvasSize& canvas) {
    // A canvas of 0 × 0 (from a preset) would make the scale factor 0 and the softening radius
    // infinite.
    if (canvas.width > 0.0f && canvas.height > 0.0f && std::isfinite(canvas.width) &&
        std::isfinite(canvas.height))
        return canvas;
    return {kDefaultCanvasWidth, kDefaultCanvasHeight};
}

float scale_factor(const CanvasSize& canvas, size_t width, size_t height) {
    if (width == 0 && height == 0) return 0.0f;
    const float across = canvas.width / static_cast<float>(width);
    const float down = canvas.height / static_cast<float>(height);
    // std::max keeps its first argument when the second is not a number, so only `across` needs
    // this test. On the default canvas a 1920 × 1080 frame gives 2.71 across and 2.87 down, hence
    // 2.87.
    if (std::isnan(across)) return down;
    return std::max(across, down);
}

float resolution_radius(const State::Grain& g, float k) {
    const float p = segment_position(g.scale) * g.resolution_factor.get_normalized_value();
    // With this argument order std::max turns a quotient of 0 / 0 into 0; a positive p over k = 0
    // gives infinity, which the return maps to 0. For p = 1.4, k = 2.8 and an amount position of
    // 1, the response is 1 and the radius 0.5 × 1.87 = 0.935.
    const float radius =
        (std::max(0.0f, p / k) * kRadiusPerResolution) * zone_response(segment_position(g.amount));
    return std::isfinite(radius) && radius > 0.0f ? radius : 0.0f;
}

GrainOptions options_of(const State::Grain& g) {
    GrainOptions o;
    o.first_integer = 1;
    o.cluster_size = g.cluster_size;
    // With a size range of 1 to 12, size 5.4 gives 4.4 / 11 + 1 = 1.4, so larger sizes all end at
    // the upper limit. The softening radius uses the unclamped position.
    float scale = segment_position(g.scale);
    if (scale < kMinScale) scale = kMinScale;
    if (scale > kMaxScale) scale = kMaxScale;
    o.scale = scale;
    o.second_integer = 1;
    o.color = g.is_colored ? segment_position(g.color) : 1.0f;
    o.rotation = g.rotation;
    o.is_8bit = false;
    return o;
}

}  // namespace grain

GrainPass::GrainPass(const void* command_queue, const std::string& kernel_name, const State& state,
                     const std::shared_ptr<TextureHolder>& source,
                     const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                     const std::string& library_path)
    : Kernel(command_queue, kernel_name, source, destination, wait_until_completed, library_path),
      state(state),
      canvas_size(grain::sane_canvas(state.grain.canvas_size)) {
    update_state(state);
}

// The options are a function of the state, so code that writes state directly must derive them
// again. The canvas is not refreshed here.
void GrainPass::update_state(const State& new_state) {
    state = new_state;
    options = grain::options_of(state.grain);
}

float GrainPass::get_grain_scale_factor() const {
    const std::shared_ptr<TextureHolder> destination = get_destination();
    if (!destination) return 0.0f;
    return grain::scale_factor(canvas_size, destination->get_width(), destination->get_height());
}

float GrainPass::get_resolution_radius() const {
    if (!get_destination()) return 0.0f;
    return grain::resolution_radius(state.grain, get_grain_scale_factor());
}

void GrainPass::soften(const std::shared_ptr<TextureHolder>& source,
                       const std::shared_ptr<TextureHolder>& destination) {
    // The radius follows the destination set on this pass, not the `destination` argument; with
    // none set it is 0.
    const float radius = get_resolution_radius();
    if (state.grain.resolution_type != State::Grain::ResolutionType{0}) {
        FastBlur blur(get_command_queue(), nullptr, nullptr, radius, get_wait_completed(),
                      get_library_path());
        blur.process(source, destination);
        return;
    }
    OpticalResolution resolution(get_command_queue(), radius, kSofteningTransform, kSofteningEdges,
                                 get_wait_completed(), get_library_path());
    // The qualified call selects UnaryKernel's own process and bypasses virtual dispatch.
    resolution.UnaryKernel::process(source, destination);
}

}  // namespace tamsolen
