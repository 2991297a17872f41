#pragma once

// What the two grain passes share: the options they derive from the effect state, the film
// canvas and the softening of the picture to the simulated film resolution, and the process-wide
// random numbers that make every frame's grain new.

#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>

#include "gpu/command.h"
#include "state/state.h"

namespace tamsolen {

// Random draws in [0, 1] shared by every instance of a pass in the process. A draw takes two
// successive outputs of a 32-bit Mersenne Twister, as the canonical double of two 32-bit draws,
// rounded to a float (which may round up to 1). Draws from several threads are serialised, so
// they never share an output.
class GrainRandom {
  public:
    // Seeded once from the system's random device.
    GrainRandom();
    float draw();
    // Restarts the sequence from `seed` (tests use this).
    void seed(std::uint32_t seed);

  private:
    std::mutex mutex_;
    std::mt19937 _grain_gen;
    std::uniform_real_distribution<double> _grain_dis{0.0, 1.0};
};

// The generator's options, derived from the grain page by the passes.
struct GrainOptions {
    std::int32_t first_integer = 1;  // the generator's clustering switch
    float cluster_size = 0;
    float scale = 1;
    std::int32_t second_integer = 1;  // octaves of cluster (or digital grain) detail
    float color = 0.5f;
    float rotation = 0;
    bool is_8bit = false;
};

namespace grain {

using CanvasSize = State::Grain::CanvasSize;

// The film canvas a chain's state leaves when it has none: both sides must be positive numbers.
inline constexpr float kDefaultCanvasWidth = 5200.0f;
inline constexpr float kDefaultCanvasHeight = 3100.0f;
// The generator's grain size is held to this range.
inline constexpr float kMinScale = 0.5f;
inline constexpr float kMaxScale = 1.4f;

// (value − min) / (max − min) + min: a segment of min 0 lies in [0, 1], the grain size's [1, 12] in
// [1, 2].
float segment_position(const State::Segment& segment);
// 0.68 t + 0.12 t² + 0.2.
float zone_response(float t);
// The canvas of a state, the default canvas when either side is not a positive number.
CanvasSize sane_canvas(const CanvasSize& canvas);
// The larger of the canvas-to-frame ratios of the two sides (the height's when the width's is not
// a number); 0 without a frame.
float scale_factor(const CanvasSize& canvas, size_t width, size_t height);
// The softening radius for a frame of scale factor k; 0 when it would not be a finite, positive
// number.
float resolution_radius(const State::Grain& grain, float k);
GrainOptions options_of(const State::Grain& grain);

}  // namespace grain

// A grain pass: a kernel with a copy of the effect state, the film canvas fixed when it is built,
// and the generator options that every state update derives.
class GrainPass : public Kernel {
  public:
    void update_state(const State& new_state);
    const State& get_state() const { return state; }
    const GrainOptions& get_options() const { return options; }
    const grain::CanvasSize& get_canvas_size() const { return canvas_size; }

    // Both need a destination; without one the factor is 0 and the radius 0.
    float get_grain_scale_factor() const;
    float get_resolution_radius() const;

  protected:
    GrainPass(const void* command_queue, const std::string& kernel_name, const State& state,
              const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
              bool wait_until_completed, const std::string& library_path);

    // The picture softened to the film's resolution, from `source` into `destination` (the same
    // texture allowed): the optical-resolution convolution for negative film, the fast blur for
    // positive film.
    void soften(const std::shared_ptr<TextureHolder>& source,
                const std::shared_ptr<TextureHolder>& destination);

    State state;
    grain::CanvasSize canvas_size;
    GrainOptions options;
};

}  // namespace tamsolen
