#pragma once

// Two analysis passes that other passes run on textures of their own.
// EdgesDetector turns a picture into a soft edge map: it blurs the picture, takes a derivative edge
// function of the blurred picture, blurs the edges and resamples them into its destination.
// SaturationAverage spreads the colour of a window over it, keeping every texel's luminance: a
// separable window filter on the morphology framework, run along rows and then along columns.

#include <cstddef>
#include <memory>
#include <string>

#include "gpu/command.h"
#include "gpu/passes/morph_kernel.h"
#include "gpu/texture.h"
#include "metallib/arguments/edges.h"

namespace tamsolen {

class EdgesDetector : public Kernel {
  public:
    static constexpr const char* kKernelName = image_pass_function<tsln::kl::args::DerivativeEdges>();

    struct Options {
        // Detail level, nominally 0 to 1: the first blur's radius is (1 − details) × 15 + 1.
        float details = 1.0f;
        // The radius of the blur applied to the edge map.
        float edge_radius = 0.0f;
        // The width and strength of the edge function.
        float edge_width = 1.0f;
        float edge_strength = 1.0f;
    };

    EdgesDetector(const void* command_queue, const Options& options,
                  const std::shared_ptr<TextureHolder>& source,
                  const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                  const std::string& library_path);
    ~EdgesDetector() override;

    void update_options(const Options& options) { options_ = options; }
    const Options& get_options() const { return options_; }

    // (1 − details) × 15 + 1, at least 0: a detail level beyond 1 + 1/15 (or not a number) gives 0
    // rather than a radius the blur cannot take.
    float get_blur_details_radius() const;
    // A 32-bit float texture of the source's size; empty without a source.
    std::shared_ptr<TextureHolder> make_resampled_texture() const;

    // Throws std::runtime_error without a source or a destination.
    void process() override;
    void process(const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination) override;
    void set_source(const std::shared_ptr<TextureHolder>& source) override;

  private:
    Options options_;
};

class SaturationAverage : public MorphKernel {
  public:
    static constexpr const char* kKernelName = tsln::kl::args::SaturationAverage::name;

    SaturationAverage(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                      const std::shared_ptr<TextureHolder>& destination, size_t size, size_t iterations,
                      bool wait_until_completed, const std::string& library_path);
    SaturationAverage(const void* command_queue, size_t size, size_t iterations, bool wait_until_completed,
                      const std::string& library_path);
    ~SaturationAverage() override;
};

}  // namespace tamsolen
