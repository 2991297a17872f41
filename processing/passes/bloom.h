#pragma once

// Bloom: the light parts of the picture glow the way bright highlights spread on film. On a copy of
// the frame reduced to at most `bloom.basic_size` lines it takes an edge map, extracts the light
// above a threshold into an emission layer, spreads it with blurs, weights it by a blurred inverted
// mask and a brightness gain, holds it back along the edges and smooths it; one function then lays
// the glow over the full-resolution frame.

#include <memory>
#include <string>

#include "gpu/command.h"
#include "gpu/passes/resample_kernel.h"
#include "gpu/texture.h"
#include "metallib/arguments/bloom.h"
#include "state/state.h"

namespace tamsolen {

// Blurred inverted mask of the emission: low inside large light areas, 1 elsewhere.
class FilmBloomInverseMask : public Kernel {
  public:
    static constexpr const char* kKernelName = image_pass_function<tsln::kl::args::GlowReversedEdges>();

    FilmBloomInverseMask(const void* command_queue, float radius,
                         const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                         const std::string& library_path);
    ~FilmBloomInverseMask() override;

    void set_radius(float radius) { this->radius = radius; }
    float get_radius() const { return radius; }

    void process() override;
    void process(const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination) override;

  private:
    float radius;
};

// The emission layer: the light above the threshold, spread, brightened and weighted by the
// inverse mask.
class FilmBloomEmitterKernel : public Kernel {
  public:
    static constexpr const char* kKernelName = image_pass_function<tsln::kl::args::GlowUpperThreshold>();
    static constexpr const char* kBrightnessKernelName =
        image_pass_function<tsln::kl::args::GlowBrightness>();
    static constexpr const char* kInverseMaskBlenderName =
        image_pass_function<tsln::kl::args::GlowBlendInverseMask>();
    // The brightness setting's gain before it reaches the brightness function.
    static constexpr float kBrightnessGain = 2.5f;

    struct Options {
        float threshold = 0.0f;
        float diffusion_radius = 0.0f;
        float brightness = 0.0f;
        float inverse_mask_radius = 0.0f;
        float falloff = 0.0f;
    };

    FilmBloomEmitterKernel(const void* command_queue, Options options,
                           const std::shared_ptr<TextureHolder>& source,
                           const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                           const std::string& library_path);
    ~FilmBloomEmitterKernel() override;

    // A texture of the current source's description; empty without a source.
    std::shared_ptr<TextureHolder> make_resampled_texture() const;
    void update_options(const Options& options) { this->options = options; }
    const Options& get_options() const { return options; }

    // Throws std::runtime_error without a source or a destination.
    void process() override;
    void process(const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination) override;

  private:
    Options options;
    std::shared_ptr<TextureHolder> inverse_mask_texture;
    std::shared_ptr<FilmBloomInverseMask> inverse_mask;
    std::shared_ptr<Kernel> brightness_kernel;
    std::shared_ptr<Kernel> inverse_mask_blender;
};

class FilmBloomKernel : public ResampleKernel {
  public:
    static constexpr const char* kGlowMaskBlenderName =
        image_pass_function<tsln::kl::args::GlowMaskBlender>();
    static constexpr const char* kGlowBlenderName = image_pass_function<tsln::kl::args::GlowBlender>();
    // The working height when the state's is not a positive finite number.
    static constexpr float kDefaultBasicSize = 1080.0f;

    FilmBloomKernel(const void* command_queue, const State& state,
                    const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                    const std::string& library_path);
    ~FilmBloomKernel() override;

    void update_state(const State& state);
    const State& get_state() const { return state; }

    // The emitter's options and the glow blur's radius from the state.
    FilmBloomEmitterKernel::Options get_emitter_options() const;
    float get_glow_radius() const;
    float get_basic_size() const;

    // Without a source the reduction has no texture to run on and throws std::runtime_error, as does
    // a missing destination. The work textures are released when it returns, also on a failure.
    void process() override;
    void process(const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination) override;
    std::shared_ptr<TextureHolder> get_destination() const override;
    void set_source(const std::shared_ptr<TextureHolder>& source) override;
    void set_destination(const std::shared_ptr<TextureHolder>& destination) override;

    // The working description: the source's at scale min(basic size / height, 1), GPU-private; an
    // empty 2D description without a source.
    TextureDesc make_resample_desc() const;
    std::shared_ptr<TextureHolder> make_resample_texture() const;
    void alloc_textures();
    void free_textures();

  private:
    State state;
    std::shared_ptr<TextureHolder> final_destination;
    std::shared_ptr<TextureHolder> resampled_texture;
    std::shared_ptr<TextureHolder> smoothed_texture;
    std::shared_ptr<TextureHolder> edges_texture;
    std::shared_ptr<TextureHolder> emission_texture;
    std::shared_ptr<Kernel> glow_mask_blender;
    std::shared_ptr<Kernel> glow_blender;
};

}  // namespace tamsolen
